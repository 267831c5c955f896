#pragma once

#include "core/data/AudioBlock.h"

#include <QIODevice>
#include <QSharedPointer>

// The device the audio sink pulls PCM from. It presents the audio model's two channel blocks
// as one interleaved stereo float stream, left then right per frame, each value divided by
// the audio's peak, built as the sink reads (a few KB at a time) rather than kept as a copy
// of the audio. It can repeat a frame range without a gap: a read that reaches the end of
// the range continues at its start within the same call, so the sink never runs dry while
// looping. Without a loop it ends at the end of the audio and the sink falls idle.
//
// Positions are byte offsets into that stream; the frame-based operations convert with
// bytesPerFrame.
class LoopingAudioSource : public QIODevice
{
    Q_OBJECT

public:
    static constexpr int bytesPerFrame = 8;
    // Added to bytesAvailable() while looping, so that a looping source never looks drained.
    static constexpr qint64 loopingHeadroom = 1024 * 1024;

    // The blocks are shared with their owner, so they stay alive and unchanged while the
    // source reads them. Blocks of different sizes give an empty stream.
    LoopingAudioSource(QSharedPointer<const AudioBlock> left,
        QSharedPointer<const AudioBlock> right, float peak = 1.0f, QObject* parent = nullptr);

    // Loops over the half-open frame range [startFrame, endFrame), clamped to the array.
    // An empty clamped range clears the loop instead. A read position outside the range
    // jumps to its start; one inside is kept, so re-applying a loop does not interrupt it.
    void setLoop(qint64 startFrame, qint64 endFrame);
    void clearLoop();
    bool isLooping() const { return m_looping; }
    qint64 loopStartByte() const { return m_loopStart; }
    qint64 loopEndByte() const { return m_loopEnd; }

    // Moves the read position to the start of a frame, clamped to the array's frames.
    // Returns the clamped frame. seekToFrame also moves the base device's position.
    qint64 moveToFrame(qint64 frame);
    qint64 seekToFrame(qint64 frame);

    // Always unbuffered: a read-ahead buffer inside QIODevice would hand the sink stale
    // frames after a jump and make pos() disagree with what was delivered.
    bool open(OpenMode mode) override;
    bool isSequential() const override;
    qint64 pos() const override;
    bool seek(qint64 pos) override;
    qint64 bytesAvailable() const override;

signals:
    void positionUpdated(qint64 positionBytes);

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 maxSize) override;

private:
    qint64 dataSize() const;
    // Writes bytes [from, from + count) of the stream to out.
    void copyStream(char* out, qint64 from, qint64 count) const;
    qint64 clampedFrameByte(qint64 frame) const;
    void seekBase(qint64 pos);

    QSharedPointer<const AudioBlock> m_left;
    QSharedPointer<const AudioBlock> m_right;
    float m_peak;
    qint64 m_frames;
    qint64 m_readPos = 0;
    qint64 m_loopStart = 0;
    qint64 m_loopEnd = 0;
    bool m_looping = false;
};
