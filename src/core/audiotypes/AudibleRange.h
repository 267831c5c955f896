#pragma once

#include <QtGlobal>

#include <algorithm>

// The frames [first, last) of a region that exist in audio of a given length.
struct AudibleRange
{
    qint64 first = 0;
    qint64 last = 0;

    bool isEmpty() const { return last <= first; }
    qint64 length() const { return last - first; }
};

// What of the region [start, start + length) lies inside audio of `frames` frames: what the
// player loops over and what an export writes. A region's tempo rules can stretch it past the
// last frame or place it beyond the audio; the arithmetic saturates instead of overflowing.
inline AudibleRange audibleRange(qint64 start, qint64 length, qint64 frames)
{
    const qint64 audio = std::max<qint64>(frames, 0);
    const qint64 first = std::clamp<qint64>(start, 0, audio);
    if (length <= 0 || start >= audio)
        return { first, first };
    const qint64 last = start > audio - length ? audio : start + length;
    return { first, std::max(first, last) };
}
