#pragma once

#include "core/data/AudioLoader.h"
#include "core/data/AudioModel.h"
#include "samples/SampleListModel.h"
#include "session/SessionManager.h"

#include "RegionsFollowAudio.h"

#include <QAbstractItemModelTester>
#include <QString>
#include <QUrl>

// The objects of one window that a session touches, built and wired the way the window's
// project context does it: the loader's results reach the audio model before anything that
// connects later, and a saved session marks the samples saved.
struct SessionWindow
{
    SessionWindow();

    // Loads an audio file with the real loader; false when it did not finish.
    bool loadAudio(const QString& path);
    // Loads a session file; false when sessionLoaded did not follow.
    bool loadSession(const QString& path);

    SampleListModel samples;
    QAbstractItemModelTester samplesTester { &samples };
    AudioModel audio;
    RegionsFollowAudio follow { audio, samples };
    AudioLoader loader;
    SessionManager session { &audio, &samples, &loader };
};

// Writes a short stereo 16-bit WAV file; an empty string on success, the error otherwise.
QString writeWav(const QString& path, int sampleRate = 44100, qint64 frames = 22050);
// Writes text to a file; false when it could not.
bool writeText(const QString& path, const QByteArray& text);
QByteArray readText(const QString& path);
