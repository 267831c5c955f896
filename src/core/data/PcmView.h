#pragma once

#include "core/data/AudioBlock.h"

#include <utility>

// Read access to a pair of channel blocks for one rendering pass, optionally as if the audio
// looped: with looping on, every frame after loopStart is mapped back into
// [loopStart, loopEnd), so the frames after a region's end show its beginning again.
// Owns nothing; built on the renderer's stack over snapshots it holds.
class PcmView
{
public:
    // The block index that holds frame, or -1 when there is none.
    qint64 mapFrame(qint64 frame) const;
    // (left, right) at the mapped index divided by peak, or (0, 0).
    std::pair<float, float> frameAt(qint64 frame) const;
    // No block, an empty block, or blocks of different sizes.
    bool isEmpty() const;

    const AudioBlock* left = nullptr;
    const AudioBlock* right = nullptr;
    qint64 loopStart = 0;
    qint64 loopEnd = 0;
    bool looping = false;
    // The audio model's peak: the blocks hold source levels, the views draw normalised ones.
    float peak = 1.0f;
};
