/*
 * Pins down the behaviour of Sample, a region of audio frames whose length, beat count, BPM and
 * samples per minute depend on one another. Table-driven tests put a sample into a known mode,
 * flag and lock state, attach signal spies, run one setter and compare the resulting region and
 * the number of signals. A FakeAnalysisService with preset answers stands in for tempo analysis
 * and records which frames or regions it was asked about. Further tests cover the saved and
 * exported status, cloning and the JSON form. State is set up before the spies are made, so setup
 * signals do not enter the counts.
 */
#include "samples/Sample.h"

#include "FakeAnalysisService.h"

#include <QJsonDocument>
#include <QMetaType>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <limits>

namespace {

// At this rate one beat at 60 BPM is 44100 frames, and a minute is 60 * 44100 = 2646000 frames.
// The expected lengths follow from that: beats * 2646000 / BPM for a tempo, or 2646000 / spm for
// samples per minute.
constexpr int Rate = 44100;
// Used as input only. A NaN compares unequal even to itself, so range checks written as a plain
// less-than do not catch it; the rows using it state which fallback value must come out.
constexpr double Nan = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();

// Beat count set in the free mode first, so the length follows it at 60 BPM; then the mode,
// the whole-number flags and the length lock, in the order a user would set them.
void prepare(Sample& sample, double beats, int mode, bool bpmOnly, bool spmOnly, bool locked)
{
    // This has to run while the sample is still free and unlocked. With the length locked, the
    // same call would snap the count and leave the length alone, as snapping() shows.
    sample.setBeatCount(beats);
    // A mode change can turn a whole-number flag on by itself: at 60 samples per minute, entering
    // the beat count mode sets whole spm. The flags are therefore written after the mode, which
    // lets a row ask for a mode with both flags off.
    sample.setDurationMode(static_cast<Sample::DurationMode>(mode));
    sample.setSpmOnlyInteger(spmOnly);
    // Turning one flag on turns the other off, so a row may ask for at most one of them. The two
    // comparisons below catch a row that asks for both.
    sample.setBpmOnlyInteger(bpmOnly);
    // The lock comes last because a locked length ignores typed lengths and changes how beat
    // counts are stored, which would spoil the steps above.
    sample.setDurationLocked(locked);
    // A failing QCOMPARE records the failure and returns from this helper alone; the calling test
    // function goes on.
    QCOMPARE(sample.bpmOnlyInteger(), bpmOnly);
    QCOMPARE(sample.spmOnlyInteger(), spmOnly);
}

// Maps the operation column of a table to a setter. The argument travels as a double for every
// operation, so a length loses its fraction in the cast to qint64. A misspelt operation fails the
// row rather than passing with nothing done.
void apply(Sample& sample, const QString& operation, double argument)
{
    if (operation == u"duration")
        sample.setDuration(static_cast<qint64>(argument));
    else if (operation == u"bpm")
        sample.setBpm(argument);
    else if (operation == u"beatCount")
        sample.setBeatCount(argument);
    else if (operation == u"spm")
        sample.setLoopsPerMinute(argument);
    else
        QFAIL("unknown operation in the table");
}

} // namespace

// Qt Test runs the private slots in the order of their declaration. A slot whose name ends in
// _data is not a test itself: it runs before the slot with the same name without the suffix, which
// is then called once per row. Renaming one of such a pair without the other separates the test
// from its table.
class TestSample : public QObject
{
    Q_OBJECT

private slots:
    void freshSample();

    void tempoArithmetic_data();
    void tempoArithmetic();
    void zeroBeatCountChain_data();
    void zeroBeatCountChain();

    void snapping_data();
    void snapping();
    void beatSteps_data();
    void beatSteps();

    void lockPredicates_data();
    void lockPredicates();
    void lockWritesAlwaysNotify();
    void edges_data();
    void edges();

    void onlyIntegerReapplies_data();
    void onlyIntegerReapplies();
    void onlyIntegerFlagsExclude_data();
    void onlyIntegerFlagsExclude();
    void modeSwitch_data();
    void modeSwitch();
    void freeModeClearsFlags();

    void adjustBpm_data();
    void adjustBpm();
    void adjustBpmKeepsALoopsLength_data();
    void adjustBpmKeepsALoopsLength();
    void surroundingTempoFoldsIntoOneOctave_data();
    void surroundingTempoFoldsIntoOneOctave();
    void adjustBpmWithoutService();

    void parseBeatCount_data();
    void parseBeatCount();
    void formatBeatCount_data();
    void formatBeatCount();

    void changesClearStatus_data();
    void changesClearStatus();
    void markUnsavedRunsBeforeOtherSlots();
    void setExportedClearsSaved();
    void setToExportReportsChange();

    void cloneCopiesRegionOnly();
    void roundedBpm_data();
    void roundedBpm();
    void jsonRoundTrip();
    void jsonMissingMembers();
};

void TestSample::freshSample()
{
    // The parent is declared first so that it is destroyed last. In the reverse order it would try
    // to delete the sample, which lives on the stack, as one of its children.
    QObject parent;
    Sample sample(Rate, &parent);
    QCOMPARE(sample.parent(), &parent);
    QCOMPARE(sample.start(), 0);
    QCOMPARE(sample.duration(), 44100);
    QCOMPARE(sample.end(), 44100);
    // The defaults fit together: one beat over 44100 frames at 44100 Hz is one second, hence 60
    // BPM and 60 samples per minute. Many tables below start from this state without setting it
    // again.
    QCOMPARE(sample.beatCount(), 1.0);
    QCOMPARE(sample.loopsPerMinute(), 60.0);
    QCOMPARE(sample.bpm(), 60.0);
    QCOMPARE(sample.durationMode(), Sample::FreeDuration);
    QVERIFY(sample.toExport());
    // A new sample counts as unsaved, so tests that need a saved one build it with fromJson()
    // instead.
    QVERIFY(!sample.saved());
    QVERIFY(!sample.exported());
    QVERIFY(!sample.bpmOnlyInteger());
    QVERIFY(!sample.spmOnlyInteger());
    QVERIFY(sample.name().isEmpty());
    QCOMPARE(sample.analysisService(), nullptr);
    // Compares the name under which Qt's meta type system knows the enum, including its class
    // scope. Moving or renaming the enum fails here.
    QCOMPARE(QByteArray(QMetaType::fromType<Sample::DurationMode>().name()),
        QByteArray("Sample::DurationMode"));
}

