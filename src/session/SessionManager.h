#pragma once

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <memory>

class AudioLoader;
class AudioModel;
template <typename Receiver> class PoolJob;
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
    // A session's samples are being added to the list, a slice per event-loop turn: the window
    // shows the loading state and takes no edit until it ends.
    Q_PROPERTY(bool restoring READ restoring NOTIFY restoringChanged)

public:
    // None of the three is owned; all live on this object's thread.
    SessionManager(AudioModel* audioModel, SampleListModel* sampleListModel,
        AudioLoader* audioLoader, QObject* parent = nullptr);
    ~SessionManager() override;

    // Not owned. The session is also unsaved while this edit history is away from the step at
    // which it was saved: a removed region, a lock or a tick leaves no unsaved region behind.
    void setUndoStack(const QUndoStack* undoStack);

    QString currentSessionPath() const { return m_currentSessionPath; }
    QString displayFilename() const;
    QUrl defaultFolder() const;
    bool restoring() const { return m_restoring; }

    // The time one slice of a restore may take; far below what the eye notices as a stall.
    static constexpr int restoreSliceMs = 15;

    Q_INVOKABLE void saveSession(const QUrl& fileUrl = QUrl());
    // Reads the file on a worker, then loads its audio, then restores its samples; error or
    // sessionLoaded ends it. Ignored while a session's samples are being restored.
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
    void restoringChanged();

private slots:
    void updateDirtyState();

private:
    // What reading a session file gave, on a worker: the file can be large and slow to come.
    struct ReadSession
    {
        QString error;
        QJsonObject root;
        QString audioPath;
    };
    // A read or a sanitising on the global pool.
    using Job = PoolJob<SessionManager>;
    static void stopJob(std::shared_ptr<Job>& job);
    static ReadSession readSession(const QString& path);
    void handleSessionRead(const ReadSession& read);
    void abandonRead();
    // Restores the samples once the loader has finished the session's audio.
    void armContinuation(const QJsonObject& root, const QUrl& fileUrl);
    void disarmContinuation();
    void finishSessionLoad(const QJsonObject& root, const QUrl& fileUrl);
    void handleSamplesSanitized(const QJsonObject& sampleData);
    void restoreNextSamples();
    void endSessionLoad(const QUrl& fileUrl);
    void abandonRestore();
    void setRestoring(bool restoring);

    AudioModel* m_audioModel;
    SampleListModel* m_sampleListModel;
    AudioLoader* m_audioLoader;
    const QUndoStack* m_undoStack = nullptr;
    QString m_currentSessionPath;
    // The connections of a session load in flight; empty when none is.
    QList<QMetaObject::Connection> m_continuation;

    std::shared_ptr<Job> m_reading;
    QMetaObject::Connection m_readAbandoned;
    QUrl m_readUrl;
    // Numbered, so that a read or a sanitising finishing after it was abandoned is ignored.
    quint64 m_generation = 0;
    quint64 m_readGeneration = 0;

    bool m_restoring = false;
    std::shared_ptr<Job> m_sanitizing;
    quint64 m_sanitizeGeneration = 0;
    QUrl m_restoreUrl;
    QJsonObject m_restoreData;
    QJsonArray m_restoreSamples;
    qsizetype m_nextRestored = 0;
    // Adjusted to the time the slices take, so that each holds the loop for about a slice time.
    qsizetype m_restoreStep = 500;
    QTimer m_restoreTimer;
    QMetaObject::Connection m_restoreAbandoned;
};
