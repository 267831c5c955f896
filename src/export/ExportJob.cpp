#include "export/ExportJob.h"

#include "export/AudioFileWriter.h"
#include "export/ChannelResampler.h"

#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Converted frames waiting to be written, at most: about a minute and a half of stereo float
// audio. A longer region is still converted, alone.
constexpr qint64 PendingFrameBudget = qint64(1) << 22;

// Values [first, first + frames) of block as floats divided by divisor: the block's own when
// they need no change, otherwise a copy made in scratch.
const float* fullScale(
    const AudioBlock& block, qint64 first, qint64 frames, float divisor, QList<float>& scratch)
{
    if (divisor == 1.0f && block.floatData())
        return block.floatData() + first;
    scratch.resize(frames);
    block.read(first, frames, scratch.data());
    if (divisor != 1.0f) {
        for (float& value : scratch)
            value /= divisor;
    }
    return scratch.constData();
}

} // namespace

ExportJob::ExportJob(QList<Region> regions, QSharedPointer<const AudioBlock> left,
    QSharedPointer<const AudioBlock> right, const Settings& settings)
    : m_regions(std::move(regions))
    , m_left(std::move(left))
    , m_right(std::move(right))
    , m_settings(settings)
{
    // Converting a frame and writing one count alike; a region at the same rate is only written.
    for (const Region& region : m_regions) {
        if (m_settings.audioRate != m_settings.outputRate)
            m_totalWork += region.last - region.first;
        m_totalWork += outputFramesOf(region);
    }
}

bool ExportJob::isOccupied(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

qint64 ExportJob::outputFramesOf(const Region& region) const
{
    const qint64 frames = region.last - region.first;
    if (m_settings.audioRate == m_settings.outputRate)
        return frames;
    return ChannelResampler::outputFrames(frames, m_settings.audioRate, m_settings.outputRate);
}

double ExportJob::progress() const
{
    if (m_totalWork <= 0)
        return 0.0;
    return std::min(1.0, double(m_workDone) / double(m_totalWork));
}

void ExportJob::run()
{
    enum class State { Waiting, Converting, Converted, Skipped };
    struct Slot
    {
        State state = State::Waiting;
        ChannelResampler::Result result;
    };

    const qsizetype count = m_regions.size();
    const bool converting = m_settings.audioRate != m_settings.outputRate;
    std::vector<Slot> pending(static_cast<size_t>(count));
    std::mutex mutex;
    std::condition_variable changed;
    qsizetype nextToConvert = 0;
    qint64 pendingFrames = 0;
    // Set when the export ends early, cancelled or failed: the converters stop too.
    std::atomic<bool> stop { false };

    const auto convertRegions = [&] {
        for (;;) {
            qsizetype index = 0;
            {
                std::unique_lock<std::mutex> lock(mutex);
                // The next region in order waits while the frames not yet written fill the
                // budget; it never waits for nothing, so the writer always gets its region.
                changed.wait(lock, [&] {
                    return stop || m_cancelled || nextToConvert >= count || pendingFrames == 0
                        || pendingFrames + outputFramesOf(m_regions.at(nextToConvert))
                        <= PendingFrameBudget;
                });
                if (stop || m_cancelled || nextToConvert >= count)
                    return;
                index = nextToConvert++;
                pendingFrames += outputFramesOf(m_regions.at(index));
                pending[size_t(index)].state = State::Converting;
            }

            const Region& region = m_regions.at(index);
            const qint64 frames = region.last - region.first;
            Slot& slot = pending[size_t(index)];
            // A file that exists and is kept needs no conversion; the writer checks again.
            const bool skipped = !m_settings.overwriteExisting && isOccupied(region.path);
            if (!skipped) {
                qint64 reported = 0;
                // Divided before the conversion, so that the converter sees the very values
                // the views and the player do.
                QList<float> leftScratch;
                QList<float> rightScratch;
                const float* left
                    = fullScale(*m_left, region.first, frames, m_settings.divisor, leftScratch);
                const float* right
                    = fullScale(*m_right, region.first, frames, m_settings.divisor, rightScratch);
                slot.result = ChannelResampler::resample(left, right, frames, m_settings.audioRate,
                    m_settings.outputRate, [&](qint64 done) {
                        m_workDone += done - reported;
                        reported = done;
                        return !stop && !m_cancelled;
                    });
                if (converting)
                    m_workDone += frames - reported;
            }

            std::lock_guard<std::mutex> lock(mutex);
            slot.state = skipped ? State::Skipped : State::Converted;
            changed.notify_all();
        }
    };

    const qsizetype converterCount
        = std::min<qsizetype>(count, std::max(1, QThread::idealThreadCount()));
    std::vector<std::thread> converters;
    for (qsizetype i = 0; i < converterCount; ++i)
        converters.emplace_back(convertRegions);

    for (qsizetype index = 0; index < count; ++index) {
        const Region& region = m_regions.at(index);
        ChannelResampler::Result result;
        bool skipped = false;
        {
            std::unique_lock<std::mutex> lock(mutex);
            // cancel() wakes nobody, so the flag is looked at now and then as well.
            const auto ready = [&] {
                const State state = pending[size_t(index)].state;
                return m_cancelled || state == State::Converted || state == State::Skipped;
            };
            while (!changed.wait_for(lock, std::chrono::milliseconds(20), ready)) { }
            if (m_cancelled) {
                m_outcome = Cancelled;
                break;
            }
            skipped = pending[size_t(index)].state == State::Skipped;
            result = std::move(pending[size_t(index)].result);
        }

        const qint64 outputFrames = outputFramesOf(region);
        const auto finishRegion = [&] {
            std::lock_guard<std::mutex> lock(mutex);
            pendingFrames -= outputFrames;
            changed.notify_all();
        };

        if (result.stopped) {
            m_outcome = Cancelled;
            break;
        }
        if (!result.error.isEmpty()) {
            m_outcome = ResamplingFailed;
            m_failure = result.error;
            break;
        }
        // A file that appeared since, or one an earlier region of this export wrote.
        if (skipped || (!m_settings.overwriteExisting && isOccupied(region.path))) {
            result = {};
            finishRegion();
            // A region skipped before its conversion did not count that part yet.
            m_workDone += outputFrames + (skipped && converting ? region.last - region.first : 0);
            ++m_regionsDone;
            continue;
        }

        qint64 reported = 0;
        AudioFileWriter::Output output;
        output.sampleRate = m_settings.outputRate;
        output.formatWord = m_settings.formatWord;
        output.channels = m_settings.channels;
        output.oggQuality = m_settings.oggQuality;
        const bool written = AudioFileWriter::write(region.path, result.interleaved, output,
            region.metadata ? &*region.metadata : nullptr, [&](qint64 done) {
                m_workDone += done - reported;
                reported = done;
                return !m_cancelled;
            });
        result = {};
        finishRegion();
        if (!written) {
            if (m_cancelled) {
                m_outcome = Cancelled;
            } else {
                m_outcome = WriteFailed;
                m_failure = region.path;
            }
            break;
        }
        m_workDone += outputFrames - reported;
        ++m_written;
        ++m_regionsDone;
        emit regionWritten(int(index));
    }

    {
        std::lock_guard<std::mutex> lock(mutex);
        stop = true;
        changed.notify_all();
    }
    for (std::thread& converter : converters)
        converter.join();
}