// Each row gives the state to prepare, one operation with its argument, and the region expected
// afterwards. The last column tells whether sampleDataChanged is emitted, which separates an
// ignored or ineffective write from one that took effect.
void TestSample::tempoArithmetic_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("bpmOnly");
    QTest::addColumn<bool>("spmOnly");
    QTest::addColumn<bool>("locked");
    QTest::addColumn<double>("beats");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<double>("argument");
    QTest::addColumn<qint64>("expectedDuration");
    QTest::addColumn<double>("expectedBeats");
    QTest::addColumn<bool>("notifies");

    const int free = Sample::FreeDuration;
    const int byBeats = Sample::DurationByBeatCount;
    const int byBpm = Sample::DurationByBeatPerMinute;
    const QString duration = QStringLiteral("duration");
    const QString bpm = QStringLiteral("bpm");
    const QString beatCount = QStringLiteral("beatCount");
    const QString spm = QStringLiteral("spm");

    // clang-format off
    QTest::newRow("free: a length below the minimum becomes 1000 frames")
        << free << false << false << false << 1.0 << duration << 500.0 << qint64(1000) << 1.0 << true;
    // In the free mode the typed length stands and the beat count stays, so the tempo gives way:
    // one beat over 50000 frames is 52.92 BPM.
    QTest::newRow("free: a length is taken as typed")
        << free << false << false << false << 1.0 << duration << 50000.0 << qint64(50000) << 1.0 << true;
    // 100107 / 44100 is 2.27 beats, which rounds to 2; the length is then rebuilt from the count
    // as 2 * 44100 = 88200.
    QTest::newRow("beat count: 2.27 s become exactly 2 beats at 60 BPM")
        << byBeats << false << true << false << 1.0 << duration << 100107.0 << qint64(88200) << 2.0 << true;
    // Below one beat the count goes to a fraction and not to a whole number: 19845 / 44100 = 0.45
    // becomes 1/2, which is 22050 frames.
    QTest::newRow("beat count: 0.45 s snap to half a beat")
        << byBeats << false << true << false << 1.0 << duration << 19845.0 << qint64(22050) << 0.5 << true;
    // 44500 / 44100 = 1.009 rounds to the one beat already set. The result is compared with the
    // old region, not with the typed length, so no signal is expected.
    QTest::newRow("beat count: a length rounding back to one beat changes nothing")
        << byBeats << false << true << false << 1.0 << duration << 44500.0 << qint64(44100) << 1.0 << false;
    // 33626250 frames are 762.5 beats, but as a float they read 33626248: 762 beats.
    QTest::newRow("beat count: the length is read in single precision")
        << byBeats << false << false << false << 1.0 << duration << 33626250.0 << qint64(33604200) << 762.0 << true;
    // 49833 frames are 2646000 / 49833 = 53.1 BPM for one beat. Rounded to 53, the length becomes
    // 2646000 / 53 = 49924.53, stored as 49925.
    QTest::newRow("BPM mode, whole BPM: 1.13 s give the 53 BPM length")
        << byBpm << true << false << false << 1.0 << duration << 49833.0 << qint64(49925) << 1.0 << true;
    // 50000 frames are 52.92 samples per minute, rounded to 53. The flag acts in the free mode
    // too, not just in the two quantising modes.
    QTest::newRow("whole spm: a typed length moves to the nearest whole spm")
        << free << false << true << false << 1.0 << duration << 50000.0 << qint64(49925) << 1.0 << true;
    QTest::newRow("free: BPM 120 halves the length")
        << free << false << false << false << 1.0 << bpm << 120.0 << qint64(22050) << 1.0 << true;
    // The BPM has a lower bound of 1, which for one beat is a full minute: 60 * 44100 = 2646000
    // frames. The rows for 0 and NaN end at the same length.
    QTest::newRow("free: BPM 0.5 acts as 1")
        << free << false << false << false << 1.0 << bpm << 0.5 << qint64(2646000) << 1.0 << true;
    QTest::newRow("free: BPM 0 acts as 1")
        << free << false << false << false << 1.0 << bpm << 0.0 << qint64(2646000) << 1.0 << true;
    QTest::newRow("free: BPM NaN acts as 1")
        << free << false << false << false << 1.0 << bpm << Nan << qint64(2646000) << 1.0 << true;
    // One beat at an infinite tempo has a length of 0 frames, which is raised to the minimum of
    // 1000.
    QTest::newRow("free: an infinite BPM gives the minimum length")
        << free << false << false << false << 1.0 << bpm << Inf << qint64(1000) << 1.0 << true;
    // The argument is rounded before the length is computed: 2646000 / 90 = 29400, whereas 90.4
    // would give about 29270.
    QTest::newRow("whole BPM: 90.4 is rounded to 90")
        << free << true << false << false << 1.0 << bpm << 90.4 << qint64(29400) << 1.0 << true;
    // With no beats every whole BPM rounds to a length of 0 frames; the minimum still holds.
    QTest::newRow("whole BPM with zero beats: a typed length stays at the minimum")
        << free << true << false << false << 0.0 << duration << 50000.0 << qint64(1000) << 0.0 << false;
    // Two beats at 120 BPM last one second, so the length halves from 88200 to 44100 while the
    // count stays at 2.
    QTest::newRow("beat count: a BPM change keeps the beats and moves the length")
        << byBeats << false << true << false << 2.0 << bpm << 120.0 << qint64(44100) << 2.0 << true;
    // With the length fixed, a new BPM can act on the beat count alone. One second at 90 BPM holds
    // 1.5 beats, which snap to 2, so the tempo ends at 120 BPM and not at the 90 asked for.
    QTest::newRow("duration locked: BPM 90 turns one beat into snap(1.5) = 2")
        << free << false << false << true << 1.0 << bpm << 90.0 << qint64(44100) << 2.0 << true;
    // Here the region before and after is equal and a signal is still expected, unlike the free
    // mode row that sets an equal beat count.
    QTest::newRow("duration locked: an unchanged BPM still notifies")
        << free << false << false << true << 1.0 << bpm << 60.0 << qint64(44100) << 1.0 << true;
    QTest::newRow("duration locked: beat count 0.3 snaps to a third")
        << free << false << false << true << 1.0 << beatCount << 0.3 << qint64(44100) << 1.0 / 3 << true;
    QTest::newRow("duration locked: a typed length is ignored")
        << free << false << false << true << 1.0 << duration << 500.0 << qint64(44100) << 1.0 << false;
    // Samples per minute depend on nothing but the length, so a locked length leaves them no room.
    // A BPM or a beat count can still change the count under the same lock.
    QTest::newRow("duration locked: samples per minute are ignored")
        << free << false << false << true << 1.0 << spm << 120.0 << qint64(44100) << 1.0 << false;
    // At the kept 60 BPM four beats take 4 * 44100 = 176400 frames.
    QTest::newRow("free: a beat count keeps the BPM")
        << free << false << false << false << 1.0 << beatCount << 4.0 << qint64(176400) << 4.0 << true;
    QTest::newRow("free: an equal beat count changes nothing")
        << free << false << false << false << 1.0 << beatCount << 1.0 << qint64(44100) << 1.0 << false;
    QTest::newRow("free: samples per minute 120 halve the length")
        << free << false << false << false << 1.0 << spm << 120.0 << qint64(22050) << 1.0 << true;
    // 52.6 rounds to 53, which gives the same 49925 frames as the typed length of 50000 above.
    QTest::newRow("whole spm: 52.6 samples per minute are rounded to 53")
        << free << false << true << false << 1.0 << spm << 52.6 << qint64(49925) << 1.0 << true;
    // Dividing a minute by 0 gives no finite length. This row and the NaN, negative and infinite
    // ones below expect the minimum of 1000 frames, so a bad rate does not leave the old length in
    // place.
    QTest::newRow("samples per minute 0 give the minimum length")
        << free << false << false << false << 1.0 << spm << 0.0 << qint64(1000) << 1.0 << true;
    QTest::newRow("samples per minute NaN give the minimum length")
        << free << false << false << false << 1.0 << spm << Nan << qint64(1000) << 1.0 << true;
    QTest::newRow("negative samples per minute give the minimum length")
        << free << false << false << false << 1.0 << spm << -5.0 << qint64(1000) << 1.0 << true;
    QTest::newRow("infinite samples per minute give the minimum length")
        << free << false << false << false << 1.0 << spm << Inf << qint64(1000) << 1.0 << true;
    // clang-format on
}

void TestSample::tempoArithmetic()
{
    QFETCH(int, mode);
    QFETCH(bool, bpmOnly);
    QFETCH(bool, spmOnly);
    QFETCH(bool, locked);
    QFETCH(double, beats);
    QFETCH(QString, operation);
    QFETCH(double, argument);
    QFETCH(qint64, expectedDuration);
    QFETCH(double, expectedBeats);
    QFETCH(bool, notifies);

    Sample sample(Rate, nullptr);
    prepare(sample, beats, mode, bpmOnly, spmOnly, locked);
    // Created after prepare(), whose setters emit sampleDataChanged as well.
    QSignalSpy dataSpy(&sample, &Sample::sampleDataChanged);
    apply(sample, operation, argument);

    QCOMPARE(sample.duration(), expectedDuration);
    // QCOMPARE allows doubles a small relative error, which the thirds need. Against an expected 0
    // the tolerance shrinks to nothing, so a count of zero has to be met exactly.
    QCOMPARE(sample.beatCount(), expectedBeats);
    QCOMPARE(dataSpy.count(), notifies ? 1 : 0);
    // The start stays at 0 for all operations in the table, since a length change moves the end
    // edge.
    QCOMPARE(sample.start(), 0);
}

