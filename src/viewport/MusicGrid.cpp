/*
 * Finds the beat grid and loop proposals of the loaded audio on pool threads, and answers tempo,
 * snapping and bar placement questions from the installed grid. Loading audio resets everything
 * and starts a grid job, whose result reaches install() through deliverGrid(). A loop search needs
 * that grid first and ends in deliverLoops(). m_gridJob and m_loopJob name the current searches: a
 * result from another job is dropped, and a null pointer means that none is running.
 */
#include "viewport/MusicGrid.h"

#include "core/data/AudioModel.h"
#include "core/data/BeatGridAnalyzer.h"
#include "core/data/LoopFinder.h"
#include "core/data/PoolJob.h"
#include "core/data/TempoEstimator.h"
#include "samples/SampleHistory.h"
#include "samples/SampleListModel.h"
#include "settings/OndrelleSettings.h"

#include <QSharedPointer>
#include <QThreadPool>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr int MaxLoops = 16;

} // namespace

// One search on a worker. The worker reads the audio through its own snapshots, so the audio
// may be replaced meanwhile.
struct MusicGrid::Job : PoolJob<MusicGrid>
{
    using PoolJob::PoolJob;
    // These own the sample blocks that audio refers to by raw pointer, so they must live as long
    // as the worker reads it.
    QSharedPointer<const AudioBlock> left;
    QSharedPointer<const AudioBlock> right;
    TempoEstimator::Audio audio;
};

MusicGrid::MusicGrid(AudioModel* audioModel, SampleListModel* sampleListModel,
    SampleHistory* history, QObject* parent)
    : QObject(parent)
    , m_audioModel(audioModel)
    , m_sampleListModel(sampleListModel)
    , m_history(history)
{ }

MusicGrid::~MusicGrid()
{
    stopJob(m_gridJob);
    stopJob(m_loopJob);
}

std::shared_ptr<MusicGrid::Job> MusicGrid::startJob()
{
    auto job = std::make_shared<Job>(this);
    job->left = m_audioModel->leftWaveform();
    // A mono file's right block is silence: the one channel is heard, and analysed, twice.
    job->right
        = m_audioModel->metadata().channelCount == 1 ? job->left : m_audioModel->rightWaveform();
    job->audio.left = job->left.data();
    job->audio.right = job->right.data();
    // Bounded by the shorter channel: blocks of 1000 and 900 frames give 900.
    job->audio.frames = std::min(job->left->size(), job->right->size());
    job->audio.sampleRate = m_audioModel->sampleRate();
    job->audio.peak = m_audioModel->peak();
    return job;
}

// Takes the member by reference to empty it. The job itself survives until the worker's lambda
// lets go of its own shared pointer.
void MusicGrid::stopJob(std::shared_ptr<Job>& job)
{
    if (job)
        job->abandon();
    job.reset();
}

void MusicGrid::setStatus(const QString& status)
{
    if (status == m_status)
        return;
    m_status = status;
    emit statusChanged();
}

void MusicGrid::reset()
{
    // Asked before the grid is cleared, so that gridChanged goes out just when a grid really
    // disappeared.
    const bool had = hasGrid();
    stopJob(m_gridJob);
    stopJob(m_loopJob);
    m_grid = BeatGrid();
    m_downbeats.clear();
    m_status.clear();
    if (had)
        emit gridChanged();
    emit statusChanged();
}

// Static, so the worker can call it without touching the object.
QList<qsizetype> MusicGrid::downbeatsOf(const BeatGrid& grid)
{
    QList<qsizetype> downbeats;
    for (qsizetype i = 0; i < grid.beats.size(); ++i) {
        if (grid.isDownbeat(i))
            downbeats.append(i);
    }
    return downbeats;
}

void MusicGrid::setGrid(const BeatGrid& grid) { install(grid, downbeatsOf(grid)); }

void MusicGrid::install(const BeatGrid& grid, const QList<qsizetype>& downbeats)
{
    // Also clears the job that has just delivered, so analysing() is already false when the
    // signals below go out.
    stopJob(m_gridJob);
    m_grid = grid;
    m_downbeats = downbeats;
    m_status = hasGrid() ? QString() : tr("No steady beat found");
    emit statusChanged();
    emit gridChanged();
}

