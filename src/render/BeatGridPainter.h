#pragma once

#include "core/audiotypes/BeatGrid.h"
#include "render/RenderingContexts.h"

#include <QList>

class QPainter;

// The music's beats and bars over the waveform and on the ruler. Only what the view shows is
// looked at (found by binary search), and zoomed out only every 2^k-th bar is drawn, so a
// paint costs what the width holds, whatever the length of the file.
class BeatGridPainter
{
public:
    // Lines closer than this are not drawn: beats give way to bars, bars to every other bar.
    static constexpr double MinLineSpacingPx = 6.0;
    // Space kept between two ruler labels.
    static constexpr int LabelGapPx = 8;

    // downbeats: the indexes into grid.beats of its downbeats, ascending.
    static void drawLines(QPainter& painter, const ViewGeometry& g, const BeatGrid& grid,
        const QList<qsizetype>& downbeats);
    // Bar numbers on the ruler, and "bar.beat" at each beat when there is room for them.
    static void drawRuler(QPainter& painter, const ViewGeometry& g, const BeatGrid& grid,
        const QList<qsizetype>& downbeats);

    // The smallest power of two k for which k bars of barPx pixels span at least minPx.
    static int barStride(double barPx, double minPx);
    // The beats' spacing in pixels around the view's start, or 0 when it cannot be told.
    static double beatSpacingPx(const ViewGeometry& g, const BeatGrid& grid);
};
