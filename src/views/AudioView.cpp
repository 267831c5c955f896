/*
 * Paints the audio with its regions, grids, playhead and edit handles, and routes the mouse
 * between sample editing and the viewport controller. Two renderers produce the expensive layers
 * as images, one with the waveform and the unselected regions, one for the selected sample;
 * requests copy what they need on the GUI thread, and a finished image triggers a repaint. Until
 * then paint shifts the older images to match the current view and sample. The view also adds its
 * width to the controller's fit and scroll requests.
 */
#include "views/AudioView.h"

#include "render/BeatGridPainter.h"
#include "settings/OndrelleSettings.h"
#include "viewport/PixelMath.h"

#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHoverEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr int ThrottleMs = 100;
// The beat grid needs room between its lines to be readable.
constexpr double MinBeatWidthPx = 10.0;

} // namespace

AudioView::AudioView(QQuickItem* parent) : ViewportItemBase(parent)
{
    m_waveformRenderer.setThrottleInterval(ThrottleMs);
    m_sampleRenderer.setThrottleInterval(ThrottleMs);
    m_waveformRenderer.setFinishedCallback(this, [this] { update(); });
    m_sampleRenderer.setFinishedCallback(this, [this] { update(); });
    setAcceptHoverEvents(true);

    DisplaySettings* display = OndrelleSettings::instance()->display();
    connect(display, &DisplaySettings::waveformColorChanged, this, &AudioView::startCacheRender);
    connect(display, &DisplaySettings::tailColorChanged, this, &AudioView::startCacheSampleRender);
    connect(display, &DisplaySettings::tailLengthChanged, this, &AudioView::startCacheSampleRender);
}

// The members tear the layers down, the sample layer first; each waits for its drawing in flight.
AudioView::~AudioView() = default;

void AudioView::setSampleListModel(SampleListModel* model)
{
    if (model == m_sampleListModel)
        return;
    disconnectFrom(m_sampleListModel);
    m_sampleListModel = model;
    if (m_sampleListModel) {
        connect(m_sampleListModel, &SampleListModel::selectedSampleChanged, this,
            &AudioView::startCacheSampleRender);
        // The previously selected region is drawn among the others again, from fresh extents.
        connect(m_sampleListModel, &SampleListModel::selectedSampleChanged, this,
            &AudioView::invalidateRegions);
        connect(m_sampleListModel, &QAbstractItemModel::rowsInserted, this,
            &AudioView::invalidateRegions);
        connect(m_sampleListModel, &QAbstractItemModel::rowsRemoved, this,
            &AudioView::invalidateRegions);
        connect(
            m_sampleListModel, &QAbstractItemModel::rowsMoved, this, &AudioView::invalidateRegions);
        connect(m_sampleListModel, &QAbstractItemModel::modelReset, this,
            &AudioView::invalidateRegions);
        connect(m_sampleListModel, &QAbstractItemModel::layoutChanged, this,
            &AudioView::invalidateRegions);
        connect(m_sampleListModel, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& first, const QModelIndex& last, const QList<int>& roles) {
                const int selected = m_sampleListModel->selectedIndex();
                // The selection's own changes come with selectedSampleDataChanged.
                if (first.row() == selected && last.row() == selected)
                    return;
                // The export marks are not drawn here.
                const bool marksOnly
                    = !roles.isEmpty() && std::all_of(roles.cbegin(), roles.cend(), [](int role) {
                          return role == SampleListModel::ToExportRole
                              || role == SampleListModel::ExportedRole;
                      });
                // An empty role list means any role may have changed; all_of would be true for it,
                // so it is tested apart and counts as a real change.
                if (!marksOnly)
                    invalidateRegions();
            });
        connect(m_sampleListModel, &SampleListModel::selectedSampleDataChanged, this,
            &AudioView::startCacheSampleRender);
    }
    // Set directly instead of through invalidateRegions, because refreshAll below asks for both
    // layers at once.
    m_regionsValid = false;
    emit sampleListModelChanged();
    refreshAll();
}

void AudioView::setSampleCtrl(SampleController* controller)
{
    if (controller == m_sampleCtrl)
        return;
    disconnectFrom(m_sampleCtrl);
    m_sampleCtrl = controller;
    if (m_sampleCtrl) {
        connect(m_sampleCtrl, &SampleController::hoverModeChanged, this, &AudioView::onModeChanged);
        connect(
            m_sampleCtrl, &SampleController::movingModeChanged, this, &AudioView::onModeChanged);
    }
    emit sampleCtrlChanged();
}

