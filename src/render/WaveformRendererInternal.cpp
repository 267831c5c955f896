/*
 * Supplies the drawing steps that the waveform layers share. Positions arrive as frames and become
 * pixel columns in frameToX(), which reports a frame outside the view as OffScreenX, or in
 * regionColumns(), which clips a stretch to the view. drawGatedWaveform() combines PCM values,
 * zoom summaries and a gate's opacity into strokes. The region functions derive tint and edge
 * colour from one hue per list row, and selected and unselected regions share the same edge and
 * label code. No state is kept between calls.
 */
#include "render/WaveformRendererInternal.h"

#include "core/data/ZoomOptimizer.h"
#include "render/RenderGate.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QLineF>
#include <QPainter>
#include <QPalette>
#include <QPointF>
#include <QPolygon>

#include <algorithm>
#include <cmath>

namespace {

// Lane geometry of one rectangle, in the single precision the point mode draws with. A mono
// file has one lane over the whole height, around the centre line.
struct Lanes
{
    explicit Lanes(const ViewGeometry& g) : mono(g.mono)
    {
        const QRect& rect = g.rect;
        // One less than the number of rows, since QRect::bottom() is the last row itself. A value
        // of 200 puts the stereo centres at 50 and 150 with amplitude 47, and the mono centre at
        // 100 with amplitude 97.
        const int height = rect.bottom() - rect.top();
        top = static_cast<float>(rect.top());
        if (mono) {
            upperCentre = static_cast<float>(height / 2);
            lowerCentre = upperCentre;
            amplitude = static_cast<float>(height / 2 - 3);
        } else {
            upperCentre = static_cast<float>(height / 4);
            lowerCentre = static_cast<float>(3 * height / 4);
            amplitude = static_cast<float>(height / 4 - 3);
        }
    }

    // Rows count downwards, so a positive value lands below the lane's centre.
    float upper(float value) const { return top + upperCentre + value * amplitude; }
    float lower(float value) const { return top + lowerCentre + value * amplitude; }

    bool mono;
    float top;
    float upperCentre;
    float lowerCentre;
    float amplitude;
};

// A name needs some room to be read; narrower regions show it in a tooltip only.
constexpr int MinNameWidthPx = 16;
constexpr int NameInsetPx = 3;
// The grab handles: tabs at the top and the bottom of each edge, on the region's side.
constexpr int HandleWidthPx = 5;
constexpr int HandleHeightPx = 16;
// Text padding inside a name's backing box.
constexpr int LabelPaddingPx = 3;

// Calls draw(row, columns) for each region but the selected one that shows in the view.
template <typename Draw> void forEachVisibleRegion(const WaveformRenderingContext& ctx, Draw draw)
{
    // Ascending order lets later regions paint over earlier ones. A selectedRow of -1 matches no
    // row, so no region is left out.
    for (int row = 0; row < ctx.regions.size(); ++row) {
        const RegionExtent& region = ctx.regions.at(row);
        if (row == ctx.selectedRow)
            continue;
        const QRect columns
            = WaveformRendererInternal::regionColumns(region.start, region.end, ctx);
        if (!columns.isEmpty())
            draw(row, columns);
    }
}

// Equals the centre of the mono lane in Lanes, so the centre line runs through the zero level of a
// mono waveform.
int midRow(const ViewGeometry& g) { return g.rect.top() + (g.rect.bottom() - g.rect.top()) / 2; }

} // namespace

// Rounds to the nearest column: with viewStart 1000 and 10 frames per pixel, frame 1234 lands in
// column 23 and frame 1235 in column 24.
int WaveformRendererInternal::frameToX(qint64 frame, const ViewGeometry& g)
{
    if (g.framesPerPixel <= 0.0)
        return 0;
    const double x = std::round(static_cast<double>(frame - g.viewStart) / g.framesPerPixel);
    // Tested before the conversion: a frame far outside a close zoom does not fit an int.
    if (x < g.rect.left() || x > g.rect.right())
        return OffScreenX;
    return static_cast<int>(x);
}

bool WaveformRendererInternal::isInsideX(int x, const ViewGeometry& g)
{
    return g.rect.left() <= x && x <= g.rect.right();
}

