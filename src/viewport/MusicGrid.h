#pragma once

#include "core/audiotypes/BeatGrid.h"
#include "core/audiotypes/IBarPlacement.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class AudioModel;
class SampleHistory;
class SampleListModel;

// The beats and bars of one window's audio, found on a worker once the audio has loaded and
// shown as soon as they arrive. New audio or the window's end stops a search in flight and
// drops what it would have found. Without a steady pulse there is no grid, and every user of
// it behaves as without one.
class MusicGrid : public QObject, public IBarPlacement
{
    Q_OBJECT
    Q_PROPERTY(bool hasGrid READ hasGrid NOTIFY gridChanged)
    Q_PROPERTY(bool analysing READ analysing NOTIFY statusChanged)
    Q_PROPERTY(bool findingLoops READ findingLoops NOTIFY statusChanged)
    // What the grid is doing or why there is none; empty while a grid is shown and idle.
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)

public:
    // None is owned; history may be null, then found loops are no single undo step.
    MusicGrid(AudioModel* audioModel, SampleListModel* sampleListModel, SampleHistory* history,
        QObject* parent = nullptr);
    ~MusicGrid() override;

    const BeatGrid& grid() const { return m_grid; }
    // The indexes into grid().beats of its downbeats, ascending.
    const QList<qsizetype>& downbeats() const { return m_downbeats; }
    // Shows grid as the audio's, in place of any search still running.
    void setGrid(const BeatGrid& grid);
    bool hasGrid() const { return !m_grid.isEmpty(); }
    bool analysing() const { return m_gridJob != nullptr; }
    bool findingLoops() const { return m_loopJob != nullptr; }
    QString status() const { return m_status; }

    // The tempo of the section holding frame (or of the beats around it between sections);
    // 0 without a grid.
    Q_INVOKABLE double tempoAt(qint64 frame) const;
    // The downbeat, or else the beat, within tolerance frames of frame; frame itself when none
    // is that near.
    qint64 snap(qint64 frame, qint64 tolerance) const;

    // The downbeat nearest frame, one bar of four beats long at the local tempo read between
    // 80 and 160 BPM; nothing without a grid or when snapping is turned off.
    std::optional<Bar> barForNewRegion(qint64 frame) const override;

    // Proposes loops on the bars of the grid, on a worker, and adds them to the list as one
    // step named "Find Loops". Without a grid it says so in the status and adds nothing.
    Q_INVOKABLE void findLoops();

public slots:
    // Starts the search for the grid of the audio now loaded.
    void handleAudioLoaded();
    // Stops any search and forgets the grid: the audio is being replaced.
    void reset();

signals:
    void gridChanged();
    void statusChanged();
    // A Find Loops request ended with count regions added (0: none found, or no grid).
    void loopsFound(int count);

private:
    struct Job;

    std::shared_ptr<Job> startJob();
    void stopJob(std::shared_ptr<Job>& job);
    void deliverGrid(
        const std::shared_ptr<Job>& job, const BeatGrid& grid, const QList<qsizetype>& downbeats);
    void deliverLoops(const std::shared_ptr<Job>& job, const QList<LoopProposal>& loops);
    void setStatus(const QString& status);
    void install(const BeatGrid& grid, const QList<qsizetype>& downbeats);
    static QList<qsizetype> downbeatsOf(const BeatGrid& grid);

    AudioModel* m_audioModel;
    SampleListModel* m_sampleListModel;
    SampleHistory* m_history;
    BeatGrid m_grid;
    QList<qsizetype> m_downbeats;
    QString m_status;
    std::shared_ptr<Job> m_gridJob;
    std::shared_ptr<Job> m_loopJob;
};
