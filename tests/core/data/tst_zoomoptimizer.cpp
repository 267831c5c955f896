/*
 * Checks how one column of a zoomed waveform gets its lowest and highest value on both channels.
 * PcmView turns a frame number into an index in the blocks, clamping it or wrapping it into a
 * loop. ZoomOptimizer turns a pixel into a range of frames and answers it either from the frames
 * read through the view or from min/max pairs kept for buckets of 512 frames. Both hold pointers,
 * so blocks, summaries and view must outlive the calls that use them. The last test relies on
 * mapFrame to work out its expected values, so a mapping error has to be caught by the earlier
 * tests.
 */
#include "core/data/AudioConversion.h"
#include "core/data/ZoomOptimizer.h"

#include <QRandomGenerator>
#include <QTest>

namespace {

StereoMinMaxPair pairOf(float lMin, float lMax, float rMin, float rMax)
{
    return { { lMin, lMax }, { rMin, rMax } };
}

// Compares floats exactly, which works because expected values are read from the same blocks or
// are the same quotient rounded once. Negative and positive zero count as equal.
bool operator==(const StereoMinMaxPair& a, const StereoMinMaxPair& b)
{
    return a.left == b.left && a.right == b.right;
}

QString text(const StereoMinMaxPair& p)
{
    return QStringLiteral("L(%1, %2) R(%3, %4)")
        .arg(p.left.first)
        .arg(p.left.second)
        .arg(p.right.first)
        .arg(p.right.second);
}

// A macro and not a function because QVERIFY2 returns from the function it stands in, and a
// failure must leave the test itself. The local copies evaluate each argument once, and the
// do-while makes the whole a single statement that can follow a for without braces.
#define COMPARE_PAIR(actual, expected)                                                             \
    do {                                                                                           \
        const StereoMinMaxPair a_ = (actual);                                                      \
        const StereoMinMaxPair e_ = (expected);                                                    \
        QVERIFY2(a_ == e_, qPrintable(text(a_) + QStringLiteral(" != ") + text(e_)));              \
    } while (false)

// Gives one pair per whole bucket. The division drops a tail, so 1000 frames give 1 pair and leave
// 488 frames without one. The end given to computeMinMax is exclusive: bucket 1 covers frames
// 512..1023.
QList<MinMaxPair> summaryOf(const QList<float>& block)
{
    QList<MinMaxPair> summary;
    for (qsizetype b = 0; b < block.size() / SummaryBucketFrames; ++b)
        summary << AudioConversion::computeMinMax(block, b * 512, b * 512 + 512);
    return summary;
}

// Blocks whose value at frame f is f / scale on the left and -f / scale on the right, so a
// result names the frames it came from.
struct Ramp
{
    // The left channel rises and the right one falls, so over a range the left minimum is at the
    // first frame and the right minimum at the last. This is why expected right pairs name their
    // indices in reverse order.
    explicit Ramp(qsizetype n, float scale = 100000.0f)
    {
        QList<float> l;
        QList<float> r;
        for (qsizetype f = 0; f < n; ++f) {
            l << float(f) / scale;
            r << -float(f) / scale;
        }
        left = l;
        right = r;
        leftSummary = summaryOf(l);
        rightSummary = summaryOf(r);
    }
    AudioBlock left;
    AudioBlock right;
    QList<MinMaxPair> leftSummary;
    QList<MinMaxPair> rightSummary;
};

} // namespace

// Qt Test runs the private slots in the order declared. A slot ending in _data fills the table for
// the slot of the same name without that ending.
class tst_ZoomOptimizer : public QObject
{
    Q_OBJECT

private slots:
    void mapFrame_data();
    void mapFrame();
    void frameAtClampsOrMaps();
    void isEmptyNeedsEqualBlocks();
    void onePixelOneFrame();
    void zeroFramesPerPixelIsEmpty();
    void columnPastTheEnd();
    void invalidLoopReadsZeros();
    void summaryThresholdIs512();
    void summaryWidensToWholeBuckets();
    void summaryStopsAtTheFirstMissingBucket();
    void loopedSummaryFoldsTheMappedBuckets_data();
    void loopedSummaryFoldsTheMappedBuckets();
};

