/*
 * Checks the view arithmetic of ViewportModel, mainly with data tables: a _data function fills the
 * rows and the test function of the same name runs once per row. Each test function builds its own
 * ViewportTestWindow, so no model state passes from one row to the next. The state under test is a
 * start frame and an exponent, where one pixel covers 2^exponent frames. The tests write these two
 * through the setters, then read back the lengths, ends and pixel positions derived from them, and
 * count signals with spies.
 */
#include "ViewportTestWindow.h"

#include <QSignalSpy>
#include <QTest>

#include <limits>

// QTest finds the tests through the meta-object, so a new test needs only a private slot here. A
// slot ending in _data supplies rows and is not run as a test itself.
class tst_ViewportModel : public QObject
{
    Q_OBJECT

private slots:
    // init() resets the settings store before each test function and each row. A failure here
    // stops QTest from running them, so no reset takes place unless the variable is set.
    void initTestCase() { QVERIFY(qEnvironmentVariableIsSet("XDG_CONFIG_HOME")); }
    void init() { resetSettingsStore(); }

    void startsAtFrameZeroOneFramePerPixel()
    {
        ViewportTestWindow w;
        QCOMPARE(w.viewport.viewStart(), 0);
        QCOMPARE(w.viewport.framesPerPixelExp(), 0);
        // The ratio is 2 to the power of the exponent, so exponent 0 must read as 1.0.
        QCOMPARE(w.viewport.framesPerPixelRatio(), 1.0);
    }

    void viewStartIsClampedToTheAudio_data()
    {
        QTest::addColumn<qint64>("audioLength");
        QTest::addColumn<qint64>("written");
        QTest::addColumn<qint64>("stored");
        QTest::addColumn<int>("emitted");
        // Every row starts from viewStart 100 (0 without audio).
        QTest::newRow("no audio stores 0") << qint64(0) << qint64(500) << qint64(0) << 0;
        // -5 ends up as 0, which still differs from the earlier 100, so one signal is due.
        QTest::newRow("negative raised to 0") << qint64(10000) << qint64(-5) << qint64(0) << 1;
        QTest::newRow("beyond the end lowered to the length")
            << qint64(10000) << qint64(10010) << qint64(10000) << 1;
        // The upper bound is inclusive: a start equal to the length is kept, while 10010 in the
        // row above is cut to 10000.
        QTest::newRow("the last frame is allowed")
            << qint64(10000) << qint64(10000) << qint64(10000) << 1;
        QTest::newRow("inside") << qint64(10000) << qint64(2500) << qint64(2500) << 1;
        QTest::newRow("current value emits nothing")
            << qint64(10000) << qint64(100) << qint64(100) << 0;
    }
    void viewStartIsClampedToTheAudio()
    {
        QFETCH(qint64, audioLength);
        QFETCH(qint64, written);
        QFETCH(qint64, stored);
        QFETCH(int, emitted);
        ViewportTestWindow w;
        w.loadAudio(audioLength);
        // Set before the spy exists, so this change is not counted. Without audio it is stored as
        // 0; writing 500 then gives 0 again, which is why that row expects no signal.
        w.viewport.setViewStart(100);
        QSignalSpy spy(&w.viewport, &ViewportModel::viewChanged);
        w.viewport.setViewStart(written);
        QCOMPARE(w.viewport.viewStart(), stored);
        // Read before the property write below, so only the setter call is measured.
        QCOMPARE(spy.count(), emitted);
        // The property write from QML takes the same road.
        QVERIFY(w.viewport.setProperty("viewStart", written));
        QCOMPARE(w.viewport.viewStart(), stored);
    }

