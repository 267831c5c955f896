/*
 * Turns pointer, wheel and programmatic requests into a zoom exponent and a first visible frame,
 * both written to the viewport model. Zoom steps pass through zoomAnchor and zoomBy, while fitting
 * and resetting compute an exponent directly from a frame count and a width. Pans are measured
 * from the state saved at the press, and a release without a pan becomes a seek. An absent audio
 * model counts as length 0, at which reset, fit and zoom do nothing.
 */
#include "viewport/ViewportController.h"

#include "core/data/AudioModel.h"
#include "playback/PlayerModel.h"
#include "samples/SampleListModel.h"
#include "settings/OndrelleSettings.h"
#include "viewport/PixelMath.h"
#include "viewport/ViewportModel.h"

#include <QHoverEvent>
#include <QMouseEvent>

#include <algorithm>
#include <cmath>

namespace {
// A press turns into a pan only after the pointer has moved more than this.
constexpr int PanThresholdPx = 2;
// Resetting leaves this much room so that the whole file fits for sure.
constexpr double ResetHeadroom = 1.01;
} // namespace

ViewportController::ViewportController(ViewportModel* viewportModel, PlayerModel* playerModel,
    AudioModel* audioModel, SampleListModel* sampleListModel, QObject* parent)
    : QObject(parent)
    , m_viewportModel(viewportModel)
    , m_playerModel(playerModel)
    , m_audioModel(audioModel)
    , m_sampleListModel(sampleListModel)
{
    // A focus request from the model carries no width, so it is passed on signal to signal and
    // returns through fitRange once a view has added its width.
    connect(m_viewportModel, &ViewportModel::requestFitRange, this,
        &ViewportController::requestFitRange);
    if (m_sampleListModel)
        connect(m_sampleListModel, &SampleListModel::selectedSampleChanged, this,
            &ViewportController::onSelectedSampleChanged);
}

qint64 ViewportController::audioLength() const
{
    return m_audioModel ? m_audioModel->frameCount() : 0;
}

void ViewportController::scrollToPosition(qint64 position) { emit requestScrollTo(position); }

void ViewportController::resetView(int viewWidthPx)
{
    const qint64 length = audioLength();
    if (length <= 0 || viewWidthPx <= 0)
        return;
    // Rounding up picks the next whole power of two: 1,000,000 frames on 1000 pixels give 1010, so
    // exponent 10 and 1024 frames per pixel. A file of 1,024,000 frames, which would fill exponent
    // 10 exactly, gives 1034.24 and gets exponent 11.
    const double r = static_cast<double>(length) / viewWidthPx * ResetHeadroom;
    const int exp = r > 0.0 ? static_cast<int>(std::ceil(std::log2(r))) : 0;
    m_viewportModel->setView(exp, 0);
}

void ViewportController::zoomIn(int viewWidthPx)
{
    zoomBy(zoomAnchor(viewWidthPx), -1, viewWidthPx);
}

void ViewportController::zoomOut(int viewWidthPx)
{
    zoomBy(zoomAnchor(viewWidthPx), +1, viewWidthPx);
}

void ViewportController::fitRange(qint64 start, qint64 end, int viewWidthPx)
{
    start = std::max<qint64>(start, 0);
    end = std::min(end, audioLength());
    if (viewWidthPx <= 0 || end <= start)
        return;
    const double framesPerPixel = static_cast<double>(end - start) / viewWidthPx;
    // 100 frames on 1000 pixels give 0.1, whose logarithm of about -3.3 rounds up to -3, below
    // MinZoomExp; zoomBy has to cope with such values.
    const int exp = static_cast<int>(std::ceil(std::log2(framesPerPixel)));
    m_viewportModel->setView(exp, start);
}

void ViewportController::scrollTo(qint64 position, int viewWidthPx)
{
    const qint64 half = m_viewportModel->pixelsToFrames(viewWidthPx / 2);
    m_viewportModel->setView(
        m_viewportModel->framesPerPixelExp(), std::max<qint64>(0, position - half));
}

void ViewportController::onSelectedSampleChanged()
{
    const Sample* sample = m_sampleListModel->selectedSample();
    if (sample && OndrelleSettings::instance()->interaction()->focusOnSelectedSample())
        m_viewportModel->focusOnSample(*sample);
}

qint64 ViewportController::viewCentre(int viewWidthPx) const
{
    return m_viewportModel->viewStart() + m_viewportModel->viewLengthInFrames(viewWidthPx) / 2;
}

