#include "viewport/SampleController.h"

#include "samples/Sample.h"
#include "samples/SampleListModel.h"
#include "settings/OndrelleSettings.h"
#include "viewport/MusicGrid.h"
#include "viewport/PixelMath.h"
#include "viewport/ViewportModel.h"

#include <QMouseEvent>

#include <algorithm>
#include <cstdlib>
#include <utility>

SampleController::SampleController(ViewportModel* viewportModel, SampleListModel* sampleListModel,
    AudioModel* audioModel, QObject* parent)
    : QObject(parent)
    , m_viewportModel(viewportModel)
    , m_sampleListModel(sampleListModel)
    , m_audioModel(audioModel)
{ }

Sample* SampleController::selectedSample() const
{
    return m_sampleListModel ? m_sampleListModel->selectedSample() : nullptr;
}

SampleController::HitTestResult SampleController::hitTest(int pixelX) const
{
    const Sample* sample = selectedSample();
    if (!sample)
        return {};

    // Pixel columns saturate far outside the view, so the arithmetic on them is 64-bit.
    const qint64 x = pixelX;
    const qint64 sx = m_viewportModel->frameToPixel(sample->start());
    const qint64 ex = m_viewportModel->frameToPixel(sample->start() + sample->duration());
    const bool wide = ex - sx >= MinResizableWidthPx;
    // Each edge reaches EdgeTolerancePx outwards at any zoom, and inwards as far as a quarter of
    // the sample, so that a narrow sample keeps both edges and, between them, its body.
    const qint64 inward = std::clamp<qint64>((ex - sx) / 4, 0, EdgeTolerancePx);
    const bool nearStart = sx - EdgeTolerancePx <= x && x <= sx + inward;
    const bool nearEnd = ex - inward <= x && x <= ex + EdgeTolerancePx;
    const bool inside = sx + inward < x && x < ex - inward;

    // The edges follow the sample's own edge rules; the hover state is stricter (below).
    if (nearEnd)
        return sample->isEditableEnd() ? HitTestResult { ResizeRight, 0 } : HitTestResult {};
    if (nearStart)
        return sample->isEditableStart() ? HitTestResult { ResizeLeft, 0 } : HitTestResult {};
    // A region that may not move still changes its length at its repetition lines.
    if (!sample->isMovable()) {
        return wide && sample->isResizableAtEnd() ? tailSearch(*sample, pixelX) : HitTestResult {};
    }
    if (inside)
        return { DragSample, 0 };
    if (wide)
        return tailSearch(*sample, pixelX);
    return {};
}

int SampleController::regionAt(int pixelX) const
{
    if (!m_sampleListModel)
        return -1;
    const qint64 x = pixelX;
    for (int row = m_sampleListModel->rowCount() - 1; row >= 0; --row) {
        const Sample* sample = m_sampleListModel->sampleAt(row);
        const qint64 sx = m_viewportModel->frameToPixel(sample->start());
        const qint64 ex = m_viewportModel->frameToPixel(sample->start() + sample->duration());
        // A region narrower than a pixel still owns its column.
        if (sx <= x && x < std::max(ex, sx + 1))
            return row;
    }
    return -1;
}

SampleController::HitTestResult SampleController::pressTarget(int pixelX)
{
    const HitTestResult hit = hitTest(pixelX);
    if (hit.mode != None || m_moving)
        return hit;
    const int row = regionAt(pixelX);
    if (row < 0 || row == m_sampleListModel->selectedIndex())
        return hit;
    m_sampleListModel->setSelectedIndex(row);
    const HitTestResult grabbed = hitTest(pixelX);
    // The hover over the previous selection chose no repetition line of this one.
    m_tailIndex = grabbed.tailIndex;
    return grabbed;
}

SampleController::HitTestResult SampleController::tailSearch(const Sample& sample, int pixelX) const
{
    // The same repetition lines the sample layer draws, whether or not the player loops.
    const int tailLength = OndrelleSettings::instance()->display()->tailLength();
    const qint64 x = pixelX;
    const qint64 end = sample.start() + sample.duration();
    for (int i = 1; i < tailLength; ++i) {
        const qint64 p = m_viewportModel->frameToPixel(end + i * sample.duration());
        if (p - EdgeTolerancePx <= x && x <= p + EdgeTolerancePx)
            return { ResizeRight, i };
        // The lines march away from the pointer from here on; none of the rest can match.
        if ((sample.duration() >= 0 && p - EdgeTolerancePx > x)
            || (sample.duration() <= 0 && p + EdgeTolerancePx < x))
            break;
    }
    return {};
}

