#include "views/GraduationsView.h"

#include "render/BeatGridPainter.h"
#include "render/Graduations.h"
#include "render/WaveformRendererInternal.h"

#include <QPainter>

void GraduationsView::paint(QPainter* painter)
{
    if (!viewportModel() || !audioModel() || !viewportCtrl() || widthPx() <= 0 || heightPx() <= 0)
        return;
    const ViewGeometry g = viewGeometry();
    if (const MusicGrid* grid = musicGrid(); grid && grid->hasGrid()) {
        // Bars above, times below, each in half the height.
        ViewGeometry bars = g;
        ViewGeometry times = g;
        const int split = g.rect.top() + g.rect.height() / 2;
        bars.rect.setBottom(split - 1);
        times.rect.setTop(split);
        BeatGridPainter::drawRuler(*painter, bars, grid->grid(), grid->downbeats());
        Graduations::drawGraduations(*painter, times);
    } else {
        Graduations::drawGraduations(*painter, g);
    }
    if (PlayerModel* player = playerModel())
        WaveformRendererInternal::drawPlayhead(*painter, g, player->position(), false);
}
