#pragma once

#include "app/WindowManager.h"

#include <QApplication>
#include <QQmlApplicationEngine>
#include <QTranslator>
#include <QUrl>

// The process-wide pieces every window shares, built in start-up order; members are
// declared so that they are destroyed in the reverse order.
class Startup
{
public:
    Startup(int& argc, char** argv);

    int exec();

    bool translatorInstalled() const { return m_translatorInstalled; }
    QQmlApplicationEngine& engine() { return m_engine; }
    WindowManager& windowManager() { return m_windowManager; }

    // The project version of the build.
    static QString version();

    // The files among the command-line arguments (paths, relative to the folder given, or
    // file URLs, as a file manager passes them), in order; anything else is left out.
    static QList<QUrl> filesToOpen(const QStringList& arguments, const QString& workingFolder);

private:
    QApplication m_application;
    bool m_translatorInstalled = false;
    QTranslator m_translator;
    QTranslator m_pluralForms;
    QQmlApplicationEngine m_engine;
    WindowManager m_windowManager;
};
