// Runs the real start-up with a missing file as argument and checks, from inside the event loop,
// that one empty window opened with the translator the locale asks for, then closes it and expects
// a clean exit code. Usage: tst_startup yes|no (whether the French catalogue must be installed).
#include "app/Startup.h"

#include <QQuickWindow>
#include <QTimer>

#include <cstdio>
#include <cstring>

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: tst_startup yes|no\n");
        return 2;
    }
    const bool expectFrench = std::strcmp(argv[1], "yes") == 0;

    // Started with a file that is not there: it is left out and the window starts empty.
    static char program[] = "ondrelle";
    static char file[] = "/nonexistent/take.wav";
    char* args[] = { program, file, nullptr };
    int count = 2;
    Startup startup(count, args);

    int failures = 0;
    auto check = [&failures](bool ok, const char* what) {
        std::fprintf(stderr, "%s: %s\n", ok ? "PASS" : "FAIL", what);
        failures += ok ? 0 : 1;
    };

    QTimer::singleShot(0, [&] {
        check(startup.translatorInstalled() == expectFrench, "translator installed only for fr_FR");
        // Hidden secondary windows (preferences, export) exist too; only one may be shown.
        QWindowList windows;
        for (QWindow* w : QGuiApplication::topLevelWindows()) {
            if (w->isVisible())
                windows.append(w);
        }
        check(windows.size() == 1, "exactly one visible window opened");
        check(startup.windowManager().projects().size() == 1, "one project context");
        auto* window = windows.isEmpty() ? nullptr : qobject_cast<QQuickWindow*>(windows.first());
        check(window && window->isVisible(), "the window is a visible Qt Quick window");
        check(window && window->width() == 900 && window->height() == 550, "900x550 geometry");
        // An empty window is a new session, named in the interface's language.
        const QString title = expectFrench ? QStringLiteral("Ondrelle (Nouvelle session)")
                                           : QStringLiteral("Ondrelle (New Session)");
        if (window)
            std::fprintf(stderr, "title: %s\n", qPrintable(window->title()));
        check(window && window->title() == title, "title names the new session");
        check(!QGuiApplication::windowIcon().isNull(), "window icon loaded from the logo");
        if (window)
            window->close();
    });
    // If closing the window did not end the loop, fail instead of hanging.
    QTimer::singleShot(20000, [&] {
        check(false, "event loop ended when the last window closed");
        QCoreApplication::exit(3);
    });

    const int code = startup.exec();
    check(code == 0, "exit code 0");
    std::fprintf(stderr, "%d passed, %d failed\n", failures ? 0 : 1, failures ? 1 : 0);
    return failures == 0 ? 0 : 1;
}
