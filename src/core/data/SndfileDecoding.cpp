#include "core/data/SndfileDecoding.h"

#include "core/data/AudioConversion.h"
#include "core/data/BufferedSndfile.h"
#include "core/data/ChunkQueue.h"

#include <QFile>
#include <QScopeGuard>

#include <sndfile.h>

#include <sys/mman.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

namespace SndfileDecoding {

namespace {

    // Frames read per call: a few hundred KB of scratch, small enough to stay in cache and
    // to notice a stop request quickly.
    constexpr qint64 ChunkFrames = 16384;
    // And at most this many values per chunk, for files of many channels.
    constexpr qint64 ChunkSamples = 2 * ChunkFrames;
    // How often a split decoding reports its progress while the caller waits for the rest.
    constexpr int ProgressIntervalMs = 20;

    qint64 chunkFramesFor(int channels)
    {
        return std::clamp<qint64>(ChunkSamples / channels, 1, ChunkFrames);
    }

    struct SndfileCloser
    {
        void operator()(SNDFILE* file) const { sf_close(file); }
    };

    // Asks the kernel to back the block with huge pages: first touching a few hundred MB
    // in 4 KB pages costs several times the decoding itself. Only the 2 MB-aligned part
    // qualifies; where the kernel offers no huge pages this does nothing.
    template <typename Sample> void adviseHugePages(QList<Sample>& block)
    {
#ifdef MADV_HUGEPAGE
        constexpr std::uintptr_t HugePage = 2 * 1024 * 1024;
        const auto begin = reinterpret_cast<std::uintptr_t>(block.data());
        const std::uintptr_t end = begin + std::uintptr_t(block.capacity()) * sizeof(Sample);
        const std::uintptr_t first = (begin + HugePage - 1) & ~(HugePage - 1);
        const std::uintptr_t last = end & ~(HugePage - 1);
        if (last > first)
            madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
        Q_UNUSED(block);
#endif
    }

    // A mono file's right block is not stored while decoding: it is all zeros, and becomes
    // shared silence at the end.
    bool storesRight(int channels) { return channels > 1; }

    // How a file stores its samples, as far as decoding cares. Only WAV and its kin, AIFF and
    // FLAC are read by libsndfile as stored; what they hold in plain integers or floats carries
    // no decoder state from frame to frame.
    enum class Stored { Other, IntUpTo16Bits, WiderOrFloat };

    Stored storedAs(int format)
    {
        switch (format & SF_FORMAT_TYPEMASK) {
        case SF_FORMAT_WAV:
        case SF_FORMAT_WAVEX:
        case SF_FORMAT_RF64:
        case SF_FORMAT_W64:
        case SF_FORMAT_AIFF:
        case SF_FORMAT_FLAC:
            break;
        default:
            return Stored::Other;
        }
        switch (format & SF_FORMAT_SUBMASK) {
        case SF_FORMAT_PCM_S8:
        case SF_FORMAT_PCM_U8:
        case SF_FORMAT_PCM_16:
            return Stored::IntUpTo16Bits;
        case SF_FORMAT_PCM_24:
        case SF_FORMAT_PCM_32:
        case SF_FORMAT_FLOAT:
        case SF_FORMAT_DOUBLE:
            return Stored::WiderOrFloat;
        default:
            return Stored::Other;
        }
    }

    // Whether the file holds integers of 16 bits or fewer, which 16-bit integers hold
    // exactly: libsndfile reads them as shorts scaled to 16 bits, and as floats of those
    // shorts divided by 32768.
    bool holdsInt16(int format) { return storedAs(format) == Stored::IntUpTo16Bits; }

    // The two channels while they are decoded, as floats or as 16-bit integers.
    template <typename Sample> struct Blocks
    {
        QList<Sample> left;
        QList<Sample> right;
    };

    template <typename Sample> void handOver(Blocks<Sample>& blocks, Result& result)
    {
        result.left = AudioBlock(std::move(blocks.left));
        result.right = AudioBlock(std::move(blocks.right));
    }

    sf_count_t readFrames(SNDFILE* file, float* out, sf_count_t frames)
    {
        return sf_readf_float(file, out, frames);
    }

    sf_count_t readFrames(SNDFILE* file, qint16* out, sf_count_t frames)
    {
        return sf_readf_short(file, out, frames);
    }