void TestSample::zeroBeatCountChain_data()
{
    QTest::addColumn<bool>("bpmOnly");
    QTest::addColumn<double>("beatsAfterDecrement");
    QTest::addColumn<double>("beatsAfterFour");

    // 1.2 rounds to 1, and one less is 0. A zero count is kept as it is while no whole-number rule
    // is active.
    QTest::newRow("fractional BPM allowed: 1.2 steps down to 0") << false << 0.0 << 4.0;
    // The whole-BPM rule snaps the zero count to the smallest fraction; four beats at that
    // tempo are then quantised by it again.
    QTest::newRow("whole BPM: 1.2 steps down to 1/128") << true << 1.0 / 128 << 4.0;
}

// Steps the beat count down to 0 and then sets a new count from there, to show that a tempo of 0
// does not leave the sample with an unusable length.
void TestSample::zeroBeatCountChain()
{
    QFETCH(bool, bpmOnly);
    QFETCH(double, beatsAfterDecrement);
    QFETCH(double, beatsAfterFour);

    Sample sample(Rate, nullptr);
    sample.setBeatCount(1.2);
    sample.setBpmOnlyInteger(bpmOnly);
    // 1.2 * 44100 = 52920, so the tempo is still 60 BPM and switching the whole-BPM rule on
    // changes nothing yet.
    QCOMPARE(sample.duration(), 52920);

    sample.decrementBeatCount();
    QCOMPARE(sample.beatCount(), beatsAfterDecrement);
    // Zero beats, or 1/128 of a beat, would be shorter than 1000 frames, so both rows end at the
    // minimum length.
    QCOMPARE(sample.duration(), 1000);

    // What follows needs a BPM of 0. A count of 1/128 over 1000 frames has a tempo above 0.
    if (bpmOnly)
        return;
    // A BPM of 0 now divides the next length computation.
    QCOMPARE(sample.bpm(), 0.0);
    // Four beats at 0 BPM have no finite length. The count is taken and the length stays at the
    // minimum of 1000 frames.
    sample.setBeatCount(4);
    QCOMPARE(sample.duration(), 1000);
    QCOMPARE(sample.beatCount(), beatsAfterFour);
}

// Lists values on both sides of the switching points between the allowed counts. Around a third
// these are plain midpoints: 5/12 = 0.4167 between a third and a half, 7/24 = 0.2917 between a
// quarter and a third.
void TestSample::snapping_data()
{
    QTest::addColumn<double>("input");
    QTest::addColumn<double>("snapped");

    QTest::newRow("0.45 to a half") << 0.45 << 0.5;
    QTest::newRow("0.42 just above the half/third midpoint") << 0.42 << 0.5;
    QTest::newRow("0.41 just below the half/third midpoint") << 0.41 << 1.0 / 3;
    QTest::newRow("0.3 to a third") << 0.3 << 1.0 / 3;
    QTest::newRow("0.29 below the third/quarter midpoint") << 0.29 << 0.25;
    QTest::newRow("0.2 to a quarter") << 0.2 << 0.25;
    // 0.18 lies below the plain midpoint of 1/4 and 1/8, which is 0.1875, and still goes to a
    // quarter. The switch has to lie between 0.17 and 0.18, which fits the geometric mean of the
    // two, about 0.177.
    QTest::newRow("0.18 to a quarter") << 0.18 << 0.25;
    QTest::newRow("0.17 to an eighth") << 0.17 << 0.125;
    QTest::newRow("0.1 to an eighth") << 0.1 << 0.125;
    // The same holds here: the plain midpoint would be 0.0117 and would send 0.0111 down to 1/128.
    // The geometric mean, about 0.01105, lies between this row and the next.
    QTest::newRow("0.0111 above the 1/64 and 1/128 midpoint") << 0.0111 << 1.0 / 64;
    QTest::newRow("0.011 below the 1/64 and 1/128 midpoint") << 0.011 << 1.0 / 128;
    QTest::newRow("0.001 to the smallest fraction") << 0.001 << 1.0 / 128;
    // 1/128 is the lower end of the snapped range, so zero, negative numbers and NaN land on it. A
    // snapped count is therefore above 0.
    QTest::newRow("zero to the smallest fraction") << 0.0 << 1.0 / 128;
    QTest::newRow("negative to the smallest fraction") << -2.0 << 1.0 / 128;
    QTest::newRow("NaN to the smallest fraction") << Nan << 1.0 / 128;
    QTest::newRow("1.4 rounds down to 1") << 1.4 << 1.0;
    // Rounding half to even would give 2 here.
    QTest::newRow("2.5 rounds half away from zero") << 2.5 << 3.0;
}

void TestSample::snapping()
{
    QFETCH(double, input);
    QFETCH(double, snapped);

    // With the length locked, a beat count is snapped and stored as it is.
    Sample sample(Rate, nullptr);
    // In the free mode the count would be stored unsnapped, as the steps from 2.4 and 1.2 beats
    // show; the lock is what makes the snapping visible.
    sample.setDurationLocked(true);
    sample.setBeatCount(input);
    QCOMPARE(sample.beatCount(), snapped);
    QCOMPARE(sample.duration(), 44100);
}

// Below one beat the steps run through the powers of two, with 1/3 put between 1/4 and 1/2. From
// one beat up they are whole numbers.
void TestSample::beatSteps_data()
{
    QTest::addColumn<double>("from");
    QTest::addColumn<bool>("increment");
    QTest::addColumn<double>("to");

    QTest::newRow("up from 1/4 to 1/3") << 0.25 << true << 1.0 / 3;
    QTest::newRow("up from 1/3 to 1/2") << 1.0 / 3 << true << 0.5;
    QTest::newRow("up from 1/2 to 1") << 0.5 << true << 1.0;
    QTest::newRow("up from 1/8 to 1/4") << 0.125 << true << 0.25;
    QTest::newRow("up from 1 to 2") << 1.0 << true << 2.0;
    QTest::newRow("up from 2.4 to 3") << 2.4 << true << 3.0;
    // A fractional count is rounded first and stepped afterwards: 1.5 becomes 2, then 3. Stepping
    // up from 2.4 also reaches 3, by way of 2.
    QTest::newRow("up from 1.5 rounds first, to 3") << 1.5 << true << 3.0;
    // An exact 1 steps down into the fractions, whereas 1.2 in the last row rounds to 1 and ends
    // at 0.
    QTest::newRow("down from 1 to 1/2") << 1.0 << false << 0.5;
    QTest::newRow("down from 1/2 to 1/3") << 0.5 << false << 1.0 / 3;
    QTest::newRow("down from 1/3 to 1/4") << 1.0 / 3 << false << 0.25;
    QTest::newRow("down from 1/8 to 1/16") << 0.125 << false << 1.0 / 16;
    // The smallest fraction is the floor for stepping down, as it is for snapping.
    QTest::newRow("down from 1/128 stays") << 1.0 / 128 << false << 1.0 / 128;
    QTest::newRow("down from 3 to 2") << 3.0 << false << 2.0;
    // 2.5 rounds to 3 and then steps to 2, so the result is half a beat lower and not one and a
    // half.
    QTest::newRow("down from 2.5 rounds first, to 2") << 2.5 << false << 2.0;
    QTest::newRow("down from 1.2 to 0") << 1.2 << false << 0.0;
}

void TestSample::beatSteps()
{
    QFETCH(double, from);
    QFETCH(bool, increment);
    QFETCH(double, to);

    Sample sample(Rate, nullptr);
    sample.setBeatCount(from);
    // Confirms that the free mode stored the fractional start value unsnapped; otherwise the step
    // would begin from another count than the row says.
    QCOMPARE(sample.beatCount(), from);
    if (increment)
        sample.incrementBeatCount();
    else
        sample.decrementBeatCount();
    QCOMPARE(sample.beatCount(), to);
}

