/*
 * Tests the region list model through the eyes of its users: the window's bindings, the player and
 * the viewport. A test builds its own Fixture, drives the model by method call or by property
 * write, then compares the model, its rows and the ShownState next to it. The recurring check that
 * shown.stale() joins to an empty string demands that what the window shows agrees with the model
 * after a change. Signal spies and the focused list cover what a value comparison can't: how often
 * an edit was announced, and for which row. A FakeAnalysisService stands in where tempo matters
 * and records what it was asked. The _data functions supply the table rows for the tests named
 * like them.
 */
#include "samples/SampleListModel.h"

#include "FakeAnalysisService.h"
#include "ShownState.h"

#include <QAbstractItemModelTester>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// One second of audio in frames. Expected lengths derive from it: a fresh region is one beat of
// one second, so 44100 frames at 60 BPM.
constexpr int Rate = 44100;

// What the window reads of the list: the region list's and the export list's roles, and the
// properties its bindings use.
const QList<QByteArray> ShownRoles { "name", "duration", "beatCount", "loopsPerMinute", "toExport",
    "exported", "durationMode" };
// These names must match the model's properties as strings. A property that is left out here isn't
// among those handed to ShownState.
const QList<QByteArray> ShownProperties { "selectedIndex", "selectedSample", "hasSelectedSample",
    "empty", "exportState", "exportUnexportedState" };

// One window's list with fresh audio of the given rate, checked by the model tester, with what
// the window shows of it and what the player and the views hear of it.
struct Fixture
{
    // The body runs after the members below are built, so the tester, the shown state and the spy
    // are already attached when the reset happens.
    explicit Fixture(int sampleRate = Rate)
    {
        // No length is set through setAudioFrameCount here. Tests about the audio's end set one
        // themselves before adding a region.
        model.resetForAudio({ u"/music/a.wav"_qs, sampleRate, 2, 0 });
        // The model is also the context object, so the connection ends with it. The lambda keeps
        // this, so a Fixture has to stay where it was built.
        QObject::connect(
            &model, &SampleListModel::requestFocusOnSample, &model, [this](const Sample& sample) {
                // The signal hands out a const reference while the list holds plain pointers,
                // hence the cast. The search compares addresses, so a sample that isn't in the
                // list would be recorded as -1.
                focused << int(model.samples().indexOf(const_cast<Sample*>(&sample)));
            });
    }

    // Rows named Sample 1.. starting at 0, 100000, ...; the last one ends up selected.
    void addRows(int count)
    {
        // Each call selects the row it adds, so from the second row on a region is cloned from the
        // one before. With count 3 the starts are 0, 100000 and 200000.
        for (int i = 0; i < count; ++i)
            model.addSample(i * 100000);
    }

    // Names in row order, so one comparison checks the count, the order and the identity of the
    // rows.
    QStringList names() const
    {
        QStringList result;
        for (const Sample* sample : model.samples())
            result << sample->name();
        return result;
    }

    // Declared first because the members below take its address: it is built before them and
    // destroyed after them.
    SampleListModel model;
    // Checks the model's structure on its signals while a test runs. In QtTest mode a broken rule,
    // such as wrong row numbers around an insertion, fails the running test.
    QAbstractItemModelTester tester { &model,
        QAbstractItemModelTester::FailureReportingMode::QtTest };
    ShownState shown { &model, ShownProperties, ShownRoles };
    // The player and the views follow the selected region's edits through this signal: an
    // edit of another row must not restart the loop.
    QSignalSpy selectionEdits { &model, &SampleListModel::selectedSampleDataChanged };
    // The rows the viewport was asked to bring into view.
    QList<int> focused;
};

// Turns a compact table entry into one flag per row: "tft" gives true, false, true. A character
// other than t counts as false.
QList<bool> flagsFrom(const QString& text)
{
    QList<bool> flags;
    for (QChar c : text)
        flags << (c == u't');
    return flags;
}

} // namespace

// QtTest runs the private slots one by one in the order declared here. The tests keep no members
// in the class, so nothing carries over from one to the next.
class TestSampleListModel : public QObject
{
    Q_OBJECT

private slots:
    void emptyList();
    void rolesAndFlags();
    void addSampleToEmptyList();
    void addSampleClonesSelection();
    void addSampleWithoutSelectionStartsFresh();
    void addSampleEstimatesTempo();
    void addSampleStaysInsideTheAudio_data();
    void addSampleStaysInsideTheAudio();
    void addedLoopsKeepTheirBarsAndTempo();
    void duplicateSample();
    void duplicateOutOfRange();
    void removeSample_data();
    void removeSample();
    void removeLastRow();
    void setSelectedIndex_data();
    void setSelectedIndex();
    void sampleEditsReachTheModel();
    void exportStates_data();
    void exportStates();
    void writeExportChoices();
    void setData_data();
    void setData();
    void handleSavedSession();
    void resetForAudio();
    void fromJsonSelection_data();
    void fromJsonSelection();
    void fromJsonSamplesAreSavedAndCanEstimate();
    void jsonRoundTrip();
    void focusOnSample();
};

// Pins the values that stand for nothing: index -1, a null sample and Unchecked. An empty list
// isn't reported as fully chosen, although no row in it is unchosen.
void TestSampleListModel::emptyList()
{
    Fixture f;
    QCOMPARE(f.model.rowCount(), 0);
    QCOMPARE(f.model.selectedIndex(), -1);
    QCOMPARE(f.model.selectedSample(), nullptr);
    QVERIFY(!f.model.hasSelectedSample());
    QVERIFY(f.model.empty());
    // Read by name as well, the way a binding does it, so a missing property declaration is
    // noticed too.
    QVERIFY(f.model.property("empty").toBool());
    QVERIFY(!f.model.hasUnsavedSamples());
    QVERIFY(!f.model.hasUnexportedSamples());
    QCOMPARE(f.model.exportState(), Qt::Unchecked);
    QCOMPARE(f.model.exportUnexportedState(), Qt::Unchecked);
    QVERIFY(!f.model.toExportAll());
    QVERIFY(!f.model.toExportUnexported());

    // With no rows these three calls have nothing to act on. In particular, the choice to export
    // all isn't remembered as a state of its own: the summary stays Unchecked.
    f.model.setToExportAll(true);
    f.model.focusOnSelectedSample();
    f.model.handleSavedSession();
    QCOMPARE(f.model.exportState(), Qt::Unchecked);
    QVERIFY(f.focused.isEmpty());
    QCOMPARE(f.shown.stale().join(u"; "), QString());
}

