#pragma once

#include <QtGlobal>

#include <array>
#include <condition_variable>
#include <mutex>
#include <vector>

// Chunks of decoded frames (of Sample values: float or qint16) handed from the thread that
// decodes to the one that stores them, in order. A few in flight let each side run at its own
// pace. Either side may give up; the other then finds no more slots.
template <typename Sample> class ChunkQueue
{
public:
    static constexpr int Depth = 8;

    ChunkQueue(qint64 chunkFrames, int channels);

    // Decoding side: a slot to decode into, or null once the storing side has given up.
    Sample* waitForFree();
    // Hands the slot last returned by waitForFree over, holding frames frames.
    void give(qint64 frames);
    // No more chunks will be given.
    void end();

    // Storing side: the next chunk and its frames; null at the end or once either side gave
    // up.
    const Sample* waitForFull(qint64& frames);
    // The chunk last returned by waitForFull is stored; its slot may be decoded into again.
    void release();

    void abandon();

private:
    std::array<std::vector<Sample>, Depth> m_slots;
    std::array<qint64, Depth> m_frames {};
    std::mutex m_mutex;
    std::condition_variable m_changed;
    qint64 m_given = 0;
    qint64 m_taken = 0;
    bool m_ended = false;
    bool m_abandoned = false;
};

extern template class ChunkQueue<float>;
extern template class ChunkQueue<qint16>;
