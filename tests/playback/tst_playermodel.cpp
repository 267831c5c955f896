/*
 * Tests the player model from its property writes down to the sound that reaches the audio server.
 * Tests build a Window, which wires a sample list and an audio model to a player, load generated
 * stereo audio and then watch the player's signals, its getters or a recording. The first group
 * needs no audio server; the second plays into a test sink loaded once in initTestCase and skips
 * when no server answers. Generated frames carry their own number, so loopFault can read a
 * recording back and find any lost, altered or misplaced frame. Seeks requested by a selection are
 * deferred, so tests run the event loop before they rely on the playhead.
 */
#include "LoadedAudio.h"
#include "PulseTestSink.h"
#include "RegionsFollowAudio.h"

#include "core/data/AudioModel.h"
#include "export/SamplesExporter.h"
#include "playback/LoopingAudioSource.h"
#include "playback/PlayerModel.h"
#include "samples/Sample.h"
#include "samples/SampleListModel.h"

#include <QAbstractItemModelTester>
#include <QAudioSink>
#include <QFile>
#include <QMetaProperty>
#include <QPointer>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

namespace {

// Frame i carries (i + 1) / 2^17 on the left and its negation on the right: exact in float,
// never silent, and traceable back to its frame after the trip through the audio server.
constexpr float frameScale = 131072.0f;

// Returns interleaved stereo, 8 bytes a frame: a 4-byte float for the left channel, then one for
// the right. A float holds integers exactly up to 2^24 = 16777216, and the longest audio made here
// has 90 * 48000 = 4320000 frames, so no two frames share a value. Zero frames give an empty
// array.
QByteArray makePcm(qint64 frames)
{
    // The bytes start uninitialised, which is fine only because the loop below writes all 8 bytes
    // of every frame.
    QByteArray pcm(int(frames * 8), Qt::Uninitialized);
    for (qint64 i = 0; i < frames; ++i) {
        const float values[2] = { float(i + 1) / frameScale, -float(i + 1) / frameScale };
        std::memcpy(pcm.data() + i * 8, values, sizeof(values));
    }
    return pcm;
}

// Feeds the audio model the way a completed load does.
void loadAudio(AudioModel& audio, const QByteArray& pcm, int sampleRate)
{
    // Splits the interleaved frames into one list per channel. Bytes left over after the last
    // whole frame would be dropped by the division. The sample rate is passed on unchecked, which
    // lets the tests feed in zero and negative rates.
    const qint64 frames = pcm.size() / 8;
    QList<float> left(frames);
    QList<float> right(frames);
    for (qint64 i = 0; i < frames; ++i) {
        std::memcpy(&left[i], pcm.constData() + i * 8, 4);
        std::memcpy(&right[i], pcm.constData() + i * 8 + 4, 4);
    }
    LoadedAudio::fill(audio, left, right, sampleRate, QStringLiteral("/music/fixture.wav"));
}

// Takes the first argument of each recorded emission, in the order of emission, so a whole run of
// signals can be compared with one expected list. It suits signals whose first argument is a frame
// number.
QList<qint64> positions(const QSignalSpy& spy)
{
    QList<qint64> out;
    for (const QList<QVariant>& args : spy)
        out.append(args.at(0).toLongLong());
    return out;
}

// The models and the player of one window, without any user interface. The order of the members
// matters: the player holds pointers to the audio model and the list, and members are destroyed in
// reverse order, so it goes first while both still exist. The tester watches the list all the time
// and fails the running test if the list breaks the item model rules.
struct Window
{
    SampleListModel list;
    QAbstractItemModelTester tester { &list,
        QAbstractItemModelTester::FailureReportingMode::QtTest };
    AudioModel audio;
    RegionsFollowAudio follow { audio, list };
    PlayerModel player { &audio, &list, nullptr };
};

// What is wrong with a recording of the loop [loopStart, loopEnd) of frames made by makePcm:
// an altered frame, a frame outside the loop, a jump or a gap; empty when it played on
// unbroken. The loop's repetitions are counted.
QString loopFault(const QString& path, qint64 loopStart, qint64 loopEnd, int& repetitions)
{
    // An unreadable file and a recording that is too short are returned as faults as well, so an
    // empty string means that the checks really ran. On those early returns the repetition count
    // is left untouched, which is why callers set it to 0 first.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return file.errorString();
    const QByteArray raw = file.readAll();
    const qint64 frames = raw.size() / 8;
    // Holds the original frame number of each recorded frame. Silent frames keep -1, which lies
    // outside every loop, so a gap in the middle of the recording fails the range check further
    // down.
    QList<qint64> index(frames, -1); // -1: silence
    for (qint64 i = 0; i < frames; ++i) {
        float values[2];
        std::memcpy(values, raw.constData() + i * 8, sizeof(values));
        if (values[0] == 0.0f && values[1] == 0.0f)
            continue;
        const float scaled = values[0] * frameScale;
        // Undoes the scaling: frame 12000 was written as 12001 / 131072, which gives 12001 here
        // and index 12000. A resampled, mixed or volume-scaled value is hardly ever a whole number
        // and fails. The condition is written as a negated whole so that NaN, for which every
        // comparison is false, is reported too.
        if (!(scaled == std::round(scaled) && values[1] == -values[0]))
            return QStringLiteral("recorded frame %1 was altered: %2, %3")
                .arg(i)
                .arg(values[0])
                .arg(values[1]);
        index[i] = qint64(scaled) - 1;
    }

    // Silence before the stream started and after it stopped is the server's, not ours.
    qint64 first = 0;
    // A recording that is silent throughout moves first up to frames and leaves last at frames -
    // 1. Their difference is then -1, and the length check rejects it, as it does an empty file.
    while (first < frames && index[first] < 0)
        ++first;
    qint64 last = frames - 1;
    while (last > first && index[last] < 0)
        --last;
    // More than three loop lengths must lie between the first and the last audible frame. For a
    // loop of 2400 frames that means a distance above 7200, so that the end of the loop is passed
    // several times whatever frame the recording begins with.
    if (last - first <= 3 * (loopEnd - loopStart))
        return QStringLiteral("too little of the loop was recorded");

    repetitions = 0;
    for (qint64 i = first; i <= last; ++i) {
        const qint64 f = index[i];
        if (!(f >= loopStart && f < loopEnd))
            return QStringLiteral("recorded frame %1 is frame %2, outside the loop %3..%4")
                .arg(i)
                .arg(f)
                .arg(loopStart)
                .arg(loopEnd);
        // The first audible frame has no predecessor to compare with. It may be any frame of the
        // loop, as the recording need not catch the start of playback.
        if (i == first)
            continue;
        const qint64 previous = index[i - 1];
        const bool next = f == previous + 1;
        // The loop is half open: with 12000..14400 the last frame played is 14399, and the only
        // jump allowed is from there to 12000. Playing frame 14400 as well, or leaving out 14399,
        // is reported as a fault.
        const bool wrap = previous == loopEnd - 1 && f == loopStart;
        if (!(next || wrap))
            return QStringLiteral("recorded frame %1 jumps from frame %2 to %3")
                .arg(i)
                .arg(previous)
                .arg(f);
        // Counts the passages from the end to the start, not the full passes: a recording with
        // three wraps holds two complete passes and two parts.
        if (wrap)
            ++repetitions;
    }
    return QString();
}

} // namespace

