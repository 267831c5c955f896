#pragma once

#include "core/data/AudioModel.h"
#include "playback/PlayerModel.h"
#include "samples/Sample.h"
#include "samples/SampleListModel.h"
#include "settings/OndrelleSettings.h"
#include "viewport/SampleController.h"
#include "viewport/ViewportController.h"
#include "viewport/ViewportModel.h"

#include "LoadedAudio.h"
#include "RegionsFollowAudio.h"

#include <QCoreApplication>
#include <QHoverEvent>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QQuickPaintedItem>
#include <QWheelEvent>

#include <algorithm>
#include <memory>

// The per-window objects the painted views bind to, wired as the project context wires them.
struct ViewFixture
{
    SampleListModel samples;
    AudioModel audio;
    RegionsFollowAudio follow { audio, samples };
    PlayerModel player { &audio, &samples, nullptr };
    ViewportModel viewport { &audio, &samples, nullptr };
    ViewportController viewportCtrl { &viewport, &player, &audio, &samples, nullptr };
    SampleController sampleCtrl { &viewport, &samples, &audio, nullptr };

    // Loads two channel blocks as the loader delivers them.
    void load(const QList<float>& left, const QList<float>& right, int sampleRate = 44100)
    {
        LoadedAudio::fill(audio, left, right, sampleRate);
    }

    // A selected sample over [start, start + duration), free length, beatCount beats.
    Sample* addSample(qint64 start, qint64 duration, double beatCount = 1.0)
    {
        samples.addSample(start);
        Sample* sample = samples.selectedSample();
        sample->setDurationMode(Sample::FreeDuration);
        sample->setStart(start, true);
        // The beat count first: in the free mode a new count keeps the tempo and changes the
        // length, a new length keeps the count.
        sample->setBeatCount(beatCount);
        sample->setDuration(duration);
        return sample;
    }
};

inline QImage paintItem(QQuickPaintedItem& item, QColor background = Qt::transparent)
{
    QImage image(std::max(1, int(item.width())), std::max(1, int(item.height())),
        QImage::Format_ARGB32_Premultiplied);
    image.fill(background);
    QPainter painter(&image);
    item.paint(&painter);
    return image;
}

inline void sendMouse(
    QObject* item, QEvent::Type type, QPointF pos, Qt::MouseButton button = Qt::LeftButton)
{
    const Qt::MouseButtons buttons
        = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
    QMouseEvent event(
        type, pos, pos, type == QEvent::MouseMove ? Qt::NoButton : button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(item, &event);
}

inline void sendHover(QObject* item, QEvent::Type type, QPointF pos)
{
    QHoverEvent event(type, pos, pos, QPointF(-1, -1));
    QCoreApplication::sendEvent(item, &event);
}

// Returns whether the item accepted the wheel event.
inline bool sendWheel(QObject* item, QPointF pos, int deltaY)
{
    QWheelEvent event(pos, pos, QPoint(), QPoint(0, deltaY), Qt::NoButton, Qt::NoModifier,
        Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(item, &event);
    return event.isAccepted();
}
