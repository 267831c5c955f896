/*
 * Draws the layers of a waveform view onto a painter the caller owns. sampleToX turns frames into
 * columns for the markers, handles and playhead, while region tints and names share one loop and
 * so agree on their columns. For the waveform, pcmViewOf wraps the request's audio, optimizerOf
 * builds column lookups over that view, and drawGatedWaveform combines both with a gate that tells
 * which stretch to draw and how opaque. Nothing is kept between calls, and functions that change
 * the pen, brush or opacity restore the painter afterwards.
 */
#include "render/WaveformRendererInternal.h"

#include "core/data/ZoomOptimizer.h"
#include "render/RenderGate.h"

#include <QGuiApplication>
#include <QLineF>
#include <QPainter>
#include <QPalette>
#include <QPointF>
#include <QPolygon>

#include <algorithm>
#include <cmath>

namespace {

// Lane geometry of one rectangle, in the single precision the point mode draws with.
struct Lanes
{
    // For rows 0 to 200 the height is 200, the centres are 50 and 150 and the amplitude is 47.
    // Values from -1 to 1 then cover rows 3 to 97 and 103 to 197, so the two lanes stay apart.
    explicit Lanes(const QRect& rect)
    {
        const int height = rect.bottom() - rect.top();
        top = static_cast<float>(rect.top());
        upperCentre = static_cast<float>(height / 4);
        lowerCentre = static_cast<float>(3 * height / 4);
        amplitude = static_cast<float>(height / 4 - 3);
    }

    float upper(float value) const { return top + upperCentre + value * amplitude; }
    float lower(float value) const { return top + lowerCentre + value * amplitude; }

    float top;
    float upperCentre;
    float lowerCentre;
    float amplitude;
};

// A name needs some room to be read; narrower regions are only tinted.
constexpr int MinNameWidthPx = 16;
constexpr int NameInsetPx = 3;

// Calls draw(row, columns) for each region but the selected one that shows in the view.
template <typename Draw> void forEachVisibleRegion(const WaveformRenderingContext& ctx, Draw draw)
{
    const QRect& r = ctx.rect;
    if (ctx.samplesPerPixel <= 0.0 || r.isEmpty())
        return;
    // The one column of slack on each side of the clamp keeps a far-off frame outside the view,
    // and the max and min below then trim it to the rectangle.
    const auto columnOf = [&](qint64 frame) {
        const double x = static_cast<double>(frame - ctx.viewStart) / ctx.samplesPerPixel;
        // Clamped before the conversion: a frame far outside a close zoom does not fit an int.
        return static_cast<int>(std::clamp(std::round(x), -1.0, r.right() + 1.0));
    };
    for (int row = 0; row < ctx.regions.size(); ++row) {
        const RegionExtent& region = ctx.regions.at(row);
        // A region that merely touches the view's edge shares no frame with it and is skipped.
        if (row == ctx.selectedRow || region.end <= ctx.viewStart || region.start >= ctx.viewEnd)
            continue;
        // Both end columns are included. At 10 frames per pixel from frame 0, a region 100..250
        // covers columns 10 to 25, which is 16 wide and just enough for a name.
        const int left = std::max(columnOf(region.start), r.left());
        const int right = std::min(columnOf(region.end), r.right());
        if (right >= left)
            draw(row, QRect(left, r.top(), right - left + 1, r.height()));
    }
}

int midRow(const ViewGeometry& g) { return g.rect.top() + (g.rect.bottom() - g.rect.top()) / 2; }

} // namespace

// Rounds to the nearest column: with the view at 1000 and 10 frames per pixel, frame 1234 lies at
// 23.4 and gives 23. Both edge columns count as inside.
int WaveformRendererInternal::sampleToX(qint64 frame, const ViewGeometry& g)
{
    if (g.samplesPerPixel <= 0.0)
        return 0;
    const double x = std::round(static_cast<double>(frame - g.viewStart) / g.samplesPerPixel);
    // Tested before the conversion: a frame far outside a close zoom does not fit an int.
    if (x < g.rect.left() || x > g.rect.right())
        return OffScreenX;
    return static_cast<int>(x);
}

bool WaveformRendererInternal::isInsideX(int x, const ViewGeometry& g)
{
    return g.rect.left() <= x && x <= g.rect.right();
}

