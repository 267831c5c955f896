/*
 * Tests a throttled renderer with a fake drawing class that records what it was asked to draw. The
 * fake's render() writes to one global journal from the drawing thread, and the test thread reads
 * it back to learn which requests were drawn, when and on which thread. Finished notices come to a
 * target object, which counts them and emits a signal that the tests can wait on. The journal is
 * shared by every renderer in the program, so it has to be reset before each test.
 */
#include "render/IAsyncAudioRenderer.h"
#include "render/ThrottledRenderer.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <atomic>
#include <memory>

namespace {

struct FakeContext
{
    qint64 viewStart = 0;
    int framesPerPixelExp = 0;
    // Off by default, so a default-constructed context is one that canRender() refuses.
    bool drawable = false;
    int sleepMs = 0;
};

// What the fake renderer saw, shared with the test across threads.
struct Journal
{
    // Guards the three lists, which the drawing thread appends to.
    QMutex mutex;
    QList<qint64> drawn;
    QList<qint64> drawnAtMs;
    QList<QThread*> threads;
    QElapsedTimer clock;
    // Atomic rather than under the mutex, so a test can poll it while a drawing runs.
    std::atomic<bool> drawing { false };

    // Restarting the clock here makes each drawnAtMs count from the start of the current test.
    void reset()
    {
        QMutexLocker locker(&mutex);
        drawn.clear();
        drawnAtMs.clear();
        threads.clear();
        clock.start();
    }
    QList<qint64> drawnCopy()
    {
        QMutexLocker locker(&mutex);
        return drawn;
    }
};

Journal journal;

// The image of a request is filled with its viewStart, so a reader can tell which request an
// image belongs to.
QRgb colourOf(qint64 viewStart) { return qRgb(0, 0, static_cast<int>(viewStart % 256)); }

class FakeRenderer : public QObject, public IAsyncAudioRenderer<FakeContext>
{
    Q_OBJECT

public:
    bool canRender(const FakeContext& ctx) override { return ctx.drawable; }

    QImage render(const FakeContext& ctx) override
    {
        // Raised before anything is recorded and lowered just before the return, so the flag spans
        // the sleep as well.
        journal.drawing = true;
        {
            // The lock ends with this block, before the sleep, so a slow drawing does not keep the
            // test from reading the journal.
            QMutexLocker locker(&journal.mutex);
            journal.drawn.append(ctx.viewStart);
            journal.drawnAtMs.append(journal.clock.elapsed());
            journal.threads.append(QThread::currentThread());
        }
        if (ctx.sleepMs > 0)
            QThread::msleep(ctx.sleepMs);
        QImage image(4, 4, QImage::Format_ARGB32_Premultiplied);
        image.fill(colourOf(ctx.viewStart));
        journal.drawing = false;
        return image;
    }
};

using Renderer = ThrottledRenderer<FakeRenderer, FakeContext>;

// Whoever shows the images: counts the notices and where they arrive.
class FakeTarget : public QObject
{
    Q_OBJECT

public:
    void follow(Renderer& renderer)
    {
        // Both the counter and the thread pointer are plain members, so they rely on the notice
        // arriving on the thread that reads them; the burst test checks this through noticeThread.
        renderer.setFinishedCallback(this, [this] {
            ++notices;
            noticeThread = QThread::currentThread();
            emit finished();
        });
    }

    int notices = 0;
    QThread* noticeThread = nullptr;

signals:
    void finished();
};

// Nothing more can be drawn once the period has ended with no request waiting and no job
// queued; the notices already posted are then delivered.
void waitUntilIdle(const Renderer& renderer)
{
    QTRY_VERIFY(!renderer.isThrottling() && !renderer.isJobQueued());
    QVERIFY(!renderer.hasWaitingRequest());
    QCoreApplication::sendPostedEvents();
}

FakeContext drawable(qint64 viewStart, int exp = 3)
{
    FakeContext ctx;
    ctx.viewStart = viewStart;
    ctx.framesPerPixelExp = exp;
    ctx.drawable = true;
    return ctx;
}

} // namespace

class TestThrottledRenderer : public QObject
{
    Q_OBJECT

private slots:
    void init() { journal.reset(); }

    void nothingStoredBeforeTheFirstDrawing();
    void burstIsDrawnOnceFromTheNewestRequest();
    void requestAfterTheTimeoutStartsANewPeriod();
    void urgentRequestSkipsTheWaitButNotAPeriod();
    void undrawableRequestInvalidatesWithoutNotice();
    void layerReadsImageAndContextTogether();
    void destroyedWhileDrawingDoesNotNotifyOrCrash();
};

