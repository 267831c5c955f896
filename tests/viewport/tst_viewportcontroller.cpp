/*
 * Drives a real ViewportController on top of the viewport, player and sample models and checks
 * where the view ends up after zooms, resets, range fits, scrolls, clicks, pans and wheel steps.
 * The state under test is the pair held by the viewport model: a start frame and an exponent,
 * where one pixel covers 2^exponent frames. The tests set that pair, make a controller call with
 * the view width as an argument, then read the pair back or count the signals sent. Zoom and
 * selection tests also depend on the application settings, which are shared between tests and
 * therefore reset before each one.
 */
#include "ViewportTestWindow.h"

#include "viewport/ViewportController.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// The controller is given the addresses of models that live in the base class. Base members are
// built before it and destroyed after it, so those pointers stay valid for the controller's whole
// life. Keep it in the derived struct, or at least declared after the models.
struct ControllerWindow : ViewportTestWindow
{
    ViewportController controller { &viewport, &player, &audio, &samples, nullptr };
};

// Writes raw text under the key instead of going through a typed setter, so a test can store
// spellings that are not valid modes, such as "Center" or "pointer". The value stays in the shared
// store until init() resets it.
void setZoomModeText(const QString& text)
{
    OndrelleSettings::instance()->store()->setValue(QStringLiteral("interaction/zoomMode"), text);
}

// View width in pixels used by most tests. With it the view shows 1000 * 2^exponent frames: 8000
// at exponent 3, 4000 at exponent 2.
constexpr int Width = 1000;

} // namespace

// Qt Test pairs each slot with the slot of the same name plus _data and runs it once for each row.
// QFETCH needs the exact type given to addColumn, which is why frame values in the rows are
// wrapped in qint64().
class tst_ViewportController : public QObject
{
    Q_OBJECT

private slots:
    // When this check fails, Qt Test runs none of the other slots, so the settings store is not
    // reset or written while the config directory is left at its default.
    void initTestCase() { QVERIFY(qEnvironmentVariableIsSet("XDG_CONFIG_HOME")); }
    // Runs before every row, not just every test function, so a zoom mode or focus setting stored
    // by one row cannot leak into the next.
    void init() { resetSettingsStore(); }

    // The view is set before the spy is attached, so a count of 0 means that none of the three
    // calls changed the view. No audio is loaded, which is the condition that turns them into
    // no-ops.
    void nothingMovesWithoutAudio()
    {
        ControllerWindow w;
        w.viewport.setView(3, 0);
        QSignalSpy spy(&w.viewport, &ViewportModel::viewChanged);
        w.controller.zoomIn(Width);
        w.controller.zoomOut(Width);
        w.controller.resetView(Width);
        QCOMPARE(spy.count(), 0);
        QCOMPARE(w.viewport.framesPerPixelExp(), 3);
    }

    // The limit is 20000 frames, twice the file. The allowed row is also clamped: the centre is
    // 2000 + 8000 / 2 = 6000, and a 16000-frame view around it would start at -2000, which is
    // raised to 0.
    void zoomOutIsRefusedAtTwiceTheAudio_data()
    {
        QTest::addColumn<int>("fromExp");
        QTest::addColumn<int>("expectedExp");
        QTest::addColumn<qint64>("expectedStart");
        // A 10000-frame file in a 1000-pixel view, starting at frame 2000.
        QTest::newRow("4 to 5 would show 32000 frames: refused") << 4 << 4 << qint64(2000);
        QTest::newRow("3 to 4 shows 16000 frames: allowed, from 0") << 3 << 4 << qint64(0);
    }
    void zoomOutIsRefusedAtTwiceTheAudio()
    {
        QFETCH(int, fromExp);
        QFETCH(int, expectedExp);
        QFETCH(qint64, expectedStart);
        ControllerWindow w;
        w.loadAudio(10000);
        setZoomModeText(QStringLiteral("center"));
        w.viewport.setView(fromExp, 2000);
        QSignalSpy spy(&w.viewport, &ViewportModel::viewChanged);
        w.controller.zoomOut(Width);
        QCOMPARE(w.viewport.framesPerPixelExp(), expectedExp);
        QCOMPARE(w.viewport.viewStart(), expectedStart);
        // A refused zoom must not send viewChanged at all, and an accepted one must send it once,
        // with exponent and start changed together.
        QCOMPARE(spy.count(), fromExp == expectedExp ? 0 : 1);
    }

