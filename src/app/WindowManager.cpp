#include "app/WindowManager.h"

#include "app/ProjectContext.h"

#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QWindow>

WindowManager::WindowManager(QQmlEngine* engine, const QString& defaultMusicDir)
    : m_engine(engine), m_defaultMusicDir(defaultMusicDir)
{ }

void WindowManager::createNewWindow(const QUrl& url)
{
    auto* project = new ProjectContext(this);

    // The file is handed over before the window exists; failures come back through its own signals.
    if (!url.isEmpty())
        project->openUrl(url);

    m_projects.append(project);
    connect(project, &QObject::destroyed, this, [this, project] { m_projects.removeAll(project); });
    connect(project->documentLifecycle(), &DocumentLifecycle::saveForQuitFinished, this,
        &WindowManager::saveForQuitFinished);

    QQmlComponent component(m_engine, QUrl(QStringLiteral("qrc:/qml/Main.qml")));
    if (component.isError()) {
        qWarning().noquote() << QStringLiteral("QML Error: ") << component.errors();
        return;
    }

    // In steps: Qt 6.4's createWithInitialProperties() keeps an object whose required
    // properties are unset, without returning it.
    QObject* root = component.beginCreate(m_engine->rootContext());
    if (root) {
        component.setInitialProperties(root,
            { { QStringLiteral("project"), QVariant::fromValue(project) },
                { QStringLiteral("windowManager"), QVariant::fromValue(this) } });
        component.completeCreate();
    }
    if (!root || component.isError()) {
        delete root;
        delete project;
        return;
    }

    // Such a window holds nothing but that file: if it fails, the window has no work to keep.
    if (!url.isEmpty())
        root->setProperty("openedForFile", true);
    // A closed window goes, and its audio and regions with it: their memory is free again, and
    // a quit no longer counts work the user discarded there.
    if (auto* window = qobject_cast<QWindow*>(root)) {
        connect(window, &QWindow::visibleChanged, root, [root](bool visible) {
            if (!visible)
                root->deleteLater();
        });
    }
    project->setParent(root);
    QPointer<ProjectContext> guardedProject(project);
    connect(
        root, &QObject::destroyed, this,
        [guardedProject] {
            // Detached first so it outlives the window's items, which still point into it
            // while the root object tears them down.
            if (guardedProject) {
                guardedProject->setParent(nullptr);
                guardedProject->deleteLater();
            }
        },
        Qt::DirectConnection);
}

bool WindowManager::hasUnsavedSessions() const
{
    for (const ProjectContext* project : m_projects) {
        if (project->hasUnsavedSamples())
            return true;
    }
    return false;
}

bool WindowManager::requestQuit()
{
    if (hasUnsavedSessions())
        return false;
    quitApplication();
    return true;
}

void WindowManager::quitApplication()
{
    emit appForceQuitting();
    // A window may close (and its project go) while the others are told.
    const QList<QPointer<ProjectContext>> projects(m_projects.cbegin(), m_projects.cend());
    for (const QPointer<ProjectContext>& project : projects) {
        if (project)
            project->documentLifecycle()->closeWithoutAsking();
    }
}

void WindowManager::saveAllAndQuit()
{
    m_quitAfterSaves = true;
    const QList<QPointer<ProjectContext>> projects(m_projects.cbegin(), m_projects.cend());
    for (const QPointer<ProjectContext>& project : projects) {
        if (project && project->hasUnsavedSamples())
            project->documentLifecycle()->saveForQuit();
    }
    // Saves of files already named may have finished within the calls.
    saveForQuitFinished(true);
}

void WindowManager::saveForQuitFinished(bool saved)
{
    if (!m_quitAfterSaves)
        return;
    if (!saved) {
        m_quitAfterSaves = false;
        return;
    }
    // A window hears of its save before its models have marked their work saved: the count
    // of unsaved work is read once they have.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!m_quitAfterSaves || hasUnsavedSessions())
                return;
            m_quitAfterSaves = false;
            quitApplication();
        },
        Qt::QueuedConnection);
}
