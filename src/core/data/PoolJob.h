#pragma once

#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>

#include <atomic>
#include <memory>
#include <utility>

// What a short job on the global thread pool shares with the object waiting for its result,
// the receiver, which lives on another thread. The worker posts to the receiver only while
// holding the mutex, and the receiver abandons the job under it, so nothing is posted to a
// receiver that stopped waiting or is gone; what was posted just before is dropped where it
// arrives. Made with std::make_shared, and held by the worker and the receiver both.
template <typename Receiver> class PoolJob : public std::enable_shared_from_this<PoolJob<Receiver>>
{
public:
    explicit PoolJob(Receiver* receiver) : m_receiver(receiver) { }

    // On the receiver's thread: nothing more reaches the receiver, and the worker may stop.
    void abandon()
    {
        const QMutexLocker locker(&m_mutex);
        m_receiver = nullptr;
        stop = true;
    }

    // On the worker: calls function(receiver) on the receiver's thread, unless the job has been
    // abandoned by then.
    template <typename Function> void deliver(Function function)
    {
        const QMutexLocker locker(&m_mutex);
        if (!m_receiver)
            return;
        QMetaObject::invokeMethod(
            m_receiver,
            [job = this->shared_from_this(), function = std::move(function)] {
                // Written only on the receiver's thread, which this is.
                if (Receiver* receiver = job->m_receiver)
                    function(receiver);
            },
            Qt::QueuedConnection);
    }

    std::atomic<bool> stop { false };

private:
    QMutex m_mutex;
    Receiver* m_receiver;
};
