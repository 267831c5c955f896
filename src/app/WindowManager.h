#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

class ProjectContext;
class QQmlEngine;

// Opens main windows, one session each, and answers for all of them before quitting.
class WindowManager : public QObject
{
    Q_OBJECT

public:
    explicit WindowManager(QQmlEngine* engine);

    Q_INVOKABLE void createNewWindow(const QUrl& url = QUrl());
    Q_INVOKABLE bool hasUnsavedSessions() const;
    Q_INVOKABLE int windowCount() const { return int(m_projects.size()); }
    Q_INVOKABLE void quitApplication();

    // The live project contexts, in creation order.
    QList<ProjectContext*> projects() const { return m_projects; }

signals:
    void appForceQuitting();

private:
    QQmlEngine* m_engine;
    QList<ProjectContext*> m_projects;
};
