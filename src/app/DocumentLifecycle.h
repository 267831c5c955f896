#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

class SamplesExporter;
class SessionManager;

// The life of one window's document: whether the window may close, what must be asked or done
// first, and what a save that a close or a quit asked for leads to. The window's QML only asks
// the questions this answers and shows the dialogs; none of the state lives there.
class DocumentLifecycle : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the window's ProjectContext")

public:
    enum CloseAnswer {
        CloseNow,
        // Unsaved work: the close confirmation decides.
        AskToSave,
        // An export runs: it is stopped (if the user agrees there), then the close is retried.
        StopExportFirst,
    };
    Q_ENUM(CloseAnswer)

    // Neither is owned.
    DocumentLifecycle(
        SessionManager* session, const SamplesExporter* exporter, QObject* parent = nullptr);

    // The window is about to close.
    Q_INVOKABLE CloseAnswer requestClose() const;
    // The close confirmation's Discard, and a window that holds nothing worth asking about.
    Q_INVOKABLE void closeWithoutAsking();
    // The close confirmation's Save: the window closes once that save has succeeded.
    Q_INVOKABLE void saveAndClose();
    // The save dialog was dismissed: the close or quit that waited on it is called off.
    Q_INVOKABLE void saveAbandoned();

    // The application is quitting and this window's work is to be saved first; answered by
    // saveForQuitFinished.
    void saveForQuit();

signals:
    // The window closes now: every question has been answered.
    void closeApproved();
    // The window saves its session: through its save dialog when the session has no file yet.
    void saveRequested();
    void saveForQuitFinished(bool saved);

private:
    void finishSave(bool saved);

    SessionManager* m_session;
    const SamplesExporter* m_exporter;
    bool m_closeApproved = false;
    bool m_closeAfterSave = false;
    bool m_quitAfterSave = false;
};