// The end is the start plus the length, so any two of the three determine the third. A value is
// editable when its own lock is off and the other two are not both locked.
void TestSample::lockPredicates_data()
{
    QTest::addColumn<bool>("startLocked");
    QTest::addColumn<bool>("endLocked");
    QTest::addColumn<bool>("durationLocked");
    QTest::addColumn<bool>("startEditable");
    QTest::addColumn<bool>("endEditable");
    QTest::addColumn<bool>("durationEditable");

    QTest::newRow("no lock") << false << false << false << true << true << true;
    QTest::newRow("start") << true << false << false << false << true << true;
    QTest::newRow("end") << false << true << false << true << false << true;
    QTest::newRow("duration") << false << false << true << true << true << false;
    QTest::newRow("start and end fix the length")
        << true << true << false << false << false << false;
    QTest::newRow("start and duration fix the end")
        << true << false << true << false << false << false;
    QTest::newRow("end and duration fix the start")
        << false << true << true << false << false << false;
    QTest::newRow("all") << true << true << true << false << false << false;
}

void TestSample::lockPredicates()
{
    QFETCH(bool, startLocked);
    QFETCH(bool, endLocked);
    QFETCH(bool, durationLocked);
    QFETCH(bool, startEditable);
    QFETCH(bool, endEditable);
    QFETCH(bool, durationEditable);

    Sample sample(Rate, nullptr);
    sample.setStartLocked(startLocked);
    sample.setEndLocked(endLocked);
    sample.setDurationLocked(durationLocked);
    // Reads through the property system to cover the property names as well as the results. An
    // unknown name yields an invalid QVariant, which converts to false, so the rows expecting true
    // are the ones that notice a missing property.
    QCOMPARE(sample.property("isEditableStart").toBool(), startEditable);
    QCOMPARE(sample.property("isEditableEnd").toBool(), endEditable);
    QCOMPARE(sample.property("isEditableDuration").toBool(), durationEditable);
    // Samples per minute are the length in another unit and follow its editability exactly.
    QCOMPARE(sample.property("isEditableLoopsPerMinute").toBool(), durationEditable);
}

void TestSample::lockWritesAlwaysNotify()
{
    // A sample made by fromJson() starts as saved, which lets the last check show that lock writes
    // leave that status alone.
    std::unique_ptr<Sample> sample(Sample::fromJson({ { u"sampleRate"_qs, Rate } }, nullptr));
    QVERIFY(sample->saved());
    QSignalSpy lockSpy(sample.get(), &Sample::sampleLockChanged);
    QSignalSpy dataSpy(sample.get(), &Sample::sampleDataChanged);

    sample->setStartLocked(false);
    sample->setEndLocked(true);
    // Repeats the write before it on purpose. Together with the first and last write, which set a
    // lock that is already off, it shows that the lock signal is not limited to real changes.
    sample->setEndLocked(true);
    sample->setProperty("durationLocked", false);

    QCOMPARE(lockSpy.count(), 4);
    QCOMPARE(dataSpy.count(), 0);
    QVERIFY(sample->saved());
}

// Covers the two ways of moving the start: the left edge alone, which keeps the end, and the whole
// region, which keeps the length. The expected positions show which locks each operation honours.
void TestSample::edges_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("startLocked");
    QTest::addColumn<bool>("endLocked");
    QTest::addColumn<bool>("durationLocked");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<qint64>("position");
    QTest::addColumn<qint64>("expectedStart");
    QTest::addColumn<qint64>("expectedDuration");

    const int free = Sample::FreeDuration;
    const int byBeats = Sample::DurationByBeatCount;
    const QString end = QStringLiteral("end");
    const QString left = QStringLiteral("left");
    const QString whole = QStringLiteral("whole");
    const QString startProperty = QStringLiteral("start property");
    const QString endProperty = QStringLiteral("end property");

    // The region starts at 1000 and lasts 22050 frames, so its end is 23050.
    // clang-format off
    QTest::newRow("end: only the end edge moves")
        << free << false << false << false << end << qint64(45100) << qint64(1000) << qint64(44100);
    // The end property takes the same path as setEnd(): 45100 - 1000 = 44100 frames.
    QTest::newRow("end property: only the end edge moves")
        << free << false << false << false << endProperty << qint64(45100) << qint64(1000) << qint64(44100);
    // A position at or before the start would give no positive length, so the end stops 1000
    // frames after the start.
    QTest::newRow("end: before the start gives the minimum length")
        << free << false << false << false << end << qint64(500) << qint64(1000) << qint64(1000);
    QTest::newRow("end: end locked changes nothing")
        << free << false << true << false << end << qint64(45100) << qint64(1000) << qint64(22050);
    QTest::newRow("end: start locked still moves the end")
        << free << true << false << false << end << qint64(45100) << qint64(1000) << qint64(44100);
    // The lock predicate for the end reports true when the length alone is locked, yet setEnd()
    // would have to change that length, so the write is refused.
    QTest::newRow("end: duration locked changes nothing though the end reads editable")
        << free << false << false << true << end << qint64(45100) << qint64(1000) << qint64(22050);
    QTest::newRow("left: start locked changes nothing")
        << free << true << false << false << left << qint64(500) << qint64(1000) << qint64(22050);
    // The end stays at 23050, so the length grows to 23050 - 500 = 22550.
    QTest::newRow("left: end locked moves the start and keeps the end")
        << free << false << true << false << left << qint64(500) << qint64(500) << qint64(22550);
    QTest::newRow("left: duration locked changes nothing though the start reads editable")
        << free << false << false << true << left << qint64(500) << qint64(1000) << qint64(22050);
    // The start stops 1000 frames before the end: 23050 - 1000 = 22050. The end edge is not pushed
    // along.
    QTest::newRow("left: past the end keeps the end at the minimum length")
        << free << false << false << false << left << qint64(30000) << qint64(22050) << qint64(1000);
    // The position is raised to 0 before the length is computed, so the length is 23050 and not
    // 23060.
    QTest::newRow("left: a negative position is frame 0")
        << free << false << false << false << left << qint64(-10) << qint64(0) << qint64(23050);
    // From 12500 to the end are 10550 frames, which quantise to 11025. The start is then placed
    // from the end backwards, 23050 - 11025 = 12025, and so differs from the position asked for.
    QTest::newRow("left: beat count mode quantises to a quarter beat and keeps the end")
        << byBeats << false << false << false << left << qint64(12500) << qint64(12025) << qint64(11025);
    // The 23050 frames from 0 to the end quantise back to 22050. With the end kept, the start
    // lands on 1000 again and no signal is sent.
    QTest::newRow("left: beat count mode quantising back to the same length changes nothing")
        << byBeats << false << false << false << left << qint64(0) << qint64(1000) << qint64(22050);
    // Moving the whole region keeps its length, and the locks do not stop it, not even the start
    // lock.
    QTest::newRow("whole: moves with every lock set")
        << free << true << true << true << whole << qint64(5000) << qint64(5000) << qint64(22050);
    QTest::newRow("start property: moves the whole region with every lock set")
        << free << true << true << true << startProperty << qint64(5000) << qint64(5000) << qint64(22050);
    QTest::newRow("whole: a negative position is frame 0")
        << free << false << false << false << whole << qint64(-5) << qint64(0) << qint64(22050);
    // clang-format on
}

void TestSample::edges()
{
    QFETCH(int, mode);
    QFETCH(bool, startLocked);
    QFETCH(bool, endLocked);
    QFETCH(bool, durationLocked);
    QFETCH(QString, operation);
    QFETCH(qint64, position);
    QFETCH(qint64, expectedStart);
    QFETCH(qint64, expectedDuration);

    Sample sample(Rate, nullptr);
    sample.setStart(1000);
    // Set in the free mode, where the length is taken as typed. The locks follow last because they
    // would block these writes.
    sample.setDuration(22050);
    sample.setDurationMode(static_cast<Sample::DurationMode>(mode));
    sample.setStartLocked(startLocked);
    sample.setEndLocked(endLocked);
    sample.setDurationLocked(durationLocked);
    // The table's numbers assume an end at 23050; this makes sure that the mode switch and the
    // locks have not moved the region.
    QCOMPARE(sample.end(), 23050);
    QSignalSpy dataSpy(&sample, &Sample::sampleDataChanged);

    // An operation that matches none of the names below falls through to the last branch and
    // writes the start property.
    if (operation == u"end")
        sample.setEnd(position);
    else if (operation == u"end property")
        QVERIFY(sample.setProperty("end", position));
    else if (operation == u"left")
        sample.setStart(position, false);
    else if (operation == u"whole")
        sample.setStart(position, true);
    else
        QVERIFY(sample.setProperty("start", position));

    QCOMPARE(sample.start(), expectedStart);
    QCOMPARE(sample.duration(), expectedDuration);
    // A left-edge move can change both start and length, and still one signal is expected for the
    // pair.
    const bool changed = expectedStart != 1000 || expectedDuration != 22050;
    QCOMPARE(dataSpy.count(), changed ? 1 : 0);
}

