/*
 * Draws beat and bar lines over the waveform, and ticks with labels on the ruler, from a beat list
 * and the view's scale. Both draws first measure the beat spacing in pixels, and that number picks
 * the mode: every beat while there is room, otherwise bars thinned by a power-of-two stride. The
 * loops start at a searched position and stop past the view's end, so beats and downbeats must be
 * in ascending frame order. A spacing of 0 makes both draws return before they touch the painter.
 */
#include "render/BeatGridPainter.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Alpha out of 255, so plain beats stay fainter than bar lines.
constexpr int BeatAlpha = 40;
constexpr int BarAlpha = 110;
// Beats measured to tell their spacing on screen.
constexpr qsizetype SpacingBeats = 8;

// With left 5, viewStart 1000 and 10 frames per pixel, frame 1200 lands at 5 + 200 / 10 = 25. A
// frame before the view gives a value left of the rect.
double pixelOf(qint64 frame, const ViewGeometry& g)
{
    return g.rect.left() + static_cast<double>(frame - g.viewStart) / g.framesPerPixel;
}

bool drawable(const ViewGeometry& g, const BeatGrid& grid)
{
    // The comparison with 0 also rejects NaN, so the divisions by framesPerPixel get a positive,
    // finite number.
    return !grid.isEmpty() && g.framesPerPixel > 0.0 && std::isfinite(g.framesPerPixel)
        && g.rect.width() > 0;
}

// The first beat at or after frame.
qsizetype firstBeatFrom(const BeatGrid& grid, qint64 frame)
{
    const auto at = std::lower_bound(grid.beats.cbegin(), grid.beats.cend(), frame,
        [](const BeatGrid::Beat& beat, qint64 f) { return beat.frame < f; });
    // Equals the list's size when every beat lies before frame, which ends the callers' loops at
    // once.
    return at - grid.beats.cbegin();
}

// The first downbeat at or after frame, as an index into downbeats.
qsizetype firstDownbeatFrom(const BeatGrid& grid, const QList<qsizetype>& downbeats, qint64 frame)
{
    const auto at = std::lower_bound(downbeats.cbegin(), downbeats.cend(), frame,
        [&grid](qsizetype index, qint64 f) { return grid.beats.at(index).frame < f; });
    return at - downbeats.cbegin();
}

QColor withAlpha(QColor color, int alpha)
{
    color.setAlpha(alpha);
    return color;
}

// Calls draw(downbeat number, beat index) for every visible downbeat of every stride-th bar,
// counted so that the same bars stay drawn while the view scrolls.
template <typename Draw>
void forVisibleBars(const ViewGeometry& g, const BeatGrid& grid, const QList<qsizetype>& downbeats,
    qint64 margin, int stride, Draw draw)
{
    qsizetype j = firstDownbeatFrom(grid, downbeats, g.viewStart - margin);
    // Rounding down ties the choice to the bar's index instead of the scroll position: with stride
    // 4, j = 10 becomes 8 and 12 follows. The first bar drawn can therefore lie left of the range.
    j -= j % stride;
    for (; j < downbeats.size(); j += stride) {
        const qsizetype index = downbeats.at(j);
        if (grid.beats.at(index).frame > g.viewEnd + margin)
            break;
        draw(j, index);
    }
}

} // namespace

// Bars of 2 px with a 6 px minimum try 2, 4, then 8 px and give 4. Doubling makes each coarser
// stride a multiple of the finer ones, so zooming out only removes bars. 0 means no usable width
// and must not reach forVisibleBars, which takes a remainder by the stride.
int BeatGridPainter::barStride(double barPx, double minPx)
{
    if (!(barPx > 0.0) || !std::isfinite(barPx))
        return 0;
    int stride = 1;
    // A stride beyond 2^30 bars would overflow; no view is that wide.
    while (stride * barPx < minPx && stride < (1 << 30))
        stride *= 2;
    return stride;
}

double BeatGridPainter::beatSpacingPx(const ViewGeometry& g, const BeatGrid& grid)
{
    if (!drawable(g, grid) || grid.beats.size() < 2)
        return 0.0;
    // Backing up to the second-to-last beat leaves one gap to measure when the view lies past the
    // last beats.
    const qsizetype first = std::min(firstBeatFrom(grid, g.viewStart), grid.beats.size() - 2);
    const qsizetype last = std::min(first + SpacingBeats, grid.beats.size() - 1);
    // The closest pair: a gap between two sections must not pass for a slow beat, or every
    // beat of the file would be drawn.
    qint64 closest = std::numeric_limits<qint64>::max();
    for (qsizetype i = first; i < last; ++i)
        closest = std::min(closest, grid.beats.at(i + 1).frame - grid.beats.at(i).frame);
    // Beats at frames 0, 22050, 44100 and 441000 give 22050, which is 50 px at 441 frames per
    // pixel.
    return static_cast<double>(closest) / g.framesPerPixel;
}