    void convertFrames(const float* in, qsizetype frames, int channels, float* left, float* right,
        float& maxAmplitude)
    {
        AudioConversion::convertFloatFrames(in, frames, channels, left, right, maxAmplitude);
    }

    void convertFrames(const qint16* in, qsizetype frames, int channels, qint16* left,
        qint16* right, float& maxAmplitude)
    {
        AudioConversion::convertInt16Frames(in, frames, channels, left, right, maxAmplitude);
    }

    template <typename Sample> void reserve(Result& result, Blocks<Sample>& blocks, qint64 frames)
    {
        if (frames <= 0)
            return;
        try {
            blocks.left.reserve(frames);
            if (storesRight(result.channelCount))
                blocks.right.reserve(frames);
            result.leftSummary.reserve(frames / SummaryBucketFrames);
            result.rightSummary.reserve(frames / SummaryBucketFrames);
        } catch (const std::bad_alloc&) {
            // Only a head start; appending reports a real shortage.
            blocks.left = {};
            blocks.right = {};
            return;
        }
        adviseHugePages(blocks.left);
        adviseHugePages(blocks.right);
    }

    using SndfileHandle = std::unique_ptr<SNDFILE, SndfileCloser>;

    SndfileHandle openFile(const QString& path, SF_INFO& info)
    {
        info = {};
        return SndfileHandle(sf_open(QFile::encodeName(path).constData(), SFM_READ, &info));
    }

    // Sets the min/max of every whole bucket of the blocks that lies in [from, to), at the
    // bucket's index; from is a bucket boundary. A null right block is silence.
    template <typename Sample>
    void summarise(const Sample* left, const Sample* right, qsizetype from, qsizetype to,
        MinMaxPair* leftSummary, MinMaxPair* rightSummary)
    {
        for (qsizetype start = from; start + SummaryBucketFrames <= to;
             start += SummaryBucketFrames) {
            const qsizetype bucket = start / SummaryBucketFrames;
            leftSummary[bucket] = AudioConversion::computeMinMax(left + start, SummaryBucketFrames);
            rightSummary[bucket] = right
                ? AudioConversion::computeMinMax(right + start, SummaryBucketFrames)
                : MinMaxPair { 0.0f, 0.0f };
        }
    }

    // Appends chunk after chunk of queue to the blocks, with their summary, until the end.
    template <typename Sample>
    void storeChunks(ChunkQueue<Sample>& queue, int channels, qint64 maxFrames, Result& result,
        Blocks<Sample>& blocks, std::atomic<qint64>& stored)
    {
        try {
            qint64 frames = 0;
            while (const Sample* chunk = queue.waitForFull(frames)) {
                if (blocks.left.size() + frames > maxFrames) {
                    result.failure = Failure::TooLong;
                    queue.abandon();
                    return;
                }
                const qsizetype base = blocks.left.size();
                const qsizetype done = base + frames;
                // resize grows the blocks geometrically in place (realloc), without a copy.
                blocks.left.resize(done);
                if (storesRight(channels))
                    blocks.right.resize(done);
                Sample* const right = storesRight(channels) ? blocks.right.data() : nullptr;
                convertFrames(chunk, frames, channels, blocks.left.data() + base,
                    right ? right + base : nullptr, result.maxAmplitude);
                queue.release();
                const qsizetype summarised = result.leftSummary.size() * SummaryBucketFrames;
                const qsizetype buckets = done / SummaryBucketFrames;
                result.leftSummary.resize(buckets);
                result.rightSummary.resize(buckets);
                summarise<Sample>(blocks.left.constData(), right, summarised, done,
                    result.leftSummary.data(), result.rightSummary.data());
                stored.store(done, std::memory_order_relaxed);
            }
        } catch (const std::bad_alloc&) {
            result.failure = Failure::OutOfMemory;
            queue.abandon();
        }
    }