// Qt Test runs the private slots in the order of their declaration. A slot whose name ends in
// _data fills a table for the slot of the same name, which then runs once for each row with a
// fresh Window. The slots before volumeIsClamped run without an audio server, those from there on
// begin with REQUIRE_PULSE.
class TestPlayerModel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void withoutAudioEverythingIsHarmless();
    void loadPassesThroughEmptyThenNewAudio();
    void unusableAudioGivesNoSink_data();
    void unusableAudioGivesNoSink();
    void positionWritesAreClamped_data();
    void positionWritesAreClamped();
    void loopingIsABoolProperty();
    void selectingSampleLoopsAndSeeksToItLater();
    void positionWritesAgainstLoopRange_data();
    void positionWritesAgainstLoopRange();
    void loopNeedsASelectedSample();
    void deselectingClearsTheLoop();
    void editingSelectedSampleTurnsLoopingBackOn();
    void listStatusLeavesLoopAndPlayheadAlone_data();
    void listStatusLeavesLoopAndPlayheadAlone();
    void loopRangeIsClampedToAudio_data();
    void loopRangeIsClampedToAudio();
    void pendingSeeksCollapseToLastTarget();
    void pendingSeeksAreThrottledNotDebounced();

    void volumeIsClamped_data();
    void volumeIsClamped();
    void playingToEndGoesIdleThenRestartsAtZero();
    void pauseHoldsPositionAndResumes();
    void ratesTooLowToPlayAreRefused_data();
    void ratesTooLowToPlayAreRefused();
    void seekWhilePlayingKeepsPlaying();
    void destroyedRightAfterSeeks();
    void closedRightAfterSeeks_data();
    void closedRightAfterSeeks();
    void starvedOutputIsNotTheEnd_data();
    void starvedOutputIsNotTheEnd();
    void loopedRegionPlaysWithoutGaps();
    void loopPlaysOnWhileAnExportRuns();
    void monoIsHeardInBothEars();

private:
    // Set once by initTestCase and read by REQUIRE_PULSE. While it is false, no test may use
    // m_sink.
    bool m_pulse = false;
    // Filled in when the server cannot be reached, and shown by each test that is skipped for it.
    QString m_noPulseReason;
    PulseTestSink m_sink;
};

// Belongs directly in the body of a test function: QSKIP leaves by returning from the function it
// stands in, so inside a helper it would end the helper alone and the test would go on. The
// do-while makes the macro one statement that takes a semicolon.
#define REQUIRE_PULSE()                                                                            \
    do {                                                                                           \
        if (!m_pulse)                                                                              \
            QSKIP(qPrintable(m_noPulseReason));                                                    \
    } while (false)

