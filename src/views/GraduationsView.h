#pragma once

#include "views/ViewportItemBase.h"

// The time ruler above the audio view, with the playhead line. Clicking seeks, dragging pans and
// the wheel zooms, all through the viewport controller. When the music has a grid, its bars are
// numbered in a lane above the times.
class GraduationsView : public ViewportItemBase
{
    Q_OBJECT

public:
    using ViewportItemBase::ViewportItemBase;

    void paint(QPainter* painter) override;
};
