/*
 * Draws the ruler from the current view geometry, repainting when the format object is swapped or
 * its style changes. With a music grid the area is split into a bar lane and a time lane;
 * otherwise the times fill it all. Painting needs both models, the viewport controller and a
 * non-empty size.
 */
#include "views/GraduationsView.h"

#include "render/BeatGridPainter.h"
#include "render/Graduations.h"
#include "render/WaveformRendererInternal.h"

#include <QPainter>

void GraduationsView::setTimeFormat(TimeFormat* format)
{
    if (format == m_timeFormat)
        return;
    if (m_timeFormat)
        disconnect(m_timeFormat, nullptr, this, nullptr);
    m_timeFormat = format;
    if (m_timeFormat)
        connect(m_timeFormat, &TimeFormat::styleChanged, this, [this] { update(); });
    emit timeFormatChanged();
    update();
}

void GraduationsView::paint(QPainter* painter)
{
    if (!viewportModel() || !audioModel() || !viewportCtrl() || widthPx() <= 0 || heightPx() <= 0)
        return;
    const ViewGeometry g = viewGeometry();
    // The QPointer turns null once the format is destroyed, so the default style applies then too.
    const TimeFormat::Style style
        = m_timeFormat ? m_timeFormat->activeStyle() : TimeFormat::MinutesSecondsMilliseconds;
    if (const MusicGrid* grid = musicGrid(); grid && grid->hasGrid()) {
        // Bars above, times below, each in half the height.
        ViewGeometry bars = g;
        ViewGeometry times = g;
        // With top 0 and height 41, split is 20: bars get rows 0 to 19, times 20 to 40.
        const int split = g.rect.top() + g.rect.height() / 2;
        bars.rect.setBottom(split - 1);
        times.rect.setTop(split);
        BeatGridPainter::drawRuler(*painter, bars, grid->grid(), grid->downbeats());
        Graduations::drawGraduations(*painter, times, style);
    } else {
        Graduations::drawGraduations(*painter, g, style);
    }
    if (PlayerModel* player = playerModel())
        WaveformRendererInternal::drawPlayhead(*painter, g, player->position(), false);
}
