#pragma once

#include <QJsonObject>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QUrl>

class AudioLoader;
class AudioModel;
class QUndoStack;
class SampleListModel;

// What one window holds, as a session: saves it to a session file, loads one back (decoding
// the audio it names, then restoring the samples), routes an imported file to the right
// loader, tracks unsaved samples and supplies the window's title name and dialog folder.
class SessionManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString currentSessionPath READ currentSessionPath NOTIFY currentSessionPathChanged)
    Q_PROPERTY(bool isEmpty READ isEmpty NOTIFY sessionStructureChanged)
    Q_PROPERTY(bool isDirty READ isDirty NOTIFY isDirtyChanged)
    Q_PROPERTY(QString displayFilename READ displayFilename NOTIFY filenameChanged)
    Q_PROPERTY(QUrl defaultFolder READ defaultFolder NOTIFY filenameChanged)

public:
    // None of the three is owned; all live on this object's thread.
    SessionManager(AudioModel* audioModel, SampleListModel* sampleListModel,
        AudioLoader* audioLoader, QObject* parent = nullptr);

    // Not owned. The session is also unsaved while this edit history is away from the step at
    // which it was saved: a removed region, a lock or a tick leaves no unsaved region behind.
    void setUndoStack(const QUndoStack* undoStack);

    QString currentSessionPath() const { return m_currentSessionPath; }
    QString displayFilename() const;
    QUrl defaultFolder() const;

    Q_INVOKABLE void saveSession(const QUrl& fileUrl = QUrl());
    Q_INVOKABLE void loadSession(const QUrl& fileUrl);
    // Loads url as a session when it names a session file, else as audio.
    Q_INVOKABLE void processImport(const QUrl& url);
    // Whether processImport would load url as a session.
    Q_INVOKABLE bool isSessionUrl(const QUrl& url) const;

public slots:
    // Whether the window holds work not in its session file: the one answer to "unsaved?"
    // for the title, the confirmations and the window manager.
    bool isDirty() const;
    bool isEmpty() const;

signals:
    void sessionSaved();
    void sessionLoaded();
    void currentSessionPathChanged();
    void error(const QString& message);
    void isDirtyChanged();
    void sessionStructureChanged();
    void filenameChanged();

private slots:
    void updateDirtyState();

private:
    // Restores the samples once the loader has finished the session's audio.
    void armContinuation(const QJsonObject& root, const QUrl& fileUrl);
    void disarmContinuation();
    void finishSessionLoad(const QJsonObject& root, const QUrl& fileUrl);

    AudioModel* m_audioModel;
    SampleListModel* m_sampleListModel;
    AudioLoader* m_audioLoader;
    const QUndoStack* m_undoStack = nullptr;
    QString m_currentSessionPath;
    // The connections of a session load in flight; empty when none is.
    QList<QMetaObject::Connection> m_continuation;
};