qint64 ViewportController::zoomAnchor(int viewWidthPx) const
{
    // Read at every zoom so that a changed preference applies at once.
    switch (OndrelleSettings::instance()->interaction()->zoomMode()) {
    case InteractionSettings::Center:
        return viewCentre(viewWidthPx);
    case InteractionSettings::Head:
        return m_playerModel ? m_playerModel->position() : viewCentre(viewWidthPx);
    case InteractionSettings::Mouse:
        break;
    }
    // The hover frame stays as recorded while the view zooms, so wheel steps with a still pointer
    // share one anchor.
    return m_hoverFrame != -1 ? m_hoverFrame : viewCentre(viewWidthPx);
}

void ViewportController::zoomBy(qint64 anchor, int step, int viewWidthPx)
{
    const int exp = m_viewportModel->framesPerPixelExp();
    const int newExp = std::clamp(exp + step, ViewportModel::MinZoomExp, ViewportModel::MaxZoomExp);
    // Resetting and fitting may leave the exponent outside the zoom steps; clamping it back would
    // then turn a step in one direction into a jump the other way.
    if ((newExp - exp) * step < 0)
        return;

    const qint64 length = audioLength();
    // The zoom may show empty space past the end, but less than one file length of it: 1000 pixels
    // at exponent 10 span 1,024,000 frames, refused for 500,000 frames of audio and accepted for
    // 600,000.
    const qint64 newLength = PixelMath::truncToInt64(viewWidthPx * std::pow(2.0, newExp));
    // Also refuses every zoom while no audio is loaded.
    if (newLength / 2 >= length)
        return;

    // Keep the anchor frame under the same pixel.
    const double factor = std::pow(2.0, newExp - exp);
    // With the view at 1000, the anchor at 3000 and exponent 4 going to 3, the offset shrinks from
    // 2000 to 1000 and the start becomes 2000; the anchor stays at pixel 125.
    const qint64 offset = PixelMath::roundToInt64(
        static_cast<double>(anchor - m_viewportModel->viewStart()) * factor);
    qint64 start = std::max<qint64>(anchor - offset, 0);
    if (start > length - newLength)
        start = std::max<qint64>(length - newLength, 0);
    m_viewportModel->setView(newExp, start);
}

void ViewportController::onViewMousePress(QMouseEvent* event)
{
    m_pressPoint = PixelMath::roundedPoint(event->position());
    m_pressViewStart = m_viewportModel->viewStart();
    m_dragging = false;
    event->accept();
}

void ViewportController::onViewMouseMove(QMouseEvent* event, int viewWidthPx)
{
    const int x = PixelMath::roundToInt(event->position().x());
    if (m_dragging || std::abs(x - m_pressPoint.x()) > PanThresholdPx) {
        m_dragging = true;
        const double ratio = m_viewportModel->framesPerPixelRatio();
        // Measuring from the press instead of the last move keeps truncation from adding up.
        // Pressed at 300 with the view at 10000 and 4 frames per pixel, a pointer at 250 gives
        // 10200.
        qint64 start = m_pressViewStart
            + PixelMath::truncToInt64(ratio * (static_cast<double>(m_pressPoint.x()) - x));
        start = std::min(start,
            std::max<qint64>(0, audioLength() - m_viewportModel->viewLengthInFrames(viewWidthPx)));
        m_viewportModel->setViewStart(std::max<qint64>(start, 0));
    }
    event->accept();
}

void ViewportController::onViewMouseRelease(QMouseEvent* event)
{
    if (m_dragging) {
        // Cleared here and not only at the next press, because a click on a sample handle delivers
        // its release without a press; that click must find the flag false to seek.
        m_dragging = false;
    } else if (m_playerModel) {
        const int x = PixelMath::roundToInt(event->position().x());
        m_playerModel->setPendingPosition(m_viewportModel->viewStart()
            + PixelMath::truncToInt64(m_viewportModel->framesPerPixelRatio() * x));
    }
    event->accept();
}

void ViewportController::onViewHoverMove(QHoverEvent* event)
{
    m_hoverFrame = m_viewportModel->viewStart()
        + PixelMath::truncToInt64(m_viewportModel->framesPerPixelRatio() * event->position().x());
}

void ViewportController::onViewHoverLeave() { m_hoverFrame = -1; }

bool ViewportController::onViewWheel(int angleDeltaY, int viewWidthPx)
{
    if (angleDeltaY < 0) {
        if (!m_viewportModel->canZoomOut())
            return false;
        zoomOut(viewWidthPx);
        return true;
    }
    if (angleDeltaY > 0) {
        if (!m_viewportModel->canZoomIn())
            return false;
        zoomIn(viewWidthPx);
        return true;
    }
    return false;
}
