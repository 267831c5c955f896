#include "export/ExportJob.h"

#include "export/AudioFileWriter.h"
#include "export/ChannelResampler.h"
#include "export/SampleQuantizer.h"
#include "export/StagedFile.h"

#include <QThread>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// Output frames converted and written per step: what a cancel waits for at most. Every
// buffer of a region stays below the size the allocator maps and unmaps on its own, which
// costs the kernel more than the conversion when every core exports.
constexpr qint64 BlockFrames = qint64(1) << 13;

// The longest conversion kept in memory between measuring its peak and writing it, in output
// frames: about 11 s of stereo at 48 kHz, 4 MB, so that a loop is converted once however many
// workers hold one. A longer region is converted twice instead.
constexpr qint64 KeptFrames = qint64(1) << 19;

// Finished files waiting for an earlier region to be put in place, at most: each holds an open
// temporary file, and none holds audio in memory.
constexpr qsizetype WaitingFiles = 64;

} // namespace

struct ExportJob::Prepared
{
    enum State { Waiting, Working, Ready, Skipped, Stopped, Failed };
    State state = Waiting;
    std::unique_ptr<AudioFileWriter> writer;
    Outcome failure = Completed;
    QString message;

    static Prepared failed(Outcome outcome, const QString& message)
    {
        Prepared prepared;
        prepared.state = Failed;
        prepared.failure = outcome;
        prepared.message = message;
        return prepared;
    }
};

ExportJob::ExportJob(QList<Region> regions, QSharedPointer<const AudioBlock> left,
    QSharedPointer<const AudioBlock> right, const Settings& settings)
    : m_regions(std::move(regions))
    , m_left(std::move(left))
    , m_right(std::move(right))
    , m_settings(settings)
{
    // An output frame converted and written counts one; measuring the peak first counts again.
    for (const Region& region : m_regions)
        m_totalWork += outputFramesOf(region) * (measuresPeak() ? 2 : 1);
}

qint64 ExportJob::outputFramesOf(const Region& region) const
{
    const qint64 frames = region.last - region.first;
    if (m_settings.audioRate == m_settings.outputRate)
        return frames;
    return ChannelResampler::outputFrames(frames, m_settings.audioRate, m_settings.outputRate);
}

bool ExportJob::measuresPeak() const
{
    return AudioFileWriter::integerBits(m_settings.formatWord) > 0;
}

double ExportJob::progress() const
{
    if (m_totalWork <= 0)
        return 0.0;
    return std::min(1.0, double(m_workDone) / double(m_totalWork));
}

ExportJob::Prepared ExportJob::prepare(qsizetype index)
{
    const Region& region = m_regions.at(index);
    try {
        // A file that exists and is kept needs no conversion; it is looked at again at its turn.
        if (!m_settings.overwriteExisting && StagedFile::isOccupied(region.path)) {
            m_workDone += outputFramesOf(region) * (measuresPeak() ? 2 : 1);
            Prepared skipped;
            skipped.state = Prepared::Skipped;
            return skipped;
        }
        return convertAndWrite(region);
    } catch (const std::bad_alloc&) {
        return Prepared::failed(OutOfMemory, region.name);
    }
}

