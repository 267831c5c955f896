/*
 * Hands mouse, hover and wheel events to the viewport controller, which each handler fetches anew,
 * so a missing controller just leaves the event without effect on the viewport.
 */
#include "views/ViewportItemBase.h"

#include <QHoverEvent>
#include <QMouseEvent>
#include <QWheelEvent>

void ViewportItemBase::mousePressEvent(QMouseEvent* event)
{
    // Focus comes before the controller lookup, so a click gives the item key input even when no
    // controller is set.
    forceActiveFocus(Qt::MouseFocusReason);
    if (ViewportController* controller = viewportCtrl())
        controller->onViewMousePress(event);
}

void ViewportItemBase::mouseMoveEvent(QMouseEvent* event)
{
    if (ViewportController* controller = viewportCtrl())
        controller->onViewMouseMove(event, widthPx());
}

void ViewportItemBase::mouseReleaseEvent(QMouseEvent* event)
{
    if (ViewportController* controller = viewportCtrl())
        controller->onViewMouseRelease(event);
}

void ViewportItemBase::hoverMoveEvent(QHoverEvent* event)
{
    if (ViewportController* controller = viewportCtrl())
        controller->onViewHoverMove(event);
    AudioItemBase::hoverMoveEvent(event);
}

void ViewportItemBase::hoverLeaveEvent(QHoverEvent* event)
{
    if (ViewportController* controller = viewportCtrl())
        controller->onViewHoverLeave();
    AudioItemBase::hoverLeaveEvent(event);
}

void ViewportItemBase::wheelEvent(QWheelEvent* event)
{
    ViewportController* controller = viewportCtrl();
    // A refused wheel event travels on to the item behind, as does one whose handler returns false
    // below.
    if (!viewportModel() || !audioModel() || !controller) {
        event->ignore();
        return;
    }
    event->setAccepted(controller->onViewWheel(event->angleDelta().y(), widthPx()));
}