    // The anchor frame keeps its pixel, so its distance from the view start halves on zoom in and
    // doubles on zoom out: start = anchor - (anchor - oldStart) * newRatio / oldRatio. For the
    // hovered frame 500, zooming in gives 500 - 100 / 2 = 450 and zooming out gives 500 - 100 * 2
    // = 300.
    void zoomAnchor_data()
    {
        QTest::addColumn<bool>("stored");
        QTest::addColumn<QString>("modeText");
        QTest::addColumn<bool>("hovering");
        QTest::addColumn<int>("step");
        QTest::addColumn<qint64>("expectedStart");
        // Exponent 3, view start 400, 1000 px: the centre is frame 4400, the pointer hovers
        // frame 500 and the playhead is at frame 3000.
        QTest::newRow("mouse: zoom in keeps the hovered frame")
            << true << QStringLiteral("mouse") << true << -1 << qint64(450);
        QTest::newRow("mouse: zoom out keeps the hovered frame")
            << true << QStringLiteral("mouse") << true << +1 << qint64(300);
        // This row sends no hover event, so hoverFrame() is still -1, the same value that
        // onViewHoverLeave() restores. The centre then serves as the anchor: 4400 - 4000 / 2 =
        // 2400.
        QTest::newRow("mouse after leaving the views: the centre")
            << true << QStringLiteral("mouse") << false << -1 << qint64(2400);
        QTest::newRow("missing key is the mouse")
            << false << QString() << true << -1 << qint64(450);
        QTest::newRow("Center capitalised is the mouse")
            << true << QStringLiteral("Center") << true << -1 << qint64(450);
        QTest::newRow("unknown text is the mouse")
            << true << QStringLiteral("pointer") << true << -1 << qint64(450);
        QTest::newRow("center ignores the pointer")
            << true << QStringLiteral("center") << true << -1 << qint64(2400);
        // The playhead at 3000 is 2600 frames from the view start, so the result is 3000 - 2600 /
        // 2 = 1700.
        QTest::newRow("head follows the playhead")
            << true << QStringLiteral("head") << true << -1 << qint64(1700);
    }
    void zoomAnchor()
    {
        QFETCH(bool, stored);
        QFETCH(QString, modeText);
        QFETCH(bool, hovering);
        QFETCH(int, step);
        QFETCH(qint64, expectedStart);
        ControllerWindow w;
        w.loadAudioWithPcm(1000000);
        w.player.setPosition(3000);
        // Confirms the playhead has really moved before it is used as an anchor. Left at 0, the
        // head row would fail later with a misleading view start.
        QCOMPARE(w.player.position(), 3000);
        if (stored)
            setZoomModeText(modeText);
        // Set the view before hovering, because the hovered frame is worked out from the current
        // start and ratio: 400 + 12.5 * 8 = 500.
        w.viewport.setView(3, 400);
        if (hovering) {
            w.controller.onViewHoverMove(hoverEvent(12.5).get());
            QCOMPARE(w.controller.hoverFrame(), 500);
        }
        QSignalSpy spy(&w.viewport, &ViewportModel::viewChanged);
        if (step < 0)
            w.controller.zoomIn(Width);
        else
            w.controller.zoomOut(Width);
        QCOMPARE(w.viewport.framesPerPixelExp(), 3 + step);
        QCOMPARE(w.viewport.viewStart(), expectedStart);
        QCOMPARE(spy.count(), 1);
    }

