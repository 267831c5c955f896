#pragma once

#include "views/AudioItemBase.h"

// A painted view whose mouse, hover and wheel input pans, seeks and zooms through the viewport
// controller.
class ViewportItemBase : public AudioItemBase
{
    Q_OBJECT

public:
    using AudioItemBase::AudioItemBase;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void hoverMoveEvent(QHoverEvent* event) override;
    void hoverLeaveEvent(QHoverEvent* event) override;
    // Accepted only when it zoomed, so that an unused wheel can scroll an enclosing item.
    void wheelEvent(QWheelEvent* event) override;
};