void TestPlayerModel::initTestCase()
{
    // A missing server is no failure: the function returns early and the tests that need sound
    // skip themselves. A server that is there but refuses the test sink does fail, as the sound
    // tests would otherwise have nothing to play to.
    m_pulse = PulseTestSink::serverReachable(&m_noPulseReason);
    if (!m_pulse)
        return;
    // The process id in the sink's name keeps two test runs on the same server apart.
    const QString error = m_sink.load(
        QStringLiteral("ondrelle_player_%1").arg(QCoreApplication::applicationPid()), 48000);
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

// Runs after an early return from initTestCase as well, so unload is also called when no sink was
// ever loaded.
void TestPlayerModel::cleanupTestCase() { m_sink.unload(); }

// Calls the player's whole interface before any audio is loaded. Nothing may change and none of
// the three signals may be emitted, so a window without a file shows no movement.
void TestPlayerModel::withoutAudioEverythingIsHarmless()
{
    Window w;
    PlayerModel& player = w.player;
    QSignalSpy volumeSpy(&player, &PlayerModel::volumeChanged);
    QSignalSpy positionSpy(&player, &PlayerModel::positionChanged);
    QSignalSpy loopSpy(&player, &PlayerModel::loopingChanged);

    QCOMPARE(player.duration(), qint64(0));
    QCOMPARE(player.position(), qint64(0));
    QCOMPARE(player.isPlaying(), false);
    QCOMPARE(player.isLooping(), false);
    QCOMPARE(player.volume(), 1.0);

    // Without audio a volume write is dropped, not kept for later: the getter goes on returning
    // 1.0.
    player.setVolume(0.25);
    QCOMPARE(player.volume(), 1.0);
    player.setPosition(1000);
    QCOMPARE(player.position(), qint64(0));
    player.setPendingPosition(500);
    // The expected warning has to be announced before the call that prints it. Qt Test also fails
    // the test if the message never comes, so this line checks that play() explains its refusal.
    QTest::ignoreMessage(QtWarningMsg, "Cannot play: Audio objects are not initialized.");
    player.play();
    player.pause();
    player.stop();
    player.setLooping(true);
    player.toggleLoop();
    player.disableLoop();
    player.updatePosition();
    // Let the deferred seek run; without audio it must not move anything either.
    QTest::qWait(3 * PlayerModel::seekIntervalMs);

    QCOMPARE(player.isPlaying(), false);
    QCOMPARE(player.isLooping(), false);
    QCOMPARE(player.position(), qint64(0));
    QCOMPARE(volumeSpy.count(), 0);
    QCOMPARE(positionSpy.count(), 0);
    QCOMPARE(loopSpy.count(), 0);
}

void TestPlayerModel::loadPassesThroughEmptyThenNewAudio()
{
    Window w;
    loadAudio(w.audio, makePcm(4410), 44100);
    w.list.addSample(1000);
    QCOMPARE(w.player.isLooping(), true);
    // The playhead has to leave 0 before the second load. Only then does the single report of
    // position 0 below show that the load moved it back.
    QTRY_COMPARE(w.player.position(), qint64(1000));

    QSignalSpy durationSpy(&w.player, &PlayerModel::durationChanged);
    QSignalSpy positionSpy(&w.player, &PlayerModel::positionChanged);
    loadAudio(w.audio, makePcm(22050), 44100);

    // The model's clear announces an empty array first, then the new one arrives.
    QCOMPARE(positions(durationSpy), (QList<qint64> { 0, 22050 }));
    // The duration is reported twice during the load but the position once: the playhead returns
    // to 0 one time, not again for the new array.
    QCOMPARE(positions(positionSpy), (QList<qint64> { 0 }));
    QCOMPARE(w.player.duration(), qint64(22050));
    QCOMPARE(w.player.position(), qint64(0));
    // The load emptied the list, and with it the loop.
    QCOMPARE(w.player.isLooping(), false);
    QCOMPARE(w.player.loopStart(), qint64(0));
    QCOMPARE(w.player.loopEnd(), qint64(0));
}

void TestPlayerModel::unusableAudioGivesNoSink_data()
{
    QTest::addColumn<qint64>("frames");
    QTest::addColumn<int>("sampleRate");

    QTest::newRow("decoding produced no frames") << qint64(0) << 44100;
    QTest::newRow("sample rate of zero") << qint64(4410) << 0;
    QTest::newRow("negative sample rate") << qint64(4410) << -8000;
}

void TestPlayerModel::unusableAudioGivesNoSink()
{
    QFETCH(qint64, frames);
    QFETCH(int, sampleRate);

    Window w;
    // Good audio comes first, so that a duration of 8820 is there to be lost. A player that
    // ignored the unusable load would keep it and fail.
    loadAudio(w.audio, makePcm(8820), 44100);
    QCOMPARE(w.player.duration(), qint64(8820));

    QSignalSpy durationSpy(&w.player, &PlayerModel::durationChanged);
    loadAudio(w.audio, makePcm(frames), sampleRate);
    QCOMPARE(w.player.duration(), qint64(0));
    // Looks at the last report alone, since a load may announce an empty array on its way. What
    // counts is that listeners end up with 0, even in the rows where 4410 frames arrived with a
    // bad sample rate.
    QCOMPARE(durationSpy.last().at(0).toLongLong(), qint64(0));
    QTest::ignoreMessage(QtWarningMsg, "Cannot play: Audio objects are not initialized.");
    w.player.play();
    QCOMPARE(w.player.isPlaying(), false);
}

void TestPlayerModel::positionWritesAreClamped_data()
{
    QTest::addColumn<qint64>("target");
    QTest::addColumn<qint64>("expected");

    QTest::newRow("negative gives frame 0") << qint64(-5) << qint64(0);
    QTest::newRow("inside is kept") << qint64(1234) << qint64(1234);
    QTest::newRow("last frame is kept") << qint64(4409) << qint64(4409);
    QTest::newRow("the end gives the last frame") << qint64(4410) << qint64(4409);
    QTest::newRow("far past the end gives the last frame") << qint64(1000000) << qint64(4409);
    // The largest 64-bit value overflows if it is multiplied or added to before it is clamped, for
    // instance when turned into a byte offset of 8 bytes a frame.
    QTest::newRow("huge gives the last frame")
        << std::numeric_limits<qint64>::max() << qint64(4409);
}

void TestPlayerModel::positionWritesAreClamped()
{
    QFETCH(qint64, target);
    QFETCH(qint64, expected);

    Window w;
    loadAudio(w.audio, makePcm(4410), 44100);
    QSignalSpy spy(&w.player, &PlayerModel::positionChanged);
    // Writes by name through the property system, as a binding would. The call returns true only
    // for a declared property that can be written.
    QVERIFY(w.player.setProperty("position", target));
    QCOMPARE(w.player.position(), expected);
    // Exactly one report is expected, and it carries the clamped frame, not the requested one:
    // writing 4410 reports 4409. Writing -5 while the playhead is already at 0 still reports 0, so
    // a write is announced even when nothing moves.
    QCOMPARE(positions(spy), (QList<qint64> { expected }));
}

void TestPlayerModel::loopingIsABoolProperty()
{
    Window w;
    const QMetaObject* meta = w.player.metaObject();
    // An unknown name gives index -1 and with it an invalid property, which the next check catches
    // before the type is looked at.
    const QMetaProperty property = meta->property(meta->indexOfProperty("looping"));
    QVERIFY(property.isValid());
    QCOMPARE(property.metaType(), QMetaType::fromType<bool>());
    QVERIFY(property.isWritable());

    loadAudio(w.audio, makePcm(44100), 44100);
    w.list.addSample(100);
    w.player.setLooping(false);
    QCOMPARE(w.player.isLooping(), false);
    // The main window's switch binds to it both ways.
    QVERIFY(w.player.setProperty("looping", true));
    QCOMPARE(w.player.property("looping").toBool(), true);
    QVERIFY(w.player.setProperty("looping", false));
    QCOMPARE(w.player.isLooping(), false);
}

// Follows one selection through its two stages. The loop range and the looping flag change at
// once, inside addSample; the playhead follows later from the event loop. The seek lands on the
// loop's start and must not switch looping off or announce it a second time.
void TestPlayerModel::selectingSampleLoopsAndSeeksToItLater()
{
    Window w;
    loadAudio(w.audio, makePcm(3 * 44100), 44100);
    QSignalSpy loopSpy(&w.player, &PlayerModel::loopingChanged);
    QSignalSpy positionSpy(&w.player, &PlayerModel::positionChanged);

    w.list.addSample(44100); // one second long at 44.1 kHz
    const Sample* sample = w.list.selectedSample();
    QVERIFY(sample);
    QCOMPARE(sample->duration(), qint64(44100));

    QCOMPARE(w.player.isLooping(), true);
    QCOMPARE(loopSpy.count(), 1);
    QCOMPARE(w.player.loopStart(), qint64(44100));
    QCOMPARE(w.player.loopEnd(), qint64(88200));
    // The seek is deferred: nothing has moved the playhead yet.
    QCOMPARE(w.player.position(), qint64(0));
    QCOMPARE(positionSpy.count(), 0);

    QTRY_COMPARE(positionSpy.count(), 1);
    QCOMPARE(positionSpy.at(0).at(0).toLongLong(), qint64(44100));
    QCOMPARE(w.player.position(), qint64(44100));
    QCOMPARE(w.player.isLooping(), true);
    QCOMPARE(loopSpy.count(), 1);
}

void TestPlayerModel::positionWritesAgainstLoopRange_data()
{
    QTest::addColumn<qint64>("target");
    QTest::addColumn<bool>("stillLooping");

    // The loop covers 44100..88200 in audio of 132300 frames, so no target in these rows is
    // clamped to the audio. The range check includes the end: 88200 keeps looping, although the
    // last frame that the loop plays is 88199.
    QTest::newRow("beyond the loop end turns looping off") << qint64(100000) << false;
    QTest::newRow("before the loop start turns looping off") << qint64(44099) << false;
    QTest::newRow("the loop start keeps looping") << qint64(44100) << true;
    QTest::newRow("inside keeps looping") << qint64(60000) << true;
    QTest::newRow("the loop end itself keeps looping") << qint64(88200) << true;
}

void TestPlayerModel::positionWritesAgainstLoopRange()
{
    QFETCH(qint64, target);
    QFETCH(bool, stillLooping);

    Window w;
    loadAudio(w.audio, makePcm(3 * 44100), 44100);
    w.list.addSample(44100);
    // Waits until the selection's own seek is done, so the write under test starts from inside the
    // loop and no earlier seek is still due.
    QTRY_COMPARE(w.player.position(), qint64(44100));

    QSignalSpy loopSpy(&w.player, &PlayerModel::loopingChanged);
    w.player.setPosition(target);
    QCOMPARE(w.player.position(), target);
    QCOMPARE(w.player.isLooping(), stillLooping);
    QCOMPARE(loopSpy.count(), stillLooping ? 0 : 1);
    // Leaving the range keeps the range itself: looping can be switched on again.
    QCOMPARE(w.player.loopStart(), qint64(44100));
    QCOMPARE(w.player.loopEnd(), qint64(88200));
}

// With audio but no selected sample there is no range to loop over. Both ways of switching looping
// on then do nothing and stay silent, rather than going on and off again.
void TestPlayerModel::loopNeedsASelectedSample()
{
    Window w;
    loadAudio(w.audio, makePcm(44100), 44100);
    QSignalSpy loopSpy(&w.player, &PlayerModel::loopingChanged);
    w.player.setLooping(true);
    QCOMPARE(w.player.isLooping(), false);
    w.player.toggleLoop();
    QCOMPARE(w.player.isLooping(), false);
    QCOMPARE(loopSpy.count(), 0);
}

void TestPlayerModel::deselectingClearsTheLoop()
{
    Window w;
    loadAudio(w.audio, makePcm(3 * 44100), 44100);
    w.list.addSample(44100);
    QCOMPARE(w.player.isLooping(), true);

    QSignalSpy loopSpy(&w.player, &PlayerModel::loopingChanged);
    // Index -1 means no selection. The range goes back to 0..0 with it, so the later toggle finds
    // nothing to loop over and emits no signal.
    w.list.setSelectedIndex(-1);
    QCOMPARE(w.player.isLooping(), false);
    QCOMPARE(loopSpy.count(), 1);
    QCOMPARE(w.player.loopStart(), qint64(0));
    QCOMPARE(w.player.loopEnd(), qint64(0));
    w.player.toggleLoop();
    QCOMPARE(w.player.isLooping(), false);
    QCOMPARE(loopSpy.count(), 1);
}

void TestPlayerModel::editingSelectedSampleTurnsLoopingBackOn()
{
    Window w;
    loadAudio(w.audio, makePcm(3 * 44100), 44100);
    w.list.addSample(44100);
    QTRY_COMPARE(w.player.position(), qint64(44100));
    w.player.toggleLoop();
    QCOMPARE(w.player.isLooping(), false);

    QSignalSpy loopSpy(&w.player, &PlayerModel::loopingChanged);
    Sample* sample = w.list.selectedSample();
    sample->setStart(50000);
    QCOMPARE(w.player.isLooping(), true);
    QCOMPARE(loopSpy.count(), 1);
    QCOMPARE(w.player.loopStart(), qint64(50000));
    // Compared with the sample's own duration, not with a fixed number, so the test holds whether
    // or not moving the start changes the length.
    QCOMPARE(w.player.loopEnd(), qint64(50000) + sample->duration());
    // The playhead was left before the moved region: it follows to the new start.
    QTRY_COMPARE(w.player.position(), qint64(50000));
}

void TestPlayerModel::listStatusLeavesLoopAndPlayheadAlone_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("export tick") << u"tick"_qs;
    QTest::newRow("all ticked") << u"all"_qs;
    QTest::newRow("exported mark") << u"exported"_qs;
    QTest::newRow("saved") << u"saved"_qs;
}

