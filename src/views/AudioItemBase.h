#pragma once

#include "core/data/AudioModel.h"
#include "playback/PlayerModel.h"
#include "render/RenderingContexts.h"
#include "viewport/MusicGrid.h"
#include "viewport/ViewportController.h"
#include "viewport/ViewportModel.h"

#include <QColor>
#include <QQuickPaintedItem>

// Model plumbing shared by the painted views: the four model properties, repaints on model,
// size and application palette changes, and the reset request every new file triggers.
class AudioItemBase : public QQuickPaintedItem
{
    Q_OBJECT
    Q_PROPERTY(ViewportController* viewportCtrl READ viewportCtrl WRITE setViewportCtrl NOTIFY
            viewportCtrlChanged)
    Q_PROPERTY(ViewportModel* viewportModel READ viewportModel WRITE setViewportModel NOTIFY
            viewportModelChanged)
    Q_PROPERTY(AudioModel* audioModel READ audioModel WRITE setAudioModel NOTIFY audioModelChanged)
    Q_PROPERTY(
        PlayerModel* playerModel READ playerModel WRITE setPlayerModel NOTIFY playerModelChanged)
    // The music's beats and bars, for the views that show them; optional.
    Q_PROPERTY(MusicGrid* musicGrid READ musicGrid WRITE setMusicGrid NOTIFY musicGridChanged)

public:
    explicit AudioItemBase(QQuickItem* parent = nullptr);
    ~AudioItemBase() override;

    ViewportController* viewportCtrl() const { return m_viewportCtrl; }
    virtual void setViewportCtrl(ViewportController* controller);
    ViewportModel* viewportModel() const { return m_viewportModel; }
    void setViewportModel(ViewportModel* model);
    AudioModel* audioModel() const { return m_audioModel; }
    void setAudioModel(AudioModel* model);
    PlayerModel* playerModel() const { return m_playerModel; }
    virtual void setPlayerModel(PlayerModel* model);
    MusicGrid* musicGrid() const { return m_musicGrid; }
    void setMusicGrid(MusicGrid* grid);

signals:
    void viewportCtrlChanged();
    void viewportModelChanged();
    void audioModelChanged();
    void playerModelChanged();
    void musicGridChanged();
    void requestResetView(int viewWidth);

protected slots:
    void requestResetViewToWidth();

protected:
    virtual void refreshOnModelChange();
    virtual void refreshOnSizeChange();
    bool eventFilter(QObject* watched, QEvent* event) override;

    // The palette's window-text colour, of the disabled group while the item is disabled.
    QColor textColor() const;
    // The current view over the item's whole rectangle; needs the viewport and audio models.
    ViewGeometry viewGeometry() const;
    int widthPx() const { return static_cast<int>(width()); }
    int heightPx() const { return static_cast<int>(height()); }

    // Drops every connection between this item and a previous property value.
    void disconnectFrom(QObject* previous);

private slots:
    virtual void onPositionChanged();

private:
    ViewportController* m_viewportCtrl = nullptr;
    ViewportModel* m_viewportModel = nullptr;
    AudioModel* m_audioModel = nullptr;
    PlayerModel* m_playerModel = nullptr;
    MusicGrid* m_musicGrid = nullptr;
};
