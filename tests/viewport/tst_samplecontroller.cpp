/*
 * Tests the controller that turns pointer positions into edits of the selected sample. Control
 * runs from a hover or press position to a hit-test result, a mode plus the number of a repetition
 * line, then through moves to the sample's start and duration, and ends with the release. Pixel
 * and frame sums are easy to follow because the views start at frame 0 with a power of two as
 * frames per pixel. Tail length comes from the shared settings store, which init() empties. Hover,
 * press and move share the controller's mode, so many tests hover first, as a real pointer does.
 */
#include "ViewportTestWindow.h"

#include "viewport/SampleController.h"

#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <limits>

using Mode = SampleController::InteractionMode;
using Hit = SampleController::HitTestResult;

namespace {

struct SampleWindow : ViewportTestWindow
{
    SampleController controller { &viewport, &samples, &audio, nullptr };

    // Ten million frames leave room for the coarsest view tested: 100 pixels of 2^16 frames put a
    // sample's start at 6553600.
    SampleWindow() { loadAudio(10000000); }

    // What the audio view does on a press: the press target at the rounded x decides whether
    // the controller takes the press at all.
    Mode pressAt(double x)
    {
        // lround takes halves away from zero, so a press at 1199.5 is tested at pixel 1200 while
        // the event itself keeps 1199.5.
        const Hit hit = controller.pressTarget(static_cast<int>(std::lround(x)));
        if (hit.mode != SampleController::None) {
            auto event = mousePress(x);
            controller.handleMousePress(event.get(), hit.mode);
        }
        // Returns what the press was offered, which is not the same as the controller's mode
        // afterwards.
        return hit.mode;
    }
    void moveTo(double x)
    {
        auto event = mouseMove(x);
        controller.handleMouseMove(event.get());
    }
    void releaseAt(double x)
    {
        auto event = mouseRelease(x);
        controller.handleMouseRelease(event.get());
    }
};

// Bypasses the typed setter so that text and numbers out of range can be stored.
void setTailLength(const QVariant& value)
{
    OndrelleSettings::instance()->store()->setValue(QStringLiteral("display/tailLength"), value);
}

// Geometry of the hit-test cases: 64 frames per pixel from frame 0, the sample starting at
// pixel 100; 1856 frames are 29 pixels, 1920 frames 30.
constexpr int HitExp = 6;
constexpr qint64 HitStart = 6400;
constexpr qint64 Narrow29 = 1856;
constexpr qint64 Wide30 = 1920;

} // namespace

