#include "core/data/SndfileDecoding.h"

#include "core/data/AudioConversion.h"

#include <QFile>

#include <sndfile.h>

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>

namespace SndfileDecoding {

namespace {

    // Frames read per call: a few hundred KB of scratch, small enough to stay in cache and
    // to notice a stop request quickly.
    constexpr qint64 ChunkFrames = 16384;

    struct SndfileCloser
    {
        void operator()(SNDFILE* file) const { sf_close(file); }
    };

    // Asks the kernel to back the block with huge pages: first touching a few hundred MB
    // in 4 KB pages costs several times the decoding itself. Only the 2 MB-aligned part
    // qualifies; where the kernel offers no huge pages this does nothing.
    void adviseHugePages(QList<float>& block)
    {
#ifdef MADV_HUGEPAGE
        constexpr std::uintptr_t HugePage = 2 * 1024 * 1024;
        const auto begin = reinterpret_cast<std::uintptr_t>(block.data());
        const std::uintptr_t end = begin + std::uintptr_t(block.capacity()) * sizeof(float);
        const std::uintptr_t first = (begin + HugePage - 1) & ~(HugePage - 1);
        const std::uintptr_t last = end & ~(HugePage - 1);
        if (last > first)
            madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
        Q_UNUSED(block);
#endif
    }

    void reserve(Result& result, qint64 frames)
    {
        if (frames <= 0)
            return;
        try {
            result.left.reserve(frames);
            result.right.reserve(frames);
            result.leftSummary.reserve(frames / SummaryBucketFrames);
            result.rightSummary.reserve(frames / SummaryBucketFrames);
        } catch (const std::bad_alloc&) {
            // Only a head start; appending reports a real shortage.
            result.left = {};
            result.right = {};
            return;
        }
        adviseHugePages(result.left);
        adviseHugePages(result.right);
    }

} // namespace

Result decode(const QString& path, qint64 maxFrames, qint64 reserveFrames,
    const std::atomic<bool>& stop, const Progress& progress)
{
    Result result;
    SF_INFO info {};
    const std::unique_ptr<SNDFILE, SndfileCloser> file(
        sf_open(QFile::encodeName(path).constData(), SFM_READ, &info));
    if (!file || info.channels <= 0 || info.samplerate <= 0)
        return result;
    result.opened = true;
    result.sampleRate = info.samplerate;
    result.channelCount = info.channels;
    const qint64 announced = info.frames > 0 && info.frames < SF_COUNT_MAX ? info.frames : 0;

    try {
        reserve(result, std::min(reserveFrames, maxFrames));
        QList<float> scratch(ChunkFrames * info.channels);
        for (;;) {
            if (stop.load(std::memory_order_relaxed))
                return {};
            const qint64 frames = sf_readf_float(file.get(), scratch.data(), ChunkFrames);
            if (frames <= 0)
                break;
            if (result.left.size() + frames > maxFrames) {
                result.failure = Failure::TooLong;
                return result;
            }
            AudioConversion::appendFloatFrames(scratch.constData(), frames, info.channels,
                result.left, result.right, result.maxAmplitude);
            const qsizetype done = result.left.size();
            for (qsizetype start = result.leftSummary.size() * SummaryBucketFrames;
                 start + SummaryBucketFrames <= done; start += SummaryBucketFrames) {
                result.leftSummary.append(AudioConversion::computeMinMax(
                    result.left, start, start + SummaryBucketFrames));
                result.rightSummary.append(AudioConversion::computeMinMax(
                    result.right, start, start + SummaryBucketFrames));
            }
            if (progress)
                progress(done, announced);
        }
    } catch (const std::bad_alloc&) {
        result.failure = Failure::OutOfMemory;
        return result;
    }
    if (sf_error(file.get()) != SF_ERR_NO_ERROR) {
        result.failure = Failure::ReadError;
        result.message = QString::fromUtf8(sf_strerror(file.get()));
    }
    return result;
}

} // namespace SndfileDecoding
