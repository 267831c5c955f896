/*
 * A ring of Depth slots between one decoding and one storing thread. m_given and m_taken only
 * grow, their difference is the number of full slots, and each modulo Depth is the next slot to
 * fill or to store. The mutex covers counters, frame counts and flags; samples are touched outside
 * it, since a slot belongs to one side at a time.
 */
#include "core/data/ChunkQueue.h"

template <typename Sample> ChunkQueue<Sample>::ChunkQueue(qint64 chunkFrames, int channels)
{
    for (std::vector<Sample>& slot : m_slots)
        slot.resize(size_t(chunkFrames) * size_t(channels));
}

template <typename Sample> Sample* ChunkQueue<Sample>::waitForFree()
{
    std::unique_lock lock(m_mutex);
    // With 8 given and 0 taken this waits; one release makes it 7, and slot 8 % 8 = 0 is reused.
    m_changed.wait(lock, [this] { return m_given - m_taken < Depth || m_abandoned; });
    return m_abandoned ? nullptr : m_slots[size_t(m_given % Depth)].data();
}

template <typename Sample> void ChunkQueue<Sample>::give(qint64 frames)
{
    {
        const std::lock_guard lock(m_mutex);
        m_frames[size_t(m_given % Depth)] = frames;
        ++m_given;
    }
    m_changed.notify_all();
}

template <typename Sample> void ChunkQueue<Sample>::end()
{
    {
        const std::lock_guard lock(m_mutex);
        m_ended = true;
    }
    m_changed.notify_all();
}

template <typename Sample> const Sample* ChunkQueue<Sample>::waitForFull(qint64& frames)
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_taken < m_given || m_ended || m_abandoned; });
    // After end() the chunks still queued are delivered first; abandon() drops them at once.
    if (m_abandoned || m_taken == m_given)
        return nullptr;
    frames = m_frames[size_t(m_taken % Depth)];
    return m_slots[size_t(m_taken % Depth)].data();
}

template <typename Sample> void ChunkQueue<Sample>::release()
{
    {
        const std::lock_guard lock(m_mutex);
        ++m_taken;
    }
    m_changed.notify_all();
}

template <typename Sample> void ChunkQueue<Sample>::abandon()
{
    {
        const std::lock_guard lock(m_mutex);
        m_abandoned = true;
    }
    m_changed.notify_all();
}

template class ChunkQueue<float>;
template class ChunkQueue<qint16>;