// Without a loop a frame is clamped to 0..999. With a valid loop, frames before its end stay as
// they are and later ones become loopStart + (frame - loopStart) % length. An invalid loop gives
// -1.
void tst_ZoomOptimizer::mapFrame_data()
{
    QTest::addColumn<bool>("looping");
    // Row values must have exactly the column's type, hence the LL suffix on the numbers below: a
    // plain int would not match qint64.
    QTest::addColumn<qint64>("loopStart");
    QTest::addColumn<qint64>("loopEnd");
    QTest::addColumn<qint64>("frame");
    QTest::addColumn<qint64>("expected");

    // Blocks of 1000 frames.
    QTest::newRow("no loop: inside") << false << 0LL << 0LL << 500LL << 500LL;
    QTest::newRow("no loop: negative clamps to 0") << false << 0LL << 0LL << -3LL << 0LL;
    QTest::newRow("no loop: past the end clamps to the last")
        << false << 0LL << 0LL << 5000LL << 999LL;
    QTest::newRow("loop 100-150: before the loop") << true << 100LL << 150LL << 99LL << 99LL;
    QTest::newRow("loop 100-150: loop start") << true << 100LL << 150LL << 100LL << 100LL;
    QTest::newRow("loop 100-150: last loop frame") << true << 100LL << 150LL << 149LL << 149LL;
    QTest::newRow("loop 100-150: loop end wraps") << true << 100LL << 150LL << 150LL << 100LL;
    QTest::newRow("loop 100-150: 175") << true << 100LL << 150LL << 175LL << 125LL;
    // 260 is 160 frames after the loop start and 160 % 50 leaves 10, so the answer is 110.
    // Subtracting the length just once would give 210, still outside the loop.
    QTest::newRow("loop 100-150: 260") << true << 100LL << 150LL << 260LL << 110LL;
    // Looping turns the clamp at 0 off, so the result can be negative and a caller must check it
    // before using it as an index.
    QTest::newRow("loop: negative frame unchanged") << true << 100LL << 150LL << -7LL << -7LL;
    // Frame 50 lies before the loop and would stay 50 if the loop were valid, so validity counts
    // before position.
    QTest::newRow("empty loop maps nothing") << true << 100LL << 100LL << 50LL << -1LL;
    QTest::newRow("reversed loop maps nothing") << true << 150LL << 100LL << 200LL << -1LL;
    QTest::newRow("loop longer than the block maps nothing")
        << true << 0LL << 1001LL << 10LL << -1LL;
    // The loop end is exclusive, so 1000 is still within a block of 1000 frames, and 2500 % 1000
    // gives 500.
    QTest::newRow("loop as long as the block") << true << 0LL << 1000LL << 2500LL << 500LL;
}

void tst_ZoomOptimizer::mapFrame()
{
    QFETCH(bool, looping);
    QFETCH(qint64, loopStart);
    QFETCH(qint64, loopEnd);
    QFETCH(qint64, frame);
    QFETCH(qint64, expected);
    // One block serves both channels, which gives them the equal lengths a view needs to count as
    // filled.
    const AudioBlock block(QList<float>(1000, 0.0f));
    PcmView view;
    view.left = &block;
    view.right = &block;
    view.looping = looping;
    view.loopStart = loopStart;
    view.loopEnd = loopEnd;
    QCOMPARE(view.mapFrame(frame), expected);
}

void tst_ZoomOptimizer::frameAtClampsOrMaps()
{
    const Ramp ramp(1000, 1000.0f);
    PcmView view;
    view.left = &ramp.left;
    view.right = &ramp.right;
    QCOMPARE(view.frameAt(-50), std::make_pair(0.0f, -0.0f));
    QCOMPARE(view.frameAt(10), std::make_pair(0.01f, -0.01f));
    QCOMPARE(view.frameAt(2000), std::make_pair(0.999f, -0.999f));

    // Frame 175 is 75 after the loop start; 75 % 50 leaves 25, so frame 125 is read.
    view.looping = true;
    view.loopStart = 100;
    view.loopEnd = 150;
    QCOMPARE(view.frameAt(175), std::make_pair(0.125f, -0.125f));
    // A negative frame before a loop maps to itself, which no block holds.
    QCOMPARE(view.frameAt(-1), std::make_pair(0.0f, 0.0f));
    // A valid loop reaching past the block reads zeros there.
    view.loopStart = 980;
    // The loop is 50 frames long, no longer than the block, and so valid although it ends 30
    // frames past it. Frame 1010 lies before the loop end and stays 1010, beyond the last index
    // 999.
    view.loopEnd = 1030;
    QCOMPARE(view.frameAt(1010), std::make_pair(0.0f, 0.0f));

    // An empty block has no last frame to clamp to, so even without a loop the mapping gives -1.
    const AudioBlock none;
    PcmView empty;
    empty.left = &none;
    empty.right = &none;
    QCOMPARE(empty.mapFrame(0), -1);
    QCOMPARE(empty.frameAt(0), std::make_pair(0.0f, 0.0f));
}