    // In the first row the centre is 68000 + 16000 = 84000. At exponent 6 the view holds 64000
    // frames and would start at 52000, running past the end, so the start drops to 100000 - 64000
    // = 36000. In the second the centre is 20000 and the start would be -12000. In the third,
    // 20000 - 8000 = 12000 needs no clamping.
    void zoomKeepsTheViewInsideTheAudio_data()
    {
        QTest::addColumn<int>("fromExp");
        QTest::addColumn<qint64>("fromStart");
        QTest::addColumn<int>("step");
        QTest::addColumn<qint64>("expectedStart");
        // A 100000-frame file, anchored at the view centre.
        QTest::newRow("past the end: the view ends at the last frame")
            << 5 << qint64(68000) << +1 << qint64(36000);
        QTest::newRow("before the start: raised to 0") << 5 << qint64(4000) << +1 << qint64(0);
        QTest::newRow("zoom in inside the audio") << 5 << qint64(4000) << -1 << qint64(12000);
    }
    void zoomKeepsTheViewInsideTheAudio()
    {
        QFETCH(int, fromExp);
        QFETCH(qint64, fromStart);
        QFETCH(int, step);
        QFETCH(qint64, expectedStart);
        ControllerWindow w;
        w.loadAudio(100000);
        setZoomModeText(QStringLiteral("center"));
        w.viewport.setView(fromExp, fromStart);
        if (step < 0)
            w.controller.zoomIn(Width);
        else
            w.controller.zoomOut(Width);
        QCOMPARE(w.viewport.framesPerPixelExp(), fromExp + step);
        QCOMPARE(w.viewport.viewStart(), expectedStart);
    }

    // Zoom steps run from -2 to 18, but reset and range fits can leave the exponent outside them.
    // A step must then never move against its direction: clamping 20 to 18 on a zoom out would
    // zoom in. Zooming in from 20 goes straight to 18, not to 19.
    void zoomStepsFromOutsideTheStepRange_data()
    {
        QTest::addColumn<int>("fromExp");
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("expectedExp");
        // 2^31 frames: exponent 20 can come from resetting such a file in a narrow view.
        QTest::newRow("zoom out above the steps does not zoom in") << 20 << +1 << 20;
        QTest::newRow("zoom in above the steps comes back to the widest step") << 20 << -1 << 18;
        QTest::newRow("zoom in below the steps does not zoom out") << -4 << -1 << -4;
        QTest::newRow("zoom out at the widest step stays there") << 18 << +1 << 18;
    }
    void zoomStepsFromOutsideTheStepRange()
    {
        QFETCH(int, fromExp);
        QFETCH(int, step);
        QFETCH(int, expectedExp);
        ControllerWindow w;
        // The file is this long so that only the step range can refuse a zoom out. Even exponent
        // 21 shows about 2.1e9 frames, well under twice the 2^31 frames loaded.
        w.loadAudio(qint64(1) << 31);
        w.viewport.setView(fromExp, 0);
        if (step < 0)
            w.controller.zoomIn(Width);
        else
            w.controller.zoomOut(Width);
        QCOMPARE(w.viewport.framesPerPixelExp(), expectedExp);
    }