    // Reads the file from where it stands to its end. Decoding and storing overlap: this
    // thread decodes while a second one writes the blocks (touching their pages for the
    // first time, which costs as much as some decoders) and summarises them.
    template <typename Sample>
    void decodeInOrder(SNDFILE* file, const SF_INFO& info, qint64 announced, qint64 maxFrames,
        qint64 reserveFrames, const std::atomic<bool>& stop, const Progress& progress,
        Result& result)
    {
        result.opened = true;
        result.sampleRate = info.samplerate;
        result.channelCount = info.channels;
        const qint64 chunkFrames = chunkFramesFor(info.channels);
        std::atomic<qint64> stored { 0 };
        bool stopped = false;
        Blocks<Sample> blocks;
        try {
            reserve(result, blocks, std::min(reserveFrames, maxFrames));
            ChunkQueue<Sample> queue(chunkFrames, info.channels);
            std::thread storing(
                [&] { storeChunks(queue, info.channels, maxFrames, result, blocks, stored); });
            // Left by an exception, this scope would free what the storing thread writes to
            // while it waits for chunks that never come.
            auto joinStoring = qScopeGuard([&] {
                queue.abandon();
                storing.join();
            });
            while (Sample* chunk = queue.waitForFree()) {
                if (stop.load(std::memory_order_relaxed)) {
                    stopped = true;
                    queue.abandon();
                    break;
                }
                const qint64 frames = readFrames(file, chunk, chunkFrames);
                if (frames <= 0)
                    break;
                queue.give(frames);
                if (progress)
                    progress(stored.load(std::memory_order_relaxed), announced);
            }
            queue.end();
            joinStoring.dismiss();
            storing.join();
        } catch (const std::bad_alloc&) {
            result.failure = Failure::OutOfMemory;
            return;
        } catch (const std::system_error&) {
            // No thread to be had: what runs short is the same as for a failed allocation.
            result.failure = Failure::OutOfMemory;
            return;
        }
        if (stopped) {
            result = {};
            return;
        }
        handOver(blocks, result);
        if (result.failure == Failure::None && sf_error(file) != SF_ERR_NO_ERROR) {
            result.failure = Failure::ReadError;
            result.message = QString::fromUtf8(sf_strerror(file));
        }
    }

    // The right block of a decoded mono file: zeros that take no memory per frame, or, when
    // those cannot be mapped, zeros of its own.
    void giveSilentRight(Result& result)
    {
        if (!result.opened || storesRight(result.channelCount) || result.failure != Failure::None)
            return;
        const qsizetype frames = result.left.size();
        const bool int16 = result.left.format() == AudioBlock::Format::Int16;
        result.right = int16 ? AudioBlock(AudioConversion::silentInt16Block(frames))
                             : AudioBlock(AudioConversion::silentBlock(frames));
        if (!result.right.isEmpty() || frames == 0)
            return;
        try {
            result.right = int16 ? AudioBlock(QList<qint16>(frames, 0))
                                 : AudioBlock(QList<float>(frames, 0.0f));
        } catch (const std::bad_alloc&) {
            result.failure = Failure::OutOfMemory;
        }
    }

    // Whether reading from any frame on gives the values a reading from the start gives
    // there: no decoder state carries over from earlier frames, and seeking is exact.
    bool decodesAnywhere(int format) { return storedAs(format) != Stored::Other; }