// Pins the role numbers and names that delegates rely on, then the answers for roles and rows the
// model doesn't have.
void TestSampleListModel::rolesAndFlags()
{
    Fixture f;
    f.addRows(1);
    const QHash<int, QByteArray> expected {
        { Qt::UserRole + 1, "name" },
        { Qt::UserRole + 2, "duration" },
        { Qt::UserRole + 3, "bpm" },
        { Qt::UserRole + 4, "beatCount" },
        { Qt::UserRole + 5, "saved" },
        { Qt::UserRole + 6, "loopsPerMinute" },
        { Qt::UserRole + 7, "toExport" },
        { Qt::UserRole + 8, "exported" },
        { Qt::UserRole + 9, "durationMode" },
    };
    QCOMPARE(f.model.roleNames(), expected);
    QCOMPARE(f.model.flags(f.model.index(0)),
        Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled);
    QCOMPARE(f.model.flags(QModelIndex()), Qt::NoItemFlags);
    // A row has no children: the list is flat, so a valid parent index must give 0.
    QCOMPARE(f.model.rowCount(f.model.index(0)), 0);
    // The standard display role isn't served, nor is the number just after the last role. Both
    // must give an invalid QVariant instead of some default value.
    QVERIFY(!f.model.data(f.model.index(0), Qt::DisplayRole).isValid());
    QVERIFY(!f.model.data(f.model.index(0), Qt::UserRole + 10).isValid());
    // The list has one row, so index 1 lies just past its end.
    QVERIFY(!f.model.data(f.model.index(1), SampleListModel::NameRole).isValid());
}

// Covers the defaults of a fresh region. One beat in 44100 frames is 60 beats per minute, and as
// the loop holds a single beat it also plays 60 times per minute.
void TestSampleListModel::addSampleToEmptyList()
{
    Fixture f;
    f.model.addSample(48000);

    QCOMPARE(f.shown.stale().join(u"; "), QString());
    QCOMPARE(f.shown.rowCount(), 1);
    QCOMPARE(f.model.selectedIndex(), 0);
    const Sample* sample = f.model.selectedSample();
    // Stops the test here if nothing is selected, before the pointer is used below.
    QVERIFY(sample);
    // The model is the QObject parent, so the sample is destroyed with it at the latest.
    QCOMPARE(sample->parent(), &f.model);
    QCOMPARE(sample->start(), 48000);
    QCOMPARE(sample->durationMode(), Sample::DurationByBeatCount);
    // A fresh region starts with whole loops per minute switched on and whole BPM switched off.
    // Clones and found loops have both off, as the tests below expect.
    QVERIFY(sample->spmOnlyInteger());
    QVERIFY(!sample->bpmOnlyInteger());
    QCOMPARE(f.model.exportState(), Qt::Checked);
    QVERIFY(f.model.toExportAll());
    QVERIFY(f.model.hasUnsavedSamples());
    QVERIFY(!f.model.empty());

    const QModelIndex row = f.model.index(0);
    QCOMPARE(row.data(SampleListModel::NameRole).toString(), u"Sample 1"_qs);
    QCOMPARE(row.data(SampleListModel::DurationRole).toLongLong(), 44100);
    QCOMPARE(row.data(SampleListModel::BpmRole).toDouble(), 60.0);
    QCOMPARE(row.data(SampleListModel::BeatCountRole).toDouble(), 1.0);
    QCOMPARE(row.data(SampleListModel::LoopsPerMinuteRole).toDouble(), 60.0);
    QCOMPARE(row.data(SampleListModel::SavedRole).toBool(), false);
    QCOMPARE(row.data(SampleListModel::ToExportRole).toBool(), true);
    QCOMPARE(row.data(SampleListModel::ExportedRole).toBool(), false);
    QCOMPARE(f.shown.property("selectedSample").value<Sample*>(), sample);
}

// With a selection present, a new region copies its length, beats and mode, but takes its own name
// and the requested start.
void TestSampleListModel::addSampleClonesSelection()
{
    Fixture f;
    f.addRows(1);
    Sample* first = f.model.sampleAt(0);
    // In beat-count mode the tempo is kept and the length follows: two beats at 60 BPM last two
    // seconds, 88200 frames.
    first->setBeatCount(2);
    QCOMPARE(first->duration(), 88200);
    QCOMPARE(f.shown.stale().join(u"; "), QString());
    QCOMPARE(f.shown.data(0, "duration").toLongLong(), 88200);
    // One edit changes both the beat count and the length, yet it must be announced once.
    QCOMPARE(f.selectionEdits.count(), 1);

    f.model.addSample(1000);

    QCOMPARE(f.shown.stale().join(u"; "), QString());
    QCOMPARE(f.model.selectedIndex(), 1);
    const Sample* second = f.model.sampleAt(1);
    QCOMPARE(second->name(), u"Sample 2"_qs);
    QCOMPARE(second->start(), 1000);
    QCOMPARE(second->duration(), 88200);
    QCOMPARE(second->beatCount(), 2.0);
    QCOMPARE(second->durationMode(), Sample::DurationByBeatCount);
    // Already in the beat-count mode, the copy keeps a clone's flags.
    QVERIFY(!second->spmOnlyInteger());
    QVERIFY(!second->bpmOnlyInteger());

    // Row 0 is no longer the selection: its edits only refresh its row.
    f.selectionEdits.clear();
    first->setName(u"kick"_qs);
    QCOMPARE(f.shown.stale().join(u"; "), QString());
    QCOMPARE(f.shown.data(0, "name").toString(), u"kick"_qs);
    QCOMPARE(f.selectionEdits.count(), 0);
}