    // The exponent is the smallest whose ratio covers the length plus one percent of headroom. For
    // 44100 frames, 44100 * 1.01 / 1000 = 44.541, and the next power of two is 64, exponent 6. For
    // 100 frames the ratio 0.101 rounds up to 0.125, exponent -3.
    void resetViewShowsTheWholeFile_data()
    {
        QTest::addColumn<qint64>("audioLength");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("expectedExp");
        QTest::addColumn<qint64>("expectedStart");
        QTest::newRow("44100 frames: r 44.541, exp 6") << qint64(44100) << Width << 6 << qint64(0);
        QTest::newRow("100 frames: exp -3, below the steps")
            << qint64(100) << Width << -3 << qint64(0);
        QTest::newRow("exactly the width: the headroom adds one step")
            << qint64(1000) << Width << 1 << qint64(0);
        QTest::newRow("zero width: nothing") << qint64(44100) << 0 << 2 << qint64(500);
        QTest::newRow("negative width: nothing") << qint64(44100) << -10 << 2 << qint64(500);
    }
    void resetViewShowsTheWholeFile()
    {
        QFETCH(qint64, audioLength);
        QFETCH(int, width);
        QFETCH(int, expectedExp);
        QFETCH(qint64, expectedStart);
        ControllerWindow w;
        w.loadAudio(audioLength);
        // A start of 500 and an exponent of 2 differ from every result a reset gives here, so the
        // rows with no usable width can show that nothing was touched.
        w.viewport.setView(2, 500);
        w.controller.resetView(width);
        QCOMPARE(w.viewport.framesPerPixelExp(), expectedExp);
        QCOMPARE(w.viewport.viewStart(), expectedStart);
        // Strictly greater, because the headroom leaves some empty space after the last frame even
        // when the length equals the width.
        if (width > 0)
            QVERIFY(w.viewport.viewLengthInFrames(width) > audioLength);
        // The lowest step is -2, so zooming in is possible from -1 upwards. The 100-frame row
        // lands on -3 and must report false.
        QCOMPARE(w.viewport.canZoomIn(), expectedExp >= -1);
    }

    // The range is clamped to the audio first, and the exponent is then rounded up so that the
    // range fits: 2000 frames in 100 pixels need a ratio of 20, which becomes 32, exponent 5.
    // Frames 9000 to 10000 need 10, which becomes 16, exponent 4.
    void fitRange_data()
    {
        QTest::addColumn<qint64>("start");
        QTest::addColumn<qint64>("end");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("expectedExp");
        QTest::addColumn<qint64>("expectedStart");
        // A 10000-frame file; every row starts at exponent 0, frame 300.
        QTest::newRow("negative start raised to 0")
            << qint64(-50) << qint64(2000) << 100 << 5 << qint64(0);
        QTest::newRow("empty range: nothing")
            << qint64(500) << qint64(500) << 100 << 0 << qint64(300);
        QTest::newRow("reversed range: nothing")
            << qint64(600) << qint64(400) << 100 << 0 << qint64(300);
        QTest::newRow("zero width: nothing") << qint64(0) << qint64(2000) << 0 << 0 << qint64(300);
        QTest::newRow("end lowered to the audio length")
            << qint64(9000) << qint64(20000) << 100 << 4 << qint64(9000);
        // Lowering the end to 10000 puts it before the start at 12000, so the clamped range counts
        // as reversed and is ignored.
        QTest::newRow("range past the end: nothing")
            << qint64(12000) << qint64(20000) << 100 << 0 << qint64(300);
        QTest::newRow("1.5 frames per pixel need exponent 1")
            << qint64(0) << qint64(150) << 100 << 1 << qint64(0);
        QTest::newRow("a short range is not held to the steps")
            << qint64(100) << qint64(110) << 100 << -3 << qint64(100);
    }
    void fitRange()
    {
        QFETCH(qint64, start);
        QFETCH(qint64, end);
        QFETCH(int, width);
        QFETCH(int, expectedExp);
        QFETCH(qint64, expectedStart);
        ControllerWindow w;
        w.loadAudio(10000);
        w.viewport.setView(0, 300);
        w.controller.fitRange(start, end, width);
        QCOMPARE(w.viewport.framesPerPixelExp(), expectedExp);
        QCOMPARE(w.viewport.viewStart(), expectedStart);
        // Start 300 is the untouched initial view, so it marks the rows where the call does
        // nothing. A new row that really fits a range must not expect 300, or this check is
        // skipped.
        if (expectedStart != 300) {
            // The whole clamped range is visible from its first frame.
            QVERIFY(w.viewport.viewStart() + w.viewport.viewLengthInFrames(width)
                >= std::min<qint64>(end, 10000));
        }
    }