// The returned column lets drawPlayhead see whether the line was visible without working it out
// again.
int WaveformRendererInternal::drawMarkerLine(
    QPainter& painter, qint64 frame, const ViewGeometry& g, const QColor& color, int lineWidth)
{
    const int x = sampleToX(frame, g);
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

void WaveformRendererInternal::drawGatedWaveform(QPainter& painter, const PcmView& pcm,
    const ZoomOptimizer& optimizer, const RenderGate& gate, const ViewGeometry& g,
    const QColor& color)
{
    if (g.viewStart >= g.viewEnd || pcm.isEmpty() || g.samplesPerPixel <= 0.0)
        return;

    painter.save();
    painter.setPen(QPen(color, 1));
    const Lanes lanes(g.rect);

    // Zoomed out, one minimum-to-maximum stroke stands for all the frames of a column. Zoomed in,
    // single frames are far enough apart to be joined by lines, and the optimizer is not used.
    if (g.samplesPerPixelExp > 2) {
        const int first = gate.firstPixel();
        const int last = gate.lastPixel();
        for (int x = first; x <= last; ++x) {
            const float opacity = gate.weightAtPixel(x);
            if (opacity <= 0.0f)
                continue;
            // Opacity is set per column because the gate's weight can change from one to the next,
            // as in a fade.
            painter.setOpacity(opacity);
            const StereoMinMaxPair column = optimizer.getForPixel(x);
            // A column with no data (past the last whole summary bucket) folds to a minimum
            // above its maximum; drawn as is it would be a stroke over the whole lane.
            if (column.left.first <= column.left.second) {
                painter.drawLine(
                    QLineF(x, lanes.upper(column.left.first), x, lanes.upper(column.left.second)));
            }
            if (column.right.first <= column.right.second) {
                painter.drawLine(QLineF(
                    x, lanes.lower(column.right.first), x, lanes.lower(column.right.second)));
            }
        }
    } else {
        const qint64 first = gate.firstSample();
        const qint64 last = gate.lastSample();
        // The subtraction is done in whole frames and the division in double; only the small
        // result becomes a float, so positions deep in a long recording keep their precision.
        const auto xOf = [&](qint64 frame) {
            return static_cast<float>(
                static_cast<double>(frame - g.viewStart) / g.samplesPerPixel + g.rect.left());
        };
        // The previous point is carried along, so each step fetches one new frame and neighbouring
        // segments share an exact end point.
        auto current = pcm.frameAt(first);
        float x0 = xOf(first);
        for (qint64 f = first; f <= last; ++f) {
            const float x1 = xOf(f + 1);
            // The segment that starts at the last frame needs the one after it, so frameAt is also
            // called with last + 1.
            const auto next = pcm.frameAt(f + 1);
            // The whole segment takes the weight of the column it starts in, for both channels.
            const float opacity = gate.weightAtPixel(static_cast<int>(x0));
            if (opacity > 0.0f) {
                painter.setOpacity(opacity);
                painter.drawLine(
                    QLineF(x0, lanes.upper(current.first), x1, lanes.upper(next.first)));
                painter.drawLine(
                    QLineF(x0, lanes.lower(current.second), x1, lanes.lower(next.second)));
            }
            current = next;
            x0 = x1;
        }
    }
    painter.restore();
}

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

ZoomOptimizer WaveformRendererInternal::optimizerOf(
    const PcmView& pcm, const WaveformRenderingContext& ctx)
{
    ZoomOptimizer optimizer;
    // The optimizer keeps the address of the caller's view, so that view must stay alive and in
    // place for as long as the optimizer is used. render() does this by holding both as locals.
    optimizer.pcm = &pcm;
    optimizer.leftSummary = ctx.leftSummary.data();
    optimizer.rightSummary = ctx.rightSummary.data();
    // Truncated to whole frames, so a zoom of 0.5 becomes 0. drawGatedWaveform asks the optimizer
    // for columns only when zoomed out.
    optimizer.framesPerPixel = static_cast<int>(ctx.samplesPerPixel);
    optimizer.firstFrame = static_cast<int>(ctx.viewStart);
    return optimizer;
}

// Rows 0, 1, 2 and 3 get the hues 0, 137, 274 and 51. The low alpha lets the base colour show
// through.
QColor WaveformRendererInternal::regionTint(int row)
{
    // Neighbours in the list get hues far apart (the golden angle), so adjacent regions differ.
    return QColor::fromHsv((row * 137) % 360, 110, 255, 72);
}

void WaveformRendererInternal::drawRegionTints(
    QPainter& painter, const WaveformRenderingContext& ctx)
{
    forEachVisibleRegion(
        ctx, [&](int row, const QRect& columns) { painter.fillRect(columns, regionTint(row)); });
}

void WaveformRendererInternal::drawRegionNames(
    QPainter& painter, const WaveformRenderingContext& ctx)
{
    painter.save();
    painter.setPen(ctx.textColor);
    // The row passed in is the index in the full list, not a count of visible regions, so the name
    // belongs to the same region as the tint.
    forEachVisibleRegion(ctx, [&](int row, const QRect& columns) {
        const QString& name = ctx.regions.at(row).name;
        if (columns.width() < MinNameWidthPx || name.isEmpty())
            return;
        // Clipped to the region: a long name never runs over the next one.
        painter.drawText(columns.adjusted(NameInsetPx, NameInsetPx - 1, -NameInsetPx, 0),
            Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, name);
    });
    painter.restore();
}

void WaveformRendererInternal::drawBeatGrid(QPainter& painter, const SampleRenderingContext& ctx)
{
    // A beat count of 0 gives infinity or NaN here, and a reversed sample gives a negative beat;
    // the test below turns all of these away before the loop.
    const double beat = static_cast<double>(ctx.sampleEnd - ctx.sampleStart) / ctx.beatCount;
    if (!std::isfinite(beat) || beat <= 0.0)
        return;
    QColor color = ctx.textColor;
    color.setAlpha(128);
    // Finds the first beat at or after the view's start. With the sample at 1000, a beat of 500
    // and the view at 1600, 1099 / 500 floors to 2 and the first line is at 2000. For a view at
    // 400, k is -1 and the line is at 500, so the grid also runs on before the sample.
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
    // An off-screen position draws no line and leads on to the arrow below.
    const int x = drawMarkerLine(painter, position, g, color, 2);
    if (isInsideX(x, g) || !showEdgeArrow)
        return;

    const int mid = midRow(g);
    QPolygon arrow;
    // The arrow points to the side where the playhead is. Its tip sits 2 pixels from the edge and
    // its base 14: with a right edge of 799, at columns 797 and 785.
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

void WaveformRendererInternal::drawEdgeHandle(
    QPainter& painter, const ViewGeometry& g, qint64 frame, int style)
{
    if (style != 1 && style != 2)
        return;
    const QColor color = QGuiApplication::palette().color(QPalette::Active, QPalette::WindowText);
    // A frame out of view gives OffScreenX, which puts the circle at columns -48 to -37, left of a
    // view that starts at 0.
    const int x = sampleToX(frame, g);
    const int mid = midRow(g);
    painter.save();
    painter.setPen(QPen(color, 1));
    painter.setBrush(style == 2 ? QBrush(color) : QBrush(Qt::NoBrush));
    // The line is drawn in two parts that stop at the circle, so an outlined handle stays empty
    // inside.
    painter.drawLine(x, g.rect.top(), x, mid - 6);
    painter.drawLine(x, mid + 6, x, g.rect.bottom());
    painter.drawEllipse(QRect(QPoint(x - 6, mid - 6), QPoint(x + 5, mid + 5)));
    painter.restore();
}

void WaveformRendererInternal::drawMoveHandle(
    QPainter& painter, const ViewGeometry& g, qint64 start, qint64 end, int style)
{
    if (style != 1 && style != 2)
        return;
    const QColor color = QGuiApplication::palette().color(QPalette::Active, QPalette::WindowText);
    // The handle sits at the middle of the range and disappears when that middle is out of view,
    // even if part of the range still shows.
    const int x = sampleToX((start + end) / 2, g);
    const int mid = (g.rect.top() + g.rect.bottom()) / 2;
    painter.save();
    painter.setPen(QPen(color, 1));
    painter.setBrush(style == 2 ? QBrush(color) : QBrush(Qt::NoBrush));
    // Both corner points belong to the rectangle, so the circle is 40 pixels across.
    painter.drawEllipse(QRect(QPoint(x - 20, mid - 20), QPoint(x + 19, mid + 19)));
    painter.restore();
}
