/*
 * Tests how a beat grid guides the viewport: bar, beat and tempo lookups, snapping of typed starts
 * and dragged edges, placement of new regions, and the background searches for beats and loops.
 * Most tests set a synthetic steady grid by hand on audio that has metadata only, so expected
 * frames follow from a few constants. The grid reaches regions by two routes: the sample list uses
 * it to place a new region, the controller while dragging. The search test instead fills in
 * rendered audio, waits for the thread pool and then lets the queued answers arrive.
 */
#include "DrumLoops.h"
#include "LoadedAudio.h"
#include "ViewportTestWindow.h"

#include "core/audiotypes/TimeFormat.h"
#include "viewport/MusicGrid.h"
#include "viewport/SampleController.h"

#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

#include <memory>

namespace {

constexpr int Rate = 44100;
// 120 BPM: a beat is 22050 frames. Two beats of lead-in from frame 10000, so bar 1 starts at
// 54100 and every bar is 88200 frames.
constexpr qint64 Lead = 10000;
constexpr qint64 Beat = 22050;
constexpr qint64 Bar1 = Lead + 2 * Beat;

// Takes an index into the beats of steadyGrid() at 120 BPM, counted from 0: beat 2 is Bar1 at
// frame 54100, beat 6 starts bar 2 at 142300.
qint64 beatFrame(int k) { return Lead + k * Beat; }

// Lead-in beats belong to bar 0 and take the last places of a four-beat bar. So k = 1 gives
// counted -1, bar 0, place 3, shown as 0.4 in the bar text, and k = 8 gives counted 6, bar 2,
// place 2, shown as 2.3.
BeatGrid steadyGrid(int beats = 64, double bpm = 120.0)
{
    BeatGrid grid;
    grid.sampleRate = Rate;
    const double period = 60.0 * Rate / bpm;
    for (int k = 0; k < beats; ++k) {
        // Beat 2 of the lead-in is the first downbeat.
        const int counted = k - 2;
        const int bar = counted < 0 ? 0 : counted / 4 + 1;
        const int inBar = counted < 0 ? counted + 4 : counted % 4;
        grid.beats.append({ Lead + qint64(k * period), bar, inBar });
    }
    // The section ends one period after the last beat, so that beat has its full length: 64 beats
    // at 120 BPM end at frame 1421200.
    grid.sections.append({ Lead, grid.beats.last().frame + qint64(period), bpm, 0, beats });
    return grid;
}

// Ties one grid to both its users, the sample list and the controller. Audio and samples sit in
// the base class, so they exist before the grid that takes their addresses.
struct GridWindow : ViewportTestWindow
{
    MusicGrid grid { &audio, &samples, nullptr, nullptr };
    SampleController controller { &viewport, &samples, &audio, nullptr };

    GridWindow()
    {
        loadAudio(10 * 60 * Rate);
        samples.setBarPlacement(&grid);
        controller.setMusicGrid(&grid);
    }

    // Sends a press, moves of at most 5 pixels and a release. The last move lands on toX exactly:
    // from 0 to 12 it visits 5, 10 and 12. That also ends the x != toX loop for fractional
    // positions.
    void drag(SampleController::InteractionMode mode, double fromX, double toX,
        Qt::KeyboardModifiers modifiers = {})
    {
        auto press = mousePress(fromX);
        controller.handleMousePress(press.get(), mode);
        for (double x = fromX; x != toX;) {
            x = std::abs(toX - x) < 5 ? toX : x + (toX > x ? 5 : -5);
            // Built by hand because the mouseMove() helper sends no modifiers, and the Shift rows
            // need the key held during the moves.
            QMouseEvent move(QEvent::MouseMove, QPointF(x, 10), QPointF(x, 10), Qt::LeftButton,
                Qt::LeftButton, modifiers);
            controller.handleMouseMove(&move);
        }
        auto release = mouseRelease(toX);
        controller.handleMouseRelease(release.get());
    }
};

void setSnap(bool snap) { OndrelleSettings::instance()->interaction()->setSnapToGrid(snap); }

} // namespace