// Returns the column of the line, or OffScreenX when nothing was drawn. drawPlayhead() relies on
// this to decide whether its arrow is needed.
int WaveformRendererInternal::drawMarkerLine(
    QPainter& painter, qint64 frame, const ViewGeometry& g, const QColor& color, int lineWidth)
{
    const int x = frameToX(frame, g);
    if (!isInsideX(x, g))
        return OffScreenX;
    painter.save();
    if (lineWidth <= 1) {
        painter.setPen(QPen(color, 1, Qt::SolidLine));
        painter.drawLine(x, g.rect.top(), x, g.rect.bottom());
    } else {
        // Whole pixels from the frame's column rightwards, never smeared across a half pixel.
        painter.fillRect(QRect(x, g.rect.top(), lineWidth, g.rect.height()), color);
    }
    painter.restore();
    return x;
}

void WaveformRendererInternal::drawCentreLine(QPainter& painter, const ViewGeometry& g)
{
    const int y = midRow(g);
    painter.save();
    painter.setPen(QPen(QColor(128, 128, 128), 1, Qt::SolidLine));
    painter.drawLine(g.rect.left(), y, g.rect.right(), y);
    painter.restore();
}

// Works in two modes. With framesPerPixelExp above 2, each column becomes one vertical stroke from
// its minimum to its maximum; otherwise each frame is joined to the next by a line segment. In
// both, the gate picks the range and the opacity.
void WaveformRendererInternal::drawGatedWaveform(QPainter& painter, const PcmView& pcm,
    const ZoomOptimizer& optimizer, const RenderGate& gate, const ViewGeometry& g,
    const QColor& color)
{
    // Also keeps the divisions by framesPerPixel below from meeting zero.
    if (g.viewStart >= g.viewEnd || pcm.isEmpty() || g.framesPerPixel <= 0.0)
        return;

    painter.save();
    painter.setPen(QPen(color, 1));
    const Lanes lanes(g);

    if (g.framesPerPixelExp > 2) {
        const int first = gate.firstPixel();
        const int last = gate.lastPixel();
        for (int x = first; x <= last; ++x) {
            const float opacity = gate.weightAtPixel(x);
            if (opacity <= 0.0f)
                continue;
            // Set anew for each column, because a gate's weight can change along the view, as in a
            // fade.
            painter.setOpacity(opacity);
            const StereoMinMaxPair column = optimizer.getForPixel(x);
            // A column with no data (past the last whole summary bucket) folds to a minimum
            // above its maximum; drawn as is it would be a stroke over the whole lane.
            if (column.left.first <= column.left.second) {
                painter.drawLine(
                    QLineF(x, lanes.upper(column.left.first), x, lanes.upper(column.left.second)));
            }
            if (!lanes.mono && column.right.first <= column.right.second) {
                painter.drawLine(QLineF(
                    x, lanes.lower(column.right.first), x, lanes.lower(column.right.second)));
            }
        }
    } else {
        const qint64 first = gate.firstFrame();
        const qint64 last = gate.lastFrame();
        // The subtraction is done in 64-bit integers and the division in double, so only the small
        // result is cut to float. With viewStart 1000 and 0.5 frames per pixel, frame 1003 lies at
        // x = 6 when the rectangle starts at 0.
        const auto xOf = [&](qint64 frame) {
            return static_cast<float>(
                static_cast<double>(frame - g.viewStart) / g.framesPerPixel + g.rect.left());
        };
        auto current = pcm.frameAt(first);
        float x0 = xOf(first);
        for (qint64 f = first; f <= last; ++f) {
            const float x1 = xOf(f + 1);
            // The segment of the last frame ends at last + 1, so frameAt() is asked for one frame
            // beyond the gate's range.
            const auto next = pcm.frameAt(f + 1);
            const float opacity = gate.weightAtPixel(static_cast<int>(x0));
            if (opacity > 0.0f) {
                painter.setOpacity(opacity);
                painter.drawLine(
                    QLineF(x0, lanes.upper(current.first), x1, lanes.upper(next.first)));
                if (!lanes.mono) {
                    painter.drawLine(
                        QLineF(x0, lanes.lower(current.second), x1, lanes.lower(next.second)));
                }
            }
            // Carried over even when the segment was skipped as transparent; otherwise the next
            // visible segment would start at an old point.
            current = next;
            x0 = x1;
        }
    }
    painter.restore();
}

// Takes raw pointers out of the shared ones without a share in the ownership, so the view is valid
// only while something, normally ctx, still holds the blocks.
PcmView WaveformRendererInternal::pcmViewOf(
    const WaveformRenderingContext& ctx, bool looping, qint64 loopStart, qint64 loopEnd)
{
    PcmView pcm;
    pcm.left = ctx.leftBlock.data();
    pcm.right = ctx.rightBlock.data();
    pcm.loopStart = loopStart;
    pcm.loopEnd = loopEnd;
    pcm.looping = looping;
    pcm.peak = ctx.peak;
    return pcm;
}

