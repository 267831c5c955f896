#pragma once

#include "core/audiotypes/BeatGrid.h"
#include "core/data/RealFftCache.h"
#include "core/data/TempoEstimator.h"

#include <QList>

#include <atomic>

// Proposes loops of 1, 2, 4 or 8 bars from the downbeats of a grid: the ones the audio after
// them repeats most closely and whose seam (last frame into first) steps least. Pure and
// thread-agnostic, like the grid analysis it follows.
class LoopFinder
{
public:
    // The best non-overlapping loops, best first, at most maxCount; none without a grid or
    // when stop was raised.
    QList<LoopProposal> find(const TempoEstimator::Audio& audio, const BeatGrid& grid,
        int maxCount = 16, const std::atomic<bool>* stop = nullptr);

private:
    RealFftCache m_transforms;
};