ExportJob::Prepared ExportJob::convertAndWrite(const Region& region)
{
    const ChannelResampler::Region source { m_left.data(), m_right.data(), region.first,
        region.last - region.first, m_settings.divisor, region.crossfadeFrames };
    const int bits = AudioFileWriter::integerBits(m_settings.formatWord);
    const bool dither = bits > 0 && bits <= 16 && m_settings.dither16;
    std::vector<float> block(size_t(2 * BlockFrames));

    // Runs a conversion through, handing each block to take: Waiting once every block is
    // taken, otherwise what stopped it.
    const auto convert = [&](ChannelResampler& resampler, const auto& take) {
        for (;;) {
            if (!resampler.error().isEmpty()) {
                return resampler.outOfMemory()
                    ? Prepared::failed(OutOfMemory, region.name)
                    : Prepared::failed(ResamplingFailed, resampler.error());
            }
            if (m_cancelled || m_ending) {
                Prepared stopped;
                stopped.state = Prepared::Stopped;
                return stopped;
            }
            const qint64 made = resampler.read(block.data(), BlockFrames);
            if (made == 0)
                return Prepared {};
            if (made > 0) {
                if (!take(made))
                    return Prepared::failed(WriteFailed, region.path);
                m_workDone += made;
            }
        }
    };
    const int from = m_settings.audioRate;
    const int to = m_settings.outputRate;

    // Integer codes cannot hold what the conversion adds above full scale: the region is
    // lowered by its overshoot, measured on a first conversion, rather than clipped. A short
    // region's conversion is kept for the writing; without the memory for it, it is converted
    // again.
    const qint64 outputFrames = outputFramesOf(region);
    double gain = 1.0;
    std::vector<float> kept;
    if (bits > 0) {
        if (outputFrames <= KeptFrames) {
            try {
                kept.reserve(size_t(2 * outputFrames));
            } catch (const std::bad_alloc&) {
                kept = {};
            }
        }
        const bool keeping = kept.capacity() >= size_t(2 * outputFrames);
        float peak = 0.0f;
        ChannelResampler measuring(source, from, to);
        Prepared measured = convert(measuring, [&](qint64 frames) {
            for (qint64 i = 0; i < 2 * frames; ++i)
                peak = std::max(peak, std::abs(block[size_t(i)]));
            if (keeping)
                kept.insert(kept.end(), block.cbegin(), block.cbegin() + 2 * frames);
            return true;
        });
        if (measured.state != Prepared::Waiting)
            return measured;
        if (!keeping || kept.size() != size_t(2 * outputFrames))
            kept = {};
        const double limit = SampleQuantizer::headroomLimit(bits, dither);
        if (double(peak) > limit)
            gain = limit / double(peak);
    }

    // The converter first: a rate it refuses leaves no file behind.
    std::optional<ChannelResampler> resampler;
    if (kept.empty()) {
        resampler.emplace(source, from, to);
        if (!resampler->error().isEmpty())
            return convert(*resampler, [](qint64) { return true; });
    }
    AudioFileWriter::Options options;
    options.output.sampleRate = to;
    options.output.formatWord = m_settings.formatWord;
    options.output.channels = m_settings.channels;
    options.output.oggQuality = m_settings.oggQuality;
    options.gain = gain;
    options.dither = dither;
    options.metadata = region.metadata;
    auto writer = std::make_unique<AudioFileWriter>(region.path, std::move(options));
    const auto writeFailed = [&] {
        return writer->outOfMemory() ? Prepared::failed(OutOfMemory, region.name)
                                     : Prepared::failed(WriteFailed, region.path);
    };
    if (!writer->open(outputFrames))
        return writeFailed();
    Prepared written;
    if (resampler) {
        written = convert(
            *resampler, [&](qint64 frames) { return writer->writeFrames(block.data(), frames); });
    } else {
        for (qint64 done = 0; done < outputFrames && written.state == Prepared::Waiting;) {
            if (m_cancelled || m_ending) {
                written.state = Prepared::Stopped;
            } else {
                const qint64 frames = std::min(BlockFrames, outputFrames - done);
                if (!writer->writeFrames(kept.data() + 2 * done, frames))
                    return writeFailed();
                done += frames;
                m_workDone += frames;
            }
        }
    }
    if (written.state == Prepared::Failed && written.failure == WriteFailed)
        return writeFailed();
    if (written.state != Prepared::Waiting)
        return written;
    if (!writer->finish())
        return writeFailed();
    written.state = Prepared::Ready;
    written.writer = std::move(writer);
    return written;
}