// Without a selection the new region must not fall back on cloning the last row. The loaded rows
// differ from the defaults in rate, length and beats, so a clone would show.
void TestSampleListModel::addSampleWithoutSelectionStartsFresh()
{
    Fixture f;
    f.model.fromJson(QJsonDocument::fromJson(R"({"samples": [
        {"sampleRate": 48000, "durationTime": 10000, "beatCount": 3},
        {"sampleRate": 48000, "durationTime": 10000, "beatCount": 3}]})")
                         .object());
    // The JSON holds no selected index and the list was empty before, so nothing is selected. The
    // rest of the test depends on that.
    QCOMPARE(f.model.selectedIndex(), -1);

    f.model.addSample(0);

    const Sample* added = f.model.sampleAt(2);
    // The number counts the rows already there: two were loaded, so the added one is the third,
    // although the loaded ones were given no names.
    QCOMPARE(added->name(), u"Sample 3"_qs);
    // The rate comes from the current audio, not from the 48000 of the neighbouring rows.
    QCOMPARE(added->sampleRate(), Rate);
    QCOMPARE(added->duration(), 44100);
    QCOMPARE(added->beatCount(), 1.0);
    QCOMPARE(f.model.selectedIndex(), 2);
}

// The audio is 441000 frames long. The shortest length works out as 44100 * 60 / 32 = 82687, then
// / 60 = 1378, cut to whole frames at each division.
void TestSampleListModel::addSampleStaysInsideTheAudio_data()
{
    constexpr qint64 total = 10 * Rate;
    // The minimum length in beats of the fresh one-second beat, a thirty-second, in frames.
    constexpr qint64 shortest = Rate * 60 / 32 / 60;
    QTest::addColumn<qint64>("position");
    QTest::addColumn<qint64>("start");
    QTest::addColumn<qint64>("duration");
    // 22050 frames are left, exactly half a beat at 60 BPM, so the length shrinks and the start
    // 418950 stays.
    QTest::newRow("half a second before the end: shortened to it")
        << total - Rate / 2 << total - Rate / 2 << qint64(Rate / 2);
    // 19845 frames are left, which is 0.45 of a beat. Rounded to half a beat the region needs
    // 22050, so the start moves from 421155 back to 418950.
    QTest::newRow("rounded up to half a beat: the start moves back")
        << total - Rate * 45 / 100 << total - Rate / 2 << qint64(Rate / 2);
    // Only 300 frames are left, fewer than the minimum of 1378, so the start moves back to 439622.
    QTest::newRow("closer than the minimum: the start moves back")
        << total - 300 << total - shortest << shortest;
    QTest::newRow("at the very end") << total << total - shortest << shortest;
    // The region ends exactly at the audio's end. This guards the boundary: an end equal to the
    // frame count still fits.
    QTest::newRow("room enough: untouched") << total - Rate << total - Rate << qint64(Rate);
}

void TestSampleListModel::addSampleStaysInsideTheAudio()
{
    QFETCH(qint64, position);
    QFETCH(qint64, start);
    QFETCH(qint64, duration);
    Fixture f;
    // Must come before addSample, because the region is fitted to the audio when it is added.
    f.model.setAudioFrameCount(10 * Rate);

    f.model.addSample(position);

    const Sample* added = f.model.selectedSample();
    QVERIFY(added);
    QCOMPARE(added->start(), start);
    QCOMPARE(added->duration(), duration);
    // Follows from the two checks above as long as end() is start plus duration, and so guards
    // that relation as well.
    QVERIFY(added->end() <= 10 * Rate);
    QCOMPARE(added->durationMode(), Sample::DurationByBeatCount);
}

void TestSampleListModel::addSampleEstimatesTempo()
{
    // Declared before the Fixture, so it is destroyed after the model and the samples that hold a
    // pointer to it.
    FakeAnalysisService service(125);
    Fixture f;
    f.model.setAnalysisService(&service);

    // The estimate is asked for at the new region's start. At 125 BPM one beat lasts 44100 * 60 /
    // 125 = 21168 frames; folded to 62.5 BPM it would be 42336.
    f.model.addSample(5000);

    QCOMPARE(service.askedFrames, QList<qint64>({ 5000 }));
    const Sample* sample = f.model.sampleAt(0);
    QCOMPARE(sample->analysisService(), &service);
    // A new region reads at the music's tempo, not folded towards its default 60 BPM; the
    // whole samples-per-minute rule of the beat mode keeps 125 as it is.
    QCOMPARE(sample->duration(), 21168);
    QCOMPARE(sample->beatCount(), 1.0);
    // A new region is estimated from its position alone. Questions about a whole region come from
    // adjustBPM, as the tests further down show.
    QVERIFY(service.askedRegions.isEmpty());
    // The row is shown with the estimated length it was inserted with.
    QCOMPARE(f.shown.stale().join(u"; "), QString());
    QCOMPARE(f.shown.data(0, "duration").toLongLong(), 21168);
}

