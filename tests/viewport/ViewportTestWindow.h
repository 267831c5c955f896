#pragma once

#include "core/data/AudioModel.h"
#include "playback/PlayerModel.h"
#include "samples/Sample.h"
#include "samples/SampleListModel.h"
#include "settings/OndrelleSettings.h"
#include "viewport/ViewportModel.h"

#include "RegionsFollowAudio.h"

#include <QAbstractItemModelTester>
#include <QHoverEvent>
#include <QMouseEvent>

#include <memory>

// The window objects the viewport classes are built from, in the order a window builds them.
// Audio is "loaded" through its metadata alone: the frame count is all the viewport reads.
struct ViewportTestWindow
{
    SampleListModel samples;
    QAbstractItemModelTester samplesTester { &samples,
        QAbstractItemModelTester::FailureReportingMode::QtTest };
    AudioModel audio;
    RegionsFollowAudio follow { audio, samples };
    PlayerModel player { &audio, &samples, nullptr };
    ViewportModel viewport { &audio, &samples, nullptr };

    void loadAudio(qint64 frames, int sampleRate = 44100)
    {
        AudioMetadata meta;
        meta.filename = QStringLiteral("/tmp/fixture.wav");
        meta.sampleRate = sampleRate;
        meta.channelCount = 2;
        meta.frameCount = frames;
        audio.setMetadata(meta);
    }

    // Also gives the player silent blocks, so that seeks land on a real source.
    void loadAudioWithPcm(qint64 frames, int sampleRate = 44100)
    {
        loadAudio(frames, sampleRate);
        audio.setWaveForm(QList<float>(frames, 0.0f), QList<float>(frames, 0.0f));
    }

    // A selected sample with exactly this region: the free mode keeps the tempo rules out.
    Sample* addSample(qint64 start, qint64 duration)
    {
        samples.addSample(start);
        Sample* sample = samples.selectedSample();
        sample->setDurationMode(Sample::FreeDuration);
        sample->setDuration(duration);
        sample->setStart(start);
        return sample;
    }
};

// Starts unaccepted so that a test can see whether the handler accepted it.
inline std::unique_ptr<QMouseEvent> mouseEvent(QEvent::Type type, double x, double y = 10.0)
{
    const Qt::MouseButtons buttons
        = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
    auto event = std::make_unique<QMouseEvent>(
        type, QPointF(x, y), QPointF(x, y), Qt::LeftButton, buttons, Qt::NoModifier);
    event->setAccepted(false);
    return event;
}

inline std::unique_ptr<QMouseEvent> mousePress(double x, double y = 10.0)
{
    return mouseEvent(QEvent::MouseButtonPress, x, y);
}

inline std::unique_ptr<QMouseEvent> mouseMove(double x, double y = 10.0)
{
    return mouseEvent(QEvent::MouseMove, x, y);
}

inline std::unique_ptr<QMouseEvent> mouseRelease(double x, double y = 10.0)
{
    return mouseEvent(QEvent::MouseButtonRelease, x, y);
}

inline std::unique_ptr<QHoverEvent> hoverEvent(double x, double y = 10.0)
{
    return std::make_unique<QHoverEvent>(
        QEvent::HoverMove, QPointF(x, y), QPointF(x, y), QPointF(x, y));
}

inline void resetSettingsStore() { OndrelleSettings::instance()->store()->clear(); }