void ExportJob::run()
{
    const qsizetype count = m_regions.size();
    std::vector<Prepared> prepared(static_cast<size_t>(count));
    std::mutex mutex;
    std::condition_variable changed;
    qsizetype nextToPrepare = 0;
    // Writers of files put in place, for the workers to destroy: freeing the files they
    // replaced takes the file system longer than the rename, and would hold up the rest.
    std::vector<std::unique_ptr<AudioFileWriter>> retired;
    retired.reserve(size_t(count));
    qsizetype inPlace = 0;
    // Set when the export ends, early or not: the workers stop too.
    bool stop = false;

    // Destroys a retired writer or takes the next region and prepares it; false once there is
    // none left to take. With wait, it waits while too many finished files wait for their turn.
    const auto prepareNext = [&](bool wait) {
        qsizetype index = 0;
        std::unique_ptr<AudioFileWriter> release;
        {
            std::unique_lock<std::mutex> lock(mutex);
            if (wait) {
                changed.wait(lock, [&] {
                    return stop || m_cancelled || nextToPrepare >= count
                        || nextToPrepare < inPlace + WaitingFiles || !retired.empty();
                });
            }
            if (!retired.empty()) {
                release = std::move(retired.back());
                retired.pop_back();
            } else {
                if (stop || m_cancelled || nextToPrepare >= count)
                    return false;
                index = nextToPrepare++;
                prepared[size_t(index)].state = Prepared::Working;
            }
        }
        if (release) {
            release.reset();
            return true;
        }
        Prepared result = prepare(index);
        std::lock_guard<std::mutex> lock(mutex);
        prepared[size_t(index)] = std::move(result);
        changed.notify_all();
        return true;
    };

    // A worker per core: only a file that replaces another waits for the disk, and more
    // workers than cores slow a batch of new files down by a tenth. Threads that cannot be had
    // (memory is short) leave the work to fewer, down to this one.
    const qsizetype workerCount
        = std::min<qsizetype>(count, std::max(1, QThread::idealThreadCount()));
    std::vector<std::thread> workers;
    for (qsizetype i = 0; i < workerCount; ++i) {
        try {
            workers.emplace_back([&] {
                while (prepareNext(true)) { }
                // The writers still to come, until the export ends.
                for (;;) {
                    std::unique_ptr<AudioFileWriter> release;
                    std::unique_lock<std::mutex> lock(mutex);
                    changed.wait(lock, [&] { return stop || !retired.empty(); });
                    if (retired.empty())
                        return;
                    release = std::move(retired.back());
                    retired.pop_back();
                    lock.unlock();
                }
            });
        } catch (const std::system_error&) {
            break;
        } catch (const std::bad_alloc&) {
            break;
        }
    }

    // Puts the files in place in the regions' order; index is the region at hand.
    qsizetype index = 0;
    const auto putInPlace = [&] {
        for (; index < count; ++index) {
            const Region& region = m_regions.at(index);
            if (workers.empty())
                prepareNext(false);
            Prepared result;
            {
                std::unique_lock<std::mutex> lock(mutex);
                // cancel() wakes nobody, so the flag is looked at now and then as well.
                const auto ready = [&] {
                    const Prepared::State state = prepared[size_t(index)].state;
                    return m_cancelled
                        || (state != Prepared::Waiting && state != Prepared::Working);
                };
                while (!changed.wait_for(lock, std::chrono::milliseconds(20), ready)) { }
                if (m_cancelled) {
                    m_outcome = Cancelled;
                    return;
                }
                result = std::move(prepared[size_t(index)]);
            }
            const auto done = [&] {
                std::lock_guard<std::mutex> lock(mutex);
                inPlace = index + 1;
                changed.notify_all();
            };

            if (result.state == Prepared::Stopped) {
                m_outcome = Cancelled;
                return;
            }
            if (result.state == Prepared::Failed) {
                m_outcome = result.failure;
                m_failure = result.message;
                return;
            }
            // A file that appeared since, or one an earlier region of this export wrote: the
            // finished temporary file goes with its writer.
            if (result.state == Prepared::Skipped
                || (!m_settings.overwriteExisting && StagedFile::isOccupied(region.path))) {
                result = {};
                ++m_regionsDone;
                done();
                continue;
            }
            if (!result.writer->commit()) {
                m_outcome = WriteFailed;
                m_failure = region.path;
                return;
            }
            ++m_written;
            ++m_regionsDone;
            if (workers.empty()) {
                result = {};
                done();
            } else {
                std::lock_guard<std::mutex> lock(mutex);
                retired.push_back(std::move(result.writer));
                inPlace = index + 1;
                changed.notify_all();
            }
            emit regionWritten(int(index));
        }
    };
    try {
        putInPlace();
    } catch (const std::bad_alloc&) {
        m_outcome = OutOfMemory;
        m_failure = index < count ? m_regions.at(index).name : QString();
    }

    m_ending = true;
    {
        std::lock_guard<std::mutex> lock(mutex);
        stop = true;
        changed.notify_all();
    }
    for (std::thread& worker : workers)
        worker.join();
}
