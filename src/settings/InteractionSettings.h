#pragma once

#include <QObject>

class QSettings;

class InteractionSettings : public QObject
{
    Q_OBJECT
    Q_PROPERTY(ZoomMode zoomMode READ zoomMode WRITE setZoomMode NOTIFY zoomModeChanged)
    Q_PROPERTY(bool focusOnSelectedSample READ focusOnSelectedSample WRITE setFocusOnSelectedSample
            NOTIFY focusOnSelectedSampleChanged)
    Q_PROPERTY(bool snapToGrid READ snapToGrid WRITE setSnapToGrid NOTIFY snapToGridChanged)

public:
    // A fixed underlying type keeps out-of-range numbers well defined: they are stored and
    // signalled.
    enum ZoomMode : int { Mouse = 0, Center = 1, Head = 2 };
    // Registers the names with the meta-object system, so that QML can refer to the modes by name.
    Q_ENUM(ZoomMode)

    explicit InteractionSettings(QSettings* store);

    ZoomMode zoomMode() const;
    void setZoomMode(ZoomMode mode);
    bool focusOnSelectedSample() const;
    void setFocusOnSelectedSample(bool focus);
    // Region edges dragged or typed near a beat of the music land on it.
    bool snapToGrid() const;
    void setSnapToGrid(bool snap);

signals:
    void zoomModeChanged(InteractionSettings::ZoomMode mode);
    void focusOnSelectedSampleChanged(bool focus);
    void snapToGridChanged(bool snap);

private:
    // Not owned; it must outlive this object.
    QSettings* m_store;
};