void SampleController::updateHoverMode(int pixelX)
{
    // The mode of a running drag stays until the release.
    if (m_moving)
        return;

    if (pixelX < 0) {
        if (m_mode != None) {
            m_mode = None;
            emit hoverModeChanged(None);
        }
        return;
    }

    const HitTestResult hit = hitTest(pixelX);
    // Interactions that the locks would turn into no change are not advertised.
    if (const Sample* sample = selectedSample()) {
        if ((hit.mode == DragSample && !sample->isMovable())
            || (hit.mode == ResizeLeft && !sample->isResizableAtStart())
            || (hit.mode == ResizeRight && !sample->isResizableAtEnd()))
            return;
    }
    if (hit == HitTestResult { m_mode, m_tailIndex })
        return;
    m_mode = hit.mode;
    m_tailIndex = hit.tailIndex;
    emit hoverModeChanged(m_mode);
}

void SampleController::handleMousePress(
    QMouseEvent* event, SampleController::InteractionMode interactionMode)
{
    const Sample* sample = selectedSample();
    if (!sample) {
        m_mode = None;
        return;
    }
    m_mode = interactionMode;
    // A press always begins a new drag, even if the release of the last one never arrived.
    if (std::exchange(m_moving, false))
        emit dragFinished();
    if (m_mode == None)
        return;
    m_pressPoint = PixelMath::roundedPoint(event->position());
    m_pressStart = sample->start();
    m_pressEnd = sample->start() + sample->duration();
    // The tail index stays as the last hover update left it.
}

void SampleController::handleMouseMove(QMouseEvent* event)
{
    if (m_mode == None)
        return;

    const int dx = PixelMath::roundToInt(event->position().x()) - m_pressPoint.x();
    if (!m_moving) {
        if (std::abs(dx) <= DragThresholdPx)
            return;
        m_moving = true;
        emit movingModeChanged(m_mode);
        emit dragStarted();
    }

    Sample* sample = selectedSample();
    if (!sample) {
        // The sample went away under the pointer: the drag ends here, as a release would end
        // it, so that hover updates are not ignored for good afterwards.
        m_mode = None;
        m_moving = false;
        emit dragFinished();
        return;
    }

    qint64 delta = m_viewportModel->pixelsToFrames(dx);
    // Moving the i-th repetition line by d frames changes the length by d / (i + 1).
    if (m_tailIndex > 0)
        delta /= m_tailIndex + 1;

    // Shift holds the edge exactly under the pointer. A repetition line is no edge of the
    // music's, and stays where it is dragged.
    const bool snap = !(event->modifiers() & Qt::ShiftModifier) && m_tailIndex == 0;
    const auto target = [this, snap](qint64 frame) { return snap ? snappedFrame(frame) : frame; };

    // Always from the press, never accumulated, so the sample follows the pointer exactly.
    switch (m_mode) {
    case ResizeLeft: {
        const qint64 start = target(m_pressStart + delta);
        if (start < sample->start() + sample->duration())
            sample->setStart(start, false);
        break;
    }
    case ResizeRight: {
        const qint64 end = target(m_pressEnd + delta);
        if (end > sample->start())
            sample->setEnd(end);
        break;
    }
    case DragSample:
        sample->setStart(snap ? snappedMoveStart(m_pressStart + delta, sample->duration())
                              : m_pressStart + delta,
            true);
        break;
    case None:
        break;
    }
}

qint64 SampleController::snappedFrame(qint64 frame) const
{
    if (!m_musicGrid || !m_musicGrid->hasGrid() || !m_viewportModel
        || !OndrelleSettings::instance()->interaction()->snapToGrid())
        return frame;
    return m_musicGrid->snap(frame, m_viewportModel->pixelsToFrames(SnapTolerancePx));
}

qint64 SampleController::snappedMoveStart(qint64 start, qint64 duration) const
{
    const qint64 snappedStart = snappedFrame(start);
    if (snappedStart != start)
        return snappedStart;
    return snappedFrame(start + duration) - duration;
}

void SampleController::handleMouseRelease(QMouseEvent* event)
{
    Q_UNUSED(event)
    if (m_mode == None)
        return;
    // No hover signal: the next hover update sets the cursor again.
    m_mode = None;
    if (std::exchange(m_moving, false))
        emit dragFinished();
}