    // Zooming in lowers the exponent down to -2, zooming out raises it up to 18. An exponent
    // outside these steps blocks only the direction that leads further away: at 30 zooming in is
    // still possible. The ratios are powers of two and exact in a double.
    void zoomScaleAndCapabilities_data()
    {
        QTest::addColumn<int>("exp");
        QTest::addColumn<double>("ratio");
        QTest::addColumn<bool>("canZoomIn");
        QTest::addColumn<bool>("canZoomOut");
        QTest::newRow("-3, below the steps") << -3 << 0.125 << false << true;
        QTest::newRow("-2, closest step") << -2 << 0.25 << false << true;
        QTest::newRow("-1") << -1 << 0.5 << true << true;
        QTest::newRow("0") << 0 << 1.0 << true << true;
        QTest::newRow("17") << 17 << 131072.0 << true << true;
        QTest::newRow("18, widest step") << 18 << 262144.0 << true << false;
        QTest::newRow("30, beyond the steps") << 30 << 1073741824.0 << true << false;
    }
    void zoomScaleAndCapabilities()
    {
        QFETCH(int, exp);
        QFETCH(double, ratio);
        QFETCH(bool, canZoomIn);
        QFETCH(bool, canZoomOut);
        ViewportTestWindow w;
        QSignalSpy spy(&w.viewport, &ViewportModel::viewChanged);
        w.viewport.setFramesPerPixelExp(exp);
        // Stored as written, never clamped to the zoom steps.
        QCOMPARE(w.viewport.framesPerPixelExp(), exp);
        // A new model already has exponent 0, so writing 0 changes nothing and emits nothing.
        QCOMPARE(spy.count(), exp == 0 ? 0 : 1);
        QCOMPARE(w.viewport.framesPerPixelRatio(), ratio);
        QCOMPARE(w.viewport.canZoomIn(), canZoomIn);
        QCOMPARE(w.viewport.canZoomOut(), canZoomOut);
        // Writing the current value again must leave the signal count where it was.
        w.viewport.setFramesPerPixelExp(exp);
        QCOMPARE(spy.count(), exp == 0 ? 0 : 1);
    }

    // The length is width * 2^exp, truncated to whole frames. A width of zero or less gives 0, a
    // positive width gives at least 1, and the largest qint64 is the ceiling.
    void viewLength_data()
    {
        QTest::addColumn<int>("exp");
        QTest::addColumn<int>("width");
        QTest::addColumn<qint64>("length");
        QTest::newRow("zero width") << 0 << 0 << qint64(0);
        QTest::newRow("negative width") << 3 << -10 << qint64(0);
        // 1 px * 0.25 is a quarter of a frame. Truncation alone would give 0, an empty view for an
        // item that has a width.
        QTest::newRow("a quarter frame is raised to one") << -2 << 1 << qint64(1);
        QTest::newRow("exp -2 over 1000 px") << -2 << 1000 << qint64(250);
        QTest::newRow("exp -2 over 6 px truncates 1.5") << -2 << 6 << qint64(1);
        QTest::newRow("exp 3 over 1000 px") << 3 << 1000 << qint64(8000);
        // 1000 * 2^40 still fits 64 bits and has to come out exact; saturation may only begin
        // beyond the qint64 range.
        QTest::newRow("exp 40 over 1000 px") << 40 << 1000 << qint64(1099511627776000);
        QTest::newRow("beyond the frame range saturates")
            << 70 << 1000 << std::numeric_limits<qint64>::max();
    }
    void viewLength()
    {
        QFETCH(int, exp);
        QFETCH(int, width);
        QFETCH(qint64, length);
        ViewportTestWindow w;
        w.viewport.setFramesPerPixelExp(exp);
        QCOMPARE(w.viewport.viewLengthInFrames(width), length);
    }

    // The end is viewStart plus the view length, but at most the audio length. Without audio this
    // gives 0, even where the view length itself is 1 frame or more.
    void viewEnd_data()
    {
        QTest::addColumn<qint64>("audioLength");
        QTest::addColumn<qint64>("viewStart");
        QTest::addColumn<int>("exp");
        QTest::addColumn<int>("width");
        QTest::addColumn<qint64>("end");
        QTest::newRow("no audio, no width") << qint64(0) << qint64(0) << 0 << 0 << qint64(0);
        QTest::newRow("no audio, 1 px") << qint64(0) << qint64(0) << 0 << 1 << qint64(0);
        QTest::newRow("no audio, 1000 px") << qint64(0) << qint64(0) << 5 << 1000 << qint64(0);
        QTest::newRow("inside the audio")
            << qint64(10000) << qint64(9000) << 0 << 500 << qint64(9500);
        QTest::newRow("stops at the audio end")
            << qint64(10000) << qint64(9000) << 0 << 5000 << qint64(10000);
        QTest::newRow("zero width gives the start")
            << qint64(10000) << qint64(9000) << 0 << 0 << qint64(9000);
        QTest::newRow("negative width gives the start")
            << qint64(10000) << qint64(9000) << 0 << -3 << qint64(9000);
        // The view length alone is already the largest qint64 here, so adding the start of 9000
        // without a check would overflow a signed integer.
        QTest::newRow("huge exponent does not overflow")
            << qint64(10000) << qint64(9000) << 70 << 1000 << qint64(10000);
    }
    void viewEnd()
    {
        QFETCH(qint64, audioLength);
        QFETCH(qint64, viewStart);
        QFETCH(int, exp);
        QFETCH(int, width);
        QFETCH(qint64, end);
        ViewportTestWindow w;
        w.loadAudio(audioLength);
        // The exponent comes first, then the start. Both are integers, so swapped arguments would
        // still compile.
        w.viewport.setView(exp, viewStart);
        QCOMPARE(w.viewport.viewEndInFrames(width), end);
    }