void TestThrottledRenderer::nothingStoredBeforeTheFirstDrawing()
{
    Renderer renderer;
    QVERIFY(!renderer.hasImage());
    QVERIFY(renderer.image().isNull());
    QCOMPARE(renderer.imageViewStart(), 0);
    QCOMPARE(renderer.imageFramesPerPixelExp(), 0);
    QVERIFY(!renderer.layer().valid);
    // The burst test keeps this default: its nine waits of 10 ms take about 90 ms and so just fit
    // into one period.
    QCOMPARE(renderer.throttleInterval(), 100);
}

void TestThrottledRenderer::burstIsDrawnOnceFromTheNewestRequest()
{
    Renderer renderer;
    FakeTarget target;
    target.follow(renderer);
    QSignalSpy finished(&target, &FakeTarget::finished);

    QElapsedTimer burst;
    burst.start();
    for (int i = 1; i <= 10; ++i) {
        renderer.requestRender(drawable(i * 100, i));
        if (i < 10)
            QTest::qWait(10);
    }
    // With a slower loop the period could end in mid-burst, and a second drawing would then be
    // correct behaviour rather than a failure.
    if (burst.elapsed() >= renderer.throttleInterval())
        QSKIP("The machine was too slow to send ten requests within one throttle period");

    QVERIFY(finished.wait(2000));
    // Nothing more may follow: the burst is one period.
    waitUntilIdle(renderer);

    QCOMPARE(journal.drawnCopy(), QList<qint64> { 1000 });
    QVERIFY2(journal.drawnAtMs.first() >= renderer.throttleInterval(),
        "drawn before the throttle period ended");
    QVERIFY(journal.threads.first() != QThread::currentThread());
    QCOMPARE(target.notices, 1);
    QCOMPARE(target.noticeThread, QThread::currentThread());

    QVERIFY(renderer.hasImage());
    QCOMPARE(renderer.imageViewStart(), 1000);
    QCOMPARE(renderer.imageFramesPerPixelExp(), 10);
    // 1000 % 256 is 232, so the image must be filled with blue 232.
    QCOMPARE(renderer.image().pixel(0, 0), colourOf(1000));
    QCOMPARE(renderer.drawingCount(), quint64(1));
}

void TestThrottledRenderer::requestAfterTheTimeoutStartsANewPeriod()
{
    Renderer renderer;
    FakeTarget target;
    target.follow(renderer);
    QSignalSpy finished(&target, &FakeTarget::finished);

    renderer.requestRender(drawable(1));
    QVERIFY(finished.wait(2000));

    // Read before the request is sent, so the measured gap contains the whole second period; a
    // later reading could make a correct gap look too short.
    const qint64 secondRequestAt = journal.clock.elapsed();
    renderer.requestRender(drawable(2));
    QVERIFY(finished.wait(2000));

    QCOMPARE(journal.drawnCopy(), (QList<qint64> { 1, 2 }));
    QVERIFY2(journal.drawnAtMs.at(1) - secondRequestAt >= renderer.throttleInterval(),
        "the second request was drawn before its own period ended");
    QCOMPARE(renderer.imageViewStart(), 2);
}

void TestThrottledRenderer::urgentRequestSkipsTheWaitButNotAPeriod()
{
    Renderer renderer;
    FakeTarget target;
    target.follow(renderer);
    QSignalSpy finished(&target, &FakeTarget::finished);
    // A period far longer than the wait below: only an undelayed drawing can arrive in time.
    renderer.setThrottleInterval(60000);

    renderer.requestRenderNow(drawable(1));
    // The 10 s limit is generous for a slow machine yet well below the 60 s period, so a throttled
    // drawing could not pass.
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 10000);
    QCOMPARE(renderer.imageViewStart(), 1);

    // The drawing started a period: later requests, urgent or not, wait for its end.
    renderer.requestRenderNow(drawable(2));
    renderer.requestRender(drawable(3));
    QVERIFY(renderer.isThrottling());
    QVERIFY(renderer.hasWaitingRequest());
    QVERIFY(!renderer.isJobQueued());
    QCoreApplication::processEvents();
    QCOMPARE(journal.drawnCopy(), (QList<qint64> { 1 }));

    // A second renderer feeding the same target and journal: the signal count goes on from 1 to 2,
    // and 4 is recorded after 1, while requests 2 and 3 are still held back by the first renderer.
    Renderer quick;
    target.follow(quick);
    quick.setThrottleInterval(1);
    quick.requestRenderNow(drawable(4));
    QTRY_COMPARE(finished.count(), 2);
    // Its period ends with no request waiting: nothing more is drawn.
    waitUntilIdle(quick);
    QCOMPARE(journal.drawnCopy(), (QList<qint64> { 1, 4 }));
}

