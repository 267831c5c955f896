/*
 * Takes an audio model through the four steps of a load: metadata, channel data, summary, end of
 * load. Either the steps are called directly with generated samples, or a loader's signals are
 * connected to the same four methods.
 */
#include "LoadedAudio.h"

#include "core/data/AudioLoader.h"
#include "core/data/AudioModel.h"

#include <algorithm>

namespace LoadedAudio {

void fill(AudioModel& audio, const QList<float>& left, const QList<float>& right, int sampleRate,
    const QString& filename)
{
    AudioMetadata meta;
    meta.filename = filename;
    meta.sampleRate = sampleRate;
    meta.channelCount = 2;
    // Multiplied before dividing to keep the milliseconds: 1000 frames at 44100 Hz give 22. A rate
    // of zero gives a duration of 0.
    meta.decoderDurationMs = sampleRate > 0 ? left.size() * 1000 / sampleRate : 0;
    audio.setMetadata(meta);
    audio.setWaveForm(left, right);
    audio.setSummary(summarise(left), summarise(right));
    audio.loadingFinished();
}

void fillConstant(
    AudioModel& audio, const QString& filename, int sampleRate, qint64 frames, float level)
{
    const QList<float> channel(frames, level);
    fill(audio, channel, channel, sampleRate, filename);
}

QList<MinMaxPair> summarise(const QList<float>& values)
{
    QList<MinMaxPair> summary;
    // A last bucket that is not full is dropped: 1300 values give two pairs and leave 276 out, and
    // fewer than 512 give an empty summary.
    for (qsizetype b = 0; b + SummaryBucketFrames <= values.size(); b += SummaryBucketFrames) {
        const auto [lo, hi]
            = std::minmax_element(values.begin() + b, values.begin() + b + SummaryBucketFrames);
        summary.append({ *lo, *hi });
    }
    return summary;
}

void connectLoader(AudioLoader& loader, AudioModel& audio)
{
    QObject::connect(&loader, &AudioLoader::metadataReady, &audio, &AudioModel::setMetadata);
    QObject::connect(&loader, &AudioLoader::waveformReady, &audio, &AudioModel::setWaveForm);
    QObject::connect(&loader, &AudioLoader::summaryReady, &audio, &AudioModel::setSummary);
    QObject::connect(&loader, &AudioLoader::loadingFinished, &audio, &AudioModel::loadingFinished);
}

} // namespace LoadedAudio