    // The start is the position minus half the view in frames: 5000 - 500 = 4500 at exponent 0,
    // and 5000 - 500 * 4 = 3000 at exponent 2. Unlike zooming and panning, scrolling is clamped
    // only at 0, so a position past the end leaves the view past the end too.
    void scrollToCentresThePosition_data()
    {
        QTest::addColumn<int>("exp");
        QTest::addColumn<qint64>("position");
        QTest::addColumn<int>("width");
        QTest::addColumn<qint64>("expectedStart");
        // A 10000-frame file.
        QTest::newRow("near the start: raised to 0, not -400")
            << 0 << qint64(100) << Width << qint64(0);
        QTest::newRow("inside") << 0 << qint64(5000) << Width << qint64(4500);
        QTest::newRow("zoomed out") << 2 << qint64(5000) << Width << qint64(3000);
        QTest::newRow("odd width halves downwards") << 0 << qint64(5000) << 1001 << qint64(4500);
        QTest::newRow("past the end: not limited") << 0 << qint64(20000) << Width << qint64(19500);
    }
    void scrollToCentresThePosition()
    {
        QFETCH(int, exp);
        QFETCH(qint64, position);
        QFETCH(int, width);
        QFETCH(qint64, expectedStart);
        ControllerWindow w;
        w.loadAudio(10000);
        w.viewport.setView(exp, 700);
        w.controller.scrollTo(position, width);
        QCOMPARE(w.viewport.viewStart(), expectedStart);
        QCOMPARE(w.viewport.framesPerPixelExp(), exp);
    }

    // Neither caller knows the view width, so the controller can only pass the request on. Whoever
    // receives the signal supplies the width through fitRange() or scrollTo().
    void requestsWithoutWidthTravelAsSignals()
    {
        ControllerWindow w;
        w.loadAudio(10000);
        w.addSample(2000, 1000);
        QSignalSpy fit(&w.controller, &ViewportController::requestFitRange);
        QSignalSpy scroll(&w.controller, &ViewportController::requestScrollTo);
        QSignalSpy view(&w.viewport, &ViewportModel::viewChanged);

        // The list model's focus request reaches the controller through the viewport model.
        w.samples.focusOnSample(0, false);
        QCOMPARE(fit.count(), 1);
        QCOMPARE(fit.at(0).at(0).value<qint64>(), 1500);
        QCOMPARE(fit.at(0).at(1).value<qint64>(), 6000);

        w.controller.scrollToPosition(7000);
        QCOMPARE(scroll.count(), 1);
        QCOMPARE(scroll.at(0).at(0).value<qint64>(), 7000);
        // Both requests have been made by now and the view has still not moved; the signals alone
        // change nothing.
        QCOMPARE(view.count(), 0);
    }

    // The requested range is the same 1500 to 6000 that a direct focusOnSample() call produces, so
    // selection follows the same focus rule.
    void selectingASampleFocusesIt_data()
    {
        QTest::addColumn<bool>("focusSetting");
        QTest::addColumn<int>("select");
        QTest::addColumn<int>("requests");
        QTest::newRow("selection, setting on") << true << 0 << 1;
        QTest::newRow("selection, setting off") << false << 0 << 0;
        QTest::newRow("deselection") << true << -1 << 0;
    }
    void selectingASampleFocusesIt()
    {
        QFETCH(bool, focusSetting);
        QFETCH(int, select);
        QFETCH(int, requests);
        ControllerWindow w;
        w.loadAudio(10000);
        w.addSample(2000, 1000);
        // The setting has to be in place before the selection changes, and the spy is attached
        // after addSample() so that only the selection is counted.
        OndrelleSettings::instance()->interaction()->setFocusOnSelectedSample(focusSetting);
        QSignalSpy fit(&w.controller, &ViewportController::requestFitRange);
        w.samples.setSelectedIndex(select);
        QCOMPARE(fit.count(), requests);
        if (requests > 0) {
            QCOMPARE(fit.at(0).at(0).value<qint64>(), 1500);
            QCOMPARE(fit.at(0).at(1).value<qint64>(), 6000);
        }
    }