void TestThrottledRenderer::undrawableRequestInvalidatesWithoutNotice()
{
    Renderer renderer;
    FakeTarget target;
    target.follow(renderer);
    renderer.setThrottleInterval(5);
    QSignalSpy finished(&target, &FakeTarget::finished);

    renderer.requestRender(drawable(7));
    QVERIFY(finished.wait(2000));
    QVERIFY(renderer.hasImage());

    FakeContext noAudio;
    // Non-zero values, so the zeros expected below show that the refused request's own position
    // and zoom are not reported.
    noAudio.viewStart = 9;
    noAudio.framesPerPixelExp = 4;
    renderer.requestRender(noAudio);
    // No notice announces the invalidation, so the state is polled instead of waiting for the
    // signal.
    QTRY_VERIFY(!renderer.hasImage());
    QCoreApplication::processEvents();

    QCOMPARE(target.notices, 1);
    QVERIFY(renderer.image().isNull());
    QCOMPARE(renderer.imageViewStart(), 0);
    QCOMPARE(renderer.imageFramesPerPixelExp(), 0);
    QVERIFY(!renderer.layer().valid);
    QCOMPARE(journal.drawnCopy(), QList<qint64> { 7 });
}

void TestThrottledRenderer::layerReadsImageAndContextTogether()
{
    // Requests stream in faster than the worker draws; every read must pair an image with its
    // own request.
    Renderer renderer;
    renderer.setThrottleInterval(1);
    // Neighbouring requests get different colours, for example 255 gives blue 255 and 256 gives
    // blue 0, so an image paired with the next request's context is noticed.
    qint64 next = 1;
    int readsWithImage = 0;
    QElapsedTimer running;
    running.start();
    while (running.elapsed() < 500) {
        renderer.requestRender(drawable(next++));
        const AudioImageCache::Layer layer = renderer.layer();
        if (layer.valid) {
            ++readsWithImage;
            QCOMPARE(layer.image.pixel(0, 0), colourOf(layer.viewStart));
        }
        const auto snapshot = renderer.snapshot();
        if (snapshot.valid)
            QCOMPARE(snapshot.image.pixel(0, 0), colourOf(snapshot.context.viewStart));
        QCoreApplication::processEvents();
    }
    // Without this the test would pass even if no read had ever found an image to compare.
    QVERIFY(readsWithImage > 0);
}

void TestThrottledRenderer::destroyedWhileDrawingDoesNotNotifyOrCrash()
{
    // Declared outside the block so that it outlives the renderer and could still receive a late
    // notice.
    FakeTarget target;
    {
        auto renderer = std::make_unique<Renderer>();
        target.follow(*renderer);
        renderer->setThrottleInterval(1);
        FakeContext slow = drawable(5);
        // Long enough for the second request's 1 ms period to end and its job to be queued while
        // this drawing still sleeps.
        slow.sleepMs = 200;
        renderer->requestRender(slow);
        // The second request must wait until this drawing has begun; sent earlier, it could
        // replace request 5 as the newest of the same period.
        QTRY_VERIFY(journal.drawing.load());
        // Queue another job behind the running one, then tear down mid-drawing.
        renderer->requestRender(drawable(6));
        QTRY_VERIFY(renderer->isJobQueued());
        QVERIFY(journal.drawing.load());
        renderer.reset();
        // The flag drops only at the end of render(), so finding it down here shows that
        // destruction waited for the running drawing.
        QVERIFY(!journal.drawing.load());
    }
    // The notice of the interrupted drawing was posted to a live target; it must not reach
    // into the destroyed renderer.
    QCoreApplication::sendPostedEvents();
    QCOMPARE(target.notices, 0);
    // Request 6 was queued but never reached render(): destruction dropped its job.
    QCOMPARE(journal.drawnCopy(), QList<qint64> { 5 });
}

// Runs with a QCoreApplication only, so no display is needed; filling a QImage and reading its
// pixels work without a GUI application.
QTEST_GUILESS_MAIN(TestThrottledRenderer)
#include "tst_throttledrenderer.moc"