// Stores the address of pcm and raw summary pointers. The caller must keep pcm in a variable that
// lives as long as the optimizer; a temporary would leave a dangling pointer.
ZoomOptimizer WaveformRendererInternal::optimizerOf(
    const PcmView& pcm, const WaveformRenderingContext& ctx)
{
    ZoomOptimizer optimizer;
    optimizer.pcm = &pcm;
    optimizer.leftSummary = ctx.leftSummary.data();
    optimizer.rightSummary = ctx.rightSummary.data();
    optimizer.framesPerPixel = static_cast<int>(ctx.framesPerPixel);
    optimizer.firstFrame = static_cast<int>(ctx.viewStart);
    return optimizer;
}

namespace {

// Rows 0 to 3 get the hues 0, 137, 274 and 51. As 137 and 360 share no factor, a hue comes back
// only after 360 rows.
int regionHue(int row)
{
    // Neighbours in the list get hues far apart (the golden angle), so adjacent regions differ.
    return (row * 137) % 360;
}

} // namespace

// Partly transparent, so that the background shows through and overlapping regions mix.
QColor WaveformRendererInternal::regionTint(int row)
{
    return QColor::fromHsv(regionHue(row), 150, 255, 100);
}

// The tint's hue, but darker, more saturated and opaque, so an edge stands out and still matches
// its region.
QColor WaveformRendererInternal::regionEdgeColor(int row)
{
    return QColor::fromHsv(regionHue(row), 230, 170);
}

// The last column is included and is the one where frameToX() puts the end edge. With viewStart
// 1000, 10 frames per pixel and 100 columns, a region from 900 to 1200 covers columns 0 to 20: its
// start is clamped to -1 and then raised to 0.
QRect WaveformRendererInternal::regionColumns(qint64 start, qint64 end, const ViewGeometry& g)
{
    const QRect& r = g.rect;
    // A region that ends exactly at viewStart or starts exactly at viewEnd counts as outside.
    if (g.framesPerPixel <= 0.0 || r.isEmpty() || end <= g.viewStart || start >= g.viewEnd)
        return {};
    const auto columnOf = [&](qint64 frame) {
        const double x = static_cast<double>(frame - g.viewStart) / g.framesPerPixel;
        // Clamped before the conversion: a frame far outside a close zoom does not fit an int.
        return static_cast<int>(std::clamp(std::round(x), -1.0, r.right() + 1.0));
    };
    const int left = std::max(columnOf(start), r.left());
    const int right = std::min(columnOf(end), r.right());
    // Happens when the start rounds past the last column: in a view of 100 columns, 99.6 becomes
    // 100 while right is at most 99.
    if (right < left)
        return {};
    return QRect(left, r.top(), right - left + 1, r.height());
}

void WaveformRendererInternal::drawRegionTints(
    QPainter& painter, const WaveformRenderingContext& ctx)
{
    forEachVisibleRegion(
        ctx, [&](int row, const QRect& columns) { painter.fillRect(columns, regionTint(row)); });
}

void WaveformRendererInternal::drawRegionEdges(
    QPainter& painter, const ViewGeometry& g, qint64 start, qint64 end, const QColor& color)
{
    const QRect& r = g.rect;
    // Each edge is tested on its own, so a region that is partly in view shows just the edge that
    // is visible.
    const auto edge = [&](qint64 frame, bool isStart) {
        const int x = frameToX(frame, g);
        if (!isInsideX(x, g))
            return;
        painter.fillRect(QRect(x, r.top(), 1, r.height()), color);
        // A start tab covers x to x + 4 and an end tab x - 4 to x, which keeps both on the
        // region's side of the edge.
        const int tabLeft = isStart ? x : x - HandleWidthPx + 1;
        painter.fillRect(QRect(tabLeft, r.top(), HandleWidthPx, HandleHeightPx), color);
        painter.fillRect(
            QRect(tabLeft, r.bottom() - HandleHeightPx + 1, HandleWidthPx, HandleHeightPx), color);
    };
    edge(start, true);
    edge(end, false);
}

