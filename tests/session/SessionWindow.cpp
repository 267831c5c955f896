/*
 * Wires the real loader, audio model, sample list and session manager together for tests, and
 * turns their signal-driven loads into calls that return a bool. The free functions write and read
 * the files such loads use.
 */
#include "SessionWindow.h"

#include "AudioFixtures.h"
#include "LoadedAudio.h"

#include <QFile>
#include <QSignalSpy>

namespace {
constexpr int LoadTimeoutMs = 20000;
}

SessionWindow::SessionWindow()
{
    LoadedAudio::connectLoader(loader, audio);
    QObject::connect(
        &session, &SessionManager::sessionSaved, &samples, &SampleListModel::handleSavedSession);
}

bool SessionWindow::loadAudio(const QString& path)
{
    QSignalSpy finished(&loader, &AudioLoader::loadingFinished);
    loader.loadFile(QUrl::fromLocalFile(path));
    return finished.wait(LoadTimeoutMs);
}

bool SessionWindow::loadSession(const QString& path)
{
    QSignalSpy loaded(&session, &SessionManager::sessionLoaded);
    session.loadSession(QUrl::fromLocalFile(path));
    // The signal may already have come during loadSession. wait looks for a new emission, so
    // without the count test such a load would run into the timeout.
    return loaded.count() == 1 || loaded.wait(LoadTimeoutMs);
}

QString writeWav(const QString& path, int sampleRate, qint64 frames)
{
    return AudioFixtures::write(path, AudioFixtures::sine(sampleRate, 2, frames, 440.0, 0.5f),
        SF_FORMAT_WAV | SF_FORMAT_PCM_16);
}

bool writeText(const QString& path, const QByteArray& text)
{
    QFile file(path);
    // A partial write fails too, as write returns the number of bytes written, or -1 on error.
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

QByteArray readText(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened gives the same result as an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
