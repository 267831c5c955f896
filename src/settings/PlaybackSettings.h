/*
 * Exposes a stored boolean as a Qt property; the store is passed in, not owned, and must outlive
 * this object.
 */
#pragma once

#include <QObject>

class QSettings;

class PlaybackSettings : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool followPlayhead READ followPlayhead WRITE setFollowPlayhead NOTIFY
            followPlayheadChanged)

public:
    explicit PlaybackSettings(QSettings* store);

    bool followPlayhead() const;
    void setFollowPlayhead(bool follow);

signals:
    void followPlayheadChanged(bool follow);

private:
    QSettings* m_store;
};
