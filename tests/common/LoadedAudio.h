#pragma once

#include "core/audiotypes/AudioTypes.h"

#include <QList>
#include <QString>

class AudioLoader;
class AudioModel;

namespace LoadedAudio {

constexpr auto DefaultFilename = u"/fixtures/generated.wav";

// Hands an audio model what the loader hands it after decoding a stereo file: metadata, the
// channel blocks (at full scale: their peak is 1), their 512-frame summary and the end of the
// load.
void fill(AudioModel& audio, const QList<float>& left, const QList<float>& right,
    int sampleRate = 44100, const QString& filename = QString::fromUtf16(DefaultFilename));

// The same for a file whose channels hold one constant level.
void fillConstant(
    AudioModel& audio, const QString& filename, int sampleRate, qint64 frames, float level = 0.25f);

// The min/max of each whole 512-frame bucket, as the loader computes it.
QList<MinMaxPair> summarise(const QList<float>& values);

// The four connections a window makes from its loader to its audio model.
void connectLoader(AudioLoader& loader, AudioModel& audio);

} // namespace LoadedAudio