// Loops arrive with their own length, beats and tempo, which must survive. Eight beats at 126 BPM
// are 8 * 60 / 126 * 44100 = 168000 frames; four beats at 120 BPM are two seconds, 88200 frames.
void TestSampleListModel::addedLoopsKeepTheirBarsAndTempo()
{
    // 99 differs from the tempos of the loops, so a loop that was estimated again by mistake would
    // show it.
    FakeAnalysisService service(99);
    Fixture f;
    f.model.setAnalysisService(&service);
    f.model.setAudioFrameCount(10 * Rate);
    // Accounts for the single question to the service that is expected below, and puts an ordinary
    // row in front of the loops.
    f.model.addSample(0);

    // Two bars at 126 BPM, one bar at 120 and one that reaches past the audio's end.
    f.model.addLoops({ { 3 * Rate, 168000, 8, 126.0, 0.9 }, { Rate / 2, 88200, 4, 120.0, 0.6 },
        { 9 * Rate, 88200, 4, 120.0, 0.3 } });

    QCOMPARE(f.model.rowCount(), 4);
    // The first of the added loops becomes the selection, unlike repeated addSample calls, which
    // end on the last row.
    QCOMPARE(f.model.selectedIndex(), 1);
    QCOMPARE(f.shown.stale().join(u"; "), QString());
    const Sample* first = f.model.sampleAt(1);
    // Loops are numbered on their own from 1, not from the row count: this one is the second row
    // of the list.
    QCOMPARE(first->name(), u"Loop 1"_qs);
    QCOMPARE(first->start(), 3 * Rate);
    QCOMPARE(first->duration(), qint64(168000));
    QCOMPARE(first->beatCount(), 8.0);
    // The tempo is a floating-point value, so a tiny rounding difference is allowed.
    QVERIFY(qAbs(first->bpm() - 126.0) < 1e-9);
    QCOMPARE(first->durationMode(), Sample::DurationByBeatCount);
    // Either rule could bend the tempo. 126 BPM over eight beats is 15.75 loops per minute;
    // rounded to 16, the loop would shrink from 168000 to 165375 frames.
    QVERIFY(!first->spmOnlyInteger() && !first->bpmOnlyInteger());
    // The tempo came with the loop; the button still works on it.
    QCOMPARE(service.askedFrames.size(), 1);
    QCOMPARE(first->analysisService(), &service);
    QCOMPARE(f.model.sampleAt(2)->name(), u"Loop 2"_qs);
    QCOMPARE(f.model.sampleAt(2)->start(), Rate / 2);
    const Sample* last = f.model.sampleAt(3);
    QCOMPARE(last->name(), u"Loop 3"_qs);
    // This loop starts at 396900 and would end at 485100, past the 441000 frames of the audio.
    // Only the limit is checked here, not how it was fitted.
    QVERIFY(last->end() <= 10 * Rate);

    // An empty result must leave the selection alone, since there is no first loop to select.
    f.model.addLoops({});
    QCOMPARE(f.model.rowCount(), 4);
    QCOMPARE(f.model.selectedIndex(), 1);
    QCOMPARE(f.shown.stale().join(u"; "), QString());
}

// A copy takes the region itself, meaning start, length, beats and mode. The export choice and the
// start lock are set to unusual values on the original to show that they aren't copied.
void TestSampleListModel::duplicateSample()
{
    FakeAnalysisService service(90);
    Fixture f;
    f.addRows(2);
    Sample* first = f.model.sampleAt(0);
    first->setBeatCount(0.5);
    first->setToExport(false);
    first->setStartLocked(true);
    // Set only after the rows were added. Otherwise adding them would already have asked the
    // service, and the check for no questions below would fail.
    f.model.setAnalysisService(&service);
    f.model.setSelectedIndex(0);

    f.model.duplicateSample(0);

    QCOMPARE(f.shown.stale().join(u"; "), QString());
    // The copy goes directly below its original, not to the end of the list.
    QCOMPARE(f.names(), QStringList({ u"Sample 1"_qs, u"Sample 1 (copy)"_qs, u"Sample 2"_qs }));
    QCOMPARE(f.model.selectedIndex(), 1);
    Sample* copy = f.model.sampleAt(1);
    QCOMPARE(copy->start(), first->start());
    QCOMPARE(copy->duration(), first->duration());
    QCOMPARE(copy->beatCount(), 0.5);
    QCOMPARE(copy->durationMode(), first->durationMode());
    QVERIFY(copy->toExport());
    QVERIFY(!copy->startLocked());

    // The copy can estimate its tempo on request, but was not re-estimated when made.
    QCOMPARE(copy->analysisService(), &service);
    QVERIFY(service.askedFrames.isEmpty());
    service.loopAnswer = { 90.0, 0 };
    // Taken before adjustBPM, which may change the length and with it the end of the region.
    const QPair<qint64, qint64> region { copy->start(), copy->end() };
    f.selectionEdits.clear();
    copy->adjustBPM();
    QCOMPARE(service.askedRegions, (QList<QPair<qint64, qint64>> { region }));
    QCOMPARE(f.shown.stale().join(u"; "), QString());
    QCOMPARE(f.selectionEdits.count(), 1);
}

// Tests the first invalid row on either side of a two-row list. Neither call may add a row, move
// the selection or throw.
void TestSampleListModel::duplicateOutOfRange()
{
    Fixture f;
    f.addRows(2);
    f.model.duplicateSample(-1);
    f.model.duplicateSample(2);
    QCOMPARE(f.names(), QStringList({ u"Sample 1"_qs, u"Sample 2"_qs }));
    QCOMPARE(f.model.selectedIndex(), 1);
    QCOMPARE(f.shown.stale().join(u"; "), QString());
}