// Turning a flag on applies its rule to the present region at once. With one beat, BPM and samples
// per minute are the same number, so both flags expect the same lengths.
void TestSample::onlyIntegerReapplies_data()
{
    QTest::addColumn<bool>("bpmFlag");
    QTest::addColumn<qint64>("initialDuration");
    QTest::addColumn<qint64>("expectedDuration");

    // 50000 frames are 52.92 BPM and samples per minute, one beat.
    QTest::newRow("whole BPM rounds a fractional tempo") << true << qint64(50000) << qint64(49925);
    QTest::newRow("whole spm rounds a fractional rate") << false << qint64(50000) << qint64(49925);
    // 2646000 / 29400 is exactly 90, so the length must come through untouched and unannounced.
    QTest::newRow("whole BPM keeps an already whole tempo")
        << true << qint64(29400) << qint64(29400);
    QTest::newRow("whole spm keeps an already whole rate")
        << false << qint64(29400) << qint64(29400);
}

void TestSample::onlyIntegerReapplies()
{
    QFETCH(bool, bpmFlag);
    QFETCH(qint64, initialDuration);
    QFETCH(qint64, expectedDuration);

    Sample sample(Rate, nullptr);
    sample.setDuration(initialDuration);
    QSignalSpy flagSpy(&sample, &Sample::sampleOnlyIntegerChanged);
    QSignalSpy dataSpy(&sample, &Sample::sampleDataChanged);

    if (bpmFlag)
        sample.setBpmOnlyInteger(true);
    else
        sample.setSpmOnlyInteger(true);

    QCOMPARE(sample.duration(), expectedDuration);
    // The flag signal is sent whether or not the length had to change.
    QCOMPARE(flagSpy.count(), 1);
    QCOMPARE(dataSpy.count(), expectedDuration != initialDuration ? 1 : 0);

    // Writing the same value again is no change.
    if (bpmFlag)
        sample.setBpmOnlyInteger(true);
    else
        sample.setSpmOnlyInteger(true);
    QCOMPARE(flagSpy.count(), 1);
}

// Both orders are tested because the flags have separate setters, and each has to turn the other
// flag off.
void TestSample::onlyIntegerFlagsExclude_data()
{
    QTest::addColumn<bool>("bpmLast");

    QTest::newRow("whole BPM turned on while whole spm is on") << true;
    QTest::newRow("whole spm turned on while whole BPM is on") << false;
}

void TestSample::onlyIntegerFlagsExclude()
{
    QFETCH(bool, bpmLast);

    Sample sample(Rate, nullptr);
    if (bpmLast)
        sample.setSpmOnlyInteger(true);
    else
        sample.setBpmOnlyInteger(true);
    QSignalSpy flagSpy(&sample, &Sample::sampleOnlyIntegerChanged);

    if (bpmLast)
        sample.setBpmOnlyInteger(true);
    else
        sample.setSpmOnlyInteger(true);

    QCOMPARE(sample.bpmOnlyInteger(), bpmLast);
    QCOMPARE(sample.spmOnlyInteger(), !bpmLast);
    // One for the flag turned on, one for the other turned off.
    QCOMPARE(flagSpy.count(), 2);
    // At 60 BPM and 60 samples per minute both rules already hold, so the swap leaves the length
    // alone.
    QCOMPARE(sample.duration(), 44100);
}

// On entering a quantising mode a flag is turned on when its value is already whole. Samples per
// minute are looked at first, so at 60 of each just the whole-spm flag is set.
void TestSample::modeSwitch_data()
{
    QTest::addColumn<double>("beats");
    QTest::addColumn<qint64>("duration");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("spmOnly");
    QTest::addColumn<bool>("bpmOnly");

    QTest::newRow("60 spm into beat count turns on whole spm")
        << 1.0 << qint64(44100) << int(Sample::DurationByBeatCount) << true << false;
    QTest::newRow("both whole into BPM mode prefers whole spm")
        << 1.0 << qint64(44100) << int(Sample::DurationByBeatPerMinute) << true << false;
    // 2646000 / 50400 = 52.5 samples per minute, times two beats is 105 BPM. This is the case
    // where the second choice, whole BPM, is taken.
    QTest::newRow("only the BPM whole (52.5 spm, 105 BPM) turns on whole BPM")
        << 2.0 << qint64(50400) << int(Sample::DurationByBeatCount) << false << true;
    QTest::newRow("neither whole turns nothing on")
        << 1.0 << qint64(50000) << int(Sample::DurationByBeatPerMinute) << false << false;
}

void TestSample::modeSwitch()
{
    QFETCH(double, beats);
    QFETCH(qint64, duration);
    QFETCH(int, mode);
    QFETCH(bool, spmOnly);
    QFETCH(bool, bpmOnly);

    Sample sample(Rate, nullptr);
    // The count goes first because it changes the length in the free mode. The length set next
    // keeps the count, so both columns hold when the mode is switched.
    sample.setBeatCount(beats);
    sample.setDuration(duration);
    QCOMPARE(sample.beatCount(), beats);
    QSignalSpy modeSpy(&sample, &Sample::sampleDurationModeChanged);
    QSignalSpy dataSpy(&sample, &Sample::sampleDataChanged);

    sample.setDurationMode(static_cast<Sample::DurationMode>(mode));

    QCOMPARE(int(sample.durationMode()), mode);
    QCOMPARE(sample.spmOnlyInteger(), spmOnly);
    QCOMPARE(sample.bpmOnlyInteger(), bpmOnly);
    QCOMPARE(modeSpy.count(), 1);
    // The switch turns on only a rule that the region already meets, so neither length nor beat
    // count changes.
    QCOMPARE(dataSpy.count(), 0);
    QCOMPARE(sample.duration(), duration);

    // Switching to the mode already set is silent.
    sample.setDurationMode(static_cast<Sample::DurationMode>(mode));
    QCOMPARE(modeSpy.count(), 1);
}

void TestSample::freeModeClearsFlags()
{
    Sample sample(Rate, nullptr);
    sample.setDurationMode(Sample::DurationByBeatPerMinute);
    // The mode switch at 60 samples per minute has turned whole spm on. Turning whole BPM on
    // replaces it, so one flag is set when the free mode is entered.
    sample.setBpmOnlyInteger(true);
    QVERIFY(!sample.spmOnlyInteger());
    QSignalSpy modeSpy(&sample, &Sample::sampleDurationModeChanged);

    // Writes the enum as an int through the property system, the route a binding would take.
    sample.setProperty("durationMode", int(Sample::FreeDuration));

    QCOMPARE(sample.durationMode(), Sample::FreeDuration);
    QVERIFY(!sample.bpmOnlyInteger());
    QVERIFY(!sample.spmOnlyInteger());
    QCOMPARE(modeSpy.count(), 1);
}