// Leaves the painter's pen changed; drawRegionMarks() and drawSelectedRegion() call it between
// save() and restore().
void WaveformRendererInternal::drawLabel(QPainter& painter, const QRect& box, const QString& text,
    const QColor& textColor, const QColor& background)
{
    QColor fill = background.isValid() ? background : QColor(Qt::white);
    // Slightly transparent, so the waveform stays faintly visible behind the text.
    fill.setAlpha(200);
    painter.fillRect(box, fill);
    painter.setPen(textColor);
    painter.drawText(box.adjusted(LabelPaddingPx, 0, 0, 0),
        Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
}

// Sized at the origin for the caller to move into place. Text 40 pixels wide gives a box 46 wide,
// with padding on both sides.
QRect WaveformRendererInternal::labelBox(const QString& text, const QFontMetrics& metrics)
{
    return QRect(0, 0, metrics.horizontalAdvance(text) + 2 * LabelPaddingPx, metrics.height());
}

// An empty result means that no label is to be drawn. A one-letter name that fits is kept, because
// the final test drops a single character only when it differs from the name.
QString WaveformRendererInternal::regionLabel(
    const QString& name, int columns, const QFontMetrics& metrics)
{
    // Takes off 17 pixels for insets, one handle and padding, so a region needs at least 33
    // columns to reach MinNameWidthPx.
    const int room = columns - 2 * NameInsetPx - HandleWidthPx - 2 * LabelPaddingPx;
    if (name.isEmpty() || room < MinNameWidthPx)
        return {};
    const QString shown = metrics.elidedText(name, Qt::ElideRight, room);
    // An ellipsis alone says nothing.
    return shown.size() <= 1 && shown != name ? QString() : shown;
}

// Starts 8 pixels right of left, which clears the 5-pixel handle tab and leaves a gap of 3.
QRect WaveformRendererInternal::regionLabelBox(
    int left, const ViewGeometry& g, const QString& text, const QFontMetrics& metrics)
{
    return labelBox(text, metrics)
        .translated(left + NameInsetPx + HandleWidthPx, g.rect.top() + NameInsetPx);
}

void WaveformRendererInternal::drawRegionMarks(
    QPainter& painter, const WaveformRenderingContext& ctx)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    const QFontMetrics metrics(painter.font());
    forEachVisibleRegion(ctx, [&](int row, const QRect& columns) {
        const RegionExtent& region = ctx.regions.at(row);
        drawRegionEdges(painter, ctx, region.start, region.end, regionEdgeColor(row));
        const QString shown = regionLabel(region.name, columns.width(), metrics);
        // Leaves the lambda for this region alone; its edges are already drawn, and the loop goes
        // on.
        if (shown.isEmpty())
            return;
        painter.save();
        // Clipped to the region: a name never runs over the next one.
        painter.setClipRect(columns);
        drawLabel(painter, regionLabelBox(columns.left(), ctx, shown, metrics), shown,
            ctx.textColor, ctx.baseColor);
        // Drops the clip again, so that it doesn't cut off the next region's edges.
        painter.restore();
    });
    painter.restore();
}

// Puts the name inside the region only if it fits there unshortened. Otherwise, for columns 100 to
// 120 and a box 60 wide, it first tries 129 to 188; in a view 180 wide that runs over the edge, so
// the box moves to 33 to 92.
QRect WaveformRendererInternal::selectedNameBox(const ViewGeometry& g, qint64 start, qint64 end,
    const QString& name, const QFontMetrics& metrics)
{
    const QRect columns = regionColumns(start, end, g);
    if (columns.isEmpty() || name.isEmpty())
        return {};
    if (regionLabel(name, columns.width(), metrics) == name)
        return regionLabelBox(columns.left(), g, name, metrics);
    // Too narrow for its name: the name goes beside it, after its end, or before its start
    // when the end is near the view's right edge.
    QRect box = regionLabelBox(columns.right() + 1, g, name, metrics);
    if (box.right() > g.rect.right())
        box.moveRight(columns.left() - NameInsetPx - HandleWidthPx);
    // With no room on either side the box is pinned to the left edge, even if it then covers part
    // of the region.
    if (box.left() < g.rect.left())
        box.moveLeft(g.rect.left());
    return box;
}

void WaveformRendererInternal::drawSelectedRegion(
    QPainter& painter, const ViewGeometry& g, qint64 start, qint64 end, const QString& name)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    // Uses the text colour instead of a row hue, which sets the selected region apart from the
    // others.
    drawRegionEdges(painter, g, start, end, g.textColor);
    const QFontMetrics metrics(painter.font());
    const QRect box = selectedNameBox(g, start, end, name, metrics);
    if (!box.isEmpty()) {
        // Drawn without a clip, unlike the names in drawRegionMarks(), because this box may lie
        // beside the region.
        drawLabel(painter, box, name, g.textColor, g.baseColor);
    }
    painter.restore();
}