// Removing a row at or before the selection selects the row above the removed one, or row 0 if
// there is none. Removing a row after the selection changes nothing for it. An empty expected name
// means no selection.
void TestSampleListModel::removeSample_data()
{
    QTest::addColumn<int>("selected");
    QTest::addColumn<int>("removed");
    QTest::addColumn<QString>("expectedSelection");
    QTest::addColumn<QStringList>("expectedRows");

    // Rows Sample 1, 2, 3 (A, B, C).
    const QStringList all { u"Sample 1"_qs, u"Sample 2"_qs, u"Sample 3"_qs };
    const QStringList withoutB { u"Sample 1"_qs, u"Sample 3"_qs };
    // The selection goes to the row above the gap, index 1 - 1 = 0. It doesn't follow C to its new
    // index 1.
    QTest::newRow("C selected, B removed: A is selected") << 2 << 1 << u"Sample 1"_qs << withoutB;
    QTest::newRow("B selected, B removed: A is selected") << 1 << 1 << u"Sample 1"_qs << withoutB;
    // The index stays 0, but the region behind it is another one.
    QTest::newRow("A selected, A removed: the new first row is selected")
        << 0 << 0 << u"Sample 2"_qs << QStringList({ u"Sample 2"_qs, u"Sample 3"_qs });
    QTest::newRow("A selected, C removed: A stays selected")
        << 0 << 2 << u"Sample 1"_qs << QStringList({ u"Sample 1"_qs, u"Sample 2"_qs });
    // Guards against the removal rule turning the index -1 into a selected row.
    QTest::newRow("no selection, B removed: still none") << -1 << 1 << QString() << withoutB;
    QTest::newRow("row past the end: nothing") << 0 << 3 << u"Sample 1"_qs << all;
    QTest::newRow("negative row: nothing") << 0 << -1 << u"Sample 1"_qs << all;
}

void TestSampleListModel::removeSample()
{
    QFETCH(int, selected);
    QFETCH(int, removed);
    QFETCH(QString, expectedSelection);
    QFETCH(QStringList, expectedRows);

    Fixture f;
    f.addRows(3);
    f.model.setSelectedIndex(selected);

    f.model.removeSample(removed);

    QCOMPARE(f.names(), expectedRows);
    // Read from the shown state instead of the model, so that a region exchanged behind an
    // unchanged index counts as well.
    const auto* now = f.shown.property("selectedSample").value<Sample*>();
    QCOMPARE(now ? now->name() : QString(), expectedSelection);
    QCOMPARE(f.shown.property("hasSelectedSample").toBool(), !expectedSelection.isEmpty());
    QCOMPARE(f.shown.stale().join(u"; "), QString());
}

// Follows a removed sample through the time between leaving the list and being deleted, when
// others may still hold and edit it.
void TestSampleListModel::removeLastRow()
{
    Fixture f;
    f.addRows(1);
    // A QPointer turns null when its object is destroyed, so the test can tell a deferred deletion
    // from an immediate one.
    QPointer<Sample> removed = f.model.sampleAt(0);

    f.model.removeSample(0);

    QCOMPARE(f.shown.stale().join(u"; "), QString());
    QCOMPARE(f.model.selectedIndex(), -1);
    QVERIFY(f.model.empty());
    QCOMPARE(f.model.exportState(), Qt::Unchecked);

    // Until its deferred deletion the removed sample no longer reaches the model.
    QVERIFY(removed);
    removed->setName(u"gone"_qs);
    removed->setToExport(false);
    removed->setExported(true);
    QVERIFY(f.model.empty());
    QCOMPARE(f.model.exportState(), Qt::Unchecked);
    QVERIFY(!f.model.hasUnexportedSamples());
    QCOMPARE(f.selectionEdits.count(), 0);
    QCOMPARE(f.shown.stale().join(u"; "), QString());
    // The test never returns to an event loop, so the pending deletion has to be delivered by
    // hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(removed.isNull());
}

// An index outside the list is stored as -1, not clamped to the nearest row and not ignored in
// favour of the earlier selection.
void TestSampleListModel::setSelectedIndex_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<int>("stored");

    QTest::newRow("a row") << 0 << 2 << 2;
    QTest::newRow("7 of three rows stores -1") << 1 << 7 << -1;
    QTest::newRow("-5 stores -1") << 0 << -5 << -1;
    QTest::newRow("the same row stays selected") << 1 << 1 << 1;
    QTest::newRow("7 without a selection") << -1 << 7 << -1;
}

void TestSampleListModel::setSelectedIndex()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(int, stored);

    Fixture f;
    f.addRows(3);
    f.model.setSelectedIndex(from);

    // Written through the property system, as a binding would. It reports success even when the
    // model stores -1 for the given value.
    QVERIFY(f.model.setProperty("selectedIndex", to));

    QCOMPARE(f.model.selectedIndex(), stored);
    QCOMPARE(f.model.hasSelectedSample(), stored >= 0);
    // For -1 both sides must be null, so this also requires sampleAt to accept an index without a
    // row.
    QCOMPARE(f.model.selectedSample(), f.model.sampleAt(stored));
    QCOMPARE(f.shown.stale().join(u"; "), QString());
}

// Edits go straight to the samples, not through the model, which has to pass them on to its rows,
// its summaries and the player.
void TestSampleListModel::sampleEditsReachTheModel()
{
    Fixture f;
    f.addRows(2);
    Sample* selected = f.model.sampleAt(1);
    Sample* other = f.model.sampleAt(0);

    selected->setDuration(30000);
    other->setBeatCount(3);
    other->setExported(true);
    other->setStartLocked(true);
    other->setDurationMode(Sample::DurationByBeatPerMinute);

    QCOMPARE(f.shown.stale().join(u"; "), QString());
    // Compared with the sample's own length, so the check holds whatever length the sample settles
    // on for 30000.
    QCOMPARE(f.shown.data(1, "duration").toLongLong(), selected->duration());
    // Only the selected region's edit reaches the player and the views.
    QCOMPARE(f.selectionEdits.count(), 1);
    QCOMPARE(f.model.index(0).data(SampleListModel::DurationModeRole).toInt(),
        int(Sample::DurationByBeatPerMinute));
    QCOMPARE(f.model.index(0).data(SampleListModel::BeatCountRole).toDouble(), 3.0);
    QCOMPARE(f.model.index(0).data(SampleListModel::ExportedRole).toBool(), true);
    // Row 0 was marked as exported above, row 1 wasn't, and one such row is enough.
    QVERIFY(f.model.hasUnexportedSamples());
}