// The list's status is no new selection: with looping switched off and the playhead moved
// out of the region, none of these may loop or seek.
void TestPlayerModel::listStatusLeavesLoopAndPlayheadAlone()
{
    QFETCH(QString, change);

    Window w;
    loadAudio(w.audio, makePcm(3 * 44100), 44100);
    w.list.addSample(44100);
    w.list.addSample(0);
    // Index 0 is the sample at 44100: the list keeps samples in the order they were added, not by
    // their start. The second sample is there so that the selected one is not the last.
    w.list.setSelectedIndex(0);
    QTRY_COMPARE(w.player.position(), qint64(44100));
    w.player.toggleLoop();
    QVERIFY(!w.player.isLooping());
    // Frame 120000 lies past the region 44100..88200 but inside the 132300 frames of audio. A loop
    // or a seek set off by mistake would therefore be seen in the position.
    w.player.setPosition(120000);

    QSignalSpy loopSpy(&w.player, &PlayerModel::loopingChanged);
    QSignalSpy positionSpy(&w.player, &PlayerModel::positionChanged);
    QSignalSpy statusSpy(&w.list, &SampleListModel::statusChanged);
    if (change == u"tick")
        QVERIFY(w.list.setData(w.list.index(0), false, SampleListModel::ToExportRole));
    else if (change == u"all")
        w.list.setToExportUnexported(false);
    else if (change == u"exported")
        w.list.sampleAt(0)->setExported(true);
    else
        w.list.handleSavedSession();
    // Proves that the chosen change really reached the list. Without it a change that did nothing
    // would pass all the checks below.
    QVERIFY(statusSpy.count() > 0);

    // Longer than the deferred seek's delay, so a seek requested would have happened.
    QTest::qWait(120);
    QVERIFY(!w.player.isLooping());
    QCOMPARE(loopSpy.count(), 0);
    QCOMPARE(positionSpy.count(), 0);
    QCOMPARE(w.player.position(), qint64(120000));
}