class tst_SampleController : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(qEnvironmentVariableIsSet("XDG_CONFIG_HOME")); }
    void init() { resetSettingsStore(); }

    void noSelectedSampleOffersNothing()
    {
        SampleWindow w;
        w.viewport.setView(HitExp, 0);
        QCOMPARE(w.controller.hitTest(100), Hit {});
        QCOMPARE(w.pressAt(100), SampleController::None);
        // Goes round pressTarget() and demands a drag directly; with nothing selected the
        // controller must refuse it by itself.
        auto event = mousePress(100);
        w.controller.handleMousePress(event.get(), SampleController::DragSample);
        QCOMPARE(w.controller.mode(), SampleController::None);
    }

    // Three rules are probed on both sides of their limits. An edge reaches 6 pixels each way,
    // inclusive; repetition lines exist only from a width of 30 pixels; and the default tail
    // length of 7 gives six lines, since the sample itself counts as one. The sixth line is at 130
    // + 6 * 30 = 310, so 340 finds nothing.
    void hitTestBoundaries_data()
    {
        QTest::addColumn<qint64>("duration");
        QTest::addColumn<int>("x");
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<int>("tailIndex");
        const auto none = SampleController::None;
        const auto drag = SampleController::DragSample;
        const auto left = SampleController::ResizeLeft;
        const auto right = SampleController::ResizeRight;
        // 29 px, from 100 to 129: both edges as on a wide sample, but no repetition line.
        QTest::newRow("29 px, 7 before the start") << Narrow29 << 93 << none << 0;
        QTest::newRow("29 px, 6 before the start") << Narrow29 << 94 << left << 0;
        QTest::newRow("29 px, on the start") << Narrow29 << 100 << left << 0;
        QTest::newRow("29 px, middle") << Narrow29 << 115 << drag << 0;
        QTest::newRow("29 px, on the end") << Narrow29 << 129 << right << 0;
        QTest::newRow("29 px, 6 after the end") << Narrow29 << 135 << right << 0;
        QTest::newRow("29 px, 7 after the end") << Narrow29 << 136 << none << 0;
        QTest::newRow("29 px, first repetition line") << Narrow29 << 158 << none << 0;
        // 30 px, from 100 to 130, repetition lines at 160, 190, ... 310.
        QTest::newRow("30 px, 7 before the start") << Wide30 << 93 << none << 0;
        QTest::newRow("30 px, 6 before the start") << Wide30 << 94 << left << 0;
        QTest::newRow("30 px, 6 after the start") << Wide30 << 106 << left << 0;
        QTest::newRow("30 px, 7 after the start") << Wide30 << 107 << drag << 0;
        QTest::newRow("30 px, 7 before the end") << Wide30 << 123 << drag << 0;
        QTest::newRow("30 px, 6 before the end") << Wide30 << 124 << right << 0;
        QTest::newRow("30 px, 6 after the end") << Wide30 << 136 << right << 0;
        QTest::newRow("30 px, between end and first line") << Wide30 << 140 << none << 0;
        QTest::newRow("30 px, first line - 6") << Wide30 << 154 << right << 1;
        QTest::newRow("30 px, first line + 6") << Wide30 << 166 << right << 1;
        QTest::newRow("30 px, second line") << Wide30 << 190 << right << 2;
        QTest::newRow("30 px, sixth line") << Wide30 << 310 << right << 6;
        QTest::newRow("30 px, seventh line is past the tail length") << Wide30 << 340 << none << 0;
        QTest::newRow("30 px, far left") << Wide30 << -5000 << none << 0;
    }
    void hitTestBoundaries()
    {
        QFETCH(qint64, duration);
        QFETCH(int, x);
        QFETCH(Mode, mode);
        QFETCH(int, tailIndex);
        SampleWindow w;
        w.viewport.setView(HitExp, 0);
        w.addSample(HitStart, duration);
        // Guards the table: its x values are only right if the start falls on pixel 100.
        QCOMPARE(w.viewport.frameToPixel(HitStart), 100);
        const Hit hit = w.controller.hitTest(x);
        QCOMPARE(hit.mode, mode);
        QCOMPARE(hit.tailIndex, tailIndex);
    }

    // Counting columns catches gaps and overlaps that single probes miss. For 30 pixels the left
    // edge takes 94 to 106, the body 107 to 123 and the end 124 to 136.
    void hitTestColumnCounts_data()
    {
        QTest::addColumn<qint64>("duration");
        QTest::addColumn<int>("dragColumns");
        QTest::addColumn<int>("leftColumns");
        QTest::addColumn<int>("endColumns");
        QTest::addColumn<int>("lineColumns");
        // 29 px: 13 around each edge, the 16 between them drag. 30 px: 13 around each edge, the 17
        // strictly between 106 and 124 drag, 13 around each of the six repetition lines.
        QTest::newRow("29 px") << Narrow29 << 16 << 13 << 13 << 0;
        QTest::newRow("30 px") << Wide30 << 17 << 13 << 13 << 6 * 13;
    }
    void hitTestColumnCounts()
    {
        QFETCH(qint64, duration);
        QFETCH(int, dragColumns);
        QFETCH(int, leftColumns);
        QFETCH(int, endColumns);
        QFETCH(int, lineColumns);
        SampleWindow w;
        w.viewport.setView(HitExp, 0);
        w.addSample(HitStart, duration);
        int drag = 0, left = 0, end = 0, lines = 0;
        // The sixth line's columns end at 316, well inside 1000, so a seventh line at 340 would be
        // counted too.
        for (int x = 0; x < 1000; ++x) {
            const Hit hit = w.controller.hitTest(x);
            drag += hit.mode == SampleController::DragSample;
            left += hit.mode == SampleController::ResizeLeft;
            // ResizeRight covers both the end edge and the repetition lines, so tailIndex has to
            // separate them; each comparison adds 0 or 1.
            end += hit.mode == SampleController::ResizeRight && hit.tailIndex == 0;
            lines += hit.mode == SampleController::ResizeRight && hit.tailIndex > 0;
        }
        QCOMPARE(drag, dragColumns);
        QCOMPARE(left, leftColumns);
        QCOMPARE(end, endColumns);
        QCOMPARE(lines, lineColumns);
    }

    // However far out the view is zoomed, either edge of the shortest sample can be grabbed
    // over at least 6 columns, and its body still moves it whole while it is a few pixels wide.
    void edgesStayGrabbableAtAnyZoom_data()
    {
        QTest::addColumn<int>("exponent");
        for (int exponent = HitExp; exponent <= 16; ++exponent)
            QTest::addRow("2^%d frames per pixel", exponent) << exponent;
    }
    void edgesStayGrabbableAtAnyZoom()
    {
        QFETCH(int, exponent);
        SampleWindow w;
        w.viewport.setView(exponent, 0);
        // Puts the start on pixel 100 at any zoom, so one scan range fits all rows. The shift is
        // done on a qint64, which keeps the product in 64 bits.
        const qint64 start = 100 * (qint64(1) << exponent);
        w.addSample(start, Sample::MinimumDuration);
        const qint64 sx = w.viewport.frameToPixel(start);
        const qint64 ex = w.viewport.frameToPixel(start + Sample::MinimumDuration);
        int left = 0, right = 0, drag = 0;
        for (int x = 0; x < 400; ++x) {
            const Hit hit = w.controller.hitTest(x);
            left += hit.mode == SampleController::ResizeLeft;
            right += hit.mode == SampleController::ResizeRight && hit.tailIndex == 0;
            drag += hit.mode == SampleController::DragSample;
        }
        // An edge with room around it takes 13 columns. Where the two are close together they have
        // to divide the columns, and 6 is the least that either may keep.
        QVERIFY2(left >= 6, qPrintable(QString::number(left)));
        QVERIFY2(right >= 6, qPrintable(QString::number(right)));
        // With fewer than 4 columns between the edges the body is allowed to vanish.
        if (ex - sx >= 4)
            QVERIFY2(drag >= 1, qPrintable(QString::number(ex - sx)));
        // Just outside either edge, that edge.
        QCOMPARE(w.controller.hitTest(int(sx) - 3).mode, SampleController::ResizeLeft);
        QCOMPARE(w.controller.hitTest(int(ex) + 3).mode, SampleController::ResizeRight);
    }

    // The table crosses eight lock combinations with four positions, 32 rows in all. A locked
    // start forbids moving the start and the whole body but leaves the end free; a locked end
    // mirrors this and takes the repetition lines with it. Two locks together fix the sample
    // completely, so nothing is offered.
    void locks_data()
    {
        QTest::addColumn<bool>("startLocked");
        QTest::addColumn<bool>("endLocked");
        QTest::addColumn<bool>("durationLocked");
        QTest::addColumn<int>("x");
        QTest::addColumn<Mode>("hitMode");
        QTest::addColumn<Mode>("hoverMode");

        const auto none = SampleController::None;
        const auto drag = SampleController::DragSample;
        const auto left = SampleController::ResizeLeft;
        const auto right = SampleController::ResizeRight;
        struct Probe
        {
            const char* name;
            int x;
        };
        // The 30-pixel sample: start edge, interior, end edge, first repetition line.
        const Probe probes[] = { { "start edge", 100 }, { "interior", 115 }, { "end edge", 130 },
            { "first line", 160 } };
        struct Locks
        {
            const char* name;
            bool sl, el, dl;
            // Hit-test result and hover result at each probe.
            Mode hit[4];
            Mode hover[4];
        };
        const Locks cases[] = {
            { "no lock", false, false, false, { left, drag, right, right },
                { left, drag, right, right } },
            { "start locked", true, false, false, { none, none, right, right },
                { none, none, right, right } },
            { "end locked", false, true, false, { left, none, none, none },
                { left, none, none, none } },
            // The hit test still offers the edges, but the hover state does not advertise
            // what the length lock would turn into no change.
            { "duration locked", false, false, true, { left, drag, right, right },
                { none, drag, none, none } },
            { "start and end locked", true, true, false, { none, none, none, none },
                { none, none, none, none } },
            { "start and duration locked", true, false, true, { none, none, none, none },
                { none, none, none, none } },
            { "end and duration locked", false, true, true, { none, none, none, none },
                { none, none, none, none } },
            { "all locked", true, true, true, { none, none, none, none },
                { none, none, none, none } },
        };
        // sl, el and dl feed the startLocked, endLocked and durationLocked columns. The hit and
        // hover arrays are indexed like probes, so the order of their entries must match.
        for (const Locks& locks : cases) {
            for (int p = 0; p < 4; ++p) {
                QTest::addRow("%s, %s", locks.name, probes[p].name)
                    << locks.sl << locks.el << locks.dl << probes[p].x << locks.hit[p]
                    << locks.hover[p];
            }
        }
    }
    void locks()
    {
        QFETCH(bool, startLocked);
        QFETCH(bool, endLocked);
        QFETCH(bool, durationLocked);
        QFETCH(int, x);
        QFETCH(Mode, hitMode);
        QFETCH(Mode, hoverMode);
        SampleWindow w;
        w.viewport.setView(HitExp, 0);
        Sample* sample = w.addSample(HitStart, Wide30);
        sample->setStartLocked(startLocked);
        sample->setEndLocked(endLocked);
        sample->setDurationLocked(durationLocked);
        QCOMPARE(w.controller.hitTest(x).mode, hitMode);
        QSignalSpy spy(&w.controller, &SampleController::hoverModeChanged);
        w.controller.updateHoverMode(x);
        QCOMPARE(w.controller.mode(), hoverMode);
        // The controller starts at None, so a hover that ends at None is no change and sends
        // nothing.
        QCOMPARE(spy.count(), hoverMode == SampleController::None ? 0 : 1);
    }

    void tailLengthLimitsTheLines_data()
    {
        QTest::addColumn<QVariant>("tailLength");
        QTest::addColumn<Mode>("firstLine");
        QTest::addColumn<Mode>("secondLine");
        const auto none = SampleController::None;
        const auto right = SampleController::ResizeRight;
        QTest::newRow("0: no lines") << QVariant(0) << none << none;
        QTest::newRow("1: no lines") << QVariant(1) << none << none;
        QTest::newRow("2: one line") << QVariant(2) << right << none;
        QTest::newRow("3: two lines") << QVariant(3) << right << right;
        QTest::newRow("not a number reads 0") << QVariant(QStringLiteral("many")) << none << none;
        QTest::newRow("negative") << QVariant(-4) << none << none;
    }
    void tailLengthLimitsTheLines()
    {
        QFETCH(QVariant, tailLength);
        QFETCH(Mode, firstLine);
        QFETCH(Mode, secondLine);
        SampleWindow w;
        w.viewport.setView(HitExp, 0);
        w.addSample(HitStart, Wide30);
        setTailLength(tailLength);
        QCOMPARE(w.controller.hitTest(160).mode, firstLine);
        QCOMPARE(w.controller.hitTest(190).mode, secondLine);
        // The sample's own end edge does not depend on the tail.
        QCOMPARE(w.controller.hitTest(130), (Hit { SampleController::ResizeRight, 0 }));
    }

    void aHugeTailLengthStopsAtThePointer()
    {
        // The lines only move away from a pointer they have passed: with an absurd tail length
        // the search must stop there instead of walking billions of lines.
        SampleWindow w;
        w.viewport.setView(HitExp, 0);
        w.addSample(HitStart, Wide30);
        setTailLength(std::numeric_limits<int>::max());
        // 50 lies left of the sample and 145 between the end's columns and the first line's, so
        // both find nothing. Pixel 730 is the 20th line: stopping early must not lose lines that
        // the pointer does reach.
        QCOMPARE(w.controller.hitTest(50), Hit {});
        QCOMPARE(w.controller.hitTest(145), Hit {});
        QCOMPARE(w.controller.hitTest(130 + 20 * 30), (Hit { SampleController::ResizeRight, 20 }));
    }

    void hoverStateAndSignals()
    {
        SampleWindow w;
        w.viewport.setView(HitExp, 0);
        w.addSample(HitStart, Wide30);
        QSignalSpy spy(&w.controller, &SampleController::hoverModeChanged);

        struct Step
        {
            int x;
            Mode mode;
            int tailIndex;
            int emitted;
        };
        const Step steps[] = {
            { 115, SampleController::DragSample, 0, 1 },
            { 116, SampleController::DragSample, 0, 1 }, // unchanged: silent
            { 160, SampleController::ResizeRight, 1, 2 },
            { 190, SampleController::ResizeRight, 2, 3 }, // same mode, other line
            { -1, SampleController::None, 2, 4 }, // left the view: the tail index stays
            { -1, SampleController::None, 2, 4 },
            { 50, SampleController::None, 0, 5 }, // nothing here, but the tail index differs
            { 50, SampleController::None, 0, 5 },
            { 130, SampleController::ResizeRight, 0, 6 },
        };
        for (const Step& step : steps) {
            w.controller.updateHoverMode(step.x);
            QCOMPARE(w.controller.mode(), step.mode);
            QCOMPARE(w.controller.tailIndex(), step.tailIndex);
            QCOMPARE(spy.count(), step.emitted);
        }
        QCOMPARE(spy.last().at(0).value<Mode>(), SampleController::ResizeRight);
    }

    // A drag begins at 3 whole pixels. Press and move are rounded separately before they are
    // subtracted: 1199.5 becomes 1200, so a move to 1202 counts as 2 pixels, not as 2.5 rounded up
    // to 3. At four frames per pixel, 3 pixels are 12 frames.
    void dragThreshold_data()
    {
        QTest::addColumn<double>("pressX");
        QTest::addColumn<double>("moveX");
        QTest::addColumn<qint64>("start");
        QTest::addColumn<qint64>("duration");
        QTest::addColumn<int>("emitted");
        // Four frames per pixel; the sample spans pixels 1000 to 1500 (frames 4000 to 6000).
        QTest::newRow("whole, 2 px: nothing")
            << 1200.0 << 1202.0 << qint64(4000) << qint64(2000) << 0;
        QTest::newRow("whole, -2 px: nothing")
            << 1200.0 << 1198.0 << qint64(4000) << qint64(2000) << 0;
        QTest::newRow("whole, 3 px") << 1200.0 << 1203.0 << qint64(4012) << qint64(2000) << 1;
        QTest::newRow("whole, -3 px") << 1200.0 << 1197.0 << qint64(3988) << qint64(2000) << 1;
        QTest::newRow("whole, 2.4 px rounds to 2")
            << 1200.0 << 1202.4 << qint64(4000) << qint64(2000) << 0;
        QTest::newRow("whole, 2.5 px rounds to 3")
            << 1200.0 << 1202.5 << qint64(4012) << qint64(2000) << 1;
        QTest::newRow("whole, press at a half rounds away")
            << 1199.5 << 1202.0 << qint64(4000) << qint64(2000) << 0;
        // Moving the left edge by 12 frames shortens the sample by as much, since its end stays at
        // 6000.
        QTest::newRow("left edge, 3 px") << 1000.0 << 1003.0 << qint64(4012) << qint64(1988) << 1;
        QTest::newRow("left edge, 2 px") << 1000.0 << 1002.0 << qint64(4000) << qint64(2000) << 0;
        QTest::newRow("right edge, -3 px") << 1500.0 << 1497.0 << qint64(4000) << qint64(1988) << 1;
        QTest::newRow("right edge, 2 px") << 1500.0 << 1502.0 << qint64(4000) << qint64(2000) << 0;
    }
    void dragThreshold()
    {
        QFETCH(double, pressX);
        QFETCH(double, moveX);
        QFETCH(qint64, start);
        QFETCH(qint64, duration);
        QFETCH(int, emitted);
        SampleWindow w;
        w.viewport.setView(2, 0);
        Sample* sample = w.addSample(4000, 2000);
        // The cast cuts 1199.5 down to 1199 while the press is tested at 1200; both are well
        // inside the body, so the mode is the same.
        w.controller.updateHoverMode(static_cast<int>(pressX));
        const Mode mode = w.pressAt(pressX);
        QVERIFY(mode != SampleController::None);
        QSignalSpy moving(&w.controller, &SampleController::movingModeChanged);
        w.moveTo(moveX);
        QCOMPARE(sample->start(), start);
        QCOMPARE(sample->duration(), duration);
        QCOMPARE(moving.count(), emitted);
        // The press alone is not a drag: moving() becomes true, and the signal goes out, with the
        // first move that reaches the threshold.
        QCOMPARE(w.controller.moving(), emitted > 0);
        if (emitted > 0)
            QCOMPARE(moving.at(0).at(0).value<Mode>(), mode);
    }

    void dragFollowsThePointerFromThePress()
    {
        SampleWindow w;
        w.viewport.setView(2, 0);
        Sample* sample = w.addSample(4000, 2000);
        w.controller.updateHoverMode(1200);
        QCOMPARE(w.pressAt(1200), SampleController::DragSample);
        QSignalSpy moving(&w.controller, &SampleController::movingModeChanged);
        QSignalSpy hover(&w.controller, &SampleController::hoverModeChanged);

        w.moveTo(1230);
        QCOMPARE(sample->start(), 4120);
        // Hover updates during the drag change nothing.
        w.controller.updateHoverMode(5);
        QCOMPARE(w.controller.mode(), SampleController::DragSample);
        // Positions are computed from the press and the start at that time, not added up move by
        // move: 1210 is 10 pixels from 1200, which gives 4000 + 40.
        w.moveTo(1210);
        QCOMPARE(sample->start(), 4040);
        w.moveTo(1201); // inside the threshold again, still dragging
        QCOMPARE(sample->start(), 4004);
        // Pixel 0 would ask for 4000 - 4800 = -800. The start stops at 0 and the length is kept,
        // so the end is not pulled in.
        w.moveTo(0); // the start is not moved below frame 0
        QCOMPARE(sample->start(), 0);
        QCOMPARE(sample->duration(), 2000);
        QCOMPARE(moving.count(), 1);

        w.releaseAt(0);
        QCOMPARE(w.controller.mode(), SampleController::None);
        QVERIFY(!w.controller.moving());
        // The release returns the mode to None without a hover signal, and the hover update during
        // the drag was silent too.
        QCOMPARE(hover.count(), 0);
    }

    void edgesStopAtTheOtherEdge()
    {
        SampleWindow w;
        w.viewport.setView(2, 0);
        Sample* sample = w.addSample(4000, 2000); // pixels 1000 to 1500

        w.controller.updateHoverMode(1000);
        QCOMPARE(w.pressAt(1000), SampleController::ResizeLeft);
        w.moveTo(1100);
        QCOMPARE(sample->start(), 4400);
        QCOMPARE(sample->start() + sample->duration(), 6000);
        // Pixel 1600 is frame 6400, past the end at 6000. The whole move is dropped rather than
        // cut to fit, so 4400 from the move before stays.
        w.moveTo(1600); // past the current end: ignored
        QCOMPARE(sample->start(), 4400);
        w.moveTo(1400); // 400 frames left: the sample's minimum length keeps 1000, end fixed
        QCOMPARE(sample->duration(), Sample::MinimumDuration);
        QCOMPARE(sample->start() + sample->duration(), 6000);
        w.releaseAt(1400);

        // Restores the first span, because the right-edge half counts on the end being at pixel
        // 1500 again.
        sample->setStart(4000);
        sample->setDuration(2000);
        w.controller.updateHoverMode(1500);
        QCOMPARE(w.pressAt(1500), SampleController::ResizeRight);
        w.moveTo(1600);
        QCOMPARE(sample->duration(), 2400);
        // Pixel 900 is frame 3600, before the start; the move is ignored and not turned into a
        // minimum length.
        w.moveTo(900); // before the current start: ignored
        QCOMPARE(sample->duration(), 2400);
        QCOMPARE(sample->start(), 4000);
        w.releaseAt(900);
    }

    void repetitionLineDrag_data()
    {
        QTest::addColumn<int>("line");
        QTest::addColumn<int>("dx");
        QTest::addColumn<qint64>("duration");
        // One frame per pixel; 2000 frames from frame 1000, lines every 2000 frames after 3000.
        QTest::newRow("second line, 300 frames lengthen by 100") << 2 << 300 << qint64(2100);
        QTest::newRow("second line, -301 frames shorten by 100") << 2 << -301 << qint64(1900);
        QTest::newRow("first line, 300 frames lengthen by 150") << 1 << 300 << qint64(2150);
        QTest::newRow("own end, 300 frames lengthen by 300") << 0 << 300 << qint64(2300);
    }
    void repetitionLineDrag()
    {
        QFETCH(int, line);
        QFETCH(int, dx);
        QFETCH(qint64, duration);
        SampleWindow w;
        w.viewport.setView(0, 0);
        Sample* sample = w.addSample(1000, 2000);
        const int x = 3000 + 2000 * line;
        // The hover records which line is under the pointer; handleMousePress() is given only the
        // event and a mode.
        w.controller.updateHoverMode(x);
        QCOMPARE(w.controller.tailIndex(), line);
        QCOMPARE(w.pressAt(x), SampleController::ResizeRight);
        w.moveTo(x + dx);
        QCOMPARE(sample->start(), 1000);
        QCOMPARE(sample->duration(), duration);
    }

    void durationLockedEdgeDragChangesNothing()
    {
        SampleWindow w;
        w.viewport.setView(2, 0);
        Sample* sample = w.addSample(4000, 2000);
        sample->setDurationLocked(true);
        w.controller.updateHoverMode(1000);
        QCOMPARE(w.controller.mode(), SampleController::None);
        // The press still starts the interaction; the sample refuses the change.
        QCOMPARE(w.pressAt(1000), SampleController::ResizeLeft);
        QCOMPARE(w.controller.mode(), SampleController::ResizeLeft);
        w.moveTo(1100);
        // The drag counts as running even though the sample does not change: moving() says nothing
        // about whether an edit took effect.
        QVERIFY(w.controller.moving());
        QCOMPARE(sample->start(), 4000);
        QCOMPARE(sample->duration(), 2000);
    }

    void sampleGoneDuringADragEndsIt()
    {
        SampleWindow w;
        w.viewport.setView(2, 0);
        w.addSample(4000, 2000);
        w.controller.updateHoverMode(1200);
        QCOMPARE(w.pressAt(1200), SampleController::DragSample);
        w.moveTo(1220);
        // Takes the selection away in mid-drag. The next move has to notice that no sample is
        // selected and leave the interaction.
        w.samples.setSelectedIndex(-1);
        w.moveTo(1240);
        QCOMPARE(w.controller.mode(), SampleController::None);
        // The view sends no release now (the mode is None); hovering must work again anyway.
        QVERIFY(!w.controller.moving());
        // The first move shifted the sample by 80 frames, to pixels 1020 to 1520, so 1300 is
        // inside its body. The hover is only heard if the drag state was cleared, as hover updates
        // are ignored during a drag.
        w.samples.setSelectedIndex(0);
        QSignalSpy hover(&w.controller, &SampleController::hoverModeChanged);
        w.controller.updateHoverMode(1300);
        QCOMPARE(w.controller.mode(), SampleController::DragSample);
        QCOMPARE(hover.count(), 1);
    }

    void aClickInsideARegionSelectsIt_data()
    {
        // The selected sample comes first, with its edges and its body; other regions count only
        // where it offers nothing, and at 1400 the later of two overlapping rows wins. Pixel 3000
        // is in no region, so row 2 stays selected.
        QTest::addColumn<int>("selectedBefore");
        QTest::addColumn<double>("pressX");
        QTest::addColumn<int>("selectedAfter");
        QTest::addColumn<Mode>("mode");

        // Rows: 0 at pixels 1000..1500, 1 at 1250..2250 (over 0 where they overlap), 2 at
        // 5000..5500.
        QTest::newRow("only the first") << 2 << 1100.0 << 0 << SampleController::DragSample;
        QTest::newRow("overlap: the topmost") << 2 << 1400.0 << 1 << SampleController::DragSample;
        QTest::newRow("first column of a region")
            << 2 << 1000.0 << 0 << SampleController::ResizeLeft;
        QTest::newRow("between regions") << 2 << 3000.0 << 2 << SampleController::None;
        QTest::newRow("inside the selection") << 2 << 5200.0 << 2 << SampleController::DragSample;
        // The selection's own edge wins over the region under it.
        QTest::newRow("selection's edge over another")
            << 0 << 1500.0 << 0 << SampleController::ResizeRight;
        QTest::newRow("under the selection, the selection")
            << 0 << 1400.0 << 0 << SampleController::DragSample;
    }
    void aClickInsideARegionSelectsIt()
    {
        QFETCH(int, selectedBefore);
        QFETCH(double, pressX);
        QFETCH(int, selectedAfter);
        QFETCH(Mode, mode);
        SampleWindow w;
        w.viewport.setView(2, 0);
        w.addSample(4000, 2000);
        w.addSample(5000, 4000);
        w.addSample(20000, 2000);
        // Adding a sample also selects it, so the wanted row has to be set after the three
        // additions.
        w.samples.setSelectedIndex(selectedBefore);
        // The hover last saw the other selection: no repetition line is carried over.
        w.controller.updateHoverMode(static_cast<int>(pressX));
        QCOMPARE(w.pressAt(pressX), mode);
        QCOMPARE(w.samples.selectedIndex(), selectedAfter);
        // The edge and empty rows end here; what follows checks the move of a whole region.
        if (mode != SampleController::DragSample)
            return;
        // The press that selected also grabs: the region follows the pointer.
        Sample* grabbed = w.samples.sampleAt(selectedAfter);
        const qint64 start = grabbed->start();
        // 30 pixels at four frames each are the 120 frames expected below.
        w.moveTo(pressX + 30);
        QCOMPARE(grabbed->start(), start + 120);
        w.releaseAt(pressX + 30);
    }

    void aPressStartsAFreshDrag()
    {
        // A release that never arrived (the pointer grab was lost) must not leave the next drag
        // without its start signal.
        SampleWindow w;
        w.viewport.setView(2, 0);
        w.addSample(4000, 2000);
        w.controller.updateHoverMode(1200);
        w.pressAt(1200);
        w.moveTo(1250);
        QVERIFY(w.controller.moving());
        // No release came before this press. The sample has moved to pixels 1050 to 1550, so 1200
        // still hits its body.
        w.pressAt(1200);
        QVERIFY(!w.controller.moving());
        QSignalSpy moving(&w.controller, &SampleController::movingModeChanged);
        // The threshold applies anew, counted from the second press: 2 pixels stay silent, 3 start
        // the drag and signal again.
        w.moveTo(1202);
        QCOMPARE(moving.count(), 0);
        w.moveTo(1203);
        QCOMPARE(moving.count(), 1);
    }
};

QTEST_MAIN(tst_SampleController)
#include "tst_samplecontroller.moc"