// The estimate is doubled or halved until it is nearest the present 120 BPM. The new length
// expects the fraction of a frame dropped, 2646000 / 122 = 21688.52 giving 21688, whereas the
// whole-BPM rule for a typed length expects 49925 from 49924.53.
void TestSample::adjustBpm_data()
{
    QTest::addColumn<double>("estimate");
    QTest::addColumn<qint64>("expectedDuration");

    // The sample stands at 120 BPM (22050 frames, one beat).
    QTest::newRow("61 folds up to 122") << 61.0 << qint64(21688);
    QTest::newRow("250 folds down to 125") << 250.0 << qint64(21168);
    QTest::newRow("30 doubles twice to 120") << 30.0 << qint64(22050);
    QTest::newRow("480 halves twice to 120") << 480.0 << qint64(22050);
    // 85 is 35 away from 120 and 170 is 50 away, so the lower octave wins: 2646000 / 85 = 31129
    // frames.
    QTest::newRow("170 halves once to 85") << 170.0 << qint64(31129);
    QTest::newRow("90 is nearer than either octave") << 90.0 << qint64(29400);
    // An answer that is not above 0, NaN included, leaves the tempo as it was.
    QTest::newRow("0 is no estimate") << 0.0 << qint64(22050);
    QTest::newRow("a negative answer is no estimate") << -4.0 << qint64(22050);
    QTest::newRow("NaN is no estimate") << Nan << qint64(22050);
}

void TestSample::adjustBpm()
{
    QFETCH(double, estimate);
    QFETCH(qint64, expectedDuration);

    // No whole number of beats in the region: the length follows the tempo.
    FakeAnalysisService service;
    // The second value is the number of beats found. With 0 there is no count to fit into the
    // region, so the length has to move.
    service.loopAnswer = { estimate, 0 };
    Sample sample(Rate, nullptr);
    sample.setBpm(120);
    sample.setStart(12345);
    QCOMPARE(sample.duration(), 22050);
    sample.setAnalysisService(&service);

    sample.adjustBPM();

    // The service is asked about the region as start and end, not start and length, and the tempo
    // query for a single frame stays unused.
    QCOMPARE(service.askedRegions, (QList<QPair<qint64, qint64>>({ { 12345, 12345 + 22050 } })));
    QVERIFY(service.askedFrames.isEmpty());
    QCOMPARE(sample.duration(), expectedDuration);
    QCOMPARE(sample.beatCount(), 1.0);
}

// When the answer comes with a whole number of beats, the region keeps its length and takes a new
// count. The tempo before the call decides the octave, and the count is doubled or halved along
// with the tempo.
void TestSample::adjustBpmKeepsALoopsLength_data()
{
    QTest::addColumn<double>("beatCount");
    QTest::addColumn<bool>("durationLocked");
    QTest::addColumn<bool>("bpmOnlyInteger");
    QTest::addColumn<double>("answer");
    QTest::addColumn<qint64>("expectedDuration");
    QTest::addColumn<double>("expectedBeats");

    // A 4-second region; the answer is eight beats at 120 BPM unless said otherwise.
    QTest::newRow("seven beats set, eight found")
        << 7.0 << false << false << 120.0 << qint64(176400) << 8.0;
    // Four beats in 4 seconds are 60 BPM, so the answer of 120 folds down to 60 and its eight
    // beats become four. Nothing changes, and no signal is expected.
    QTest::newRow("half time kept: four beats")
        << 4.0 << false << false << 120.0 << qint64(176400) << 4.0;
    // The region stands at 180 BPM, and both 240 and 120 are 60 away from it. The expected 16
    // beats keep 240, which is nearer as a ratio: 1.33 against 1.5.
    QTest::newRow("twelve beats set, sixteen found")
        << 12.0 << false << false << 240.0 << qint64(176400) << 16.0;
    QTest::newRow("length locked") << 7.0 << true << false << 120.0 << qint64(176400) << 8.0;
    // 15 or 360 BPM is no tempo to fold towards: the answer is read between 80 and 160.
    QTest::newRow("one beat over two bars")
        << 1.0 << false << false << 120.0 << qint64(176400) << 8.0;
    QTest::newRow("twenty-four beats, 360 BPM")
        << 24.0 << false << false << 120.0 << qint64(176400) << 8.0;
    // The answer of 60 comes with 4 beats. Doubled to 120 it is nearest to 150 BPM, and the count
    // doubles with it to 8.
    QTest::newRow("ten beats, 150 BPM, folds towards it")
        << 10.0 << false << false << 60.0 << qint64(176400) << 8.0;
    // A whole-BPM region cannot keep its length at 121.5 BPM: it takes 122, length following.
    QTest::newRow("whole BPM only") << 8.0 << false << true << 121.5 << qint64(173508) << 8.0;
}

void TestSample::adjustBpmKeepsALoopsLength()
{
    QFETCH(double, beatCount);
    QFETCH(bool, durationLocked);
    QFETCH(bool, bpmOnlyInteger);
    QFETCH(double, answer);
    QFETCH(qint64, expectedDuration);
    QFETCH(double, expectedBeats);

    Sample sample(Rate, nullptr);
    sample.setBeatCount(beatCount);
    // In the free mode the count set above is kept, so the region's tempo becomes beatCount * 15
    // BPM.
    sample.setDuration(4 * Rate);
    // The row with this flag has 8 beats in 4 seconds, already a whole 120 BPM, so the rule leaves
    // the length alone; the comparison below makes sure of it.
    sample.setBpmOnlyInteger(bpmOnlyInteger);
    sample.setDurationLocked(durationLocked);
    QCOMPARE(sample.duration(), 4 * Rate);
    FakeAnalysisService service;
    // The count is the tempo times 4 seconds, cut to a whole number: 121.5 BPM gives 8.1 and so 8
    // beats.
    service.loopAnswer = { answer, int(answer * 4 / 60) };
    sample.setAnalysisService(&service);
    QSignalSpy dataSpy(&sample, &Sample::sampleDataChanged);

    sample.adjustBPM();

    QCOMPARE(sample.duration(), expectedDuration);
    QCOMPARE(sample.beatCount(), expectedBeats);
    // One signal covers length and count together, and the half-time row, where neither changes,
    // expects none.
    QCOMPARE(dataSpy.count(), expectedDuration == 4 * Rate && expectedBeats == beatCount ? 0 : 1);
}

void TestSample::surroundingTempoFoldsIntoOneOctave_data()
{
    QTest::addColumn<double>("estimate");
    QTest::addColumn<double>("expectedBpm");

    // Whatever the region's tempo before (60 BPM here), as for a region just made.
    QTest::newRow("140 stays") << 140.0 << 140.0;
    QTest::newRow("70 doubles") << 70.0 << 140.0;
    QTest::newRow("42 doubles") << 42.0 << 84.0;
    QTest::newRow("252 halves") << 252.0 << 126.0;
    // Both ends of the range from 80 to 160 belong to it, so 80 is not doubled and 160 is not
    // halved, although they are an octave apart.
    QTest::newRow("80 stays") << 80.0 << 80.0;
    QTest::newRow("160 stays") << 160.0 << 160.0;
    QTest::newRow("no estimate") << 0.0 << 60.0;
}

void TestSample::surroundingTempoFoldsIntoOneOctave()
{
    QFETCH(double, estimate);
    QFETCH(double, expectedBpm);

    // This constructor argument is the answer for a single frame, as opposed to loopAnswer, which
    // answers for a region.
    FakeAnalysisService service(estimate);
    Sample sample(Rate, nullptr);
    sample.setStart(5000);
    sample.setAnalysisService(&service);

    sample.adjustBPMToSurroundings();

    // The query is made for the region's start frame and not for its extent.
    QCOMPARE(service.askedFrames, QList<qint64>({ 5000 }));
    QVERIFY(service.askedRegions.isEmpty());
    // The length is held in whole frames, so the tempo can miss the target slightly. 160 BPM would
    // need 16537.5 frames, and a neighbouring whole number is about 0.005 BPM off.
    QVERIFY2(qAbs(sample.bpm() - expectedBpm) < 0.01, qPrintable(QString::number(sample.bpm())));
    QCOMPARE(sample.beatCount(), 1.0);
}

// A sample has no analysis service until one is set, so adjustBPM() has to accept that and leave
// the region untouched.
void TestSample::adjustBpmWithoutService()
{
    Sample sample(Rate, nullptr);
    QSignalSpy dataSpy(&sample, &Sample::sampleDataChanged);
    sample.adjustBPM();
    QCOMPARE(dataSpy.count(), 0);
    QCOMPARE(sample.duration(), 44100);
}