// Null pointers, unequal lengths and one empty side all make the view empty. Frame 1 exists in
// both blocks of unequal length, yet it reads as zeros and not 0.5, so the check covers the whole
// view and not the single frame.
void tst_ZoomOptimizer::isEmptyNeedsEqualBlocks()
{
    const AudioBlock three { 0.5f, 0.5f, 0.5f };
    const AudioBlock two { 0.5f, 0.5f };
    const AudioBlock none;
    PcmView view;
    QVERIFY(view.isEmpty());
    view.left = &three;
    view.right = &two;
    QVERIFY(view.isEmpty());
    QCOMPARE(view.frameAt(1), std::make_pair(0.0f, 0.0f));
    view.right = &none;
    QVERIFY(view.isEmpty());
    view.right = &three;
    QVERIFY(!view.isEmpty());
    QCOMPARE(view.frameAt(1), std::make_pair(0.5f, 0.5f));
}

void tst_ZoomOptimizer::onePixelOneFrame()
{
    const Ramp ramp(4000);
    PcmView view;
    view.left = &ramp.left;
    view.right = &ramp.right;
    ZoomOptimizer zoom;
    zoom.pcm = &view;
    zoom.leftSummary = &ramp.leftSummary;
    zoom.rightSummary = &ramp.rightSummary;
    zoom.framesPerPixel = 1;
    // Pixel 7 starts at 1000 + 7 * 1 = frame 1007, whose value is 0.01007. With one frame in the
    // column, minimum and maximum are the same.
    zoom.firstFrame = 1000;
    COMPARE_PAIR(zoom.getForPixel(7), pairOf(0.01007f, 0.01007f, -0.01007f, -0.01007f));
}

void tst_ZoomOptimizer::zeroFramesPerPixelIsEmpty()
{
    const Ramp ramp(4000);
    PcmView view;
    view.left = &ramp.left;
    view.right = &ramp.right;
    ZoomOptimizer zoom;
    zoom.pcm = &view;
    // A column without frames must return the value a fold starts from, whatever the pixel. The
    // summaries stay unset, so this case must not depend on them.
    zoom.framesPerPixel = 0;
    for (int pixel : { 0, 5, 100 })
        COMPARE_PAIR(zoom.getForPixel(pixel), ZoomOptimizer::emptyResult());
}

void tst_ZoomOptimizer::columnPastTheEnd()
{
    const Ramp ramp(2048);
    PcmView view;
    view.left = &ramp.left;
    view.right = &ramp.right;
    ZoomOptimizer zoom;
    zoom.pcm = &view;
    zoom.leftSummary = &ramp.leftSummary;
    zoom.rightSummary = &ramp.rightSummary;

    // Read frame by frame, the clamped reads repeat the last frame.
    zoom.framesPerPixel = 4;
    // Pixel 600 at 4 frames each starts at frame 2400, past the last frame 2047, which the clamp
    // then returns.
    const float last = ramp.left.at(ramp.left.size() - 1);
    COMPARE_PAIR(zoom.getForPixel(600), pairOf(last, last, -last, -last));
    // Through the summary there is nothing to fold.
    zoom.framesPerPixel = 512;
    // Column 4 starts at frame 2048, in bucket 4, while the summary ends with bucket 3. Column 3
    // is exactly that last bucket.
    COMPARE_PAIR(zoom.getForPixel(4), ZoomOptimizer::emptyResult());
    COMPARE_PAIR(zoom.getForPixel(3),
        pairOf(ramp.left[1536], ramp.left[2047], ramp.right[2047], ramp.right[1536]));
}

void tst_ZoomOptimizer::invalidLoopReadsZeros()
{
    const Ramp ramp(1000);
    PcmView view;
    view.left = &ramp.left;
    view.right = &ramp.right;
    view.looping = true;
    ZoomOptimizer zoom;
    zoom.pcm = &view;
    const std::initializer_list<std::pair<qint64, qint64>> loops { { 300, 300 }, { 400, 200 },
        { 0, 1001 } };
    for (const auto& [start, end] : loops) {
        // The optimizer points at the view, so a loop changed here takes effect on the next call
        // without setting zoom.pcm again.
        view.loopStart = start;
        view.loopEnd = end;
        COMPARE_PAIR(zoom.getFromPcm(10, 900), pairOf(0.0f, 0.0f, 0.0f, 0.0f));
    }
}