void TestPlayerModel::loopRangeIsClampedToAudio_data()
{
    QTest::addColumn<qint64>("sampleStart");
    QTest::addColumn<bool>("looping");
    QTest::addColumn<qint64>("loopStart");
    QTest::addColumn<qint64>("loopEnd");

    // The audio is 1.5 s long and every new sample 1 s, or what remains of the audio.
    QTest::newRow("sample reaching past the end loops up to the end")
        << qint64(44100) << true << qint64(44100) << qint64(66150);
    QTest::newRow("sample starting at the end does not loop")
        << qint64(66150) << false << qint64(0) << qint64(0);
    QTest::newRow("sample starting past the end does not loop")
        << qint64(100000) << false << qint64(0) << qint64(0);
}

void TestPlayerModel::loopRangeIsClampedToAudio()
{
    QFETCH(qint64, sampleStart);
    QFETCH(bool, looping);
    QFETCH(qint64, loopStart);
    QFETCH(qint64, loopEnd);

    Window w;
    loadAudio(w.audio, makePcm(66150), 44100);
    w.list.addSample(sampleStart);
    // A new region is kept inside the audio; moved afterwards, it can reach past the end.
    w.list.selectedSample()->setStart(sampleStart);
    QCOMPARE(w.list.selectedSample()->start(), sampleStart);
    QCOMPARE(w.player.isLooping(), looping);
    QCOMPARE(w.player.loopStart(), loopStart);
    QCOMPARE(w.player.loopEnd(), loopEnd);
    // Two toggles must end where they began. A valid range goes off and on again; an empty range,
    // 0..0, has to refuse both times, so toggling cannot start a loop that has no frames.
    w.player.toggleLoop();
    w.player.toggleLoop();
    QCOMPARE(w.player.isLooping(), looping);
}

void TestPlayerModel::pendingSeeksCollapseToLastTarget()
{
    Window w;
    loadAudio(w.audio, makePcm(44100), 44100);
    QSignalSpy spy(&w.player, &PlayerModel::positionChanged);

    w.player.setPendingPosition(1000);
    // Events are run between the requests to show that a request waits for its delay and is not
    // carried out on the next turn of the event loop.
    QCoreApplication::processEvents();
    w.player.setPendingPosition(2000);
    QCoreApplication::processEvents();
    w.player.setPendingPosition(3000);
    QCOMPARE(w.player.position(), qint64(0));

    QTRY_COMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toLongLong(), qint64(3000));
    QCOMPARE(w.player.position(), qint64(3000));
    // Nothing else is pending: no second seek follows.
    QTest::qWait(4 * PlayerModel::seekIntervalMs);
    QCOMPARE(spy.count(), 1);
}

void TestPlayerModel::pendingSeeksAreThrottledNotDebounced()
{
    // A playhead dragged without pause must still follow while the drag goes on.
    Window w;
    loadAudio(w.audio, makePcm(44100), 44100);
    QSignalSpy spy(&w.player, &PlayerModel::positionChanged);

    int requests = 0;
    // The timer is declared after everything its lambda refers to, so it is destroyed first and
    // cannot fire into a window or a counter that is gone.
    QTimer dragger;
    dragger.setInterval(5);
    connect(&dragger, &QTimer::timeout, [&] {
        // Targets run from 10 to 4000, so the first seek that happens reports something above 0.
        // At 5 ms apart, 400 requests take about two seconds.
        w.player.setPendingPosition(10 * ++requests);
        if (requests == 400)
            dragger.stop();
    });
    dragger.start();
    // The wait ends with the first seek or with the last request. If each new request restarted
    // the delay, no seek could happen before the requests stopped, and the check on the next line
    // would find the timer inactive.
    QTRY_VERIFY_WITH_TIMEOUT(spy.count() > 0 || !dragger.isActive(), 30000);
    QVERIFY2(dragger.isActive(), "no seek happened until the requests stopped");
    QVERIFY(spy.at(0).at(0).toLongLong() > 0);
    dragger.stop();
}

void TestPlayerModel::volumeIsClamped_data()
{
    QTest::addColumn<double>("written");
    QTest::addColumn<double>("stored");

    QTest::newRow("above 1 stores 1") << 1.5 << 1.0;
    QTest::newRow("negative stores 0") << -0.2 << 0.0;
    QTest::newRow("0 stores 0") << 0.0 << 0.0;
    QTest::newRow("inside is kept") << 0.3 << 0.3;
    // NaN compares false with every bound, so a plain minimum and maximum can let it through. It
    // has to come out as silence.
    QTest::newRow("NaN stores 0") << std::nan("") << 0.0;
}

void TestPlayerModel::volumeIsClamped()
{
    REQUIRE_PULSE();
    QFETCH(double, written);
    QFETCH(double, stored);

    Window w;
    w.player.setAudioDevice(m_sink.device());
    loadAudio(w.audio, makePcm(4800), 48000);
    // Starts from 0.6, which no row stores, so every write is a real change and one signal is due
    // each time. From the initial 1.0, the row that stores 1 would change nothing.
    w.player.setVolume(0.6);
    QSignalSpy spy(&w.player, &PlayerModel::volumeChanged);
    QVERIFY(w.player.setProperty("volume", written));
    // The value read back may be off by up to 1e-6, the signal's value by far less. Passing 0.3
    // through a float shifts it by about 1e-8: that is accepted here but not in the signal, which
    // must carry the clamped double.
    QVERIFY(std::abs(w.player.volume() - stored) < 1e-6);
    QCOMPARE(spy.count(), 1);
    QVERIFY(std::abs(spy.at(0).at(0).toDouble() - stored) < 1e-12);
}

