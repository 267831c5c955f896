#pragma once

#include "viewport/MusicGrid.h"
#include "views/ViewportItemBase.h"

// The time ruler above the audio view, with the playhead line. Clicking seeks, dragging pans and
// the wheel zooms, all through the viewport controller. When the music has a grid, its bars are
// numbered in a lane above the times.
class GraduationsView : public ViewportItemBase
{
    Q_OBJECT
    Q_PROPERTY(MusicGrid* musicGrid READ musicGrid WRITE setMusicGrid NOTIFY musicGridChanged)

public:
    using ViewportItemBase::ViewportItemBase;

    MusicGrid* musicGrid() const { return m_musicGrid; }
    void setMusicGrid(MusicGrid* grid);

    void paint(QPainter* painter) override;

signals:
    void musicGridChanged();

private:
    MusicGrid* m_musicGrid = nullptr;
};
