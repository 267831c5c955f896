/*
 * Looks up stereo samples by frame: frameAt turns away unusable blocks, then lets mapFrame clamp
 * or wrap the frame before scaling by peak.
 */
#include "core/data/PcmView.h"

#include <algorithm>

qint64 PcmView::mapFrame(qint64 frame) const
{
    const qint64 n = left ? left->size() : 0;
    if (!looping) {
        if (n == 0)
            return -1;
        return std::clamp<qint64>(frame, 0, n - 1);
    }
    const qint64 length = loopEnd - loopStart;
    if (length <= 0 || length > n)
        return -1;
    if (frame <= loopStart)
        return frame;
    // With a loop over [100, 150), frame 160 maps to 100 + 60 % 50 = 110.
    return loopStart + (frame - loopStart) % length;
}

std::pair<float, float> PcmView::frameAt(qint64 frame) const
{
    if (isEmpty())
        return { 0.0f, 0.0f };
    const qint64 index = mapFrame(frame);
    // Looping leaves frames before loopStart unclamped, so negative ones give silence here.
    if (index < 0 || index >= left->size())
        return { 0.0f, 0.0f };
    return { left->at(index) / peak, right->at(index) / peak };
}

bool PcmView::isEmpty() const
{
    return !left || !right || left->isEmpty() || right->isEmpty() || left->size() != right->size();
}
