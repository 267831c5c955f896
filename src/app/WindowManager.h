#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

class ProjectContext;
class QQmlEngine;

// Opens main windows, one session each, and answers for all of them before quitting.
// Each window's document is given it as its required property "windowManager".
class WindowManager : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made once at start-up")
    // Where the import dialogs start; empty for none.
    Q_PROPERTY(QString defaultMusicDir READ defaultMusicDir CONSTANT)

public:
    explicit WindowManager(QQmlEngine* engine, const QString& defaultMusicDir = QString());

    QString defaultMusicDir() const { return m_defaultMusicDir; }

    Q_INVOKABLE void createNewWindow(const QUrl& url = QUrl());
    Q_INVOKABLE bool hasUnsavedSessions() const;
    Q_INVOKABLE int windowCount() const { return int(m_projects.size()); }
    // Quits, or says that the quit confirmation must ask first (unsaved work somewhere).
    Q_INVOKABLE bool requestQuit();
    // Closes every window without asking.
    Q_INVOKABLE void quitApplication();
    // Asks every window with unsaved work to save it; quits once all of them have saved.
    Q_INVOKABLE void saveAllAndQuit();

    // The live project contexts, in creation order.
    QList<ProjectContext*> projects() const { return m_projects; }

signals:
    void appForceQuitting();

private:
    // A window's answer to saveAllAndQuit: a failed or abandoned save calls the quit off.
    void saveForQuitFinished(bool saved);

    QQmlEngine* m_engine;
    QString m_defaultMusicDir;
    QList<ProjectContext*> m_projects;
    bool m_quitAfterSaves = false;
};
