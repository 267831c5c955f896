#pragma once

#include "render/AudioImageCache.h"

#include <QImage>
#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>
#include <QObject>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>
#include <utility>

// Coalesces bursts of render requests into at most one drawing per throttle interval, always of
// the newest request, and keeps the last finished image with the request it was drawn from.
//
// The drawing runs on the worker thread that hosts the renderer object, so a slow drawing never
// blocks the owner's thread; everything the drawing needs must therefore be inside the Context.
// Requests, the timer and the cache reads belong to the owner's thread.
template <typename Renderer, typename Context> class ThrottledRenderer : public AudioImageCache
{
public:
    // A stored image with the whole request it was drawn from.
    struct Snapshot
    {
        QImage image;
        Context context;
        bool valid = false;
    };

    ThrottledRenderer() : m_renderer(new Renderer), m_workerThread(new QThread)
    {
        m_renderer->moveToThread(m_workerThread);
        m_workerThread->start();

        m_throttleTimer.setSingleShot(true);
        // The interval is a promise to the user (at most one drawing per period), which a coarse
        // timer firing a few percent early would break.
        m_throttleTimer.setTimerType(Qt::PreciseTimer);
        m_throttleTimer.setInterval(m_throttleIntervalMs);
        QObject::connect(&m_throttleTimer, &QTimer::timeout, &m_throttleTimer, [this] {
            if (std::exchange(m_requestWaiting, false))
                scheduleJob();
        });
    }

    ThrottledRenderer(const ThrottledRenderer&) = delete;
    ThrottledRenderer& operator=(const ThrottledRenderer&) = delete;

    ~ThrottledRenderer() override
    {
        m_throttleTimer.stop();
        // A drawing in flight finishes first; a job still queued returns at once and is
        // dropped with the renderer object, whose posted events go with it.
        m_stopping.store(true);
        m_workerThread->quit();
        m_workerThread->wait();
        delete m_renderer;
        m_renderer = nullptr;
        delete m_workerThread;
    }

    void requestRender(const Context& context)
    {
        {
            QMutexLocker locker(&m_mutex);
            m_pendingContext = context;
        }
        m_requestWaiting = true;
        if (!m_throttleTimer.isActive())
            m_throttleTimer.start();
    }

    // For a request the user waits on (a new size): drawn at once when no period is running,
    // which it then starts; within a period it is drawn at the period's end like any other.
    void requestRenderNow(const Context& context)
    {
        if (m_throttleTimer.isActive()) {
            requestRender(context);
            return;
        }
        {
            QMutexLocker locker(&m_mutex);
            m_pendingContext = context;
        }
        m_requestWaiting = false;
        scheduleJob();
        m_throttleTimer.start();
    }

    // Whoever shows the images is told of each new one by finished, called on the receiver's
    // thread (never inside the drawing job) while the receiver and this renderer both live.
    void setFinishedCallback(QObject* receiver, std::function<void()> finished)
    {
        QMutexLocker locker(&m_mutex);
        m_receiver = receiver;
        m_finished = std::move(finished);
    }

    void setThrottleInterval(int ms)
    {
        m_throttleIntervalMs = ms;
        m_throttleTimer.setInterval(ms);
    }
    int throttleInterval() const { return m_throttleIntervalMs; }

    // Images stored so far; for diagnostics and benchmarks.
    quint64 drawingCount() const { return m_drawingCount.load(); }
    // Owner's thread: a throttle period is running, and whether a request waits for its end.
    // Once neither holds and no job is queued, nothing more is drawn until the next request.
    bool isThrottling() const { return m_throttleTimer.isActive(); }
    bool hasWaitingRequest() const { return m_requestWaiting; }
    bool isJobQueued() const { return m_jobQueued.load(); }

    bool hasImage() const override
    {
        QMutexLocker locker(&m_mutex);
        return m_imageValid;
    }

    QImage image() const override
    {
        QMutexLocker locker(&m_mutex);
        return m_imageValid ? m_cachedImage : QImage();
    }

    qint64 imageViewStart() const override
    {
        QMutexLocker locker(&m_mutex);
        return m_imageValid ? m_renderedContext.viewStart : 0;
    }

    int imageFramesPerPixelExp() const override
    {
        QMutexLocker locker(&m_mutex);
        return m_imageValid ? m_renderedContext.framesPerPixelExp : 0;
    }

    Layer layer() const override
    {
        QMutexLocker locker(&m_mutex);
        if (!m_imageValid)
            return {};
        return { m_cachedImage, m_renderedContext.viewStart, m_renderedContext.framesPerPixelExp,
            true };
    }

    Snapshot snapshot() const
    {
        QMutexLocker locker(&m_mutex);
        if (!m_imageValid)
            return {};
        return { m_cachedImage, m_renderedContext, true };
    }

private:
    // Runs on the owner's thread at each timeout. At most one job waits in the worker's queue;
    // it reads the pending request only when it starts, so it always draws the newest one.
    void scheduleJob()
    {
        if (m_jobQueued.exchange(true))
            return;
        QMetaObject::invokeMethod(
            m_renderer, [this] { runJob(); }, Qt::QueuedConnection);
    }

    // Runs on the worker thread.
    void runJob()
    {
        if (m_stopping.load())
            return;
        Context local;
        {
            QMutexLocker locker(&m_mutex);
            local = m_pendingContext;
            m_jobQueued.store(false);
        }

        if (!m_renderer || !m_renderer->canRender(local)) {
            QMutexLocker locker(&m_mutex);
            m_imageValid = false;
            return;
        }

        QImage previous = m_renderer->render(local);
        QObject* receiver = nullptr;
        std::function<void()> finished;
        {
            QMutexLocker locker(&m_mutex);
            std::swap(m_cachedImage, previous);
            // The old context leaves with `local` after the unlock: it may hold the last
            // reference to a replaced audio block, which is not freed under the lock.
            std::swap(m_renderedContext, local);
            m_imageValid = true;
            receiver = m_receiver;
            finished = m_finished;
        }
        ++m_drawingCount;

        if (receiver && finished) {
            QMetaObject::invokeMethod(
                receiver,
                [finished = std::move(finished), alive = std::weak_ptr<const bool>(m_alive)] {
                    if (alive.lock())
                        finished();
                },
                Qt::QueuedConnection);
        }
    }

    Renderer* m_renderer;
    QThread* m_workerThread;
    QTimer m_throttleTimer;
    int m_throttleIntervalMs = 100;
    // Owner thread only: a request arrived since the last drawing was scheduled.
    bool m_requestWaiting = false;

    mutable QMutex m_mutex;
    Context m_pendingContext;
    Context m_renderedContext;
    QImage m_cachedImage;
    bool m_imageValid = false;
    QObject* m_receiver = nullptr;
    std::function<void()> m_finished;

    std::atomic<bool> m_jobQueued { false };
    std::atomic<bool> m_stopping { false };
    std::atomic<quint64> m_drawingCount { 0 };
    // A notice that arrives after this renderer is gone (its target outlived it) does nothing.
    std::shared_ptr<const bool> m_alive = std::make_shared<const bool>(true);
};
