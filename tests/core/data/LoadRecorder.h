#pragma once

#include "core/data/AudioLoader.h"

#include <QObject>
#include <QStringList>
#include <QTest>

// Records everything one loader emits, in order, and keeps the last results.
class LoadRecorder : public QObject
{
public:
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
            [this](const QList<float>& l, const QList<float>& r) {
                events << QStringLiteral("waveform");
                left = l;
                right = r;
            });
        connect(loader, &AudioLoader::summaryReady, this,
            [this](const QList<MinMaxPair>& l, const QList<MinMaxPair>& r) {
                events << QStringLiteral("summary");
                leftSummary = l;
                rightSummary = r;
            });
        connect(loader, &AudioLoader::pcmDataReady, this, [this](const QByteArray& data) {
            events << QStringLiteral("pcm");
            pcm = data;
        });
        connect(loader, &AudioLoader::loadingFinished, this, [this] {
            events << QStringLiteral("finished");
            ++finishedCount;
        });
        connect(loader, &AudioLoader::errorOccurred, this, [this](const QString& message) {
            events << QStringLiteral("error");
            errors << message;
        });
        connect(loader, &AudioLoader::loadingCanceled, this,
            [this] { events << QStringLiteral("canceled"); });
    }

    // Waits until the loader has finished or failed; false when neither happened in time.
    bool waitDone(int timeoutMs = 60000)
    {
        return QTest::qWaitFor(
            [this] { return finishedCount > 0 || !errors.isEmpty(); }, timeoutMs);
    }

    // The events without the progress reports.
    QStringList milestones() const
    {
        QStringList result = events;
        result.removeAll(QStringLiteral("progress"));
        return result;
    }

    AudioLoader* loader;
    QStringList events;
    QStringList startedNames;
    QList<float> progress;
    AudioMetadata meta;
    QList<float> left;
    QList<float> right;
    QList<MinMaxPair> leftSummary;
    QList<MinMaxPair> rightSummary;
    QByteArray pcm;
    QStringList errors;
    int finishedCount = 0;
};