void AudioView::drawMusicGrid(QPainter& painter, const ViewGeometry& g) const
{
    if (const MusicGrid* grid = musicGrid(); grid && grid->hasGrid())
        BeatGridPainter::drawLines(painter, g, grid->grid(), grid->downbeats());
}

void AudioView::setViewportCtrl(ViewportController* controller)
{
    // The comparison must come before the base call, after which viewportCtrl() is already the new
    // object. Without it, a repeated assignment would connect everything twice.
    if (controller == viewportCtrl())
        return;
    ViewportItemBase::setViewportCtrl(controller);
    if (!controller)
        return;
    // Requests raised without a width come back with this view's width.
    connect(controller, &ViewportController::requestFitRange, this, &AudioView::onRequestFitRange);
    // The round trip is: the controller's two-argument signal, the slot here, this view's signal
    // with the width, then the controller's fitRange. Scrolling takes the same path.
    connect(this, &AudioView::requestFitRange, controller, &ViewportController::fitRange);
    connect(controller, &ViewportController::requestScrollTo, this, &AudioView::onRequestScrollTo);
    connect(this, &AudioView::requestScrollTo, controller, &ViewportController::scrollTo);
}

void AudioView::setPlayerModel(PlayerModel* model)
{
    if (model == playerModel())
        return;
    ViewportItemBase::setPlayerModel(model);
    if (model)
        connect(model, &PlayerModel::loopingChanged, this, &AudioView::startCacheSampleRender);
    // The sample layer carries the looping state, so a new player can change the image even when
    // nothing else moved.
    refreshAll();
}

void AudioView::onModeChanged(SampleController::InteractionMode newMode)
{
    switch (newMode) {
    case SampleController::DragSample:
        setCursor(QCursor(Qt::OpenHandCursor));
        break;
    case SampleController::ResizeLeft:
    case SampleController::ResizeRight:
        setCursor(QCursor(Qt::SizeHorCursor));
        break;
    default:
        setCursor(QCursor(Qt::ArrowCursor));
        break;
    }
    // Needed even when the cursor stays the same: starting a drag keeps the mode but changes the
    // handle's style.
    update();
}

Sample* AudioView::selectedSample() const
{
    return m_sampleListModel ? m_sampleListModel->selectedSample() : nullptr;
}

// The list is rebuilt on first use after a change and holds one entry per row in model order, so a
// row number serves as an index into it. Names and frames are copied out because drawing runs on a
// worker thread, away from the Sample objects. The selected row's entry can lag behind an edit, as
// its own changes do not clear the flag.
const QList<RegionExtent>& AudioView::regionExtents() const
{
    if (m_regionsValid)
        return m_regions;
    m_regions.clear();
    if (m_sampleListModel) {
        const int count = m_sampleListModel->rowCount();
        m_regions.reserve(count);
        for (int row = 0; row < count; ++row) {
            const Sample* sample = m_sampleListModel->sampleAt(row);
            m_regions.append(
                { sample->start(), sample->start() + sample->duration(), sample->name() });
        }
    }
    m_regionsValid = true;
    return m_regions;
}

void AudioView::invalidateRegions()
{
    // This comes before the early return because the list may have been rebuilt since the last
    // change, for instance by a sample request, even though a drawing is still queued.
    m_regionsValid = false;
    // One drawing for a whole burst of changes: a session's regions arrive one row at a time,
    // and a request per row would copy the growing list each time.
    if (std::exchange(m_regionsRenderQueued, true))
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the request, so a change from here on queues a new drawing. With this
            // view as context, the call is discarded if the view is destroyed first.
            m_regionsRenderQueued = false;
            startCacheRender();
        },
        Qt::QueuedConnection);
}

WaveformRenderingContext AudioView::waveformRequest() const
{
    WaveformRenderingContext ctx;
    if (!viewportModel() || !audioModel())
        return ctx;
    // Assigning through the base reference fills just the geometry part of the context and leaves
    // the remaining fields for the lines below.
    static_cast<ViewGeometry&>(ctx) = viewGeometry();
    ctx.leftBlock = audioModel()->leftWaveform();
    ctx.rightBlock = audioModel()->rightWaveform();
    ctx.leftSummary = audioModel()->leftSummary();
    ctx.rightSummary = audioModel()->rightSummary();
    ctx.peak = audioModel()->peak();
    ctx.waveformColor = OndrelleSettings::instance()->display()->effectiveWaveformColor();
    ctx.regions = regionExtents();
    ctx.selectedRow = m_sampleListModel ? m_sampleListModel->selectedIndex() : -1;
    return ctx;
}

