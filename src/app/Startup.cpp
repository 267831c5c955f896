#include "app/Startup.h"

#include "app/QmlRegistration.h"
#include "app/Translations.h"

#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QStandardPaths>

namespace {
// Runs before the engine and the window manager exist, as the start-up order requires.
QApplication& prepareApplication(
    QApplication& application, QTranslator& translator, QTranslator& plurals, bool& installed)
{
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/images/ondrelle-logo.svg")));
    // The about box reads it as Qt.application.version.
    QCoreApplication::setApplicationVersion(Startup::version());
    installed = installTranslations(translator, plurals);
    registerQmlTypes();
    return application;
}
} // namespace

Startup::Startup(int& argc, char** argv)
    : m_application(argc, argv)
    , m_engine(
          (prepareApplication(m_application, m_translator, m_pluralForms, m_translatorInstalled),
              nullptr))
    , m_windowManager(&m_engine, QStandardPaths::writableLocation(QStandardPaths::MusicLocation))
{
    // Each file given opens in its own window, the first in the first; without one the first
    // window starts empty.
    const QList<QUrl> files
        = filesToOpen(QCoreApplication::arguments().mid(1), QDir::currentPath());
    if (files.isEmpty())
        m_windowManager.createNewWindow(QUrl());
    for (const QUrl& file : files)
        m_windowManager.createNewWindow(file);
}

QList<QUrl> Startup::filesToOpen(const QStringList& arguments, const QString& workingFolder)
{
    QList<QUrl> files;
    for (const QString& argument : arguments) {
        // With /music as the working folder, song.wav becomes /music/song.wav; AssumeLocalFile
        // keeps such a name from being read as a web address.
        const QUrl url = QUrl::fromUserInput(argument, workingFolder, QUrl::AssumeLocalFile);
        if (url.isLocalFile() && QFileInfo(url.toLocalFile()).isFile())
            files.append(QUrl::fromLocalFile(QFileInfo(url.toLocalFile()).absoluteFilePath()));
    }
    return files;
}

int Startup::exec() { return QApplication::exec(); }

QString Startup::version() { return QStringLiteral(ONDRELLE_VERSION); }
