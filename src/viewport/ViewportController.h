#pragma once

#include <QObject>
#include <QPoint>

class AudioModel;
class PlayerModel;
class QHoverEvent;
class QMouseEvent;
class SampleListModel;
class ViewportModel;

// Drives the viewport model: zooms around the preferred anchor, fits a range or the whole file,
// centres a position, pans on a drag and turns a plain click into a seek.
//
// It never knows the view width. Requests raised without one (focus requests, jumps to a
// position) leave as requestFitRange/requestScrollTo; the audio view answers them by calling
// fitRange/scrollTo with its own width. Painted views forward their input: press, move and
// release to onViewMouse*, hover moves and leaves to onViewHover*, and the wheel to onViewWheel,
// accepting the wheel event exactly when it returns true.
class ViewportController : public QObject
{
    Q_OBJECT

public:
    ViewportController(ViewportModel* viewportModel, PlayerModel* playerModel,
        AudioModel* audioModel, SampleListModel* sampleListModel, QObject* parent);

    // Press, move and release of the ruler and the audio view: one pan state for both.
    void onViewMousePress(QMouseEvent* event);
    void onViewMouseMove(QMouseEvent* event, int viewWidthPx);
    void onViewMouseRelease(QMouseEvent* event);
    void onViewHoverMove(QHoverEvent* event);
    void onViewHoverLeave();
    // True when the wheel zoomed, so the view accepts the event; otherwise it may scroll an
    // enclosing item.
    bool onViewWheel(int angleDeltaY, int viewWidthPx);

    // Frame under the pointer while it hovers a view, -1 otherwise.
    qint64 hoverFrame() const { return m_hoverFrame; }
    bool dragging() const { return m_dragging; }

    Q_INVOKABLE void scrollToPosition(qint64 position);

signals:
    void requestFitRange(qint64 start, qint64 end);
    void requestScrollTo(qint64 position);

public slots:
    void resetView(int viewWidthPx);
    void zoomIn(int viewWidthPx);
    void zoomOut(int viewWidthPx);
    void fitRange(qint64 start, qint64 end, int viewWidthPx);
    void scrollTo(qint64 position, int viewWidthPx);

private slots:
    void onSelectedSampleChanged();

private:
    qint64 audioLength() const;
    qint64 zoomAnchor(int viewWidthPx) const;
    qint64 viewCentre(int viewWidthPx) const;
    void zoomBy(qint64 anchor, int step, int viewWidthPx);

    ViewportModel* m_viewportModel;
    PlayerModel* m_playerModel;
    AudioModel* m_audioModel;
    SampleListModel* m_sampleListModel;
    bool m_dragging = false;
    QPoint m_pressPoint;
    qint64 m_pressViewStart = 0;
    qint64 m_hoverFrame = -1;
};
