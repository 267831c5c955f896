#pragma once

#include "core/data/AudioBlock.h"
#include "core/data/RealFftCache.h"

#include <QtGlobal>

#include <map>
#include <vector>

// Tempo of a stretch of stereo audio, from the periodicity of its onsets (spectral flux).
// Transforms are planned once per size and kept for the estimator's life, so one estimator
// must be used from one thread at a time.
class TempoEstimator
{
public:
    // Two channels of at least frames values at sampleRate; not owned, read during a call
    // only.
    struct Audio
    {
        const AudioBlock* left = nullptr;
        const AudioBlock* right = nullptr;
        qint64 frames = 0;
        int sampleRate = 0;
        // What the values are divided by to read them at full scale (the audio's peak).
        float peak = 1.0f;

        // The only readers of the channels: count values from frame first at full scale,
        // 0 before and after the audio. mono is the mean of both channels.
        void mono(qint64 first, int count, float* out) const;
        void stereo(qint64 first, int count, float* leftOut, float* rightOut) const;
    };

    struct Estimate
    {
        double bpm = 0.0; // 0: no estimate
        int beats = 0; // > 0: the stretch holds exactly this many beats at bpm
    };

    // Tempo of the frames [from, to) heard on their own; 0 when there is no estimate.
    double freeTempo(const Audio& audio, qint64 from, qint64 to);
    // Tempo of [from, to) played as a loop: a whole number of beats when the audio supports
    // one, otherwise the free tempo of the stretch.
    Estimate loopTempo(const Audio& audio, qint64 from, qint64 to);

private:
    struct Analysis;

    bool analyse(const Audio& audio, qint64 from, qint64 to, bool circular, Analysis& result);
    void onsetStrength(const Audio& audio, qint64 from, qint64 to, bool circular, Analysis& result);
    void autocorrelate(Analysis& result);
    const std::vector<float>& window(int size);

    RealFftCache m_transforms;
    std::map<int, std::vector<float>> m_windows;
};
