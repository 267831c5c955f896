/*
 * Maps the whole file onto the strip's width and links it both ways to the audio view: painting
 * turns the view's start and end frames into pixels, and mouse input turns pixels back into a new
 * view start on the viewport model. Presses and drags both write through moveViewTo, which limits
 * the start. A press records the pointer and the view start, and later moves measure from that
 * pair. The geometry helpers dereference the models unchecked, so canShow has to pass first.
 */
#include "views/TimelineView.h"

#include "viewport/PixelMath.h"

#include <QHoverEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cstdlib>

namespace {

// Pointer travel up to this distance from the press leaves the view alone, so a slightly shaky
// click does not scroll it.
constexpr int DragThresholdPx = 2;

QColor withAlpha(QColor color, int alpha)
{
    color.setAlpha(alpha);
    return color;
}

} // namespace

void TimelineView::setAudioView(AudioView* view)
{
    if (view == m_audioView)
        return;
    disconnectFrom(m_audioView);
    m_audioView = view;
    if (m_audioView) {
        connect(m_audioView, &AudioItemBase::audioModelChanged, this, [this] { update(); });
        connect(m_audioView, &AudioItemBase::viewportModelChanged, this, [this] { update(); });
    }
    emit audioViewChanged();
    update();
}

void TimelineView::setSampleListModel(SampleListModel* model)
{
    if (model == m_sampleListModel)
        return;
    disconnectFrom(m_sampleListModel);
    m_sampleListModel = model;
    if (m_sampleListModel) {
        connect(
            m_sampleListModel, &SampleListModel::selectedSampleChanged, this, [this] { update(); });
        connect(m_sampleListModel, &SampleListModel::selectedSampleDataChanged, this,
            [this] { update(); });
    }
    update();
}

// Looping changes the selected block's opacity, so this strip also listens for it. The early
// return keeps a repeated call with the same model from connecting a second time.
void TimelineView::setPlayerModel(PlayerModel* model)
{
    if (model == playerModel())
        return;
    AudioItemBase::setPlayerModel(model);
    if (model)
        connect(model, &PlayerModel::loopingChanged, this, [this] { update(); });
    update();
}

// The audioLength() > 0 test also protects the divisions by the length in window and paint, and
// the width test those by the width in the mouse handlers.
bool TimelineView::canShow() const
{
    return viewportModel() && audioModel() && viewportCtrl() && m_audioView && audioLength() > 0
        && widthPx() > 0 && heightPx() > 0;
}

qint64 TimelineView::audioLength() const
{
    return viewportModel() ? viewportModel()->audioLength() : 0;
}

qint64 TimelineView::visibleLength() const
{
    const ViewportModel* model = viewportModel();
    return model->viewEndInFrames(static_cast<int>(m_audioView->width())) - model->viewStart();
}

// On a 1000 px strip over 2,000,000 frames the scale is 0.0005, so a view from frame 500,000 to
// 700,000 gives pixels 250 to 350.
TimelineView::Window TimelineView::window() const
{
    const ViewportModel* model = viewportModel();
    const double scale = static_cast<double>(width()) / audioLength();
    const qint64 end = model->viewEndInFrames(static_cast<int>(m_audioView->width()));
    return { PixelMath::saturateToInt(model->viewStart() * scale),
        PixelMath::saturateToInt(end * scale) };
}

bool TimelineView::insideWindow(int x) const
{
    const Window w = window();
    return w.start <= x && x <= w.end;
}

void TimelineView::moveViewTo(double start)
{
    qint64 frame = PixelMath::truncToInt64(start);
    if (frame < 0)
        frame = 0;
    const qint64 lastStart = audioLength() - visibleLength();
    if (frame > lastStart)
        frame = lastStart;
    viewportModel()->setViewStart(frame);
}

void TimelineView::paint(QPainter* painter)
{
    if (!canShow())
        return;
    const double scale = static_cast<double>(width()) / audioLength();
    // One less than the height, because the window's outline pen adds a row at the bottom of the
    // rectangle.
    const int rows = heightPx() - 1;
    const QColor text = textColor();

    painter->save();
    painter->setPen(Qt::NoPen);
    if (m_sampleListModel) {
        const Sample* selected = m_sampleListModel->selectedSample();
        const bool looping = playerModel() && playerModel()->isLooping();
        for (const Sample* sample : m_sampleListModel->samples()) {
            int alpha = 50;
            if (sample == selected)
                alpha = looping ? 200 : 150;
            painter->setBrush(withAlpha(text, alpha));
            const int x = PixelMath::saturateToInt(sample->start() * scale);
            // At least one pixel wide, so that a very short sample in a long file still shows.
            const int w = std::max(1, PixelMath::saturateToInt(sample->duration() * scale));
            painter->drawRect(QRect(x, 0, w, rows));
        }
    }

    const Window w = window();
    painter->setPen(withAlpha(text, 200));
    if (m_dragging)
        painter->setBrush(withAlpha(text, 100));
    else if (m_hover)
        painter->setBrush(withAlpha(text, 80));
    else
        painter->setBrush(Qt::NoBrush);
    painter->drawRect(QRect(w.start, 0, std::max(1, w.end - w.start), rows));

    painter->setPen(Qt::NoPen);
    painter->setBrush(withAlpha(text, 30));
    // An empty stretch (the window at the very start) has nothing to dim.
    if (w.start - 2 >= 0)
        painter->drawRect(QRect(QPoint(0, 0), QPoint(w.start - 2, rows - 1)));
    painter->drawRect(QRect(QPoint(w.end + 1, 0), QPoint(w.end + widthPx(), rows - 1)));
    painter->restore();
}

void TimelineView::mousePressEvent(QMouseEvent* event)
{
    if (!canShow()) {
        event->ignore();
        return;
    }
    const int x = PixelMath::roundToInt(event->position().x());
    if (!insideWindow(x)) {
        const double framesPerPixel = static_cast<double>(audioLength()) / width();
        // Half the visible length is taken off to put the pressed frame in the middle: at 2000
        // frames per pixel, pixel 600 is frame 1,200,000, and with 200,000 frames visible the view
        // starts at 1,100,000.
        moveViewTo(x * framesPerPixel - visibleLength() / 2);
    }
    m_pressX = x;
    // Read after the possible jump above, so a drag that begins outside the window carries on from
    // the centred view.
    m_pressViewStart = viewportModel()->viewStart();
}

void TimelineView::mouseMoveEvent(QMouseEvent* event)
{
    if (!canShow())
        return;
    const int dx = PixelMath::roundToInt(event->position().x()) - m_pressX;
    // Once a drag is under way the threshold no longer applies, and the window can be brought back
    // to exactly where it began.
    if (std::abs(dx) <= DragThresholdPx && !m_dragging)
        return;
    m_dragging = true;
    const double framesPerPixel = static_cast<double>(audioLength()) / width();
    // Computed from the press rather than from the previous move, so rounding does not build up
    // over a long drag.
    moveViewTo(m_pressViewStart + dx * framesPerPixel);
}

void TimelineView::mouseReleaseEvent(QMouseEvent*)
{
    m_dragging = false;
    update();
}

void TimelineView::hoverMoveEvent(QHoverEvent* event)
{
    // canShow comes before insideWindow, which needs the models and the audio view.
    const bool hover
        = !m_dragging && canShow() && insideWindow(static_cast<int>(event->position().x()));
    if (hover != m_hover) {
        m_hover = hover;
        update();
    }
}

void TimelineView::hoverLeaveEvent(QHoverEvent*)
{
    m_hover = false;
    update();
}