SampleRenderingContext AudioView::sampleRequest() const
{
    SampleRenderingContext ctx;
    if (!viewportModel() || !audioModel())
        return ctx;
    static_cast<WaveformRenderingContext&>(ctx) = waveformRequest();
    if (const Sample* sample = selectedSample()) {
        ctx.sampleStart = sample->start();
        ctx.sampleEnd = sample->start() + sample->duration();
        ctx.beatCount = sample->beatCount();
    } else {
        // -1 for both ends marks the absence of a selected sample; the request is still sent, so
        // that the overlay of the former selection is replaced.
        ctx.sampleStart = -1;
        ctx.sampleEnd = -1;
        ctx.beatCount = 1.0;
    }
    ctx.isLooping = playerModel() && playerModel()->isLooping();
    DisplaySettings* display = OndrelleSettings::instance()->display();
    ctx.tailColor = display->effectiveTailColor();
    // Read here, on the GUI thread, and carried to the drawing on the worker thread.
    ctx.tailLength = display->tailLength();
    return ctx;
}

void AudioView::startCacheRender()
{
    if (viewportModel() && audioModel())
        m_waveformRenderer.requestRender(waveformRequest());
}

void AudioView::startCacheSampleRender()
{
    if (!m_sampleListModel || !audioModel())
        return;
    m_sampleRenderer.requestRender(sampleRequest());
    // Repaint now as well: while a sample is dragged its old overlay is moved into place at
    // every change, long before the new image arrives.
    update();
}

void AudioView::refreshAll()
{
    startCacheRender();
    startCacheSampleRender();
    update();
}

void AudioView::refreshOnModelChange() { refreshAll(); }

// The old images show at their own size until replaced, so the new size is drawn at once
// rather than after a throttle period.
void AudioView::refreshOnSizeChange()
{
    if (viewportModel() && audioModel())
        m_waveformRenderer.requestRenderNow(waveformRequest());
    if (m_sampleListModel && audioModel())
        m_sampleRenderer.requestRenderNow(sampleRequest());
    update();
}

void AudioView::onRequestFitRange(qint64 start, qint64 end)
{
    // Before layout the width is 0: fitRange then ignores the request, while scrollTo puts the
    // position at the left edge.
    emit requestFitRange(start, end, widthPx());
}

void AudioView::onRequestScrollTo(qint64 position) { emit requestScrollTo(position, widthPx()); }

void AudioView::onPositionChanged() { update(); }

bool AudioView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == QCoreApplication::instance()
        && event->type() == QEvent::ApplicationPaletteChange) {
        // The cached images hold palette colours, so a plain repaint would show the old ones; both
        // layers are drawn again. Returning false lets the event reach the application.
        refreshAll();
        return false;
    }
    return QQuickPaintedItem::eventFilter(watched, event);
}

// Draws an image in two parts, columns left of split moved by offset0 and the rest by offset1, so
// that one image can follow a sample whose two edges moved by different amounts. Both parts also
// take the shift of the view since the image was drawn. Equal offsets amount to one plain draw.
void AudioView::composeLayer(QPainter& painter, const AudioImageCache::Layer& layer, int offset0,
    int offset1, int split, bool gapFill) const
{
    if (!layer.valid || layer.image.isNull())
        return;
    const QImage& image = layer.image;
    const int imageWidth = image.width();
    const int imageHeight = image.height();
    const int itemWidth = widthPx();

    // An image drawn from frame 8000 and shown in a view starting at 8800, with 8 frames per
    // pixel, gets a shift of -100 pixels.
    double shift = 0.0;
    const ViewportModel* model = viewportModel();
    // An image drawn at another zoom stays unshifted until its replacement arrives.
    if (model && layer.framesPerPixelExp == model->framesPerPixelExp())
        shift = static_cast<double>(layer.viewStart - model->viewStart())
            / model->framesPerPixelRatio();
    // 64-bit positions: an image drawn far from the current view must not overflow an int.
    const qint64 x0 = PixelMath::truncToInt64(offset0 + shift);
    const qint64 x1 = PixelMath::truncToInt64(offset1 + shift);

    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    const auto drawColumns = [&](qint64 atX, int fromColumn, int columns) {
        // Testing in 64 bits comes first: a strip that passes starts left of the item's right edge
        // and ends right of 0, so the cast to int below is exact.
        if (columns <= 0 || atX >= itemWidth || atX + columns <= 0)
            return;
        painter.drawImage(
            QPoint(static_cast<int>(atX), 0), image, QRect(fromColumn, 0, columns, imageHeight));
    };
    if (x0 == x1) {
        drawColumns(x0, 0, imageWidth);
    } else {
        // The split is the sample's middle and can lie outside the image, hence the clamp; one of
        // the parts is then empty and skipped.
        const int cut = std::clamp(split, 0, imageWidth);
        drawColumns(x0, 0, cut);
        // Drawn second, so it covers the left part where they overlap. With a split of 300,
        // offsets 0 and -40 put column 300 at 260, over columns 260 to 299.
        drawColumns(cut + x1, cut, imageWidth - cut);
    }

    if (gapFill) {
        // Repeating an edge column across the uncovered strip is one stretched draw.
        const auto repeatColumn = [&](int column, qint64 from, qint64 to) {
            from = std::max<qint64>(from, 0);
            to = std::min<qint64>(to, itemWidth);
            if (from >= to)
                return;
            painter.drawImage(
                QRect(static_cast<int>(from), 0, static_cast<int>(to - from), imageHeight), image,
                QRect(column, 0, 1, imageHeight));
        };
        // An 800 pixel image moved 100 to the left leaves 700 to 799 bare, filled with copies of
        // column 799; moved to the right as a whole, it gets copies of column 0 from 0 up to x1.
        if (x0 < 0)
            repeatColumn(imageWidth - 1, x0 + imageWidth, itemWidth);
        else if (x1 > 0)
            repeatColumn(0, 0, x1);
    }
    painter.restore();
}

