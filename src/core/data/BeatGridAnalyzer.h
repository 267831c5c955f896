#pragma once

#include "core/audiotypes/BeatGrid.h"
#include "core/data/RealFftCache.h"
#include "core/data/TempoEstimator.h"

#include <atomic>

// Finds the beats, bars and steady sections of a whole file from its onsets. Pure and
// thread-agnostic: callers run it on a worker; one analyzer serves one thread at a time, as
// it keeps its transforms between calls.
class BeatGridAnalyzer
{
public:
    // The grid of the whole audio; empty when the audio has no steady pulse (speech,
    // ambience, noise, silence) or when stop was raised during the analysis.
    BeatGrid analyse(const TempoEstimator::Audio& audio, const std::atomic<bool>* stop = nullptr);

private:
    RealFftCache m_transforms;
};
