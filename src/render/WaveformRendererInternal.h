#pragma once

#include "core/data/ZoomOptimizer.h"
#include "render/RenderingContexts.h"

#include <QColor>
#include <QtGlobal>

class QPainter;
class RenderGate;

// Drawing primitives shared by the layer renderers (on their worker threads) and the painted
// views (in their paint handlers). Stateless.
//
// Waveform layout: the left channel in the upper half, the right channel in the lower half; a
// value v of a lane is drawn at y = top + laneCentre + v * amplitude with laneCentre H / 4 and
// 3 * H / 4 and amplitude H / 4 - 3 (H = bottom - top), so positive values lie below the centre.
class WaveformRendererInternal
{
public:
    // What sampleToX and drawMarkerLine answer for a frame outside the view.
    static constexpr int OffScreenX = -42;

    static int sampleToX(qint64 frame, const ViewGeometry& g);
    static bool isInsideX(int x, const ViewGeometry& g);
    // Returns the line's x, or OffScreenX when nothing was drawn.
    static int drawMarkerLine(QPainter& painter, qint64 frame, const ViewGeometry& g,
        const QColor& color, int lineWidth = 1);
    static void drawCentreLine(QPainter& painter, const ViewGeometry& g);
    // One stroke per column and lane at 8 frames per pixel or more, a polyline through every
    // frame below that; only what the gate covers, with the gate's opacity.
    static void drawGatedWaveform(QPainter& painter, const PcmView& pcm,
        const ZoomOptimizer& optimizer, const RenderGate& gate, const ViewGeometry& g,
        const QColor& color);
    // The request's blocks seen plainly, or looped over loopStart..loopEnd, and the per-column
    // lookups over them at the request's zoom; both only borrow the request's data.
    static PcmView pcmViewOf(const WaveformRenderingContext& ctx, bool looping = false,
        qint64 loopStart = 0, qint64 loopEnd = 0);
    static ZoomOptimizer optimizerOf(const PcmView& pcm, const WaveformRenderingContext& ctx);
    // The tint of the region at a row of the list while it is not the selected one.
    static QColor regionTint(int row);
    // Each region of the request but the selected one: its tint over its columns, or its name
    // at its top-left, clipped to it.
    static void drawRegionTints(QPainter& painter, const WaveformRenderingContext& ctx);
    static void drawRegionNames(QPainter& painter, const WaveformRenderingContext& ctx);
    static void drawBeatGrid(QPainter& painter, const SampleRenderingContext& ctx);
    static void drawPlayhead(
        QPainter& painter, const ViewGeometry& g, qint64 position, bool showEdgeArrow);
    // Style 1 is an outline, 2 filled; anything else draws nothing. They read the application
    // palette, so they belong to the GUI thread.
    static void drawEdgeHandle(QPainter& painter, const ViewGeometry& g, qint64 frame, int style);
    static void drawMoveHandle(
        QPainter& painter, const ViewGeometry& g, qint64 start, qint64 end, int style);
};