void TestPlayerModel::playingToEndGoesIdleThenRestartsAtZero()
{
    REQUIRE_PULSE();
    Window w;
    w.player.setAudioDevice(m_sink.device());
    // A quarter of a second, 12000 frames, so the end comes quickly.
    loadAudio(w.audio, makePcm(48000 / 4), 48000);
    QSignalSpy playingSpy(&w.player, &PlayerModel::playingChanged);
    QSignalSpy positionSpy(&w.player, &PlayerModel::positionChanged);

    w.player.play();
    QVERIFY(w.player.isPlaying());
    QTRY_VERIFY_WITH_TIMEOUT(!w.player.isPlaying(), 20000);
    // One change for starting and one for reaching the end; a short drop-out in between would add
    // more.
    QCOMPARE(playingSpy.count(), 2);
    // Playback ends at the duration itself, 12000, one past the last frame. A position write
    // cannot get there, as it is clamped to 11999.
    QCOMPARE(w.player.position(), w.player.duration());
    QCOMPARE(positionSpy.last().at(0).toLongLong(), w.player.duration());
    // The playhead only ever moved forwards on the way.
    const QList<qint64> seen = positions(positionSpy);
    QVERIFY(std::is_sorted(seen.begin(), seen.end()));

    positionSpy.clear();
    w.player.play();
    QVERIFY(w.player.isPlaying());
    // The return to 0 must be reported inside play(), before the event loop runs, so that no
    // listener sees the playhead start from the end.
    QVERIFY(!positionSpy.isEmpty());
    QCOMPARE(positionSpy.first().at(0).toLongLong(), qint64(0));
    w.player.stop();
    QVERIFY(!w.player.isPlaying());
}

void TestPlayerModel::pauseHoldsPositionAndResumes()
{
    REQUIRE_PULSE();
    Window w;
    w.player.setAudioDevice(m_sink.device());
    loadAudio(w.audio, makePcm(48000 * 10), 48000);

    w.player.play();
    QTRY_VERIFY(w.player.position() > 0);
    w.player.pause();
    QVERIFY(!w.player.isPlaying());
    const qint64 held = w.player.position();
    // The spy is created after the pause, so a last report made while pausing does not count. From
    // here on the position has to stand still for ten report intervals.
    QSignalSpy positionSpy(&w.player, &PlayerModel::positionChanged);
    QTest::qWait(10 * PlayerModel::positionIntervalMs);
    QCOMPARE(positionSpy.count(), 0);
    QCOMPARE(w.player.position(), held);

    w.player.play();
    QVERIFY(w.player.isPlaying());
    QTRY_VERIFY(w.player.position() > held);
    w.player.stop();
    QVERIFY(!w.player.isPlaying());
    // Stopping leaves the playhead where it was; it does not go back to the start.
    QVERIFY(w.player.position() > held);
}

void TestPlayerModel::ratesTooLowToPlayAreRefused_data()
{
    QTest::addColumn<int>("sampleRate");
    QTest::addColumn<bool>("plays");
    QTest::newRow("1 Hz") << 1 << false;
    QTest::newRow("40 Hz") << 40 << false;
    QTest::newRow("49 Hz") << 49 << false;
    // 49 and 50 Hz stand on either side of the limit. Rates below it still load with their full
    // duration, unlike zero and negative rates, and it is play() that refuses them.
    QTest::newRow("50 Hz") << 50 << true;
    QTest::newRow("8000 Hz") << 8000 << true;
}

void TestPlayerModel::ratesTooLowToPlayAreRefused()
{
    REQUIRE_PULSE();
    QFETCH(int, sampleRate);
    QFETCH(bool, plays);
    Window w;
    w.player.setAudioDevice(m_sink.device());
    loadAudio(w.audio, makePcm(qint64(sampleRate) * 20), sampleRate);
    QCOMPARE(w.player.duration(), qint64(sampleRate) * 20);

    if (!plays) {
        QTest::ignoreMessage(QtWarningMsg,
            qPrintable(QStringLiteral("Cannot play: %1 Hz is below the lowest rate the audio "
                                      "output can play, 50 Hz.")
                           .arg(sampleRate)));
    }
    w.player.play();
    QCOMPARE(w.player.isPlaying(), plays);
    if (plays)
        QTRY_VERIFY(w.player.position() > 0);
    else
        QTest::qWait(200);

    // Seeking and looping still work, playing or not.
    w.player.setPosition(sampleRate * 10);
    QCOMPARE(w.player.isPlaying(), plays);
    // A player that is running may already have moved on from the target, hence at least and not
    // equal.
    QVERIFY(w.player.position() >= sampleRate * 10);
    w.player.stop();
    QVERIFY(!w.player.isPlaying());
}

void TestPlayerModel::seekWhilePlayingKeepsPlaying()
{
    REQUIRE_PULSE();
    Window w;
    w.player.setAudioDevice(m_sink.device());
    loadAudio(w.audio, makePcm(48000 * 10), 48000);

    w.player.play();
    QTRY_VERIFY(w.player.position() > 0);
    QSignalSpy positionSpy(&w.player, &PlayerModel::positionChanged);
    w.player.setPosition(48000 * 5);
    QVERIFY(w.player.isPlaying());
    QTRY_VERIFY(!positionSpy.isEmpty());
    // Every report after the seek comes from the new place, none from the old one.
    QTRY_VERIFY(positionSpy.count() >= 3);
    for (const qint64 p : positions(positionSpy))
        QVERIFY2(p >= 48000 * 5, qPrintable(QString::number(p)));
    w.player.stop();
}