// Accepted texts are whole numbers from 0, decimals with a point, and 1/n for certain n. The
// notation is the same on any system, since a decimal comma is refused.
void TestSample::parseBeatCount_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<double>("beats");

    // The sample holds 2 beats before each row, so a rejected text leaves 2.
    QTest::newRow("4 with surrounding blanks") << u" 4\t"_qs << true << 4.0;
    QTest::newRow("0 is accepted") << u"0"_qs << true << 0.0;
    QTest::newRow("1/3") << u"1/3"_qs << true << 1.0 / 3;
    QTest::newRow("1/8") << u"1/8"_qs << true << 0.125;
    QTest::newRow("1/1") << u"1/1"_qs << true << 1.0;
    QTest::newRow("decimal in the C locale") << u"2.5"_qs << true << 2.5;
    // 1/6 is refused outright and not moved to the nearest allowed fraction, unlike a number that
    // goes through snapping.
    QTest::newRow("1/6 is no allowed fraction") << u"1/6"_qs << false << 2.0;
    QTest::newRow("1/0") << u"1/0"_qs << false << 2.0;
    QTest::newRow("1/-2") << u"1/-2"_qs << false << 2.0;
    QTest::newRow("negative integer") << u"-1"_qs << false << 2.0;
    QTest::newRow("negative decimal") << u"-0.5"_qs << false << 2.0;
    QTest::newRow("letters") << u"abc"_qs << false << 2.0;
    QTest::newRow("empty") << QString() << false << 2.0;
    QTest::newRow("decimal comma") << u"2,5"_qs << false << 2.0;
    QTest::newRow("infinity") << u"inf"_qs << false << 2.0;
    QTest::newRow("not a number") << u"nan"_qs << false << 2.0;
}

void TestSample::parseBeatCount()
{
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    QFETCH(double, beats);

    Sample sample(Rate, nullptr);
    sample.setBeatCount(2);
    QSignalSpy dataSpy(&sample, &Sample::sampleDataChanged);

    QCOMPARE(sample.setBeatCountFromString(text), accepted);
    QCOMPARE(sample.beatCount(), beats);
    if (!accepted) {
        // A rejected text must leave no trace: no signal, and the 88200 frames that belong to 2
        // beats.
        QCOMPARE(dataSpy.count(), 0);
        QCOMPARE(sample.duration(), 88200);
    }
}

void TestSample::formatBeatCount_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");

    QTest::newRow("2.5 rounds to 3") << 2.5 << u"3"_qs;
    QTest::newRow("1") << 1.0 << u"1"_qs;
    QTest::newRow("12.4") << 12.4 << u"12"_qs;
    QTest::newRow("one third") << 1.0 / 3 << u"1/3"_qs;
    // 0.34 is close to a third but is measured against the powers of two: 0.09 from 1/4 and 0.16
    // from 1/2. The text 1/3 belongs to the third itself, unlike snapping, where 0.3 goes to a
    // third.
    QTest::newRow("0.34 is nearest a quarter") << 0.34 << u"1/4"_qs;
    QTest::newRow("0.3 is nearest a quarter") << 0.3 << u"1/4"_qs;
    // A value below 1 is written as a fraction even when the nearest one is 1/1, while exactly 1
    // reads as a plain 1.
    QTest::newRow("0.9 reads 1/1") << 0.9 << u"1/1"_qs;
    // 0.75 is 0.25 away from both 1/1 and 1/2; a tie keeps the smaller denominator.
    QTest::newRow("3/4 ties and keeps 1/1") << 0.75 << u"1/1"_qs;
    QTest::newRow("a half") << 0.5 << u"1/2"_qs;
    QTest::newRow("an eighth") << 0.125 << u"1/8"_qs;
    // The denominators end at 65536, far beyond the 1/128 that snapping allows, so a text made
    // here need not be a count that snapping returns.
    QTest::newRow("0 reads the largest denominator") << 0.0 << u"1/65536"_qs;
}

void TestSample::formatBeatCount()
{
    QFETCH(double, value);
    QFETCH(QString, text);

    // The object is const, so the test also stops compiling if formatBeatCount() loses its const.
    const Sample sample(Rate, nullptr);
    QCOMPARE(sample.formatBeatCount(value), text);
}

// A changed name, start, length or beat count clears both saved and exported. Locks, the export
// choice, and mode or flag changes that leave the region as it was clear neither.
void TestSample::changesClearStatus_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("clears");

    QTest::newRow("rename") << u"rename"_qs << true;
    QTest::newRow("move") << u"move"_qs << true;
    QTest::newRow("length") << u"length"_qs << true;
    QTest::newRow("BPM") << u"bpm"_qs << true;
    QTest::newRow("beat count") << u"beats"_qs << true;
    QTest::newRow("same name") << u"same name"_qs << false;
    QTest::newRow("lock") << u"lock"_qs << false;
    QTest::newRow("export choice") << u"export choice"_qs << false;
    QTest::newRow("mode switch without a length change") << u"mode"_qs << false;
    QTest::newRow("whole-number flag without a length change") << u"flag"_qs << false;
}

void TestSample::changesClearStatus()
{
    QFETCH(QString, change);
    QFETCH(bool, clears);

    // Loading is used because it yields a sample that is saved and exported at once. Through the
    // setters, setExported(true) would clear the saved status.
    std::unique_ptr<Sample> sample(Sample::fromJson(
        {
            { u"sampleRate"_qs, Rate },
            { u"name"_qs, u"kick"_qs },
            { u"durationTime"_qs, 44100 },
            { u"beatCount"_qs, 1.0 },
            { u"exported"_qs, true },
        },
        nullptr));
    QVERIFY(sample->saved());
    QVERIFY(sample->exported());
    QSignalSpy savedSpy(sample.get(), &Sample::saveStatusChanged);
    QSignalSpy exportedSpy(sample.get(), &Sample::exportedChanged);

    // A change without a branch of its own ends in the last one, the whole-spm flag. One beat over
    // 44100 frames is already at 60 samples per minute, so neither that flag nor the mode switch
    // moves the length.
    if (change == u"rename")
        sample->setName(u"snare"_qs);
    else if (change == u"move")
        sample->setStart(100);
    else if (change == u"length")
        sample->setDuration(30000);
    else if (change == u"bpm")
        sample->setBpm(100);
    else if (change == u"beats")
        sample->setBeatCount(2);
    else if (change == u"same name")
        sample->setName(u"kick"_qs);
    else if (change == u"lock")
        sample->setStartLocked(true);
    else if (change == u"export choice")
        sample->setToExport(!sample->toExport());
    else if (change == u"mode")
        sample->setDurationMode(Sample::DurationByBeatCount);
    else
        sample->setSpmOnlyInteger(true);

    QCOMPARE(sample->saved(), !clears);
    QCOMPARE(sample->exported(), !clears);
    QCOMPARE(savedSpy.count(), clears ? 1 : 0);
    QCOMPARE(exportedSpy.count(), clears ? 1 : 0);
}

void TestSample::markUnsavedRunsBeforeOtherSlots()
{
    std::unique_ptr<Sample> sample(Sample::fromJson({ { u"sampleRate"_qs, Rate } }, nullptr));
    // Starts as true, so the test fails both when the slot still sees a saved sample and when the
    // signal does not arrive.
    bool savedSeen = true;
    // Slots connected directly run in the order of connection, and this one is connected after the
    // sample was built. A listener that reads saved() on this signal must already see the new
    // status.
    connect(sample.get(), &Sample::sampleDataChanged, this,
        [&savedSeen, &sample]() { savedSeen = sample->saved(); });
    // A rename is reported by sampleDataChanged too, although no part of the region moves.
    sample->setName(u"x"_qs);
    QVERIFY(!savedSeen);
}

