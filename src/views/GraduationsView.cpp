#include "views/GraduationsView.h"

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
    Graduations::drawGraduations(*painter, g,
        m_timeFormat ? m_timeFormat->activeStyle() : TimeFormat::MinutesSecondsMilliseconds);
    if (PlayerModel* player = playerModel())
        WaveformRendererInternal::drawPlayhead(*painter, g, player->position(), false);
}