void AudioView::paint(QPainter* painter)
{
    if (widthPx() <= 0 || heightPx() <= 0)
        return;
    const ViewGeometry g = viewGeometry();
    ViewportModel* model = viewportModel();

    painter->fillRect(g.rect, QGuiApplication::palette().color(QPalette::Base));
    WaveformRendererInternal::drawCentreLine(*painter, g);
    // The waveform image takes no offsets, as it follows the view alone; what it leaves uncovered
    // shows the base colour and the centre line beneath.
    composeLayer(*painter, m_waveformRenderer.layer(), 0, 0, 0, false);
    drawMusicGrid(*painter, g);

    const Sample* sample = selectedSample();
    if (sample && model && audioModel()) {
        // At 0 bpm the width is infinite, which the finite test rejects; at a far zoom the lines
        // would stand 10 pixels apart or less and are left out.
        const double beatWidth = model->beatWidthInPixels();
        if (std::isfinite(beatWidth) && beatWidth > MinBeatWidthPx) {
            // Only the view and the sample's beats matter here; no data, no settings.
            SampleRenderingContext beats;
            static_cast<ViewGeometry&>(beats) = g;
            beats.sampleStart = sample->start();
            beats.sampleEnd = sample->start() + sample->duration();
            beats.beatCount = sample->beatCount();
            WaveformRendererInternal::drawBeatGrid(*painter, beats);
        }
    }

    // One locked read: the image with the sample range it was drawn for.
    const auto snapshot = m_sampleRenderer.snapshot();
    int offset0 = 0;
    int offset1 = 0;
    int split = 0;
    if (snapshot.valid && model) {
        const qint64 rs = snapshot.context.sampleStart;
        const qint64 re = snapshot.context.sampleEnd;
        if (sample) {
            // An image drawn for 10000 to 14000 and a sample moved to 10800, at 8 frames per pixel
            // and view start 0, give 100 for both offsets; dragging the end alone changes only
            // offset1.
            offset0 = model->frameToPixel(sample->start()) - model->frameToPixel(rs);
            offset1 = model->frameToPixel(sample->start() + sample->duration())
                - model->frameToPixel(re);
        }
        split = model->frameToPixel((rs + re) / 2);
    }
    composeLayer(*painter,
        { snapshot.image, snapshot.context.viewStart, snapshot.context.framesPerPixelExp,
            snapshot.valid },
        offset0, offset1, split, true);

    paintSelectedRegion(*painter, g);
    paintChannelNote(*painter, g);

    if (model && audioModel() && playerModel())
        WaveformRendererInternal::drawPlayhead(*painter, g, playerModel()->position(), true);

    if (m_sampleCtrl && sample && model && m_sampleCtrl->mode() != SampleController::None) {
        const int style = m_sampleCtrl->moving() ? 2 : 1;
        const qint64 start = sample->start();
        const qint64 duration = sample->duration();
        switch (m_sampleCtrl->mode()) {
        case SampleController::ResizeLeft:
            WaveformRendererInternal::drawEdgeHandle(*painter, g, start, style);
            break;
        case SampleController::ResizeRight:
            // Tail index 0 is the sample's own end. For a start of 1000, a duration of 500 and
            // index 2 the handle stands at 2500, the end of the second repetition.
            WaveformRendererInternal::drawEdgeHandle(
                *painter, g, start + duration + m_sampleCtrl->tailIndex() * duration, style);
            break;
        case SampleController::DragSample:
            WaveformRendererInternal::drawMoveHandle(*painter, g, start, start + duration, style);
            break;
        default:
            break;
        }
    }
}