void TestSample::setExportedClearsSaved()
{
    std::unique_ptr<Sample> sample(Sample::fromJson({ { u"sampleRate"_qs, Rate } }, nullptr));
    QStringList order;
    // Both listeners write to one list, which records the order of the two signals; two separate
    // spies would give just their counts.
    connect(sample.get(), &Sample::exportedChanged, this, [&order]() { order << u"exported"_qs; });
    connect(sample.get(), &Sample::saveStatusChanged, this, [&order]() { order << u"saved"_qs; });

    sample->setExported(true);
    QVERIFY(sample->exported());
    QVERIFY(!sample->saved());
    QCOMPARE(order, QStringList({ u"exported"_qs, u"saved"_qs }));

    sample->setExported(true);
    QCOMPARE(order.size(), 2);
    // Clearing the export status sends its own signal, but the sample is already unsaved, so no
    // second saved signal follows.
    sample->setExported(false);
    QVERIFY(!sample->exported());
    QCOMPARE(order, QStringList({ u"exported"_qs, u"saved"_qs, u"exported"_qs }));
}

void TestSample::setToExportReportsChange()
{
    Sample sample(Rate, nullptr);
    QSignalSpy spy(&sample, &Sample::sampleToExportChanged);
    // The return value tells whether the choice changed. A new sample is already chosen for
    // export, so writing true returns false and sends nothing.
    QVERIFY(!sample.setToExport(true));
    QCOMPARE(spy.count(), 0);
    QVERIFY(sample.setToExport(false));
    QVERIFY(!sample.toExport());
    QCOMPARE(spy.count(), 1);
}

void TestSample::cloneCopiesRegionOnly()
{
    FakeAnalysisService service(100);
    // Declared before the two samples that have it as parent, so both are gone when it is
    // destroyed and it has no child left to delete.
    QObject parent;
    Sample original(48000, &parent);
    original.setName(u"loop"_qs);
    original.setStart(777);
    original.setBeatCount(0.5);
    original.setDurationMode(Sample::DurationByBeatPerMinute);
    original.setBpmOnlyInteger(true);
    original.setStartLocked(true);
    original.setEndLocked(true);
    // The values from here on differ from those of a new sample, so a clone that copied them by
    // mistake would show up in the checks below.
    original.setToExport(false);
    original.setExported(true);
    original.setAnalysisService(&service);

    // The clone takes the original's parent, but the unique_ptr destroys it first, and a destroyed
    // QObject leaves its parent's list of children.
    std::unique_ptr<Sample> copy(original.clone());
    QCOMPARE(copy->parent(), &parent);
    QCOMPARE(copy->name(), u"loop"_qs);
    QCOMPARE(copy->sampleRate(), 48000);
    QCOMPARE(copy->start(), 777);
    QCOMPARE(copy->duration(), original.duration());
    QCOMPARE(copy->beatCount(), 0.5);
    QCOMPARE(copy->durationMode(), Sample::DurationByBeatPerMinute);
    // The mode is copied without the flags, so the clone stands in the BPM mode with no
    // whole-number rule in force.
    QVERIFY(!copy->bpmOnlyInteger());
    QVERIFY(!copy->spmOnlyInteger());
    QVERIFY(!copy->startLocked());
    QVERIFY(!copy->endLocked());
    QVERIFY(copy->toExport());
    QVERIFY(!copy->saved());
    QVERIFY(!copy->exported());
    QCOMPARE(copy->analysisService(), nullptr);
}

// Decimals below 0 count as 0, so -3 does not round to thousands, which would give 0.
void TestSample::roundedBpm_data()
{
    QTest::addColumn<int>("decimals");
    QTest::addColumn<double>("rounded");

    // 50000 frames at 44100 Hz are 52.92 BPM.
    QTest::newRow("two decimals") << 2 << 52.92;
    QTest::newRow("one decimal") << 1 << 52.9;
    QTest::newRow("none") << 0 << 53.0;
    QTest::newRow("negative counts as none") << -3 << 53.0;
}

void TestSample::roundedBpm()
{
    QFETCH(int, decimals);
    QFETCH(double, rounded);

    Sample sample(Rate, nullptr);
    sample.setDuration(50000);
    QCOMPARE(sample.roundedBpm(decimals), rounded);
}

// Sets members to values that differ from the defaults, writes them out and reads them back. Half
// a beat at 48000 Hz and 60 BPM is 24000 frames.
void TestSample::jsonRoundTrip()
{
    Sample sample(48000, nullptr);
    sample.setName(u"bass"_qs);
    sample.setStart(96000);
    sample.setBeatCount(0.5);
    sample.setDurationMode(Sample::DurationByBeatCount);
    // The mode switch at 120 samples per minute has turned whole spm on, and this line replaces it
    // with whole BPM. The 60 BPM are already whole, so the length stays.
    sample.setBpmOnlyInteger(true);
    sample.setToExport(false);
    sample.setExported(true);
    sample.setStartLocked(true);
    sample.setDurationLocked(true);

    const QJsonObject json = sample.toJson();
    // QJsonObject::keys() returns the keys sorted, so this list has to stay in alphabetical order.
    // A member added to toJson() has to be entered here at its sorted place.
    QStringList expectedKeys { u"beatCount"_qs, u"bpmOnlyInteger"_qs, u"durationLocked"_qs,
        u"durationMode"_qs, u"durationTime"_qs, u"endLocked"_qs, u"exported"_qs, u"name"_qs,
        u"sampleRate"_qs, u"spmOnlyInteger"_qs, u"startLocked"_qs, u"startTime"_qs,
        u"toExport"_qs };
    QCOMPARE(json.keys(), expectedKeys);
    // Despite their names, startTime and durationTime hold frames: 96000 is two seconds at 48000
    // Hz.
    QCOMPARE(json.value(u"startTime").toInteger(), 96000);
    QCOMPARE(json.value(u"durationTime").toInteger(), 24000);
    // The mode is stored as its number, so changing the order of the enum values would change what
    // existing data means.
    QCOMPARE(json.value(u"durationMode").toInt(), 1);
    QCOMPARE(json.value(u"beatCount").toDouble(), 0.5);

    // Through text, as a session file carries it.
    const QJsonObject reread = QJsonDocument::fromJson(QJsonDocument(json).toJson()).object();
    std::unique_ptr<Sample> loaded(Sample::fromJson(reread, this));
    QCOMPARE(loaded->parent(), this);
    // Comparing the two objects covers all stored members at once; the getters below check that
    // the values also reached the sample.
    QCOMPARE(loaded->toJson(), json);
    QCOMPARE(loaded->name(), u"bass"_qs);
    QCOMPARE(loaded->sampleRate(), 48000);
    QCOMPARE(loaded->duration(), 24000);
    QCOMPARE(loaded->bpm(), sample.bpm());
    // The loaded sample is saved although its exported status is set, so loading does not go
    // through the side effect that setExported(true) has.
    QVERIFY(loaded->saved());
    QVERIFY(loaded->exported());
    QVERIFY(loaded->isEditableEnd() == sample.isEditableEnd());
    QCOMPARE(loaded->analysisService(), nullptr);
}

void TestSample::jsonMissingMembers()
{
    // An unknown mode number is read as the free mode.
    std::unique_ptr<Sample> sample(
        Sample::fromJson({ { u"durationMode"_qs, 7 }, { u"name"_qs, 3 } }, nullptr));
    // Missing numbers are read as 0 and missing flags as false. The values of a new sample do not
    // apply: the length is 0, below the 1000 frames the setters keep to, and toExport is false
    // instead of true.
    QCOMPARE(sample->sampleRate(), 0);
    // The name holds the number 3 in the JSON; a value of another type reads as an empty string
    // and is not converted.
    QCOMPARE(sample->name(), QString());
    QCOMPARE(sample->start(), 0);
    QCOMPARE(sample->duration(), 0);
    QCOMPARE(sample->beatCount(), 0.0);
    QCOMPARE(sample->durationMode(), Sample::FreeDuration);
    QVERIFY(!sample->toExport());
    QVERIFY(!sample->exported());
    QVERIFY(!sample->startLocked());
    QVERIFY(sample->saved());
}

// Supplies a main() with a QCoreApplication, so the tests run without a display. The moc file is
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestSample)
#include "tst_sample.moc"