    // The pixel is (frame - viewStart) / 2^exp, rounded to the nearest whole number with halves
    // away from zero. Frame 95 at exponent 1 gives -5 / 2 = -2.5 and so -3. Negative pixels are
    // valid results and mean a place left of the view.
    void frameToPixel_data()
    {
        QTest::addColumn<int>("exp");
        QTest::addColumn<qint64>("frame");
        QTest::addColumn<int>("pixel");
        // viewStart is 100 in every row.
        QTest::newRow("the view start") << 1 << qint64(100) << 0;
        QTest::newRow("2.5 px left rounds away from zero") << 1 << qint64(95) << -3;
        QTest::newRow("2.5 px right rounds away from zero") << 1 << qint64(105) << 3;
        QTest::newRow("half a pixel right") << 1 << qint64(101) << 1;
        QTest::newRow("half a pixel left") << 1 << qint64(99) << -1;
        QTest::newRow("1.25 px rounds down") << 2 << qint64(105) << 1;
        QTest::newRow("four pixels per frame") << -2 << qint64(103) << 12;
        QTest::newRow("beyond the view width") << 0 << qint64(100100) << 100000;
        // At four pixels per frame the distance is about 4 * 10^12 pixels, far outside int, so the
        // result stops at the limit instead of wrapping to the other side.
        QTest::newRow("far right saturates")
            << -2 << qint64(1000000000000) << std::numeric_limits<int>::max();
        QTest::newRow("far left saturates")
            << -2 << qint64(-1000000000000) << std::numeric_limits<int>::min();
    }
    void frameToPixel()
    {
        QFETCH(int, exp);
        QFETCH(qint64, frame);
        QFETCH(int, pixel);
        ViewportTestWindow w;
        // No audio is loaded, yet the start stays 100 because setView() does not clamp;
        // setViewStart() would store 0 here.
        w.viewport.setView(exp, 100);
        QCOMPARE(w.viewport.frameToPixel(frame), pixel);
    }

    // This conversion rounds, unlike viewLengthInFrames(), which truncates: 1.5 frames become 2
    // here and 1 there. It also has no minimum of one frame, so 1 px at exponent -2 gives 0.
    void pixelsToFrames_data()
    {
        QTest::addColumn<int>("exp");
        QTest::addColumn<int>("px");
        QTest::addColumn<qint64>("frames");
        QTest::newRow("1.5 rounds up") << -1 << 3 << qint64(2);
        QTest::newRow("-1.5 rounds away from zero") << -1 << -3 << qint64(-2);
        QTest::newRow("a quarter rounds to 0") << -2 << 1 << qint64(0);
        QTest::newRow("a half rounds to 1") << -2 << 2 << qint64(1);
        QTest::newRow("exp 3") << 3 << 7 << qint64(56);
        // 2.6 billion frames do not fit 32 bits; they are exact here.
        QTest::newRow("widest step over 10000 px") << 18 << 10000 << qint64(2621440000);
    }
    void pixelsToFrames()
    {
        QFETCH(int, exp);
        QFETCH(int, px);
        QFETCH(qint64, frames);
        ViewportTestWindow w;
        w.viewport.setView(exp, 100);
        QCOMPARE(w.viewport.pixelsToFrames(px), frames);
        // The start is added after the rounding: 3 px at exponent -1 are 2 frames, so the frame is
        // 102.
        QCOMPARE(w.viewport.pixelToFrame(px), 100 + frames);
    }

