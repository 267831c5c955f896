/*
 * Connects a painted item to its models and turns their change signals into repaints. Each setter
 * follows the same order: ignore an unchanged value, drop the old object's connections, store and
 * connect the new one, then announce it. Model and size refreshes go through virtual hooks, so a
 * derived view can redraw cached images as well as repaint. Resets travel as a signal with the
 * current width to the viewport controller.
 */
#include "views/AudioItemBase.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPalette>

AudioItemBase::AudioItemBase(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAcceptedMouseButtons(Qt::AllButtons);
    setAcceptHoverEvents(true);
    connect(this, &QQuickItem::widthChanged, this, &AudioItemBase::refreshOnSizeChange);
    connect(this, &QQuickItem::heightChanged, this, &AudioItemBase::refreshOnSizeChange);
    // An application filter sees the events of other objects too, so eventFilter has to compare
    // the receiver first.
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(this);
}

AudioItemBase::~AudioItemBase()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

void AudioItemBase::disconnectFrom(QObject* previous)
{
    if (!previous)
        return;
    // Null signal and slot match everything between the two objects, in both directions. This
    // includes lambdas connected with this item as context and connections added by derived
    // classes.
    disconnect(previous, nullptr, this, nullptr);
    disconnect(this, nullptr, previous, nullptr);
}

void AudioItemBase::setMusicGrid(MusicGrid* grid)
{
    if (grid == m_musicGrid)
        return;
    disconnectFrom(m_musicGrid);
    m_musicGrid = grid;
    if (m_musicGrid)
        connect(m_musicGrid, &MusicGrid::gridChanged, this, [this] { update(); });
    emit musicGridChanged();
    update();
}

void AudioItemBase::setViewportCtrl(ViewportController* controller)
{
    if (controller == m_viewportCtrl)
        return;
    disconnectFrom(m_viewportCtrl);
    m_viewportCtrl = controller;
    if (m_viewportCtrl)
        connect(
            this, &AudioItemBase::requestResetView, m_viewportCtrl, &ViewportController::resetView);
    emit viewportCtrlChanged();
}

void AudioItemBase::setViewportModel(ViewportModel* model)
{
    if (model == m_viewportModel)
        return;
    disconnectFrom(m_viewportModel);
    m_viewportModel = model;
    if (m_viewportModel)
        connect(m_viewportModel, &ViewportModel::viewChanged, this,
            &AudioItemBase::refreshOnModelChange);
    emit viewportModelChanged();
    refreshOnModelChange();
}

void AudioItemBase::setAudioModel(AudioModel* model)
{
    if (model == m_audioModel)
        return;
    disconnectFrom(m_audioModel);
    m_audioModel = model;
    if (m_audioModel) {
        // Every new file resets the view to show all of it.
        connect(m_audioModel, &AudioModel::metadataChanged, this,
            &AudioItemBase::requestResetViewToWidth);
        connect(
            m_audioModel, &AudioModel::waveformChanged, this, &AudioItemBase::refreshOnModelChange);
    }
    emit audioModelChanged();
    // Assigning a model refreshes the view but requests no reset; that waits for the model's next
    // metadataChanged.
    refreshOnModelChange();
}

void AudioItemBase::setPlayerModel(PlayerModel* model)
{
    if (model == m_playerModel)
        return;
    disconnectFrom(m_playerModel);
    m_playerModel = model;
    if (m_playerModel)
        connect(
            m_playerModel, &PlayerModel::positionChanged, this, &AudioItemBase::onPositionChanged);
    emit playerModelChanged();
}

void AudioItemBase::requestResetViewToWidth()
{
    // Before layout the width is 0 and the request is dropped, since no zoom can be derived from
    // it.
    if (width() > 0)
        emit requestResetView(widthPx());
}

void AudioItemBase::onPositionChanged() { update(); }

void AudioItemBase::refreshOnModelChange() { update(); }

void AudioItemBase::refreshOnSizeChange() { update(); }

bool AudioItemBase::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == QCoreApplication::instance()
        && event->type() == QEvent::ApplicationPaletteChange)
        update();
    // The palette event is only observed; the base result lets its delivery go on.
    return QQuickPaintedItem::eventFilter(watched, event);
}

QColor AudioItemBase::textColor() const
{
    return QGuiApplication::palette().color(
        isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText);
}

ViewGeometry AudioItemBase::viewGeometry() const
{
    ViewGeometry g;
    g.rect = QRect(0, 0, widthPx(), heightPx());
    g.textColor = textColor();
    g.baseColor = QGuiApplication::palette().color(QPalette::Base);
    // Taken from the active group, so the highlight keeps its colour when the window loses focus.
    g.highlightColor = QGuiApplication::palette().color(QPalette::Active, QPalette::Highlight);
    if (m_viewportModel) {
        g.viewStart = m_viewportModel->viewStart();
        g.framesPerPixel = m_viewportModel->framesPerPixelRatio();
        // The view end is cut to the audio, so it can lie left of the item's right edge when the
        // file is shorter than the view.
        g.viewEnd = m_viewportModel->viewEndInFrames(widthPx());
        g.framesPerPixelExp = m_viewportModel->framesPerPixelExp();
    }
    if (m_audioModel) {
        g.sampleRate = m_audioModel->sampleRate();
        g.mono = m_audioModel->metadata().channelCount == 1;
    }
    return g;
}