// One letter stands for one row. The states are the numbers of Qt::CheckState: 0 unchecked, 1
// partially checked, 2 checked. The second state looks only at rows that aren't exported yet.
void TestSampleListModel::exportStates_data()
{
    QTest::addColumn<QString>("toExport");
    QTest::addColumn<QString>("exported");
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("unexportedState");

    QTest::newRow("all chosen, one exported") << u"ttt"_qs << u"ftf"_qs << 2 << 2;
    QTest::newRow("none chosen") << u"fff"_qs << u"fff"_qs << 0 << 0;
    QTest::newRow("some chosen") << u"tft"_qs << u"fff"_qs << 1 << 1;
    // Row 1 is chosen, so the whole list is partial. Of the unexported rows 0 and 2 none is
    // chosen, which gives 0.
    QTest::newRow("only the exported one chosen") << u"ftf"_qs << u"ftf"_qs << 1 << 0;
    // Both unexported rows are chosen, which gives 2, while the unchosen row 1 keeps the whole
    // list at 1.
    QTest::newRow("the unexported chosen, the exported not") << u"tft"_qs << u"ftf"_qs << 1 << 2;
    // With no unexported row left the second state is 0, not 2: an empty group counts as unchosen,
    // as in an empty list.
    QTest::newRow("all exported: nothing left unexported") << u"ttt"_qs << u"ttt"_qs << 2 << 0;
}

void TestSampleListModel::exportStates()
{
    QFETCH(QString, toExport);
    QFETCH(QString, exported);
    QFETCH(int, state);
    QFETCH(int, unexportedState);

    Fixture f;
    f.addRows(3);
    const QList<bool> chosen = flagsFrom(toExport);
    const QList<bool> done = flagsFrom(exported);
    for (int row = 0; row < 3; ++row) {
        f.model.sampleAt(row)->setToExport(chosen.at(row));
        f.model.sampleAt(row)->setExported(done.at(row));
    }

    QCOMPARE(int(f.model.exportState()), state);
    QCOMPARE(int(f.model.exportUnexportedState()), unexportedState);
    // The boolean form is true only when fully checked, so a partial choice reads as false.
    QCOMPARE(f.model.property("toExportAll").toBool(), state == Qt::Checked);
    QCOMPARE(f.model.property("toExportUnexported").toBool(), unexportedState == Qt::Checked);
    // Depends on the exported flags alone. Whether a row is chosen for export plays no part.
    QCOMPARE(f.model.hasUnexportedSamples(), done.contains(false));
}

void TestSampleListModel::writeExportChoices()
{
    Fixture f;
    f.addRows(3);
    // Exported, but still chosen: this row tells the write to the unexported rows apart from the
    // write to all.
    f.model.sampleAt(1)->setExported(true);
    QCOMPARE(f.shown.stale().join(u"; "), QString());
    QCOMPARE(f.model.exportState(), Qt::Checked);
    QCOMPARE(f.model.exportUnexportedState(), Qt::Checked);

    // Reaches rows 0 and 2 only. Row 1 keeps its choice, so the whole list becomes partial while
    // the unexported part becomes unchecked.
    QVERIFY(f.model.setProperty("toExportUnexported", false));

    QCOMPARE(f.shown.stale().join(u"; "), QString());
    QCOMPARE(f.shown.data(0, "toExport").toBool(), false);
    QCOMPARE(f.shown.data(2, "toExport").toBool(), false);
    QVERIFY(f.model.sampleAt(1)->toExport());
    QCOMPARE(f.model.exportState(), Qt::PartiallyChecked);
    QCOMPARE(f.model.exportUnexportedState(), Qt::Unchecked);

    // Repeating the write must not spill over to row 1, so the partial state stays.
    f.model.setToExportUnexported(false);
    QCOMPARE(f.model.exportState(), Qt::PartiallyChecked);
    QCOMPARE(f.shown.stale().join(u"; "), QString());

    f.model.setToExportAll(true);
    QCOMPARE(f.shown.stale().join(u"; "), QString());
    QCOMPARE(f.shown.data(0, "toExport").toBool(), true);
    QCOMPARE(f.shown.data(2, "toExport").toBool(), true);
    QCOMPARE(f.model.exportState(), Qt::Checked);
}

// The export choice is the only role here that accepts a write, and only when the value changes
// something.
void TestSampleListModel::setData_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("role");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("export choice off")
        << 0 << int(SampleListModel::ToExportRole) << QVariant(false) << true;
    // A new row is already chosen for export, so writing true changes nothing and is answered with
    // false.
    QTest::newRow("unchanged export choice")
        << 0 << int(SampleListModel::ToExportRole) << QVariant(true) << false;
    QTest::newRow("name role") << 0 << int(SampleListModel::NameRole) << QVariant(u"x"_qs) << false;
    QTest::newRow("edit role") << 0 << int(Qt::EditRole) << QVariant(false) << false;
    QTest::newRow("exported role")
        << 0 << int(SampleListModel::ExportedRole) << QVariant(true) << false;
    QTest::newRow("row past the end")
        << 1 << int(SampleListModel::ToExportRole) << QVariant(false) << false;
}

void TestSampleListModel::setData()
{
    QFETCH(int, row);
    QFETCH(int, role);
    QFETCH(QVariant, value);
    QFETCH(bool, accepted);

    Fixture f;
    f.addRows(1);
    // The saved form serves as a snapshot, so a refused write is checked against everything that
    // would be stored, not just the one role.
    const QJsonObject before = f.model.toJson();

    QCOMPARE(f.model.setData(f.model.index(row), value, role), accepted);

    QCOMPARE(f.shown.stale().join(u"; "), QString());
    if (accepted) {
        QVERIFY(!f.model.sampleAt(0)->toExport());
        QCOMPARE(f.shown.data(0, "toExport").toBool(), false);
        QCOMPARE(f.model.exportState(), Qt::Unchecked);
    } else {
        QCOMPARE(f.model.toJson(), before);
    }
}

