#pragma once

#include "core/audiotypes/AudioTypes.h"
#include "core/data/AudioBlock.h"

#include <QColor>
#include <QList>
#include <QRect>
#include <QSharedPointer>
#include <QString>

// What every request and drawing primitive knows about the view.
struct ViewGeometry
{
    // (0, 0) to (width - 1, height - 1) in whole pixels.
    QRect rect;
    // The palette's window-text colour, active group when enabled, disabled group otherwise.
    QColor textColor;
    qint64 viewStart = 0;
    double framesPerPixel = 0.0;
    qint64 viewEnd = 0;
    int framesPerPixelExp = 0;
    int sampleRate = 0;
    // The palette's base colour, taken on the GUI thread because drawings run on a worker
    // thread, where the application palette must not be read.
    QColor baseColor;
    // The palette's highlight colour, for the playhead; taken on the GUI thread as well.
    QColor highlightColor;
    // One channel: a single lane over the whole height instead of a left and a right lane.
    bool mono = false;
};

inline const QColor DefaultLayerColor { 0x00, 0x72, 0xB2 };

// One region as the waveform layer draws it, copied on the GUI thread.
struct RegionExtent
{
    qint64 start = 0;
    qint64 end = 0;
    QString name;
};

// A request for the full-waveform layer. The blocks and summaries share ownership with the
// audio model, so a waiting or running request keeps its data alive and unchanged.
struct WaveformRenderingContext : ViewGeometry
{
    // Every region in list order (later ones on top), except the one at selectedRow, which the
    // sample layer draws. Shared, so that a request copies a reference, not the list.
    QList<RegionExtent> regions;
    int selectedRow = -1;
    QSharedPointer<const AudioBlock> leftBlock;
    QSharedPointer<const AudioBlock> rightBlock;
    QSharedPointer<const QList<MinMaxPair>> leftSummary;
    QSharedPointer<const QList<MinMaxPair>> rightSummary;
    // What the block values are divided by to draw them (AudioModel::peak()).
    float peak = 1.0f;
    QColor waveformColor = DefaultLayerColor;
};

// A request for the selected-sample layer.
struct SampleRenderingContext : WaveformRenderingContext
{
    // -1 when nothing is selected.
    qint64 sampleStart = 0;
    qint64 sampleEnd = 0;
    bool isLooping = false;
    double beatCount = 1.0;
    QColor tailColor = DefaultLayerColor;
    // "display/tailLength", read on the GUI thread when the request is built.
    int tailLength = 7;
};
