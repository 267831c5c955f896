/*
 * Listens to one AudioLoader and writes down each signal as a word in events, next to the data it
 * carried. A recorder has to exist before the load starts; waitDone() then waits for the end, and
 * milestones() and the public fields hold what came. Nothing is cleared between loads: the lists
 * of events, names, progress and errors grow, while the metadata, channels and summaries hold the
 * last values.
 */
#pragma once

#include "core/data/AudioLoader.h"

#include <QObject>
#include <QStringList>
#include <QTest>

// Records everything one loader emits, in order, and keeps the last results.
class LoadRecorder : public QObject
{
public:
    // Each connection has the recorder as its context, so it ends with the recorder, and a signal
    // from another thread is delivered in the recorder's own.
    explicit LoadRecorder(AudioLoader* loader) : loader(loader)
    {
        connect(loader, &AudioLoader::loadingStarted, this, [this](const QString& name) {
            events << QStringLiteral("started");
            startedNames << name;
        });
        connect(loader, &AudioLoader::progressChanged, this, [this](float p) {
            events << QStringLiteral("progress");
            progress << p;
        });
        connect(loader, &AudioLoader::metadataReady, this, [this](const AudioMetadata& m) {
            events << QStringLiteral("metadata");
            meta = m;
        });
        connect(loader, &AudioLoader::waveformReady, this,
            [this](const AudioBlock& l, const AudioBlock& r) {
                events << QStringLiteral("waveform");
                // The format is kept apart because divided() turns every block into floats.
                leftFormat = l.format();
                rightFormat = r.format();
                // The metadata, and with it the peak, comes first.
                left = divided(l, meta.peak);
                right = divided(r, meta.peak);
            });
        connect(loader, &AudioLoader::summaryReady, this,
            [this](const QList<MinMaxPair>& l, const QList<MinMaxPair>& r) {
                events << QStringLiteral("summary");
                leftSummary = l;
                rightSummary = r;
            });
        connect(loader, &AudioLoader::loadingFinished, this, [this] {
            events << QStringLiteral("finished");
            ++finishedCount;
        });
        connect(loader, &AudioLoader::errorOccurred, this, [this](const QString& message) {
            events << QStringLiteral("error");
            errors << message;
        });
        // A cancel leaves finishedCount and errors alone, so it does not end waitDone().
        connect(loader, &AudioLoader::loadingCanceled, this,
            [this] { events << QStringLiteral("canceled"); });
    }

    // Waits until the loader has finished or failed; false when neither happened in time.
    bool waitDone(int timeoutMs = 60000)
    {
        // qWaitFor() runs the event loop meanwhile, so queued signals arrive. True covers failure
        // as well, so errors tells the two apart; after an earlier finished or failed load it
        // returns at once.
        return QTest::qWaitFor(
            [this] { return finishedCount > 0 || !errors.isEmpty(); }, timeoutMs);
    }

    // The events without the progress reports.
    QStringList milestones() const
    {
        // Works on a copy, so events keeps its progress entries.
        QStringList result = events;
        result.removeAll(QStringLiteral("progress"));
        return result;
    }

    // The blocks as every reader sees them: divided by the peak of their metadata.
    static QList<float> divided(const AudioBlock& block, float peak)
    {
        QList<float> values(block.size());
        for (qsizetype i = 0; i < block.size(); ++i)
            values[i] = block.at(i) / peak;
        return values;
    }

    AudioLoader* loader;
    QStringList events;
    QStringList startedNames;
    QList<float> progress;
    AudioMetadata meta;
    QList<float> left;
    QList<float> right;
    AudioBlock::Format leftFormat = AudioBlock::Format::Float;
    AudioBlock::Format rightFormat = AudioBlock::Format::Float;
    QList<MinMaxPair> leftSummary;
    QList<MinMaxPair> rightSummary;
    QStringList errors;
    int finishedCount = 0;
};