    // The pointer is rounded to a whole pixel before it is scaled: 10.4 becomes 10, giving 1000 +
    // 10 * 4 = 1040. Scaling 10.4 directly would give 1041.
    void clickSeeksThePlayer()
    {
        ControllerWindow w;
        w.loadAudioWithPcm(100000);
        w.viewport.setView(2, 1000);
        auto press = mousePress(10.4);
        w.controller.onViewMousePress(press.get());
        QVERIFY(press->isAccepted());
        auto release = mouseRelease(10.4);
        w.controller.onViewMouseRelease(release.get());
        QVERIFY(release->isAccepted());
        // The seek is deferred by the player.
        QTRY_COMPARE(w.player.position(), 1040);
    }

    // Every pan position is computed from the press point and the view start at the press, not
    // from the previous move. Moving back to 101 therefore gives 1000 + (100 - 101) * 4 = 996. The
    // two-pixel threshold only decides when the pan begins; after that, small distances still move
    // the view.
    void panStartsAfterTwoPixels()
    {
        ControllerWindow w;
        w.loadAudioWithPcm(100000);
        w.viewport.setView(2, 1000);
        QSignalSpy seeks(&w.player, &PlayerModel::positionChanged);

        struct Step
        {
            double x;
            qint64 viewStart;
            bool dragging;
        };
        // Ratio 4, pressed at x 100.
        const Step steps[] = {
            { 102, 1000, false }, // two pixels: still a click
            { 98, 1000, false },
            { 103, 988, true }, // three: the pan starts, (100 - 103) * 4
            { 101, 996, true }, // back inside the threshold, still panning from the press
            { 90, 1040, true },
        };
        auto press = mousePress(100);
        w.controller.onViewMousePress(press.get());
        for (const Step& step : steps) {
            auto move = mouseMove(step.x);
            w.controller.onViewMouseMove(move.get(), Width);
            QVERIFY(move->isAccepted());
            QCOMPARE(w.viewport.viewStart(), step.viewStart);
            QCOMPARE(w.controller.dragging(), step.dragging);
        }
        auto release = mouseRelease(90);
        w.controller.onViewMouseRelease(release.get());
        QVERIFY(release->isAccepted());
        QVERIFY(!w.controller.dragging());
        // A pan is not a click: no seek follows. Waiting can only let a wrong seek slip by,
        // never fail a right behaviour.
        QTest::qWait(PlayerModel::seekIntervalMs * 4);
        QCOMPARE(seeks.count(), 0);
        QCOMPARE(w.viewport.viewStart(), 1040);
    }

    // Both points are rounded before they are compared. Rounding 100.5 down to 100, or subtracting
    // the raw values (2.9 pixels), would already start a pan at the first move. At the second, the
    // view moves by (101 - 104) * 4 = -12.
    void pressPointRoundsHalvesAwayFromZero()
    {
        ControllerWindow w;
        w.loadAudio(100000);
        w.viewport.setView(2, 1000);
        auto press = mousePress(100.5); // 101
        w.controller.onViewMousePress(press.get());
        auto near = mouseMove(103.4); // 103: two pixels
        w.controller.onViewMouseMove(near.get(), Width);
        QCOMPARE(w.viewport.viewStart(), 1000);
        auto far = mouseMove(103.5); // 104: three pixels
        w.controller.onViewMouseMove(far.get(), Width);
        QCOMPARE(w.viewport.viewStart(), 988);
    }