void tst_ZoomOptimizer::summaryThresholdIs512()
{
    // A summary that disagrees with the blocks shows which one answered.
    const Ramp ramp(8192);
    // Ramp values stay below 0.082, so 0.75 can come from the summary alone. The 16 pairs cover
    // the 8192 frames completely.
    const QList<MinMaxPair> marked(16, { -0.75f, 0.75f });
    PcmView view;
    view.left = &ramp.left;
    view.right = &ramp.right;
    ZoomOptimizer zoom;
    zoom.pcm = &view;
    zoom.leftSummary = &marked;
    zoom.rightSummary = &marked;

    // Column 2 holds frames 1022..1532, since 2 * 511 = 1022 and the end 1533 is exclusive. One
    // frame fewer than a bucket is enough to have the frames scanned.
    zoom.framesPerPixel = 511;
    COMPARE_PAIR(zoom.getForPixel(2),
        pairOf(ramp.left[1022], ramp.left[1532], ramp.right[1532], ramp.right[1022]));
    zoom.framesPerPixel = 512;
    COMPARE_PAIR(zoom.getForPixel(2), pairOf(-0.75f, 0.75f, -0.75f, 0.75f));

    // Without a summary, 512 frames per column are scanned too.
    const QList<MinMaxPair> none;
    // The right summary is still set, so one empty side is enough to fall back to the frames. A
    // null pointer counts the same as an empty list.
    zoom.leftSummary = &none;
    QVERIFY(!zoom.isAvailableSummaryData());
    COMPARE_PAIR(zoom.getForPixel(2),
        pairOf(ramp.left[1024], ramp.left[1535], ramp.right[1535], ramp.right[1024]));
    zoom.leftSummary = nullptr;
    QVERIFY(!zoom.isAvailableSummaryData());
}

void tst_ZoomOptimizer::summaryWidensToWholeBuckets()
{
    const Ramp ramp(8192);
    PcmView view;
    view.left = &ramp.left;
    view.right = &ramp.right;
    ZoomOptimizer zoom;
    zoom.pcm = &view;
    zoom.leftSummary = &ramp.leftSummary;
    zoom.rightSummary = &ramp.rightSummary;
    zoom.framesPerPixel = 512;
    // An offset that is no multiple of 512 makes a column straddle two buckets. The answer then
    // spans frames 512..1535, wider than the column itself, because a bucket cannot be split.
    zoom.firstFrame = 100;

    // Frames 612..1123 lie in buckets 1 and 2: at most two buckets for 512 frames.
    COMPARE_PAIR(zoom.getForPixel(1),
        pairOf(ramp.left[512], ramp.left[1535], ramp.right[1535], ramp.right[512]));
    // A column starting inside bucket 1 and ending inside bucket 3 takes all three.
    COMPARE_PAIR(zoom.getFromSummary(600, 1600),
        pairOf(ramp.left[512], ramp.left[2047], ramp.right[2047], ramp.right[512]));
}

void tst_ZoomOptimizer::summaryStopsAtTheFirstMissingBucket()
{
    const Ramp ramp(4096);
    // The left summary has 8 buckets and the right one 2, so the fold must end with the shorter
    // side. Otherwise the two channels would describe different frames.
    const QList<MinMaxPair> shortRight = ramp.rightSummary.first(2);
    PcmView view;
    view.left = &ramp.left;
    view.right = &ramp.right;
    ZoomOptimizer zoom;
    zoom.pcm = &view;
    zoom.leftSummary = &ramp.leftSummary;
    zoom.rightSummary = &shortRight;
    // Buckets 1..5: only bucket 1 exists on both sides.
    COMPARE_PAIR(zoom.getFromSummary(600, 3000),
        pairOf(ramp.left[512], ramp.left[1023], ramp.right[1023], ramp.right[512]));
    // A range starting before frame 0 stops at once.
    zoom.rightSummary = &ramp.rightSummary;
    // Frames 0..599 do exist here, but without a loop a missing first bucket ends the fold and is
    // not skipped.
    COMPARE_PAIR(zoom.getFromSummary(-1000, 600), ZoomOptimizer::emptyResult());
}