    // Exponent and start change in one step with one signal, so a listener does not see the new
    // exponent paired with the old start.
    void setViewSignalsOnceAndDoesNotClamp_data()
    {
        QTest::addColumn<int>("exp");
        QTest::addColumn<qint64>("start");
        QTest::addColumn<int>("emitted");
        // From exponent 2, start 500, in a 10000-frame file.
        QTest::newRow("unchanged") << 2 << qint64(500) << 0;
        QTest::newRow("exponent only") << 3 << qint64(500) << 1;
        QTest::newRow("start only") << 2 << qint64(600) << 1;
        QTest::newRow("both") << 3 << qint64(600) << 1;
        // Both values are kept as given, so callers of setView() have to pass values already
        // within the limits they want.
        QTest::newRow("outside the steps and past the end") << -9 << qint64(99999) << 1;
    }
    void setViewSignalsOnceAndDoesNotClamp()
    {
        QFETCH(int, exp);
        QFETCH(qint64, start);
        QFETCH(int, emitted);
        ViewportTestWindow w;
        w.loadAudio(10000);
        w.viewport.setView(2, 500);
        QSignalSpy spy(&w.viewport, &ViewportModel::viewChanged);
        w.viewport.setView(exp, start);
        QCOMPARE(spy.count(), emitted);
        QCOMPARE(w.viewport.framesPerPixelExp(), exp);
        QCOMPARE(w.viewport.viewStart(), start);
    }

    // The range runs from half a duration before the sample start to four durations after it, cut
    // to [0, audio length]. For start 600 and duration 1000 that is 600 - 500 = 100 to 600 + 4000
    // = 4600.
    void focusRequestFromTheListAsksForARange_data()
    {
        QTest::addColumn<qint64>("start");
        QTest::addColumn<qint64>("duration");
        QTest::addColumn<qint64>("from");
        QTest::addColumn<qint64>("to");
        // In a file of 10000 frames.
        QTest::newRow("near the start, from raised to 0")
            << qint64(100) << qint64(1000) << qint64(0) << qint64(4100);
        QTest::newRow("near the end, to lowered to the end")
            << qint64(9000) << qint64(1000) << qint64(8500) << qint64(10000);
        QTest::newRow("inside") << qint64(600) << qint64(1000) << qint64(100) << qint64(4600);
        // 2000 - 500.5 = 1499.5 becomes 1499. The fraction is dropped after the subtraction;
        // halving to 500 first would give 1500.
        QTest::newRow("odd length truncates the half")
            << qint64(2000) << qint64(1001) << qint64(1499) << qint64(6004);
    }
    void focusRequestFromTheListAsksForARange()
    {
        QFETCH(qint64, start);
        QFETCH(qint64, duration);
        QFETCH(qint64, from);
        QFETCH(qint64, to);
        ViewportTestWindow w;
        w.loadAudio(10000);
        w.addSample(start, duration);
        // Attached after the sample is added, so only the request made by focusOnSample() is
        // counted.
        QSignalSpy spy(&w.viewport, &ViewportModel::requestFitRange);
        w.samples.focusOnSample(0, false);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).value<qint64>(), from);
        QCOMPARE(spy.at(0).at(1).value<qint64>(), to);
        // The model itself never moves: the range travels to the controller and the view.
        QCOMPARE(w.viewport.viewStart(), 0);
    }

    // At 120 bpm a beat lasts half a second, 22050 frames at 44100 frames per second. Divided by
    // 2^exp this gives 22050 / 8 = 2756.25 at exponent 3, with the fraction kept. Without a
    // selected sample or without audio the width is 0, so callers must not divide by it unchecked.
    void beatWidth_data()
    {
        QTest::addColumn<bool>("withSample");
        QTest::addColumn<qint64>("audioLength");
        QTest::addColumn<int>("exp");
        QTest::addColumn<double>("width");
        QTest::newRow("no selected sample") << false << qint64(441000) << 0 << 0.0;
        QTest::newRow("no audio") << true << qint64(0) << 0 << 0.0;
        QTest::newRow("120 bpm, one frame per pixel") << true << qint64(441000) << 0 << 22050.0;
        QTest::newRow("120 bpm, exp 3") << true << qint64(441000) << 3 << 2756.25;
        QTest::newRow("120 bpm, exp -1") << true << qint64(441000) << -1 << 44100.0;
    }
    void beatWidth()
    {
        QFETCH(bool, withSample);
        QFETCH(qint64, audioLength);
        QFETCH(int, exp);
        QFETCH(double, width);
        ViewportTestWindow w;
        w.loadAudio(audioLength);
        if (withSample) {
            Sample* sample = w.addSample(1000, 44100);
            sample->setBpm(120);
            // Confirms the tempo first, so that a wrong width below points to the width
            // calculation.
            QCOMPARE(sample->bpm(), 120.0);
        }
        w.viewport.setView(exp, 0);
        QCOMPARE(w.viewport.beatWidthInPixels(), width);
    }
};

// The class is declared in a .cpp file, so its meta-object code comes in through the .moc include
// below.
QTEST_MAIN(tst_ViewportModel)
#include "tst_viewportmodel.moc"