// A window may go away before the event loop has run the deferred deletion of the sinks its
// seeks replaced; none of them may outlive the source it was reading from.
void TestPlayerModel::destroyedRightAfterSeeks()
{
    REQUIRE_PULSE();
    auto w = std::make_unique<Window>();
    w->player.setAudioDevice(m_sink.device());
    loadAudio(w->audio, makePcm(48000 * 10), 48000);
    w->player.play();
    QTRY_VERIFY(w->player.position() > 0);
    w->player.setPosition(48000 * 2);
    w->player.setPosition(48000 * 4);

    const QPointer<LoopingAudioSource> source = w->player.findChild<LoopingAudioSource*>();
    QVERIFY(source);
    const QList<QAudioSink*> sinks = w->player.findChildren<QAudioSink*>();
    // One sink in use and two replaced by the seeks. The replaced ones are still children of the
    // player, because no event loop has run since to delete them.
    QCOMPARE(sinks.size(), 3);
    int destroyedBeforeSource = 0;
    for (QAudioSink* sink : sinks) {
        // The lambda holds its own copy of the tracking pointer, which turns null once the source
        // is destroyed. A sink therefore counts only if the source still existed when the sink
        // went.
        connect(sink, &QObject::destroyed, this,
            [&destroyedBeforeSource, source] { destroyedBeforeSource += source ? 1 : 0; });
    }
    w.reset();
    QCOMPARE(destroyedBeforeSource, 3);
    // Runs the deletions still posted inside this test, so that trouble caused by them shows up
    // here and not in a later test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TestPlayerModel::closedRightAfterSeeks_data()
{
    QTest::addColumn<bool>("seekDone");

    QTest::newRow("seek still due") << false;
    QTest::newRow("seek done, old output not yet deleted") << true;
}

// Deleting an output runs the event loop inside Qt's PulseAudio backend, so whatever is due
// then (a throttled seek, another window closing, an old output's deletion) happens while a
// player is going away.
void TestPlayerModel::closedRightAfterSeeks()
{
    REQUIRE_PULSE();
    QFETCH(bool, seekDone);
    // Makes the window an object that deleteLater can be called on, since Window itself is a plain
    // struct.
    struct ClosingWindow : QObject
    {
        Window window;
    };
    // What falls due during a deletion depends on timing, hence ten rounds. Two windows are needed
    // so that one can be closed while the other is already being destroyed.
    for (int round = 0; round < 10; ++round) {
        QList<QPointer<ClosingWindow>> windows;
        for (int i = 0; i < 2; ++i) {
            auto* w = new ClosingWindow;
            w->window.player.setAudioDevice(m_sink.device());
            loadAudio(w->window.audio, makePcm(4800), 48000);
            if (seekDone)
                w->window.player.setPosition(2400);
            else
                w->window.player.setPendingPosition(2400);
            windows.append(w);
        }
        // The seeks fall due before the windows' deferred deletion runs.
        if (!seekDone)
            QTest::qSleep(PlayerModel::seekIntervalMs * 2);
        for (ClosingWindow* w : std::as_const(windows))
            w->deleteLater();
        // Sends only the deferred deletions, so any other event is handled from within a window's
        // destruction. Both windows have to be gone after this single pass.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (const QPointer<ClosingWindow>& w : std::as_const(windows))
            QVERIFY(w.isNull());
    }
}

void TestPlayerModel::starvedOutputIsNotTheEnd_data()
{
    QTest::addColumn<bool>("looping");

    QTest::newRow("playing through the file") << false;
    QTest::newRow("looping over a sample") << true;
}

void TestPlayerModel::starvedOutputIsNotTheEnd()
{
    // A GUI thread blocked for longer than the sink buffer starves the output, which then
    // reports itself idle although most of the file is still to come.
    REQUIRE_PULSE();
    QFETCH(bool, looping);

    Window w;
    w.player.setAudioDevice(m_sink.device());
    loadAudio(w.audio, makePcm(48000 * 10), 48000);
    if (looping) {
        w.list.addSample(48000);
        QTRY_COMPARE(w.player.position(), qint64(48000));
    }

    w.player.play();
    QTRY_VERIFY(w.player.position() > (looping ? 48000 : 0));
    // The null sink keeps about two seconds queued; starve it for longer than that.
    QThread::msleep(4000);
    // Gives the output's idle report time to arrive and be dealt with before the state is checked.
    QTest::qWait(20 * PlayerModel::positionIntervalMs);

    QVERIFY(w.player.isPlaying());
    QCOMPARE(w.player.isLooping(), looping);
    QVERIFY2(w.player.position() < w.player.duration(), "the starved output ended playback");
    const qint64 before = w.player.position();
    // Asks for a different position, not a larger one: while looping, the playhead also jumps back
    // to the region's start.
    QTRY_VERIFY(w.player.position() != before);
    w.player.stop();
}

void TestPlayerModel::loopedRegionPlaysWithoutGaps()
{
    REQUIRE_PULSE();
    constexpr int rate = 48000;
    Window w;
    w.player.setAudioDevice(m_sink.device());
    loadAudio(w.audio, makePcm(rate), rate);

    w.list.addSample(12000);
    Sample* sample = w.list.selectedSample();
    QVERIFY(sample);
    sample->setDurationMode(Sample::FreeDuration);
    sample->setDuration(2400); // 50 ms: many repetitions in a short recording
    const qint64 loopStart = sample->start();
    const qint64 loopEnd = sample->start() + sample->duration();
    // The region is read back from the sample, so its length is checked rather than taken to be
    // 2400. Below 4800 frames, one second of recording holds at least ten passes.
    QVERIFY2(loopEnd - loopStart >= 1000 && loopEnd - loopStart < 4800,
        qPrintable(QStringLiteral("region %1..%2").arg(loopStart).arg(loopEnd)));
    QCOMPARE(w.player.loopStart(), loopStart);
    QCOMPARE(w.player.loopEnd(), loopEnd);
    // Let the deferred seek to the region happen before playing, so one stream plays it all.
    QTRY_COMPARE(w.player.position(), loopStart);

    // Declared before the recorder, so when a check fails and the function returns early, the
    // recorder process is ended before its directory is removed.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("monitor.raw"));
    QProcess recorder;
    // Recording starts before playback, so the start of the stream is heard too. The silence this
    // puts at the front is cut off by loopFault.
    QVERIFY(m_sink.startRecording(recorder, path, rate));

    w.player.play();
    QVERIFY(w.player.isPlaying());
    // Record about a second of looping: some twenty repetitions.
    QTRY_VERIFY_WITH_TIMEOUT(QFile(path).size() >= qint64(rate) * 8, 30000);
    QVERIFY(w.player.isPlaying());
    QCOMPARE(w.player.isLooping(), true);
    const qint64 position = w.player.position();
    QVERIFY2(position >= loopStart && position <= loopEnd, qPrintable(QString::number(position)));
    w.player.stop();
    recorder.terminate();
    // The recorder has to be finished before the file is read, or the end of the recording could
    // still be missing.
    QVERIFY(recorder.waitForFinished(5000));

    int repetitions = 0;
    const QString fault = loopFault(path, loopStart, loopEnd, repetitions);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    // About 20 repetitions fit into a second at 2400 frames each. The low limit leaves room for
    // the silence recorded before the stream started.
    QVERIFY2(repetitions >= 3, qPrintable(QString::number(repetitions)));
}

// The export runs away from the GUI thread, which feeds the sink: the loop plays on unbroken
// while a long region is converted and written.
void TestPlayerModel::loopPlaysOnWhileAnExportRuns()
{
    REQUIRE_PULSE();
    constexpr int rate = 48000;
    Window w;
    // Holds pointers to the window's models, and is declared after the window so that it is
    // destroyed first.
    SamplesExporter exporter(&w.list, &w.audio, nullptr);
    w.player.setAudioDevice(m_sink.device());
    loadAudio(w.audio, makePcm(90 * rate), rate);

    // Exported: ninety seconds, converted to 44100 Hz. Looped: the last region added.
    w.list.addSample(0);
    Sample* exported = w.list.selectedSample();
    exported->setDurationMode(Sample::FreeDuration);
    exported->setDuration(90 * rate);
    w.list.addSample(12000);
    Sample* looped = w.list.selectedSample();
    QVERIFY(looped && looped != exported);
    looped->setDurationMode(Sample::FreeDuration);
    looped->setDuration(2400);
    // Leaves the ninety-second region as the only one to export, which is why the count of
    // exported samples below is 1.
    looped->setToExport(false);
    const qint64 loopStart = looped->start();
    const qint64 loopEnd = looped->start() + looped->duration();
    QTRY_COMPARE(w.player.position(), loopStart);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    exporter.setExportDirectory(dir.path());
    exporter.setSampleRate(44100);
    exporter.setFormat(ExportSettings::Wav16);
    const QString path = dir.filePath(QStringLiteral("monitor.raw"));
    QProcess recorder;
    QVERIFY(m_sink.startRecording(recorder, path, rate));
    w.player.play();
    // A quarter of a second: 48000 * 8 / 4 = 96000 bytes. The loop is then known to be running
    // before the export starts.
    QTRY_VERIFY_WITH_TIMEOUT(QFile(path).size() >= qint64(rate) * 8 / 4, 30000);

    QSignalSpy success(&exporter, &SamplesExporter::exportSuccess);
    exporter.exportSamples();
    // The export must still be going on when the call returns. One that was done inside the call
    // would block the thread that feeds the sink.
    QVERIFY(exporter.exporting());
    // The wait runs the event loop, so the sink goes on being fed while the export works.
    QTRY_VERIFY_WITH_TIMEOUT(!exporter.exporting(), 60000);
    QCOMPARE(success.count(), 1);
    QCOMPARE(success.first().first().toInt(), 1);
    // A little more after the export's end, then the whole recording must be one loop.
    const qint64 recorded = QFile(path).size();
    QTRY_VERIFY_WITH_TIMEOUT(QFile(path).size() >= recorded + qint64(rate) * 8 / 4, 30000);
    QVERIFY(w.player.isPlaying());
    w.player.stop();
    recorder.terminate();
    QVERIFY(recorder.waitForFinished(5000));

    int repetitions = 0;
    const QString fault = loopFault(path, loopStart, loopEnd, repetitions);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    // A quarter of a second before the export and one after it make 24000 frames, or ten passes of
    // 2400; the time of the export itself comes on top.
    QVERIFY2(repetitions >= 10, qPrintable(QString::number(repetitions)));
}

// A mono file holds one channel; its right block is the shared silence. Played, that one
// channel is heard in both ears, never in the left one alone.
void TestPlayerModel::monoIsHeardInBothEars()
{
    REQUIRE_PULSE();
    constexpr int rate = 48000;
    Window w;
    w.player.setAudioDevice(m_sink.device());
    // Fills the audio model by hand instead of through loadAudio, which always splits two
    // channels. The channel count of 1 is what tells this apart from a stereo file with a silent
    // right side.
    AudioMetadata meta;
    meta.filename = QStringLiteral("/music/mono.wav");
    meta.sampleRate = rate;
    meta.channelCount = 1;
    meta.decoderDurationMs = 1000;
    const QList<float> left(rate, 0.5f);
    const QList<float> silence(rate, 0.0f);
    w.audio.setMetadata(meta);
    w.audio.setWaveForm(left, silence);
    w.audio.setSummary(LoadedAudio::summarise(left), LoadedAudio::summarise(silence));
    w.audio.loadingFinished();
    QCOMPARE(w.player.duration(), qint64(rate));

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("monitor.raw"));
    QProcess recorder;
    QVERIFY(m_sink.startRecording(recorder, path, rate));
    w.player.play();
    QTRY_VERIFY_WITH_TIMEOUT(QFile(path).size() >= qint64(rate) * 8 / 4, 30000);
    w.player.stop();
    recorder.terminate();
    QVERIFY(recorder.waitForFinished(5000));

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray raw = file.readAll();
    qint64 heard = 0;
    // The bound leaves out an incomplete frame at the end, which a recorder stopped in the middle
    // of a write can leave behind.
    for (qint64 i = 0; i + 8 <= raw.size(); i += 8) {
        float values[2];
        std::memcpy(values, raw.constData() + i, sizeof(values));
        // Holds for silent frames as well, so the whole recording is compared. Equal channels
        // alone would also pass on pure silence, which is why audible frames are counted.
        QCOMPARE(values[1], values[0]);
        if (values[0] != 0.0f)
            ++heard;
    }
    // More than 6000 audible frames, an eighth of a second. The recording holds at least 12000, so
    // up to about half of it may be silence from before the stream started.
    QVERIFY2(heard > rate / 8, qPrintable(QString::number(heard)));
}

// Creates an application object without a graphical interface, so the tests run without a display
// but still have the event loop that timers and deferred deletions need.
QTEST_GUILESS_MAIN(TestPlayerModel)
#include "tst_playermodel.moc"
