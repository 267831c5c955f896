/*
 * Checks two gates that tell a renderer which frames and pixel columns to draw and with what
 * weight. FullRenderGate gives weight 1 throughout and limits drawing only through its span, while
 * TrailGate is silent up to a sample's end, then holds a plateau and fades linearly to zero. Both
 * clip their frame range to the view and the frame count, then turn it into whole columns relative
 * to the view start. A last pixel below the first pixel means that there is nothing to draw.
 */
#include "render/FullRenderGate.h"
#include "render/TrailGate.h"

#include <QTest>

class TestRenderGates : public QObject
{
    Q_OBJECT

private slots:
    void trailWeights_data();
    void trailWeights();
    void trailLastSampleRaisedToViewStart();
    void trailOfZeroOrNegativeLengthActsAsLengthOne_data();
    void trailOfZeroOrNegativeLengthActsAsLengthOne();
    void trailWithoutFadeHasNoSlope();
    void fullGateCoversViewUpToTheLastFrame();
    void pixelSpans_data();
    void pixelSpans();
    void weightAtPixelReadsTheColumnCentre();
    void nonPositiveRatioCoversNoColumn();
};

void TestRenderGates::trailWeights_data()
{
    QTest::addColumn<qint64>("frame");
    QTest::addColumn<float>("expected");

    // The casts keep each value's type equal to its column's type, which Qt Test checks when a row
    // is filled.
    QTest::newRow("before the sample end") << qint64(199) << 0.0f;
    QTest::newRow("first frame after the end") << qint64(200) << 0.8f;
    QTest::newRow("inside the plateau") << qint64(250) << 0.8f;
    QTest::newRow("last plateau frame") << qint64(299) << 0.8f;
    QTest::newRow("fade start equals the plateau") << qint64(300) << 0.8f;
    QTest::newRow("halfway through the fade") << qint64(400) << 0.4f;
    // One frame of the 200-frame fade is left: 0.8 * 1 / 200 = 0.004.
    QTest::newRow("last fading frame") << qint64(499) << 0.004f;
    QTest::newRow("fade end") << qint64(500) << 0.0f;
    QTest::newRow("far after the fade") << qint64(10000) << 0.0f;
    QTest::newRow("inside the sample") << qint64(150) << 0.0f;
}

void TestRenderGates::trailWeights()
{
    QFETCH(qint64, frame);
    QFETCH(float, expected);

    // Arguments: frame count, view start and end, sample start and end, frames per pixel, plateau
    // and fade as multiples of the sample length, peak weight. The sample is 100 frames long, so
    // the plateau runs from 200 to 300 and the fade of 2 * 100 frames ends at 500.
    const TrailGate gate(100000, 0, 1000, 100, 200, 1.0, 1.0, 2.0, 0.8);
    QCOMPARE(gate.sampleLength, 100);
    QCOMPARE(gate.plateauEnd, 300);
    QCOMPARE(gate.fadeEnd, 500);
    QVERIFY(qAbs(gate.weight(frame) - expected) < 1e-6f);
}

void TestRenderGates::trailLastSampleRaisedToViewStart()
{
    // The trail ends at 500, long before the view.
    const TrailGate gate(100000, 1000, 2000, 100, 200, 8.0, 1.0, 2.0, 0.8);
    QCOMPARE(gate.firstFrame(), 1000);
    // The last frame is the smallest of frame count, view end and fade end, here 500, but is
    // raised to the first frame so that the range does not run backwards.
    QCOMPARE(gate.lastFrame(), 1000);
    // The single frame left over is less than one column of 8 frames, so the pixel span is empty.
    QVERIFY(gate.lastPixel() < gate.firstPixel());

    // Limited by the frame count and the view end too.
    QCOMPARE(TrailGate(450, 0, 2000, 100, 200, 1.0, 1.0, 2.0, 0.8).lastFrame(), 450);
    QCOMPARE(TrailGate(100000, 0, 420, 100, 200, 1.0, 1.0, 2.0, 0.8).lastFrame(), 420);
    QCOMPARE(TrailGate(100000, 0, 2000, 100, 200, 1.0, 1.0, 2.0, 0.8).lastFrame(), 500);
    QCOMPARE(TrailGate(100000, 250, 2000, 100, 200, 1.0, 1.0, 2.0, 0.8).firstFrame(), 250);
}

void TestRenderGates::trailOfZeroOrNegativeLengthActsAsLengthOne_data()
{
    QTest::addColumn<qint64>("sampleStart");
    QTest::newRow("zero length") << qint64(200);
    QTest::newRow("end before start") << qint64(260);
}

void TestRenderGates::trailOfZeroOrNegativeLengthActsAsLengthOne()
{
    QFETCH(qint64, sampleStart);

    const TrailGate gate(100000, 0, 1000, sampleStart, 200, 1.0, 1.0, 2.0, 0.8);
    // Plateau and fade are multiples of this length; at zero the trail would vanish, and below
    // zero it would run backwards.
    QCOMPARE(gate.sampleLength, 1);
    QCOMPARE(gate.plateauEnd, 201);
    QCOMPARE(gate.fadeEnd, 203);
    QCOMPARE(gate.weight(199), 0.0f);
    QCOMPARE(gate.weight(200), 0.8f);
    QCOMPARE(gate.weight(201), 0.8f);
    // The fade covers 201 to 203, so 202 is halfway: 0.8 / 2.
    QCOMPARE(gate.weight(202), 0.4f);
    QCOMPARE(gate.weight(203), 0.0f);
}