void tst_ZoomOptimizer::loopedSummaryFoldsTheMappedBuckets_data()
{
    QTest::addColumn<qint64>("loopStart");
    QTest::addColumn<qint64>("loopEnd");
    // Keep this at 512 or more in new rows: below that getForPixel scans the frames, and the
    // expected values, built from whole buckets, would no longer match.
    QTest::addColumn<int>("framesPerPixel");

    QTest::newRow("loop of several buckets, 512 per column") << 1000LL << 3500LL << 512;
    QTest::newRow("loop of several buckets, 1536 per column") << 1000LL << 3500LL << 1536;
    QTest::newRow("columns longer than the loop") << 1000LL << 3500LL << 4096;
    // Frames 2100..2399 all lie in bucket 4 (2048..2559), so wrapping keeps returning to the same
    // pair.
    QTest::newRow("loop shorter than a bucket") << 2100LL << 2400LL << 512;
    QTest::newRow("loop from frame 0") << 0LL << 1300LL << 700;
    QTest::newRow("loop reaching into the unsummarised tail") << 9000LL << 10100LL << 512;
    // The loop is valid, being 1000 frames long, but from frame 9728 on there is no bucket. That
    // stretch is 772 frames, so a column of 600 can fall entirely inside it and fold nothing.
    QTest::newRow("loop reaching past the block") << 9500LL << 10500LL << 600;
    QTest::newRow("invalid loop folds nothing") << 3000LL << 3000LL << 512;
}

void tst_ZoomOptimizer::loopedSummaryFoldsTheMappedBuckets()
{
    QFETCH(qint64, loopStart);
    QFETCH(qint64, loopEnd);
    QFETCH(int, framesPerPixel);

    // 10100 frames: 19 whole buckets and a tail of 372 frames.
    QList<float> left;
    QList<float> right;
    // The fixed seed gives the same samples on each run, so a failure can be repeated. Random
    // values give buckets different extremes, so a bucket too many or too few tends to show.
    QRandomGenerator random(7);
    for (int f = 0; f < 10100; ++f) {
        left << float(random.bounded(2.0) - 1.0);
        right << float(random.bounded(2.0) - 1.0);
    }
    const QList<MinMaxPair> leftSummary = summaryOf(left);
    const QList<MinMaxPair> rightSummary = summaryOf(right);
    const AudioBlock leftBlock(left);
    const AudioBlock rightBlock(right);
    PcmView view;
    view.left = &leftBlock;
    view.right = &rightBlock;
    view.looping = true;
    view.loopStart = loopStart;
    view.loopEnd = loopEnd;
    ZoomOptimizer zoom;
    zoom.pcm = &view;
    zoom.leftSummary = &leftSummary;
    zoom.rightSummary = &rightSummary;
    zoom.framesPerPixel = framesPerPixel;
    // Starting before frame 0 makes the first column cover -300..211. With a loop the negative
    // frames are passed over and bucket 0 still counts, unlike in the test without a loop.
    zoom.firstFrame = -300;

    // Covers about 40000 frames at each zoom, 78 columns of 512 or 9 of 4096, so that a loop of
    // 2500 frames is passed many times.
    for (int pixel = 0; pixel < 40000 / framesPerPixel; ++pixel) {
        const qint64 start = qint64(pixel) * framesPerPixel + zoom.firstFrame;
        // By definition: every bucket holding a mapped frame of the column, folded.
        StereoMinMaxPair expected = ZoomOptimizer::emptyResult();
        for (qint64 f = start; f < start + framesPerPixel; ++f) {
            const qint64 index = view.mapFrame(f);
            // Integer division rounds toward zero, so an index of -1 would land in bucket 0. The
            // test below therefore has to look at the index as well as the bucket.
            const qint64 b = index / SummaryBucketFrames;
            if (index < 0 || b >= leftSummary.size())
                continue;
            expected.left.first = std::min(expected.left.first, leftSummary[b].first);
            expected.left.second = std::max(expected.left.second, leftSummary[b].second);
            expected.right.first = std::min(expected.right.first, rightSummary[b].first);
            expected.right.second = std::max(expected.right.second, rightSummary[b].second);
        }
        const StereoMinMaxPair actual = zoom.getForPixel(pixel);
        QVERIFY2(actual == expected,
            qPrintable(QStringLiteral("pixel %1 (frames from %2): %3, expected %4")
                           .arg(pixel)
                           .arg(start)
                           .arg(text(actual), text(expected))));
    }
}

// Runs the tests without a GUI application. The include after it is needed because a class with
// Q_OBJECT is defined in a .cpp file.
QTEST_GUILESS_MAIN(tst_ZoomOptimizer)
#include "tst_zoomoptimizer.moc"