    // The far left drag asks for 1000 + 30500 * 4 = 123000 and is held to 100000 - 4000 = 96000.
    // The far right drag asks for -1000.
    void panStaysInsideTheAudio_data()
    {
        QTest::addColumn<qint64>("audioLength");
        QTest::addColumn<double>("moveTo");
        QTest::addColumn<qint64>("expectedStart");
        // Exponent 2 (4000 frames in view), view start 1000, pressed at x 500.
        QTest::newRow("dragged far left: the view ends at the last frame")
            << qint64(100000) << -30000.0 << qint64(96000);
        QTest::newRow("dragged far right: raised to 0") << qint64(100000) << 1000.0 << qint64(0);
        // Here the upper limit is 2000 - 4000 = -2000, below the lower one. The limit at 0 has to
        // win, or the start would turn negative.
        QTest::newRow("file shorter than the view stays at 0")
            << qint64(2000) << -100.0 << qint64(0);
    }
    void panStaysInsideTheAudio()
    {
        QFETCH(qint64, audioLength);
        QFETCH(double, moveTo);
        QFETCH(qint64, expectedStart);
        ControllerWindow w;
        w.loadAudio(audioLength);
        w.viewport.setView(2, 1000);
        auto press = mousePress(500);
        w.controller.onViewMousePress(press.get());
        auto move = mouseMove(moveTo);
        w.controller.onViewMouseMove(move.get(), Width);
        QCOMPARE(w.viewport.viewStart(), expectedStart);
    }

    // Unlike a click, hovering keeps the fractional pixel until after scaling: 12.7 * 8 = 101.6
    // gives 400 + 101 = 501, whereas rounding to pixel 13 first would give 504. The value -1 means
    // that no frame is hovered.
    void hoverTracksTheFrameUnderThePointer()
    {
        ControllerWindow w;
        w.loadAudio(100000);
        QCOMPARE(w.controller.hoverFrame(), -1);
        w.viewport.setView(3, 400);
        w.controller.onViewHoverMove(hoverEvent(12.7).get()); // 101.6 frames, truncated
        QCOMPARE(w.controller.hoverFrame(), 501);
        w.controller.onViewHoverLeave();
        QCOMPARE(w.controller.hoverFrame(), -1);
    }

    // Only the sign of the delta counts: positive zooms in by one step, negative zooms out by one.
    // The return value tells whether the zoom changed, so it is false for delta 0 and at either
    // end of the steps.
    void wheel_data()
    {
        QTest::addColumn<int>("delta");
        QTest::addColumn<int>("fromExp");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("expectedExp");
        QTest::newRow("delta 0") << 0 << 5 << false << 5;
        QTest::newRow("zoom out at 18") << -120 << 18 << false << 18;
        QTest::newRow("zoom out at 17") << -120 << 17 << true << 18;
        QTest::newRow("zoom out") << -120 << 5 << true << 6;
        QTest::newRow("zoom in") << 120 << 5 << true << 4;
        QTest::newRow("zoom in at -2") << 120 << -2 << false << -2;
        QTest::newRow("zoom in at -1") << 120 << -1 << true << -2;
        QTest::newRow("a tiny delta is one step") << -1 << 5 << true << 6;
        QTest::newRow("a large delta is one step") << 960 << 5 << true << 4;
    }
    void wheel()
    {
        QFETCH(int, delta);
        QFETCH(int, fromExp);
        QFETCH(bool, accepted);
        QFETCH(int, expectedExp);
        ControllerWindow w;
        w.loadAudio(qint64(1) << 31);
        w.viewport.setView(fromExp, 0);
        QCOMPARE(w.controller.onViewWheel(delta, Width), accepted);
        QCOMPARE(w.viewport.framesPerPixelExp(), expectedExp);
    }
};

// The generated moc code has to be included after the class, because a Q_OBJECT class defined in a
// .cpp file has no header through which its meta-object code could be built separately.
QTEST_MAIN(tst_ViewportController)
#include "tst_viewportcontroller.moc"