void TestRenderGates::trailWithoutFadeHasNoSlope()
{
    // A tail of one length: plateau 0, fade 1; a tail of zero: nothing at all.
    const TrailGate oneLength(100000, 0, 1000, 100, 200, 1.0, 0.0, 1.0, 0.8);
    QCOMPARE(oneLength.weight(200), 0.8f);
    QVERIFY(qAbs(oneLength.weight(250) - 0.4f) < 1e-6f);
    QCOMPARE(oneLength.weight(300), 0.0f);

    const TrailGate none(100000, 0, 1000, 100, 200, 1.0, 0.0, 0.0, 0.8);
    // A fade of zero frames divides the peak by zero. At frame 200 the distance to the end is 0,
    // and 0 times infinity is NaN, so the expected zero has to come from a range check and not
    // from the product.
    QVERIFY(qIsInf(none.fadeSlope));
    for (qint64 frame : { 0, 199, 200, 201, 300 })
        QCOMPARE(none.weight(frame), 0.0f);
}

void TestRenderGates::fullGateCoversViewUpToTheLastFrame()
{
    const FullRenderGate inside(10000, 100, 900, 1.0);
    QCOMPARE(inside.firstFrame(), 100);
    QCOMPARE(inside.lastFrame(), 900);
    const FullRenderGate pastTheEnd(500, 100, 900, 1.0);
    QCOMPARE(pastTheEnd.lastFrame(), 500);
    // The weight ignores the range, even for negative frames; keeping to the view is left to the
    // frame and pixel spans.
    for (qint64 frame : { -5, 0, 100, 499, 100000 })
        QCOMPARE(inside.weight(frame), 1.0f);
}

void TestRenderGates::pixelSpans_data()
{
    QTest::addColumn<qint64>("viewStart");
    QTest::addColumn<qint64>("viewEnd");
    QTest::addColumn<qint64>("frameCount");
    QTest::addColumn<double>("framesPerPixel");
    QTest::addColumn<int>("firstPixel");
    QTest::addColumn<int>("lastPixel");

    QTest::newRow("one frame per pixel")
        << qint64(0) << qint64(99) << qint64(1000) << 1.0 << 0 << 99;
    QTest::newRow("eight frames per pixel, whole columns")
        << qint64(0) << qint64(799) << qint64(100000) << 8.0 << 0 << 99;
    // The view end is inclusive: 804 frames / 8 = 100.5, so 100 whole columns fit and the last one
    // is 99.
    QTest::newRow("partial last column is left out")
        << qint64(0) << qint64(803) << qint64(100000) << 8.0 << 0 << 99;
    // Frames 10 to 20 are 11 frames of 4 px each, 44 columns, so the last is 43.
    QTest::newRow("four pixels per frame")
        << qint64(10) << qint64(20) << qint64(1000) << 0.25 << 0 << 43;
    // The frame count of 400 takes the place of the view end: 401 / 8 = 50.1 gives 50 whole
    // columns.
    QTest::newRow("audio ends inside the view")
        << qint64(0) << qint64(800) << qint64(400) << 8.0 << 0 << 49;
}

void TestRenderGates::pixelSpans()
{
    QFETCH(qint64, viewStart);
    QFETCH(qint64, viewEnd);
    QFETCH(qint64, frameCount);
    QFETCH(double, framesPerPixel);
    QFETCH(int, firstPixel);
    QFETCH(int, lastPixel);

    const FullRenderGate gate(frameCount, viewStart, viewEnd, framesPerPixel);
    QCOMPARE(gate.firstPixel(), firstPixel);
    QCOMPARE(gate.lastPixel(), lastPixel);
}

void TestRenderGates::weightAtPixelReadsTheColumnCentre()
{
    // Columns of 10 frames from 1000: column 9 covers 1090..1099, its centre frame is 1095.
    const TrailGate gate(100000, 1000, 2000, 995, 1095, 10.0, 0.0, 1.0, 0.8);
    // Column 8 has its centre at frame 1085, before the sample's end at 1095, so it weighs
    // nothing.
    QCOMPARE(gate.weightAtPixel(8), 0.0f);
    QCOMPARE(gate.weightAtPixel(9), 0.8f);
    // A sample-relative first column: ceil((1095 - 1000) / 10) = 10.
    QCOMPARE(gate.firstPixel(), 10);
}

void TestRenderGates::nonPositiveRatioCoversNoColumn()
{
    // Dividing by a ratio of zero gives no usable column number; the span must come out empty, so
    // that a loop from first to last pixel does not run.
    const FullRenderGate gate(1000, 0, 100, 0.0);
    QVERIFY(gate.lastPixel() < gate.firstPixel());
}

// The gates are plain arithmetic, so no application object is created.
QTEST_APPLESS_MAIN(TestRenderGates)
#include "tst_rendergates.moc"
