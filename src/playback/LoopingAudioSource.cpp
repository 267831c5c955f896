/*
 * Serves two equally long channel blocks as one stream of interleaved float frames, each sample
 * divided by the peak, and can repeat a range of it without a gap. Positions and loop bounds are
 * kept in bytes, while callers set them in frames. Reads, seeks and loop changes all share
 * m_readPos, which pos() reports in place of the base class's own position.
 */
#include "playback/LoopingAudioSource.h"

#include <algorithm>
#include <cstring>
#include <utility>

// Missing blocks or blocks of different lengths give zero frames, so reads return nothing and
// never touch the pointers.
LoopingAudioSource::LoopingAudioSource(QSharedPointer<const AudioBlock> left,
    QSharedPointer<const AudioBlock> right, float peak, QObject* parent)
    : QIODevice(parent)
    , m_left(std::move(left))
    , m_right(std::move(right))
    , m_peak(peak)
    , m_frames(m_left && m_right && m_left->size() == m_right->size() ? m_left->size() : 0)
{
    // The loop end bounds reads even when no loop is set.
    m_loopEnd = dataSize();
}

void LoopingAudioSource::setLoop(qint64 startFrame, qint64 endFrame)
{
    // A region may reach past the end of the audio or start after it; clamping keeps reads
    // inside the array, and an empty range must not loop, or a read would wrap forever.
    const qint64 size = dataSize();
    const qint64 frames = size / bytesPerFrame;
    const qint64 start = std::clamp<qint64>(startFrame, 0, frames) * bytesPerFrame;
    const qint64 end = std::min(std::clamp<qint64>(endFrame, 0, frames + 1) * bytesPerFrame, size);
    if (end <= start) {
        clearLoop();
        return;
    }

    m_loopStart = start;
    m_loopEnd = end;
    m_looping = true;
    // A position already inside the new range is kept, so moving the loop's edges around it does
    // not make playback jump.
    if (m_readPos >= m_loopEnd || m_readPos < m_loopStart) {
        m_readPos = m_loopStart;
        seekBase(m_readPos);
        emit positionUpdated(m_readPos);
    }
}

void LoopingAudioSource::clearLoop()
{
    // The read position stays, so playback runs on from there to the end of the audio.
    m_looping = false;
    m_loopStart = 0;
    m_loopEnd = dataSize();
}

qint64 LoopingAudioSource::moveToFrame(qint64 frame)
{
    // The clamped byte can be the last one of the data, hence the rounding down to a frame start.
    // With 100 frames of 8 bytes, frame 250 gives byte 799, position 792 and a returned frame of
    // 99.
    const qint64 byte = clampedFrameByte(frame);
    m_readPos = byte - byte % bytesPerFrame;
    emit positionUpdated(m_readPos);
    return byte / bytesPerFrame;
}

qint64 LoopingAudioSource::seekToFrame(qint64 frame)
{
    const qint64 clamped = moveToFrame(frame);
    seekBase(m_readPos);
    return clamped;
}

bool LoopingAudioSource::open(OpenMode mode)
{
    // Unbuffered, or QIODevice would read ahead and go on serving old bytes after a loop change or
    // a move.
    return QIODevice::open(mode | QIODevice::Unbuffered);
}

bool LoopingAudioSource::isSequential() const { return false; }

qint64 LoopingAudioSource::pos() const { return m_readPos; }

bool LoopingAudioSource::seek(qint64 pos)
{
    // The very end is a valid position; a read there returns 0 or wraps to the loop's start.
    if (pos < 0 || pos > dataSize())
        return false;
    m_readPos = pos;
    seekBase(pos);
    return true;
}

qint64 LoopingAudioSource::bytesAvailable() const
{
    const qint64 remaining = std::max<qint64>(dataSize() - m_readPos, 0);
    // The headroom keeps a looping source from looking nearly drained close to the end.
    return m_looping ? remaining + loopingHeadroom : remaining;
}

qint64 LoopingAudioSource::readData(char* data, qint64 maxSize)
{
    if (maxSize <= 0)
        return 0;

    const qint64 end = std::min(m_loopEnd, dataSize());
    // A wrap has to lead to at least one byte, or the loop below would not end.
    const bool canWrap = m_looping && m_loopStart < end;
    qint64 total = 0;
    // With a loop over bytes 80 to 160 and the position at 144, a read of 200 copies 16, 80, 80
    // and 24 bytes and stops at 104.
    while (total < maxSize) {
        const qint64 available = end - m_readPos;
        if (available > 0) {
            const qint64 chunk = std::min(available, maxSize - total);
            copyStream(data + total, m_readPos, chunk);
            total += chunk;
            m_readPos += chunk;
        } else if (canWrap) {
            m_readPos = m_loopStart;
        } else {
            emit positionUpdated(m_readPos);
            return total;
        }
    }
    return total;
}

qint64 LoopingAudioSource::writeData(const char*, qint64) { return 0; }

qint64 LoopingAudioSource::dataSize() const { return m_frames * bytesPerFrame; }

void LoopingAudioSource::copyStream(char* out, qint64 from, qint64 count) const
{
    const AudioBlock& left = *m_left;
    const AudioBlock& right = *m_right;
    // The range must lie within the data, as readData ensures. With 8-byte frames, 10 bytes from
    // byte 13 are the last 3 of frame 1 and the first 7 of frame 2.
    qint64 frame = from / bytesPerFrame;
    qint64 offset = from % bytesPerFrame;
    while (count > 0) {
        const float pair[2] = { left.at(frame) / m_peak, right.at(frame) / m_peak };
        if (offset == 0 && count >= bytesPerFrame) {
            std::memcpy(out, pair, bytesPerFrame);
            out += bytesPerFrame;
            count -= bytesPerFrame;
            ++frame;
            continue;
        }
        // A read or a seek that splits a frame.
        const qint64 chunk = std::min(bytesPerFrame - offset, count);
        std::memcpy(out, reinterpret_cast<const char*>(pair) + offset, size_t(chunk));
        out += chunk;
        count -= chunk;
        offset = 0;
        ++frame;
    }
}

qint64 LoopingAudioSource::clampedFrameByte(qint64 frame) const
{
    const qint64 size = dataSize();
    if (size <= 0 || frame <= 0)
        return 0;
    if (frame >= size / bytesPerFrame + 1)
        return size - 1;
    return std::min(frame * bytesPerFrame, size - 1);
}

void LoopingAudioSource::seekBase(qint64 pos)
{
    // QIODevice refuses (with a warning) to seek a closed device; the read position is ours anyway.
    if (isOpen())
        QIODevice::seek(pos);
}