void WaveformRendererInternal::drawBeatGrid(QPainter& painter, const SampleRenderingContext& ctx)
{
    const double beat = static_cast<double>(ctx.sampleEnd - ctx.sampleStart) / ctx.beatCount;
    // A beatCount of 0 makes the quotient infinite or NaN, and an empty or reversed sample makes
    // it zero or negative; the loop below could not step with those.
    if (!std::isfinite(beat) || beat <= 0.0)
        return;
    QColor color = ctx.textColor;
    color.setAlpha(128);
    // Finds the first beat at or after viewStart. With sampleStart 1000, a beat of 1000 frames and
    // viewStart 2500, k is floor(2.499) = 2 and the first line falls on 3000. k is negative when
    // the view starts well before the sample, so the grid also extends to the sample's left.
    const double k = std::floor((ctx.viewStart - ctx.sampleStart + beat - 1) / beat);
    auto frame = static_cast<qint64>(k * beat + ctx.sampleStart);
    while (frame < ctx.viewEnd) {
        drawMarkerLine(painter, frame, ctx, color);
        auto next = static_cast<qint64>(frame + beat);
        // A beat shorter than a frame would truncate back onto the same frame for ever.
        if (next <= frame)
            next = frame + 1;
        frame = next;
    }
}

void WaveformRendererInternal::drawPlayhead(
    QPainter& painter, const ViewGeometry& g, qint64 position, bool showEdgeArrow)
{
    // The theme's highlight, opaque and two pixels wide: it must not pass for a grid line.
    QColor color = g.highlightColor.isValid() ? g.highlightColor : QColor(Qt::darkYellow);
    color.setAlpha(255);
    const int x = drawMarkerLine(painter, position, g, color, 2);
    // The arrow replaces the line only when the playhead is out of view and the caller asked for
    // it.
    if (isInsideX(x, g) || !showEdgeArrow)
        return;

    const int mid = midRow(g);
    QPolygon arrow;
    // The tip is 2 pixels from the edge behind which the playhead lies, and the base 12 pixels
    // further in.
    if (position < g.viewStart) {
        arrow << QPoint(2, mid) << QPoint(14, mid - 6) << QPoint(14, mid + 6);
    } else {
        const int right = g.rect.right();
        arrow << QPoint(right - 2, mid) << QPoint(right - 14, mid - 6)
              << QPoint(right - 14, mid + 6);
    }
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawPolygon(arrow);
    painter.restore();
}

// Style 1 draws an outlined circle, style 2 a filled one, and other values draw nothing.
void WaveformRendererInternal::drawEdgeHandle(
    QPainter& painter, const ViewGeometry& g, qint64 frame, int style)
{
    if (style != 1 && style != 2)
        return;
    // Reads the application palette directly, so this function belongs on the GUI thread, unlike
    // the drawing that takes its colours from the context.
    const QColor color = QGuiApplication::palette().color(QPalette::Active, QPalette::WindowText);
    const int x = frameToX(frame, g);
    const int mid = midRow(g);
    painter.save();
    painter.setPen(QPen(color, 1));
    painter.setBrush(style == 2 ? QBrush(color) : QBrush(Qt::NoBrush));
    // The line stops at the circle and resumes below it; drawn through, it would show inside the
    // outlined style.
    painter.drawLine(x, g.rect.top(), x, mid - 6);
    painter.drawLine(x, mid + 6, x, g.rect.bottom());
    painter.drawEllipse(QRect(QPoint(x - 6, mid - 6), QPoint(x + 5, mid + 5)));
    painter.restore();
}

// Draws a circle 40 pixels across at the midpoint of the range, so 1000 to 2000 puts it at frame
// 1500. Styles work as in drawEdgeHandle(), and the palette read ties it to the GUI thread too.
void WaveformRendererInternal::drawMoveHandle(
    QPainter& painter, const ViewGeometry& g, qint64 start, qint64 end, int style)
{
    if (style != 1 && style != 2)
        return;
    const QColor color = QGuiApplication::palette().color(QPalette::Active, QPalette::WindowText);
    const int x = frameToX((start + end) / 2, g);
    const int mid = (g.rect.top() + g.rect.bottom()) / 2;
    painter.save();
    painter.setPen(QPen(color, 1));
    painter.setBrush(style == 2 ? QBrush(color) : QBrush(Qt::NoBrush));
    painter.drawEllipse(QRect(QPoint(x - 20, mid - 20), QPoint(x + 19, mid + 19)));
    painter.restore();
}