void MusicGrid::handleAudioLoaded()
{
    reset();
    if (!m_audioModel || !m_audioModel->isAudioLoaded())
        return;
    m_gridJob = startJob();
    // Also announces analysing, which shares the signal.
    m_status = tr("Finding the beat…");
    emit statusChanged();
    // The lambda captures the job and not this, since the object may be gone before the analysis
    // ends.
    QThreadPool::globalInstance()->start([job = m_gridJob] {
        BeatGridAnalyzer analyzer;
        BeatGrid grid = analyzer.analyse(job->audio, &job->stop);
        QList<qsizetype> downbeats = downbeatsOf(grid);
        job->deliver([job, grid = std::move(grid), downbeats = std::move(downbeats)](
                         MusicGrid* receiver) { receiver->deliverGrid(job, grid, downbeats); });
    });
}

void MusicGrid::deliverGrid(
    const std::shared_ptr<Job>& job, const BeatGrid& grid, const QList<qsizetype>& downbeats)
{
    // After new audio or setGrid() the member is null or another job, and the late result is
    // ignored.
    if (job == m_gridJob)
        install(grid, downbeats);
}

void MusicGrid::findLoops()
{
    if (m_loopJob)
        return;
    if (!hasGrid()) {
        setStatus(m_gridJob ? tr("Still finding the beat: try Find Loops again in a moment")
                            : tr("No steady beat found: there are no loops to find"));
        emit loopsFound(0);
        return;
    }
    m_loopJob = startJob();
    m_status = tr("Finding loops…");
    emit statusChanged();
    // The worker gets its own copy of the grid, so m_grid may be replaced meanwhile.
    QThreadPool::globalInstance()->start([job = m_loopJob, grid = m_grid] {
        LoopFinder finder;
        QList<LoopProposal> loops = finder.find(job->audio, grid, MaxLoops, &job->stop);
        job->deliver([job, loops = std::move(loops)](
                         MusicGrid* receiver) { receiver->deliverLoops(job, loops); });
    });
}

void MusicGrid::deliverLoops(const std::shared_ptr<Job>& job, const QList<LoopProposal>& loops)
{
    if (job != m_loopJob)
        return;
    // Released before the signals, so a slot sees findingLoops() false and may start another
    // search.
    m_loopJob.reset();
    const auto count = static_cast<int>(loops.size());
    if (count > 0 && m_sampleListModel) {
        // The gesture brackets the whole insertion, making all the added loops one undo step.
        const int gesture = m_history ? m_history->beginGesture() : 0;
        m_sampleListModel->addLoops(loops);
        if (m_history)
            m_history->endGesture(gesture);
    }
    if (count == 0)
        m_status = tr("No loops found");
    else
        m_status = count == 1 ? tr("1 loop found") : tr("%1 loops found").arg(count);
    emit statusChanged();
    emit loopsFound(count);
}

double MusicGrid::tempoAt(qint64 frame) const
{
    const qsizetype at = m_grid.sectionAt(frame);
    if (at < 0)
        return 0.0;
    const BeatGrid::Section& section = m_grid.sections.at(at);
    // The section found need not contain the frame, so its half-open range is checked; outside it
    // the local tempo answers.
    if (frame >= section.startFrame && frame < section.endFrame && section.bpm > 0.0)
        return section.bpm;
    return m_grid.localBpm(frame);
}

qint64 MusicGrid::snap(qint64 frame, qint64 tolerance) const
{
    // The downbeat is tried first and wins even over a closer beat: with a tolerance of 50, a
    // downbeat 40 frames away is taken before a beat 10 away.
    for (const qsizetype index : { m_grid.nearestDownbeat(frame), m_grid.nearestBeat(frame) }) {
        if (index >= 0 && std::abs(m_grid.beats.at(index).frame - frame) <= tolerance)
            return m_grid.beats.at(index).frame;
    }
    return frame;
}

std::optional<IBarPlacement::Bar> MusicGrid::barForNewRegion(qint64 frame) const
{
    if (!hasGrid() || m_grid.sampleRate <= 0
        || !OndrelleSettings::instance()->interaction()->snapToGrid())
        return std::nullopt;
    const qsizetype downbeat = m_grid.nearestDownbeat(frame);
    if (downbeat < 0)
        return std::nullopt;
    const qint64 start = m_grid.beats.at(downbeat).frame;
    const double bpm = m_grid.readingBpm(start);
    // Written as a negation so that NaN is refused too, before the division.
    if (!(bpm > 0.0))
        return std::nullopt;
    const double framesPerMinute = 60.0 * m_grid.sampleRate;
    // At 48000 Hz and 120 BPM, 2880000 frames per minute times 4 beats over 120 gives a bar of
    // 96000 frames.
    const auto length
        = static_cast<qint64>(std::llround(framesPerMinute * BeatGrid::BeatsPerBar / bpm));
    return Bar { start, length, bpm, BeatGrid::BeatsPerBar };
}
