#pragma once

#include "app/WindowManager.h"

#include <QApplication>
#include <QQmlApplicationEngine>
#include <QTranslator>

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

private:
    QApplication m_application;
    bool m_translatorInstalled = false;
    QTranslator m_translator;
    QQmlApplicationEngine m_engine;
    WindowManager m_windowManager;
};
