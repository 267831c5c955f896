#pragma once

#include "core/data/AudioModel.h"

#include <QByteArray>
#include <QList>
#include <QString>

// Hands an audio model what the loader hands it after decoding a stereo file: metadata,
// channel blocks of a constant level, playback data and the end of the load.
inline void fillAudioModel(
    AudioModel& audio, const QString& filename, int sampleRate, qint64 frames)
{
    AudioMetadata meta;
    meta.filename = filename;
    meta.sampleRate = sampleRate;
    meta.channelCount = 2;
    audio.setMetadata(meta);
    const QList<float> channel(frames, 0.25f);
    audio.setWaveForm(channel, channel);
    audio.setPcmData(QByteArray(frames * 2 * qsizetype(sizeof(float)), '\0'));
    audio.loadingFinished();
}