// Saving marks the rows as saved and tells both the samples and the list's listeners. A later edit
// makes the list unsaved again.
void TestSampleListModel::handleSavedSession()
{
    Fixture f;
    f.addRows(2);
    QSignalSpy firstSaved(f.model.sampleAt(0), &Sample::saveStatusChanged);
    QSignalSpy secondSaved(f.model.sampleAt(1), &Sample::saveStatusChanged);
    // The window's unsaved mark follows the list's status through this.
    QSignalSpy status(&f.model, &SampleListModel::statusChanged);
    QVERIFY(f.model.hasUnsavedSamples());

    f.model.handleSavedSession();

    QCOMPARE(f.shown.stale().join(u"; "), QString());
    QVERIFY(!f.model.hasUnsavedSamples());
    // Two rows changed their status, but the list announces it once.
    QCOMPARE(status.count(), 1);
    QVERIFY(f.model.sampleAt(0)->saved());
    QCOMPARE(f.model.index(1).data(SampleListModel::SavedRole).toBool(), true);
    QCOMPARE(firstSaved.count(), 1);
    QCOMPARE(secondSaved.count(), 1);

    // Announced again even for samples that already are saved.
    f.model.handleSavedSession();
    QCOMPARE(firstSaved.count(), 2);

    // Moving a single start is enough to make its sample, and so the whole list, unsaved.
    f.model.sampleAt(0)->setStart(7);
    QVERIFY(f.model.hasUnsavedSamples());
    QCOMPARE(f.shown.stale().join(u"; "), QString());
}

void TestSampleListModel::resetForAudio()
{
    Fixture f;
    f.addRows(2);
    QPointer<Sample> first = f.model.sampleAt(0);

    f.model.resetForAudio({ u"/music/b.flac"_qs, 48000, 2, 1234 });

    // Gone at once, without delivering deferred deletions first, unlike a sample taken out by
    // removeSample.
    QVERIFY(first.isNull());
    QCOMPARE(f.shown.stale().join(u"; "), QString());
    QCOMPARE(f.model.rowCount(), 0);
    QCOMPARE(f.model.selectedIndex(), -1);
    QVERIFY(f.model.empty());
    QCOMPARE(f.model.audioMetadata().filename, u"/music/b.flac"_qs);
    QCOMPARE(f.model.audioMetadata().sampleRate, 48000);

    // A reset of a list that is already empty must work too.
    f.model.resetForAudio({ u"/music/c.ogg"_qs, 48000, 2, 0 });
    QCOMPARE(f.model.rowCount(), 0);
    QCOMPARE(f.shown.stale().join(u"; "), QString());

    // The default length is one second at the new rate: 48000 frames now, where the fixture's
    // audio gave 44100.
    f.model.addSample(0);
    QCOMPARE(f.model.sampleAt(0)->duration(), 48000);
    QCOMPARE(f.model.sampleAt(0)->sampleRate(), 48000);
}

// Three rows exist before the load. A valid index in the JSON wins; without one the earlier index
// stays if the new list still has that row, and otherwise becomes -1.
void TestSampleListModel::fromJsonSelection_data()
{
    QTest::addColumn<int>("priorSelection");
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("selection");

    QTest::newRow("index 1 selects row 1")
        << -1 << QByteArray(R"({"samples": [{}, {}], "selectedSampleIndex": 1})") << 2 << 1;
    // The index is the earlier one, the region behind it a new one.
    QTest::newRow("the earlier index selects the new row there")
        << 0 << QByteArray(R"({"samples": [{}, {}], "selectedSampleIndex": 0})") << 2 << 0;
    QTest::newRow("index 5 of two rows leaves the selection")
        << -1 << QByteArray(R"({"samples": [{}, {}], "selectedSampleIndex": 5})") << 2 << -1;
    QTest::newRow("index -1 leaves the selection")
        << -1 << QByteArray(R"({"samples": [{}, {}], "selectedSampleIndex": -1})") << 2 << -1;
    // What is kept is the index, not the region: row 1 is a new sample afterwards.
    QTest::newRow("a missing index leaves an earlier selection")
        << 1 << QByteArray(R"({"samples": [{}, {}]})") << 2 << 1;
    QTest::newRow("a missing index with the earlier row gone selects nothing")
        << 2 << QByteArray(R"({"samples": [{}, {}]})") << 2 << -1;
    QTest::newRow("a text index reads as 0")
        << -1 << QByteArray(R"({"samples": [{}, {}], "selectedSampleIndex": "x"})") << 2 << 0;
    // 4294967296 is 2 to the power of 32. Cut down to 32 bits it would become 0 and wrongly select
    // the first row.
    QTest::newRow("an index beyond the int range is no row")
        << -1 << QByteArray(R"({"samples": [{}, {}], "selectedSampleIndex": 4294967296})") << 2
        << -1;
    // Index 0 is valid only if there is a row 0, so the sample count has to be known before the
    // index is judged.
    QTest::newRow("no samples member gives an empty list")
        << -1 << QByteArray(R"({"selectedSampleIndex": 0})") << 0 << -1;
    QTest::newRow("elements that are no objects read as empty samples")
        << -1 << QByteArray(R"({"samples": [1, "a"]})") << 2 << -1;
}

void TestSampleListModel::fromJsonSelection()
{
    QFETCH(int, priorSelection);
    QFETCH(QByteArray, json);
    QFETCH(int, rows);
    QFETCH(int, selection);

    Fixture f;
    f.addRows(3);
    f.model.setSelectedIndex(priorSelection);
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    // A typing error in a table entry would otherwise give an empty object and look like JSON
    // without samples.
    QCOMPARE(error.error, QJsonParseError::NoError);

    f.model.fromJson(document.object());

    QCOMPARE(f.model.rowCount(), rows);
    QCOMPARE(f.model.selectedIndex(), selection);
    QCOMPARE(f.model.hasSelectedSample(), selection >= 0 && selection < rows);
    QCOMPARE(f.model.empty(), rows == 0);
    // The rows are new, and so are the selection, the export summaries and the status.
    QCOMPARE(f.shown.stale().join(u"; "), QString());
}

