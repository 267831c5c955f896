#pragma once

#include "core/data/ZoomOptimizer.h"
#include "render/RenderingContexts.h"

#include <QColor>
#include <QtGlobal>

class QFontMetrics;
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
    // What frameToX and drawMarkerLine answer for a frame outside the view.
    static constexpr int OffScreenX = -42;

    static int frameToX(qint64 frame, const ViewGeometry& g);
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
    // The tint and the edge colour of the region at a row of the list while it is not the
    // selected one.
    static QColor regionTint(int row);
    static QColor regionEdgeColor(int row);
    // The columns a region covers in the view, clipped to it; empty when it shows nowhere.
    static QRect regionColumns(qint64 start, qint64 end, const ViewGeometry& g);
    // Each region of the request but the selected one: its tint over its columns, drawn under
    // the waveform.
    static void drawRegionTints(QPainter& painter, const WaveformRenderingContext& ctx);
    // Each region of the request but the selected one: its edge lines with their grab handles
    // and its name at its top-left, clipped to it, drawn over the waveform.
    static void drawRegionMarks(QPainter& painter, const WaveformRenderingContext& ctx);
    // The edge lines of the region start..end with a grab handle at the top and the bottom of
    // each, on the region's side.
    static void drawRegionEdges(
        QPainter& painter, const ViewGeometry& g, qint64 start, qint64 end, const QColor& color);
    // A text on a box of the background colour, legible over loud audio, and the size of that
    // box at the origin.
    static void drawLabel(QPainter& painter, const QRect& box, const QString& text,
        const QColor& textColor, const QColor& background);
    static QRect labelBox(const QString& text, const QFontMetrics& metrics);
    // What a region as many columns wide shows of its name: the name, the name cut short with an
    // ellipsis, or nothing when there is no room; anything but the whole name makes the view
    // offer it as a tooltip.
    static QString regionLabel(const QString& name, int columns, const QFontMetrics& metrics);
    // The box of a region's label whose region starts at column left.
    static QRect regionLabelBox(
        int left, const ViewGeometry& g, const QString& text, const QFontMetrics& metrics);
    // Where the selected region's name is drawn, always whole: inside it when it fits, else
    // beside it. Empty when the region does not show or has no name.
    static QRect selectedNameBox(const ViewGeometry& g, qint64 start, qint64 end,
        const QString& name, const QFontMetrics& metrics);
    // The selected region's grab handles and name, over the sample layer; the GUI thread's, as
    // they follow the region at every paint during a drag.
    static void drawSelectedRegion(
        QPainter& painter, const ViewGeometry& g, qint64 start, qint64 end, const QString& name);
    static void drawBeatGrid(QPainter& painter, const SampleRenderingContext& ctx);
    static void drawPlayhead(
        QPainter& painter, const ViewGeometry& g, qint64 position, bool showEdgeArrow);
    // Style 1 is an outline, 2 filled; anything else draws nothing. They read the application
    // palette, so they belong to the GUI thread.
    static void drawEdgeHandle(QPainter& painter, const ViewGeometry& g, qint64 frame, int style);
    static void drawMoveHandle(
        QPainter& painter, const ViewGeometry& g, qint64 start, qint64 end, int style);
};