void AudioView::paintSelectedRegion(QPainter& painter, const ViewGeometry& g) const
{
    if (const Sample* sample = selectedSample()) {
        painter.setFont(QGuiApplication::font());
        WaveformRendererInternal::drawSelectedRegion(
            painter, g, sample->start(), sample->start() + sample->duration(), sample->name());
    }
}

void AudioView::paintChannelNote(QPainter& painter, const ViewGeometry& g) const
{
    if (!g.mono)
        return;
    const QString note = tr("Mono");
    // Set before labelBox measures, so that the box fits the font in which the text is drawn.
    painter.setFont(QGuiApplication::font());
    QRect box = WaveformRendererInternal::labelBox(note, QFontMetrics(painter.font()));
    // At the top right, clear of the region names at the regions' top left.
    box.moveTopRight(QPoint(g.rect.right() - 3, g.rect.top() + 3));
    WaveformRendererInternal::drawLabel(painter, box, note, g.textColor, g.baseColor);
}

void AudioView::updateToolTip(int pixelX)
{
    QString text;
    // A negative column means the pointer has left; the text then stays empty and an earlier tip
    // is cleared.
    if (pixelX >= 0 && m_sampleListModel && m_sampleCtrl) {
        const int row = m_sampleCtrl->regionAt(pixelX);
        // The selected region always shows its whole name.
        if (row >= 0 && row != m_sampleListModel->selectedIndex()) {
            const Sample* sample = m_sampleListModel->sampleAt(row);
            const QRect columns = WaveformRendererInternal::regionColumns(
                sample->start(), sample->start() + sample->duration(), viewGeometry());
            const QString shown = WaveformRendererInternal::regionLabel(
                sample->name(), columns.width(), QFontMetrics(QGuiApplication::font()));
            // A tip appears only where the label on the region differs from the full name, as when
            // it was shortened for a narrow region.
            if (shown != sample->name())
                text = sample->name();
        }
    }
    // This runs at every hover move, so the signal is kept for real changes of the text.
    if (text == m_toolTipText)
        return;
    m_toolTipText = text;
    emit toolTipTextChanged();
}

void AudioView::mousePressEvent(QMouseEvent* event)
{
    if (m_sampleCtrl) {
        const auto hit = m_sampleCtrl->pressTarget(PixelMath::roundToInt(event->position().x()));
        if (hit.mode != SampleController::None) {
            m_sampleCtrl->handleMousePress(event, hit.mode);
            // Accepted, so that the moves and the release of this press come here.
            event->accept();
            return;
        }
    }
    ViewportItemBase::mousePressEvent(event);
}

void AudioView::mouseMoveEvent(QMouseEvent* event)
{
    if (m_sampleCtrl && m_sampleCtrl->mode() != SampleController::None) {
        m_sampleCtrl->handleMouseMove(event);
        return;
    }
    ViewportItemBase::mouseMoveEvent(event);
}

void AudioView::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_sampleCtrl && m_sampleCtrl->mode() != SampleController::None && m_sampleCtrl->moving()) {
        m_sampleCtrl->handleMouseRelease(event);
        return;
    }
    // A click on a sample without moving also seeks.
    ViewportItemBase::mouseReleaseEvent(event);
}

void AudioView::hoverMoveEvent(QHoverEvent* event)
{
    const int x = static_cast<int>(event->position().x());
    if (m_sampleCtrl)
        m_sampleCtrl->updateHoverMode(x);
    updateToolTip(x);
    // The base class gets the hover too: zooming at the pointer needs the frame under it.
    ViewportItemBase::hoverMoveEvent(event);
}

void AudioView::hoverLeaveEvent(QHoverEvent* event)
{
    if (m_sampleCtrl)
        m_sampleCtrl->updateHoverMode(-1);
    updateToolTip(-1);
    ViewportItemBase::hoverLeaveEvent(event);
}