// Loading must not count as editing and must not trigger estimates, but the loaded rows still need
// the service for later requests.
void TestSampleListModel::fromJsonSamplesAreSavedAndCanEstimate()
{
    FakeAnalysisService service(120);
    Fixture f;
    f.model.setAnalysisService(&service);
    f.model.fromJson(QJsonDocument::fromJson(R"({"samples": [
        {"sampleRate": 44100, "name": "a", "startTime": 500, "durationTime": 44100,
         "beatCount": 1, "toExport": true},
        {"sampleRate": 44100, "name": "b", "startTime": 9000, "durationTime": 22050,
         "beatCount": 1, "exported": true}], "selectedSampleIndex": 0})")
                         .object());

    QVERIFY(!f.model.hasUnsavedSamples());
    // Row a is chosen and not exported; row b is exported and doesn't mention a choice, which
    // reads as not chosen. So the list is partial, while its only unexported row is chosen.
    QCOMPARE(f.model.exportState(), Qt::PartiallyChecked);
    QCOMPARE(f.model.exportUnexportedState(), Qt::Checked);
    QVERIFY(service.askedFrames.isEmpty());

    // Loaded rows keep their tempo until asked, then use the window's estimator.
    Sample* second = f.model.sampleAt(1);
    QCOMPARE(second->analysisService(), &service);
    second->adjustBPM();
    QCOMPARE(service.askedRegions, (QList<QPair<qint64, qint64>>({ { 9000, 9000 + 22050 } })));
    // 90 folds to 45 BPM next to the row's 60.
    service.loopAnswer = { 90.0, 0 };
    f.model.sampleAt(0)->adjustBPM();
    // One beat at 45 BPM lasts 44100 * 60 / 45 = 58800 frames. Taking the 90 unfolded would have
    // given 29400.
    QCOMPARE(f.model.sampleAt(0)->duration(), 58800);
    QCOMPARE(f.shown.stale().join(u"; "), QString());
    QCOMPARE(f.shown.data(0, "duration").toLongLong(), 58800);
    // Row 0 is the selection: the player follows its new length; row 1's estimate is not it.
    QCOMPARE(f.selectionEdits.count(), 1);
    // An accepted estimate is an edit like any other, so the freshly loaded list counts as unsaved
    // again.
    QVERIFY(f.model.hasUnsavedSamples());
}

void TestSampleListModel::jsonRoundTrip()
{
    Fixture f;
    f.addRows(2);
    f.model.sampleAt(0)->setName(u"intro"_qs);
    f.model.sampleAt(1)->setBeatCount(0.25);
    f.model.setSelectedIndex(0);

    const QJsonObject json = f.model.toJson();
    // QJsonObject returns its keys sorted, so the expected order doesn't depend on how they were
    // inserted.
    QCOMPARE(json.keys(), QStringList({ u"samples"_qs, u"selectedSampleIndex"_qs }));
    // The default of -5 keeps a missing or non-numeric index from passing as the expected 0.
    QCOMPARE(json.value(u"selectedSampleIndex").toInt(-5), 0);
    const QJsonArray samples = json.value(u"samples").toArray();
    QCOMPARE(samples.size(), 2);
    QCOMPARE(samples.at(0).toObject().value(u"name").toString(), u"intro"_qs);
    QCOMPARE(samples.at(1).toObject(), f.model.sampleAt(1)->toJson());

    Fixture other;
    // Goes through the text form, as a stored session would, so numbers and names have to survive
    // printing and parsing as well.
    other.model.fromJson(QJsonDocument::fromJson(QJsonDocument(json).toJson()).object());
    // Compares the whole object, so the selection has to come back along with the rows.
    QCOMPARE(other.model.toJson(), json);
    QCOMPARE(other.model.sampleAt(1)->beatCount(), 0.25);
}

// Focusing asks the viewport to show a row and by default selects it too. Passing false leaves the
// selection where it is.
void TestSampleListModel::focusOnSample()
{
    Fixture f;
    f.addRows(3);
    f.model.setSelectedIndex(0);

    f.model.focusOnSample(2);
    QCOMPARE(f.focused, QList<int>({ 2 }));
    QCOMPARE(f.model.selectedIndex(), 2);
    QCOMPARE(f.shown.stale().join(u"; "), QString());

    f.model.focusOnSample(1, false);
    QCOMPARE(f.focused, QList<int>({ 2, 1 }));
    QCOMPARE(f.model.selectedIndex(), 2);

    // Row 3 is just past the end and -1 is below it. Neither may send a request or touch the
    // selection, with or without the flag.
    f.model.focusOnSample(3);
    f.model.focusOnSample(-1, false);
    QCOMPARE(f.focused, QList<int>({ 2, 1 }));
    QCOMPARE(f.model.selectedIndex(), 2);

    f.model.focusOnSelectedSample();
    QCOMPARE(f.focused, QList<int>({ 2, 1, 2 }));

    // With nothing selected there is no row to show, so the list of requests must not grow.
    f.model.setSelectedIndex(-1);
    f.model.focusOnSelectedSample();
    QCOMPARE(f.focused, QList<int>({ 2, 1, 2 }));
    QCOMPARE(f.shown.stale().join(u"; "), QString());
}

// Creates a QCoreApplication without a GUI, which also provides the event handling that the
// deferred deletion needs. The moc output is included below because the Q_OBJECT class is defined
// in a source file, not in a header.
QTEST_GUILESS_MAIN(TestSampleListModel)
#include "tst_samplelistmodel.moc"