    bool isMpeg(int format) { return (format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG; }

    // How a stretch is brought to the state reading in order has at its start, and checked
    // for it. MPEG audio carries decoder state from frame to frame (the bit reservoir, the
    // filter banks' memory): a stretch starts decoding lead frames early and drops them, and
    // the stretch before it decodes overlap frames past its own end, which must come out the
    // same, to the bit, as the later stretch's first ones.
    struct Priming
    {
        qint64 lead = 0;
        qint64 overlap = 0;
    };

    // Four MPEG-1 frames (eight of MPEG-2). libmpg123 decodes a frame or more before the one
    // it seeks to by itself, which at the lowest bitrates is not enough; four were, in every
    // file tried. The overlap is the proof, file by file.
    constexpr qint64 MpegPrimingFrames = 4 * 1152;

    Priming primingFor(int format)
    {
        if (isMpeg(format))
            return { MpegPrimingFrames, MpegPrimingFrames };
        return {};
    }

    // The values a stretch decoded past its end, to compare with the next one's.
    template <typename Sample> struct Tail
    {
        std::vector<Sample> left;
        std::vector<Sample> right;
    };

    // A block of frames values that are not set yet: every one is written before it is read,
    // so filling it first would only touch every page once more.
    template <typename Sample> QList<Sample> unfilledBlock(qsizetype frames)
    {
        QArrayDataPointer<Sample> data(QTypedArrayData<Sample>::allocate(frames), frames);
        if (!data.data())
            throw std::bad_alloc();
        return QList<Sample>(std::move(data));
    }

    enum class Outcome { Complete, Stopped, Differs, OutOfMemory };

    // Reads count frames from where file stands into left and right (right may be null), or
    // only decodes them when left is null too. False when the file ends or fails first.
    template <typename Sample>
    bool readInto(SNDFILE* file, int channels, qint64 count, std::vector<Sample>& scratch,
        Sample* left, Sample* right)
    {
        const qint64 chunkFrames = qint64(scratch.size()) / channels;
        float ignored = 0.0f;
        for (qint64 at = 0; at < count;) {
            const qint64 frames
                = readFrames(file, scratch.data(), std::min(chunkFrames, count - at));
            if (frames <= 0)
                return false;
            if (left) {
                convertFrames(scratch.data(), frames, channels, left + at,
                    right ? right + at : nullptr, ignored);
            }
            at += frames;
        }
        return true;
    }

    // Reads frames [begin, end) of file into the blocks, with the summary of its buckets
    // (begin is a bucket boundary), primed as priming says, and, unless it is the last
    // stretch, the frames after it into tail. Differs when the file does not hold exactly
    // what was announced there, or, for the stretch at the end, holds more.
    template <typename Sample>
    Outcome readStretch(SNDFILE* file, int channels, qint64 begin, qint64 end, bool last,
        const Priming& priming, Sample* left, Sample* right, MinMaxPair* leftSummary,
        MinMaxPair* rightSummary, float& peak, Tail<Sample>& tail, const std::atomic<bool>& stop,
        const std::atomic<bool>& halt, std::atomic<qint64>& decoded, const Progress& progress,
        qint64 announced)
    {
        try {
            const qint64 from = std::max<qint64>(begin - priming.lead, 0);
            if (sf_seek(file, from, SEEK_SET) != from)
                return Outcome::Differs;
            const qint64 chunkFrames = chunkFramesFor(channels);
            std::vector<Sample> scratch(size_t(chunkFrames) * size_t(channels));
            if (!readInto<Sample>(file, channels, begin - from, scratch, nullptr, nullptr))
                return Outcome::Differs;
            for (qint64 at = begin; at < end;) {
                if (stop.load(std::memory_order_relaxed) || halt.load(std::memory_order_relaxed))
                    return Outcome::Stopped;
                const qint64 frames
                    = readFrames(file, scratch.data(), std::min(chunkFrames, end - at));
                if (frames <= 0)
                    return Outcome::Differs;
                convertFrames(scratch.data(), frames, channels, left + at,
                    right ? right + at : nullptr, peak);
                summarise<Sample>(left, right, (at / SummaryBucketFrames) * SummaryBucketFrames,
                    at + frames, leftSummary, rightSummary);
                at += frames;
                const qint64 done = decoded.fetch_add(frames) + frames;
                if (progress)
                    progress(done, announced);
            }
            if (last && readFrames(file, scratch.data(), 1) > 0)
                return Outcome::Differs;
            if (!last && priming.overlap > 0) {
                const qint64 count = std::min(priming.overlap, announced - end);
                tail.left.resize(size_t(count));
                tail.right.resize(right ? size_t(count) : 0);
                if (!readInto<Sample>(file, channels, count, scratch, tail.left.data(),
                        right ? tail.right.data() : nullptr))
                    return Outcome::Differs;
            }
            return sf_error(file) == SF_ERR_NO_ERROR ? Outcome::Complete : Outcome::Differs;
        } catch (const std::bad_alloc&) {
            return Outcome::OutOfMemory;
        }
    }

    // Decodes the announced frames in stretches, one per thread, each straight into its
    // place in the blocks. Empty when the file turned out to differ from its header or a stop
    // was asked for.
    template <typename Sample>
    std::optional<Result> decodeSplit(const QString& path, SndfileHandle first, const SF_INFO& info,
        int stretchesWanted, const std::atomic<bool>& stop, const Progress& progress)
    {
        const qint64 announced = info.frames;
        Result result;
        result.opened = true;
        result.sampleRate = info.samplerate;
        result.channelCount = info.channels;
        Blocks<Sample> blocks;
        try {
            blocks.left = unfilledBlock<Sample>(announced);
            if (storesRight(info.channels))
                blocks.right = unfilledBlock<Sample>(announced);
            result.leftSummary.resize(announced / SummaryBucketFrames);
            result.rightSummary.resize(announced / SummaryBucketFrames);
        } catch (const std::bad_alloc&) {
            result = {};
            result.opened = true;
            result.failure = Failure::OutOfMemory;
            return result;
        }
        adviseHugePages(blocks.left);
        adviseHugePages(blocks.right);
        // Taken once, here: the threads write through them, and never touch the lists.
        Sample* const left = blocks.left.data();
        Sample* const right = storesRight(info.channels) ? blocks.right.data() : nullptr;
        MinMaxPair* const leftSummary = result.leftSummary.data();
        MinMaxPair* const rightSummary = result.rightSummary.data();

        // Stretches of whole buckets, so that no bucket is summarised by two threads.
        const qint64 buckets = (announced + SummaryBucketFrames - 1) / SummaryBucketFrames;
        const qint64 stretchFrames
            = (buckets + stretchesWanted - 1) / stretchesWanted * SummaryBucketFrames;
        const int stretches = int((announced + stretchFrames - 1) / stretchFrames);
        const Priming priming = primingFor(info.format);
        std::vector<float> peaks(size_t(stretches), 0.0f);
        auto tails = std::vector<Tail<Sample>>(size_t(stretches));
        std::vector<Outcome> outcomes(size_t(stretches), Outcome::Complete);
        std::atomic<qint64> decoded { 0 };
        // Set as soon as one stretch cannot be used: the others need not go on.
        std::atomic<bool> halt { false };
        const auto run = [&](int index, SNDFILE* file) {
            const qint64 begin = index * stretchFrames;
            const qint64 end = std::min(announced, begin + stretchFrames);
            const bool last = index == stretches - 1;
            Outcome outcome = Outcome::Differs;
            if (file) {
                outcome = readStretch(file, info.channels, begin, end, last, priming, left, right,
                    leftSummary, rightSummary, peaks[size_t(index)], tails[size_t(index)], stop,
                    halt, decoded, index == 0 ? progress : Progress(), announced);
            }
            outcomes[size_t(index)] = outcome;
            if (outcome != Outcome::Complete)
                halt.store(true);
        };
        {
            // MPEG audio is read a frame at a time: each stretch, the first too, reads
            // through a buffer of its own.
            const bool buffered = isMpeg(info.format);
            const auto runOwn = [&](int index) {
                try {
                    BufferedSndfile source(path);
                    SF_INFO own {};
                    const SndfileHandle file
                        = buffered ? SndfileHandle(source.open(own)) : openFile(path, own);
                    const bool same = file && own.frames == info.frames
                        && own.channels == info.channels && own.format == info.format;
                    run(index, same ? file.get() : nullptr);
                } catch (const std::bad_alloc&) {
                    outcomes[size_t(index)] = Outcome::OutOfMemory;
                    halt.store(true);
                }
            };
            std::mutex mutex;
            std::condition_variable ended;
            size_t finished = 0;
            std::vector<std::thread> threads;
            std::vector<int> unstarted;
            // Room for every stretch first: a thread that cannot be had must not need memory.
            try {
                threads.reserve(size_t(stretches));
                unstarted.reserve(size_t(stretches));
            } catch (const std::bad_alloc&) {
                result = {};
                result.opened = true;
                result.failure = Failure::OutOfMemory;
                return result;
            }
            // However this scope is left, the threads write into the blocks until they end.
            auto joinThreads = qScopeGuard([&] {
                halt.store(true);
                for (std::thread& thread : threads)
                    thread.join();
            });
            for (int index = 1; index < stretches; ++index) {
                try {
                    threads.emplace_back([&, index] {
                        runOwn(index);
                        {
                            const std::lock_guard lock(mutex);
                            ++finished;
                        }
                        ended.notify_all();
                    });
                } catch (const std::system_error&) {
                    // No thread to be had: this one reads that stretch too.
                    unstarted.push_back(index);
                } catch (const std::bad_alloc&) {
                    unstarted.push_back(index);
                }
            }
            if (buffered) {
                first.reset();
                runOwn(0);
            } else {
                run(0, first.get());
            }
            for (const int index : unstarted)
                runOwn(index);
            std::unique_lock lock(mutex);
            while (!ended.wait_for(lock, std::chrono::milliseconds(ProgressIntervalMs),
                [&] { return finished == threads.size(); })) {
                lock.unlock();
                if (progress)
                    progress(decoded.load(), announced);
                lock.lock();
            }
            lock.unlock();
            joinThreads.dismiss();
            for (std::thread& thread : threads)
                thread.join();
        }
        for (const Outcome outcome : outcomes) {
            if (outcome == Outcome::OutOfMemory) {
                result = {};
                result.opened = true;
                result.failure = Failure::OutOfMemory;
                return result;
            }
            if (outcome != Outcome::Complete)
                return std::nullopt;
        }
        if (stop.load(std::memory_order_relaxed))
            return std::nullopt;
        // Where a stretch had to be primed, it starts with what the one before it decoded
        // past its end, or the decoder had not reached the state of reading in order.
        for (int index = 1; index < stretches; ++index) {
            const Tail<Sample>& tail = tails[size_t(index - 1)];
            const qint64 begin = index * stretchFrames;
            const auto same = [begin](const std::vector<Sample>& values, const Sample* block) {
                return std::equal(values.begin(), values.end(), block + begin,
                    [](Sample a, Sample b) { return std::memcmp(&a, &b, sizeof(Sample)) == 0; });
            };
            if (!same(tail.left, left) || (right && !same(tail.right, right)))
                return std::nullopt;
        }
        result.maxAmplitude = *std::max_element(peaks.begin(), peaks.end());
        result.stretches = stretches;
        handOver(blocks, result);
        return result;
    }

} // namespace

int stretchCount(int format, qint64 announced, qint64 allocatable, const Split& split)
{
    if (split.threads <= 1 || announced <= 0 || announced > allocatable
        || !(decodesAnywhere(format) || isMpeg(format)))
        return 1;
    const qint64 byLength = announced / std::max<qint64>(split.minFramesPerThread, 1);
    return int(std::clamp<qint64>(byLength, 1, split.threads));
}

Result decode(const QString& path, qint64 maxFrames, qint64 reserveFrames,
    const std::atomic<bool>& stop, const Progress& reportProgress, const Split& split)
{
    // A report that cannot be sent for want of memory is dropped, since the next one says as
    // much: it must not leave the decoding's threads as an exception.
    Progress progress;
    if (reportProgress) {
        progress = [&reportProgress](qint64 framesDone, qint64 framesTotal) {
            try {
                reportProgress(framesDone, framesTotal);
            } catch (const std::bad_alloc&) { }
        };
    }
    Result result;
    SF_INFO info {};
    SndfileHandle file = openFile(path, info);
    if (!file || info.channels <= 0 || info.samplerate <= 0)
        return result;
    const qint64 announced = info.frames > 0 && info.frames < SF_COUNT_MAX ? info.frames : 0;
    const int stretches
        = stretchCount(info.format, announced, std::min(reserveFrames, maxFrames), split);
    const bool int16 = holdsInt16(info.format);
    if (stretches > 1) {
        std::optional<Result> whole = int16
            ? decodeSplit<qint16>(path, std::move(file), info, stretches, stop, progress)
            : decodeSplit<float>(path, std::move(file), info, stretches, stop, progress);
        if (whole) {
            giveSilentRight(*whole);
            return std::move(*whole);
        }
        if (stop.load(std::memory_order_relaxed))
            return {};
        // Something differed from what the header announced (a cut-off file, a failed seek):
        // reading in order decides, and reports it as it always has.
        file = openFile(path, info);
        if (!file)
            return result;
    }
    if (int16) {
        decodeInOrder<qint16>(
            file.get(), info, announced, maxFrames, reserveFrames, stop, progress, result);
    } else {
        decodeInOrder<float>(
            file.get(), info, announced, maxFrames, reserveFrames, stop, progress, result);
    }
    giveSilentRight(result);
    return result;
}

} // namespace SndfileDecoding