class tst_MusicGrid : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(qEnvironmentVariableIsSet("XDG_CONFIG_HOME")); }
    void init() { resetSettingsStore(); }

    void lookupsFollowTheBeats_data()
    {
        QTest::addColumn<qint64>("frame");
        QTest::addColumn<QString>("barBeat");
        QTest::addColumn<qint64>("snapped");

        QTest::newRow("before the first beat") << qint64(0) << QString() << qint64(0);
        QTest::newRow("on the lead-in") << beatFrame(1) + 10 << u"0.4"_qs << beatFrame(1);
        QTest::newRow("on bar 1") << Bar1 << u"1.1"_qs << Bar1;
        QTest::newRow("just before bar 1") << Bar1 - 1 << u"0.4"_qs << Bar1;
        QTest::newRow("third beat of bar 2")
            << beatFrame(8) + 4000 << u"2.3"_qs << beatFrame(8) + 4000;
        QTest::newRow("near a beat") << beatFrame(8) + 400 << u"2.3"_qs << beatFrame(8);
        // A beat 300 frames off loses to a downbeat 480 frames off: bars come first.
        QTest::newRow("bars first") << beatFrame(6) - 480 << u"1.4"_qs << beatFrame(6);
    }

    void lookupsFollowTheBeats()
    {
        QFETCH(qint64, frame);
        QFETCH(QString, barBeat);
        QFETCH(qint64, snapped);

        GridWindow w;
        // A copy to edit: beat 5 moves to 780 frames before beat 6. The frame of the bars-first
        // row, 480 before beat 6, then lies within 500 of both, and distance alone would choose
        // beat 5.
        BeatGrid grid = steadyGrid();
        // Moves the last beat of bar 1 to 180 frames before the downbeat after it.
        grid.beats[5].frame = beatFrame(6) - 780;
        w.grid.setGrid(grid);
        // Bar and beat as the ruler and the time fields count them on this grid.
        const std::optional<QString> text = TimeFormat::barsBeatsText(frame, w.grid.grid());
        // Keeps the first two dot-separated fields, bar and beat, and drops what follows them. No
        // text at all compares as an empty string.
        QCOMPARE(text ? text->section(u'.', 0, 1) : QString(), barBeat);
        QCOMPARE(w.grid.snap(frame, 500), snapped);
    }

    void tempoAndStatusWithAndWithoutAGrid()
    {
        GridWindow w;
        QSignalSpy changed(&w.grid, &MusicGrid::gridChanged);
        QVERIFY(!w.grid.hasGrid());
        // Without a grid the lookups give neutral answers: tempo 0 and the frame itself.
        QCOMPARE(w.grid.tempoAt(Bar1), 0.0);
        QCOMPARE(w.grid.snap(Bar1 + 5, 500), Bar1 + 5);

        w.grid.setGrid(steadyGrid());
        QCOMPARE(changed.count(), 1);
        QVERIFY(w.grid.hasGrid());
        QCOMPARE(w.grid.status(), QString());
        QCOMPARE(w.grid.tempoAt(Bar1 + 3 * Beat), 120.0);
        // Downbeats are indices into the beat list, not frames: two lead-in beats put bar 1 at
        // index 2 and bar 2 at 6.
        QCOMPARE(w.grid.downbeats().first(), qsizetype(2));
        QCOMPARE(w.grid.downbeats().at(1), qsizetype(6));

        // A file without a pulse: no grid, and the status says why.
        w.grid.setGrid(BeatGrid());
        QVERIFY(!w.grid.hasGrid());
        QCOMPARE(w.grid.status(), u"No steady beat found"_qs);
        QVERIFY(!TimeFormat::barsBeatsText(Bar1, w.grid.grid()));

        w.grid.setGrid(steadyGrid());
        w.grid.reset();
        QVERIFY(!w.grid.hasGrid());
        QVERIFY(w.grid.downbeats().isEmpty());
    }

    // Three beats into bar 2 is one beat short of bar 3, so bar 3 is expected there. At 60 BPM a
    // beat is 44100 frames and the first downbeat lies at 10000 + 88200 = 98200; the region's own
    // tempo is then doubled to 120.
    void newRegionStartsOnTheNearestBar_data()
    {
        QTest::addColumn<double>("gridBpm");
        QTest::addColumn<bool>("snap");
        QTest::addColumn<qint64>("playhead");
        QTest::addColumn<qint64>("start");
        QTest::addColumn<double>("bpm");

        // A fifth of a beat after bar 2 and most of a bar past it.
        QTest::newRow("just after a bar")
            << 120.0 << true << Bar1 + 4 * Beat + Beat / 5 << Bar1 + 4 * Beat << 120.0;
        QTest::newRow("late in a bar")
            << 120.0 << true << Bar1 + 4 * Beat + 3 * Beat << Bar1 + 8 * Beat << 120.0;
        QTest::newRow("in the lead-in") << 120.0 << true << qint64(0) << Bar1 << 120.0;
        // Read between 80 and 160 as for any new region.
        QTest::newRow("slow grid doubles") << 60.0 << true << Bar1 << Lead + 2 * 2 * Beat << 120.0;
        QTest::newRow("snapping off") << 120.0 << false << Bar1 + 1234 << Bar1 + 1234 << 60.0;
    }

    void newRegionStartsOnTheNearestBar()
    {
        QFETCH(double, gridBpm);
        QFETCH(bool, snap);
        QFETCH(qint64, playhead);
        QFETCH(qint64, start);
        QFETCH(double, bpm);

        setSnap(snap);
        GridWindow w;
        w.grid.setGrid(steadyGrid(64, gridBpm));
        w.samples.addSample(playhead);
        const Sample* added = w.samples.selectedSample();
        QVERIFY(added);
        QCOMPARE(added->start(), start);
        QVERIFY2(qAbs(added->bpm() - bpm) < 1e-3, qPrintable(QString::number(added->bpm())));
        QCOMPARE(added->durationMode(), Sample::DurationByBeatCount);
        // A snapped region is four beats long, 88200 frames at 120 BPM. With snapping off it keeps
        // the playhead frame and has one beat.
        if (snap) {
            QCOMPARE(added->beatCount(), 4.0);
            QCOMPARE(added->duration(), qint64(4 * 60 * Rate / bpm));
            QVERIFY(!added->spmOnlyInteger() && !added->bpmOnlyInteger());
        } else {
            QCOMPARE(added->beatCount(), 1.0);
        }
    }

    // 64 frames per pixel: the snap reaches 512 frames; a beat is about 344 pixels.
    void draggedEdgesLandOnBeats_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("dx");
        QTest::addColumn<bool>("shift");
        QTest::addColumn<bool>("snapSetting");
        QTest::addColumn<qint64>("start");
        QTest::addColumn<qint64>("end");

        const int right = SampleController::ResizeRight;
        const int left = SampleController::ResizeLeft;
        const int whole = SampleController::DragSample;
        const qint64 end = Bar1 + 4 * Beat;
        // 341 pixels are 21824 frames: 226 frames short of the next beat.
        QTest::newRow("end near a beat") << right << 341 << false << true << Bar1 << end + Beat;
        QTest::newRow("end with shift") << right << 341 << true << true << Bar1 << end + 21824;
        QTest::newRow("end, snapping off") << right << 341 << false << false << Bar1 << end + 21824;
        // 170 pixels are 10880 frames, more than 512 from a beat on either side, so the raw
        // position stays.
        QTest::newRow("end far from a beat")
            << right << 170 << false << true << Bar1 << end + 170 * 64;
        QTest::newRow("start near a beat") << left << -341 << false << true << Bar1 - Beat << end;
        QTest::newRow("whole region, start near a beat")
            << whole << 341 << false << true << Bar1 + Beat << end + Beat;
        QTest::newRow("whole region with shift")
            << whole << 341 << true << true << Bar1 + 21824 << end + 21824;
    }

    void draggedEdgesLandOnBeats()
    {
        QFETCH(int, mode);
        QFETCH(int, dx);
        QFETCH(bool, shift);
        QFETCH(bool, snapSetting);
        QFETCH(qint64, start);
        QFETCH(qint64, end);

        setSnap(snapSetting);
        GridWindow w;
        w.grid.setGrid(steadyGrid());
        w.viewport.setView(6, 0);
        Sample* sample = w.addSample(Bar1, 4 * Beat);
        const double sx = w.viewport.frameToPixel(Bar1);
        const double ex = w.viewport.frameToPixel(Bar1 + 4 * Beat);
        const double from = mode == SampleController::ResizeLeft ? sx
            : mode == SampleController::ResizeRight              ? ex
                                                                 : (sx + ex) / 2;
        // The unsnapped rows expect the old edge plus dx times 64, so the drag has to count from
        // the press; rounding the edges to pixels must not reach the result.
        w.drag(SampleController::InteractionMode(mode), from, from + dx,
            shift ? Qt::ShiftModifier : Qt::NoModifier);
        QCOMPARE(sample->start(), start);
        QCOMPARE(sample->end(), end);
    }

    void typedStartSnapsOnlyNearABeat()
    {
        GridWindow w;
        w.viewport.setView(6, 0);
        QCOMPARE(w.controller.snappedFrame(Bar1 + 300), Bar1 + 300);
        w.grid.setGrid(steadyGrid());
        // 300 frames are within the 512-frame reach at this zoom, 3000 are not. The setting is
        // looked up at the call, so turning it off below works on a controller that already
        // exists.
        QCOMPARE(w.controller.snappedFrame(Bar1 + 300), Bar1);
        QCOMPARE(w.controller.snappedFrame(Bar1 + 3000), Bar1 + 3000);
        setSnap(false);
        QCOMPARE(w.controller.snappedFrame(Bar1 + 300), Bar1 + 300);
    }

    // Each search reads the audio it started on; new audio drops it, whenever it answers.
    void searchFollowsTheAudioAndStopsWithIt()
    {
        const DrumLoops::Track drums
            = DrumLoops::render(DrumLoops::Style::SixteenthHats, 126.0, 48.0, Rate, 5);
        // An audio model of its own: no player follows it.
        AudioModel audio;
        SampleListModel samples;
        MusicGrid grid(&audio, &samples, nullptr);
        QSignalSpy changed(&grid, &MusicGrid::gridChanged);
        LoadedAudio::fill(audio, drums.left, drums.right);
        grid.handleAudioLoaded();
        QVERIFY(grid.analysing());
        QCOMPARE(grid.status(), u"Finding the beat…"_qs);

        // Silence arrives before the drums' answer is taken.
        grid.reset();
        const QList<float> silence(10 * Rate, 0.0f);
        LoadedAudio::fill(audio, silence, silence);
        grid.handleAudioLoaded();
        // Waiting ends the worker jobs; processEvents() then delivers their answers to this
        // thread. Both are needed before judging that the drums' answer was dropped.
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        QVERIFY(!grid.analysing());
        QVERIFY(!grid.hasGrid());
        QCOMPARE(grid.status(), u"No steady beat found"_qs);
        // The single signal is the answer for the silence. A second one would mean that the drums'
        // search had still been delivered.
        QCOMPARE(changed.count(), 1);

        LoadedAudio::fill(audio, drums.left, drums.right);
        grid.handleAudioLoaded();
        QTRY_VERIFY_WITH_TIMEOUT(grid.hasGrid(), 20000);
        QVERIFY2(qAbs(grid.tempoAt(10 * Rate) / 126.0 - 1.0) < 0.01,
            qPrintable(QString::number(grid.tempoAt(10 * Rate))));

        // A window closed while its searches run: their answers go nowhere.
        auto closing = std::make_unique<MusicGrid>(&audio, &samples, nullptr);
        closing->handleAudioLoaded();
        // A ready grid is handed over so that findLoops() has something to search; without one it
        // finishes at once, as the next test shows.
        closing->setGrid(grid.grid());
        closing->findLoops();
        QVERIFY(closing->findingLoops());
        // This is the smart pointer's reset(), which destroys the grid, not MusicGrid::reset().
        // The audio and the sample list live on, and the list must stay empty.
        closing.reset();
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        QCOMPARE(samples.rowCount(), 0);
    }

    void findLoopsWithoutAGridAddsNothing()
    {
        GridWindow w;
        QSignalSpy found(&w.grid, &MusicGrid::loopsFound);
        w.grid.findLoops();
        // The signal comes even when nothing is searched, with 0 as its argument and before
        // findLoops() returns, so a listener waiting for the end is not left hanging.
        QCOMPARE(found.count(), 1);
        QCOMPARE(found.first().first().toInt(), 0);
        QCOMPARE(w.samples.rowCount(), 0);
        QCOMPARE(w.grid.status(), u"No steady beat found: there are no loops to find"_qs);
        QVERIFY(!w.grid.findingLoops());
    }
};

QTEST_MAIN(tst_MusicGrid)
#include "tst_musicgrid.moc"