void BeatGridPainter::drawLines(QPainter& painter, const ViewGeometry& g, const BeatGrid& grid,
    const QList<qsizetype>& downbeats)
{
    const double beatPx = beatSpacingPx(g, grid);
    if (!(beatPx > 0.0))
        return;
    painter.save();
    const int top = g.rect.top();
    const int bottom = g.rect.bottom();
    if (beatPx >= MinLineSpacingPx) {
        const QColor beatColor = withAlpha(g.textColor, BeatAlpha);
        const QColor barColor = withAlpha(g.textColor, BarAlpha);
        for (qsizetype i = firstBeatFrom(grid, g.viewStart); i < grid.beats.size(); ++i) {
            const BeatGrid::Beat& beat = grid.beats.at(i);
            if (beat.frame > g.viewEnd)
                break;
            const int x = static_cast<int>(pixelOf(beat.frame, g));
            painter.setPen(beat.beatInBar == 0 ? barColor : beatColor);
            painter.drawLine(x, top, x, bottom);
        }
    } else if (const int stride = barStride(beatPx * BeatGrid::BeatsPerBar, MinLineSpacingPx)) {
        painter.setPen(withAlpha(g.textColor, BarAlpha));
        forVisibleBars(g, grid, downbeats, 0, stride, [&](qsizetype, qsizetype index) {
            const int x = static_cast<int>(pixelOf(grid.beats.at(index).frame, g));
            painter.drawLine(x, top, x, bottom);
        });
    }
    painter.restore();
}

void BeatGridPainter::drawRuler(QPainter& painter, const ViewGeometry& g, const BeatGrid& grid,
    const QList<qsizetype>& downbeats)
{
    const double beatPx = beatSpacingPx(g, grid);
    if (!(beatPx > 0.0))
        return;
    painter.save();
    painter.setPen(g.textColor);
    const QRect& r = g.rect;
    const QFontMetrics metrics = painter.fontMetrics();
    const int baseline = r.bottom() - 2;
    // Labels may start left of the view and still show their end.
    const auto margin = static_cast<qint64>(
        metrics.horizontalAdvance(QStringLiteral("0000.0")) * g.framesPerPixel);
    // Only the text is dropped when it would reach the right edge; the caller has already drawn
    // the tick.
    const auto label = [&](int x, const QString& text) {
        if (x + 3 + metrics.horizontalAdvance(text) < r.right())
            painter.drawText(x + 3, baseline, text);
    };

    const int beatLabelPx = metrics.horizontalAdvance(QStringLiteral("000.0")) + LabelGapPx;
    if (beatPx >= beatLabelPx) {
        for (qsizetype i = firstBeatFrom(grid, g.viewStart - margin); i < grid.beats.size(); ++i) {
            const BeatGrid::Beat& beat = grid.beats.at(i);
            if (beat.frame > g.viewEnd)
                break;
            const int x = static_cast<int>(pixelOf(beat.frame, g));
            const int tickTop = beat.beatInBar == 0 ? r.top() : r.bottom() - r.height() / 3;
            painter.drawLine(x, tickTop, x, r.bottom());
            // beatInBar counts from 0 and the label from 1: bar 12 with beatInBar 2 reads 12.3.
            label(x, QStringLiteral("%1.%2").arg(beat.bar).arg(beat.beatInBar + 1));
        }
        painter.restore();
        return;
    }

    const double barPx = beatPx * BeatGrid::BeatsPerBar;
    const int barLabelPx = metrics.horizontalAdvance(QStringLiteral("0000")) + LabelGapPx;
    const int tickStride = barStride(barPx, MinLineSpacingPx);
    // With 10 px bars and a 36 px label slot, each bar gets a tick and every fourth a label. The
    // slot includes the 8 px gap, more than the 6 px line minimum, so this stride is never below
    // tickStride.
    const int labelStride = barStride(barPx, barLabelPx);
    if (tickStride == 0 || labelStride == 0) {
        painter.restore();
        return;
    }
    forVisibleBars(g, grid, downbeats, margin, tickStride, [&](qsizetype j, qsizetype index) {
        const BeatGrid::Beat& beat = grid.beats.at(index);
        const int x = static_cast<int>(pixelOf(beat.frame, g));
        // The label stride is a multiple of the tick stride, both powers of two.
        const bool labelled = j % labelStride == 0;
        painter.drawLine(x, labelled ? r.top() : r.bottom() - r.height() / 3, x, r.bottom());
        if (labelled)
            label(x, QString::number(beat.bar));
    });
    painter.restore();
}
