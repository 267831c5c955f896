/*
 * Paints the time graduations of the current view with the playhead over them, and nothing until
 * both models, the viewport controller and a size are there.
 */
#include "views/GraduationsView.h"

#include "render/Graduations.h"
#include "render/WaveformRendererInternal.h"

#include <QPainter>

void GraduationsView::paint(QPainter* painter)
{
    if (!viewportModel() || !audioModel() || !viewportCtrl() || widthPx() <= 0 || heightPx() <= 0)
        return;
    const ViewGeometry g = viewGeometry();
    Graduations::drawGraduations(*painter, g);
    if (PlayerModel* player = playerModel())
        WaveformRendererInternal::drawPlayhead(*painter, g, player->position(), false);
}
