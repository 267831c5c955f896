#pragma once

#include "core/data/AudioBlock.h"
#include "export/ExportMetadata.h"

#include <QList>
#include <QObject>
#include <QSharedPointer>
#include <QString>

#include <atomic>
#include <optional>

// The work of one export, done away from the GUI thread: converts and writes the regions,
// several at once, each a block at a time, and puts their files in place one by one in their
// order, as if each were converted and written in turn. It owns copies of everything it
// needs, so that edits made while it runs change no file being written; the audio blocks are
// immutable and shared. Memory stays bounded whatever the regions' lengths: a few blocks per
// region being written, and a bounded number of finished files waiting for their turn.
class ExportJob : public QObject
{
    Q_OBJECT

public:
    struct Region
    {
        QString path;
        // The frames [first, last) of the audio blocks.
        qint64 first = 0;
        qint64 last = 0;
        std::optional<ExportMetadata> metadata;
        // Named in the messages.
        QString name;
        // Frames at the end that cross-fade with as many just before first; first must be
        // at least as many.
        qint64 crossfadeFrames = 0;
    };

    struct Settings
    {
        int audioRate = 0;
        int outputRate = 0;
        int formatWord = 0;
        // 1 for a mono source: only the left block is written.
        int channels = 2;
        int oggQuality = 6;
        // Otherwise a region whose file is occupied when its turn comes is skipped.
        bool overwriteExisting = false;
        // What the block values are divided by as they are read: the blocks hold the source
        // level, and the audio's peak brings them to full scale.
        float divisor = 1.0f;
        // Triangular dither for formats of 16 bits or fewer.
        bool dither16 = true;
    };

    enum Outcome { Completed, Cancelled, WriteFailed, ResamplingFailed, OutOfMemory };

    ExportJob(QList<Region> regions, QSharedPointer<const AudioBlock> left,
        QSharedPointer<const AudioBlock> right, const Settings& settings);

    // Does the whole export on the calling thread; emits regionWritten from there.
    void run();
    // From any thread: stops at the end of the block being converted or written. The file
    // being written is not committed, so no partial or temporary file stays.
    void cancel() { m_cancelled = true; }

    // From any thread, while it runs: the part of the work done, 0 to 1, and the regions
    // written or skipped so far.
    double progress() const;
    int regionsDone() const { return m_regionsDone; }
    int regionCount() const { return int(m_regions.size()); }

    // Once run() has returned.
    Outcome outcome() const { return m_outcome; }
    // The path of the file that failed, the converter's message, or the name of the region
    // that memory ran out for.
    QString failure() const { return m_failure; }
    int writtenCount() const { return m_written; }

signals:
    // Emitted on the thread that runs the job, once the file of regions[index] is in place.
    void regionWritten(int index);

private:
    struct Prepared;

    qint64 outputFramesOf(const Region& region) const;
    // Whether the region is converted twice: integer formats measure the converted peak first.
    bool measuresPeak() const;
    // Converts and writes regions[index] into its temporary file, on any thread.
    Prepared prepare(qsizetype index);
    Prepared convertAndWrite(const Region& region);

    const QList<Region> m_regions;
    const QSharedPointer<const AudioBlock> m_left;
    const QSharedPointer<const AudioBlock> m_right;
    const Settings m_settings;
    qint64 m_totalWork = 0;

    std::atomic<bool> m_cancelled { false };
    // The export has ended (a failure, a cancel): regions being converted stop at their next
    // block instead of being finished for nothing.
    std::atomic<bool> m_ending { false };
    std::atomic<qint64> m_workDone { 0 };
    std::atomic<int> m_regionsDone { 0 };

    Outcome m_outcome = Completed;
    QString m_failure;
    int m_written = 0;
};
