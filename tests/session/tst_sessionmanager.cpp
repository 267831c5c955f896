/*
 * Works whole windows' worth of session objects against files in a temporary folder, and checks
 * both the files written and the state left in the window. A load runs in stages: the session file
 * is read on a worker, the loader decodes its audio, then the samples are restored. Tests
 * therefore create their signal spies before starting a load and wait on them, whereas a save is
 * checked as soon as the call returns. init() gives each test and each data row a new folder, so
 * names such as track.wav can be used again. Several tests need Unix features such as pipes,
 * sockets and file size limits.
 */
#include "SessionWindow.h"
#include "SpecialFiles.h"

#include "session/SessionDataSanitizer.h"
#include "session/SessionFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <csignal>
#include <memory>
#include <optional>
#include <sys/resource.h>
#include <unistd.h>

// The session manager with the real loader, audio model and sample list: sessions saved,
// loaded back into other windows, moved, damaged and abandoned half-way.
class TestSessionManager : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void roundTripKeepsEveryMember();
    void writtenFormIsIndentedAndSorted();
    void saveTargetName_data();
    void saveTargetName();
    void savingTwiceAnnouncesThePathOnce();
    void audioFoundAfterMoving_data();
    void audioFoundAfterMoving();
    void relativeAbsolutePathMeansTheSessionFolder();
    void largeSessionOpens();
    void selectionOnLoad_data();
    void selectionOnLoad();
    void loadRepairsOutOfRangeValues();
    void dirtyThroughLoadEditSave();
    void titleAndFolder();
    void saveFailures_data();
    void saveFailures();
    void failedCommitKeepsThePreviousFile();
    void readOnlyFolderKeepsThePreviousFile();
    void loadFailuresKeepTheWindow_data();
    void loadFailuresKeepTheWindow();
    void audioThatIsAPipeIsRefused();
    void abandonedLoadRestoresNothingLater_data();
    void abandonedLoadRestoresNothingLater();
    void laterLoadReplacesOneStillBeingRead();
    void closedWindowWhileReadingOrChecking_data();
    void closedWindowWhileReadingOrChecking();
    void processImport_data();
    void processImport();

private:
    QString path(const QString& name) const { return m_dir->filePath(name); }
    // A window holding track.wav and one saved session of two samples at session.odr.
    void prepareSavedSession(SessionWindow& window);

    // Held by pointer so that init() can replace it; the old folder is deleted with its contents
    // at that moment.
    std::unique_ptr<QTemporaryDir> m_dir;
};

namespace {

QUrl url(const QString& path) { return QUrl::fromLocalFile(path); }

// Every stored member of two samples, and the tempo figures that follow from them.
void compareSamples(const Sample* actual, const Sample* expected)
{
    // A failing QCOMPARE returns from this function only. The test is marked as failed, but the
    // caller's loop goes on to its next row.
    QCOMPARE(actual->name(), expected->name());
    QCOMPARE(actual->sampleRate(), expected->sampleRate());
    QCOMPARE(actual->start(), expected->start());
    QCOMPARE(actual->duration(), expected->duration());
    // QCOMPARE allows doubles a small relative difference, so this is weaker than the comparison
    // of the written files in the round trip.
    QCOMPARE(actual->beatCount(), expected->beatCount());
    QCOMPARE(actual->durationMode(), expected->durationMode());
    QCOMPARE(actual->spmOnlyInteger(), expected->spmOnlyInteger());
    QCOMPARE(actual->bpmOnlyInteger(), expected->bpmOnlyInteger());
    QCOMPARE(actual->toExport(), expected->toExport());
    QCOMPARE(actual->exported(), expected->exported());
    QCOMPARE(actual->startLocked(), expected->startLocked());
    QCOMPARE(actual->endLocked(), expected->endLocked());
    QCOMPARE(actual->durationLocked(), expected->durationLocked());
    QCOMPARE(actual->bpm(), expected->bpm());
    QCOMPARE(actual->loopsPerMinute(), expected->loopsPerMinute());
}

// A session file as a user might have written it: compact, members in no particular order,
// an old format version, an unknown member, three samples.
QByteArray handWrittenSession(const QString& audioPath)
{
    // The first startTime does not fit in 32 bits, so a narrowing on the way through load and save
    // would show. The relative path leads nowhere, which leaves the absolute one to find the
    // audio.
    QByteArray text
        = R"({"sampleData":{"selectedSampleIndex":1,"samples":[)"
          R"({"name":"Kick","sampleRate":44100,"startTime":123456789012,)"
          R"("durationTime":22050,"beatCount":0.5,"durationMode":1,)"
          R"("spmOnlyInteger":true,"bpmOnlyInteger":false,"toExport":true,)"
          R"("exported":false,"startLocked":false,"endLocked":true,)"
          R"("durationLocked":false},)"
          R"({"durationLocked":true,"endLocked":false,"startLocked":true,)"
          R"("exported":true,"toExport":false,"bpmOnlyInteger":true,)"
          R"("spmOnlyInteger":false,"durationMode":2,"beatCount":0.3333333333333333,)"
          R"("durationTime":14700,"startTime":0,"sampleRate":44100,"name":"Caisse claire é"},)"
          R"({"name":"","sampleRate":48000,"startTime":7,"durationTime":96000,)"
          R"("beatCount":2,"durationMode":0,"spmOnlyInteger":false,)"
          R"("bpmOnlyInteger":false,"toExport":true,"exported":false,)"
          R"("startLocked":false,"endLocked":false,"durationLocked":false}]},)"
          R"("audioData":{"absolutePath":"@AUDIO@","relativePath":"nowhere/track.wav"},)"
          R"("formatVersion":"0.9","comment":"written by hand"})";
    // The path is put into the JSON without escaping, so the temporary folder's path must hold no
    // quote or backslash.
    return text.replace("@AUDIO@", audioPath.toUtf8());
}

} // namespace

// Qt Test calls this before each test function and again before each of its data rows, but only
// after the function that supplies the rows.
void TestSessionManager::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

// Its checks return from this helper only, so a caller has to ask currentTestFailed() before it
// relies on the saved session.
void TestSessionManager::prepareSavedSession(SessionWindow& window)
{
    QCOMPARE(writeWav(path(u"track.wav"_qs)), QString());
    QVERIFY(window.loadAudio(path(u"track.wav"_qs)));
    window.samples.addSample(0);
    window.samples.addSample(5000);
    QSignalSpy saved(&window.session, &SessionManager::sessionSaved);
    window.session.saveSession(url(path(u"session.odr"_qs)));
    // The count is read without waiting: saveSession() must have announced the save before it
    // returned.
    QCOMPARE(saved.count(), 1);
}

// Saves in one window and loads in a second one, so nothing still in memory can stand in for a
// member missing from the file.
void TestSessionManager::roundTripKeepsEveryMember()
{
    SessionWindow first;
    QCOMPARE(writeWav(path(u"track.wav"_qs), 44100, 44100), QString());
    QVERIFY(first.loadAudio(path(u"track.wav"_qs)));

    // Three regions covering the three modes, fractional beat counts, locks, both whole-number
    // flags, a region not chosen for export and an exported one.
    SampleListModel& list = first.samples;
    list.addSample(0);
    Sample* beats = list.sampleAt(0);
    beats->setName(u"Kick"_qs);
    beats->setBeatCount(0.5);
    beats->setExported(true);

    list.addSample(30000);
    Sample* free = list.sampleAt(1);
    free->setDurationMode(Sample::FreeDuration);
    // One third has no exact binary or short decimal form, so it comes back unchanged only if the
    // file carries enough digits.
    QVERIFY(free->setBeatCountFromString(u"1/3"_qs));
    free->setName(u"Caisse claire é"_qs);
    free->setStartLocked(true);

    list.addSample(60000);
    Sample* tempo = list.sampleAt(2);
    tempo->setDurationMode(Sample::DurationByBeatPerMinute);
    // The flag is set before the tempo, so 97.4 reaches setBpm() when whole numbers are already
    // asked for. The locks follow once the tempo is in place.
    tempo->setBpmOnlyInteger(true);
    tempo->setBpm(97.4);
    tempo->setEndLocked(true);
    tempo->setDurationLocked(true);
    tempo->setToExport(false);
    // Row 1 is neither the -1 of a fresh window nor the row 0 that an unreadable index falls back
    // to, so a lost selection would be noticed.
    list.setSelectedIndex(1);

    // Confirms the source before it is saved. Otherwise both windows could agree on a setting that
    // never took effect.
    QCOMPARE(beats->beatCount(), 0.5);
    QCOMPARE(free->beatCount(), 1.0 / 3.0);
    QVERIFY(tempo->bpmOnlyInteger());
    QCOMPARE(tempo->durationMode(), Sample::DurationByBeatPerMinute);
    QVERIFY(beats->exported());
    // Nothing above sets this flag, so it has to be on in a new region.
    QVERIFY(beats->spmOnlyInteger());
    QVERIFY(first.session.isDirty());

    first.session.saveSession(url(path(u"set"_qs)));
    // The save was given the bare name "set"; the suffix is added on the way.
    const QString sessionPath = path(u"set.odr"_qs);
    QVERIFY(QFileInfo::exists(sessionPath));
    QCOMPARE(first.session.currentSessionPath(), sessionPath);
    QVERIFY(!first.session.isDirty());

    SessionWindow second;
    QVERIFY(second.loadSession(sessionPath));
    QCOMPARE(second.audio.filename(), path(u"track.wav"_qs));
    QCOMPARE(second.samples.rowCount(), 3);
    for (int row = 0; row < 3; ++row) {
        compareSamples(second.samples.sampleAt(row), list.sampleAt(row));
        // compareSamples() does not look at this mark, which belongs to the window's state and not
        // to the file.
        QVERIFY(second.samples.sampleAt(row)->saved());
    }
    QCOMPARE(second.samples.selectedIndex(), 1);
    QVERIFY(!second.session.isDirty());
    QCOMPARE(second.session.currentSessionPath(), sessionPath);
    QCOMPARE(second.session.displayFilename(), u"set.odr"_qs);

    // Written again from the loaded window, the file is the same to the byte.
    second.session.saveSession(url(path(u"again.odr"_qs)));
    // Both files lie in the same folder, so even the relative audio path has to be the same.
    QCOMPARE(readText(path(u"again.odr"_qs)), readText(sessionPath));
}

// Loads a file in free form and expects the one layout that saving produces. The sample values
// pass through, while three things change: version 0.9 becomes 1.0, the unknown comment member is
// dropped, and the relative path is worked out anew, from nowhere/track.wav to track.wav.
void TestSessionManager::writtenFormIsIndentedAndSorted()
{
    const QString audioPath = path(u"track.wav"_qs);
    QCOMPARE(writeWav(audioPath), QString());
    QVERIFY(writeText(path(u"hand.odr"_qs), handWrittenSession(audioPath)));

    SessionWindow window;
    QVERIFY(window.loadSession(path(u"hand.odr"_qs)));
    window.session.saveSession(url(path(u"out.odr"_qs)));

    // Compared byte for byte, so the four-space indentation, the sorted members and the line break
    // after the last brace all count.
    QByteArray expected = R"({
    "audioData": {
        "absolutePath": "@AUDIO@",
        "relativePath": "track.wav"
    },
    "formatVersion": "1.0",
    "sampleData": {
        "samples": [
            {
                "beatCount": 0.5,
                "bpmOnlyInteger": false,
                "durationLocked": false,
                "durationMode": 1,
                "durationTime": 22050,
                "endLocked": true,
                "exported": false,
                "name": "Kick",
                "sampleRate": 44100,
                "spmOnlyInteger": true,
                "startLocked": false,
                "startTime": 123456789012,
                "toExport": true
            },
            {
                "beatCount": 0.3333333333333333,
                "bpmOnlyInteger": true,
                "durationLocked": true,
                "durationMode": 2,
                "durationTime": 14700,
                "endLocked": false,
                "exported": true,
                "name": "Caisse claire é",
                "sampleRate": 44100,
                "spmOnlyInteger": false,
                "startLocked": true,
                "startTime": 0,
                "toExport": false
            },
            {
                "beatCount": 2,
                "bpmOnlyInteger": false,
                "durationLocked": false,
                "durationMode": 0,
                "durationTime": 96000,
                "endLocked": false,
                "exported": false,
                "name": "",
                "sampleRate": 48000,
                "spmOnlyInteger": false,
                "startLocked": false,
                "startTime": 7,
                "toExport": true
            }
        ],
        "selectedSampleIndex": 1
    }
}
)";
    expected.replace("@AUDIO@", audioPath.toUtf8());
    QCOMPARE(readText(path(u"out.odr"_qs)), expected);
}

void TestSessionManager::saveTargetName_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("written");
    // The suffix is recognised in capitals as well, and otherwise appended without replacing
    // anything: a.txt becomes a.txt.odr.
    QTest::newRow("no suffix gets one") << u"a"_qs << u"a.odr"_qs;
    QTest::newRow("capital suffix kept") << u"a.ODR"_qs << u"a.ODR"_qs;
    QTest::newRow("other extension gets one") << u"a.txt"_qs << u"a.txt.odr"_qs;
}

void TestSessionManager::saveTargetName()
{
    QFETCH(QString, target);
    QFETCH(QString, written);
    SessionWindow window;
    QCOMPARE(writeWav(path(u"track.wav"_qs)), QString());
    QVERIFY(window.loadAudio(path(u"track.wav"_qs)));

    window.session.saveSession(url(path(target)));
    // Listing everything that starts with "a" shows the expected file and also that no second one
    // was left beside it.
    QCOMPARE(QDir(m_dir->path()).entryList({ u"a*"_qs }, QDir::Files), QStringList { written });
    QCOMPARE(window.session.currentSessionPath(), path(written));
}

void TestSessionManager::savingTwiceAnnouncesThePathOnce()
{
    SessionWindow window;
    QCOMPARE(writeWav(path(u"track.wav"_qs)), QString());
    QVERIFY(window.loadAudio(path(u"track.wav"_qs)));
    window.samples.addSample(100);
    // The spies are created after the import, because importing audio changes the title too and
    // would add to the counts.
    QSignalSpy pathChanged(&window.session, &SessionManager::currentSessionPathChanged);
    QSignalSpy titleChanged(&window.session, &SessionManager::filenameChanged);
    QSignalSpy saved(&window.session, &SessionManager::sessionSaved);

    window.session.saveSession(url(path(u"a"_qs)));
    window.session.saveSession(url(path(u"a"_qs)));
    // Both saves arrive at a.odr. The second finds the path unchanged and announces only the save
    // itself.
    QCOMPARE(pathChanged.count(), 1);
    QCOMPARE(titleChanged.count(), 1);
    QCOMPARE(saved.count(), 2);

    // A plain save reuses the path; another path is announced again.
    window.session.saveSession();
    QCOMPARE(saved.count(), 3);
    window.session.saveSession(url(path(u"b.odr"_qs)));
    QCOMPARE(pathChanged.count(), 2);
    QCOMPARE(window.session.currentSessionPath(), path(u"b.odr"_qs));
}

void TestSessionManager::audioFoundAfterMoving_data()
{
    QTest::addColumn<bool>("moveAudioToo");
    QTest::newRow("moved together: the relative path finds the moved audio") << true;
    QTest::newRow("moved alone: the absolute path finds the audio") << false;
}

void TestSessionManager::audioFoundAfterMoving()
{
    QFETCH(bool, moveAudioToo);
    QVERIFY(QDir(m_dir->path()).mkpath(u"old/audio"_qs));
    QVERIFY(QDir(m_dir->path()).mkpath(u"new/audio"_qs));
    QVERIFY(QDir(m_dir->path()).mkpath(u"new/deeper"_qs));
    const QString oldAudio = path(u"old/audio/track.wav"_qs);
    {
        // The inner scope closes this window before its files are moved, so the later load depends
        // on the disk alone.
        SessionWindow window;
        // Long enough for a whole new region at frame 1234.
        QCOMPARE(writeWav(oldAudio, 44100, 88200), QString());
        QVERIFY(window.loadAudio(oldAudio));
        window.samples.addSample(1234);
        window.session.saveSession(url(path(u"old/set.odr"_qs)));
        QVERIFY(QFileInfo::exists(path(u"old/set.odr"_qs)));
    }

    // Moved together, new/set.odr still finds audio/track.wav beside it, as old/set.odr did. Moved
    // alone into new/deeper, the same relative path leads to nothing, and the absolute path to
    // old/audio has to help.
    const QString newSession
        = moveAudioToo ? path(u"new/set.odr"_qs) : path(u"new/deeper/set.odr"_qs);
    const QString newAudio = path(u"new/audio/track.wav"_qs);
    QVERIFY(QFile::rename(path(u"old/set.odr"_qs), newSession));
    if (moveAudioToo)
        QVERIFY(QFile::rename(oldAudio, newAudio));

    SessionWindow window;
    QVERIFY(window.loadSession(newSession));
    // When both moved, the stored absolute path is out of date, because the old audio file no
    // longer exists.
    QCOMPARE(window.audio.filename(), moveAudioToo ? newAudio : oldAudio);
    QCOMPARE(window.samples.rowCount(), 1);
    QCOMPARE(window.samples.sampleAt(0)->start(), qint64(1234));
}

void TestSessionManager::relativeAbsolutePathMeansTheSessionFolder()
{
    QVERIFY(QDir(m_dir->path()).mkpath(u"set"_qs));
    QVERIFY(QDir(m_dir->path()).mkpath(u"elsewhere"_qs));
    // Two files can answer to the bare name in absolutePath, one beside the session and one in the
    // working folder. Their rates differ, 44100 against 48000, so the loaded rate tells which was
    // taken.
    QCOMPARE(writeWav(path(u"set/track.wav"_qs), 44100, 88200), QString());
    // The decoy, a different file of the same name, where the program happens to run.
    QCOMPARE(writeWav(path(u"elsewhere/track.wav"_qs), 48000, 4800), QString());
    QVERIFY(writeText(path(u"set/set.odr"_qs),
        R"({"formatVersion":"1.0","audioData":{"relativePath":"gone/track.wav",)"
        R"("absolutePath":"track.wav"},"sampleData":{"samples":[{"name":"kick",)"
        R"("sampleRate":44100,"startTime":1000,"durationTime":500}]}})"));
    // The working folder belongs to the whole process. It is remembered here and put back straight
    // after the load.
    const QString workingFolder = QDir::currentPath();
    QVERIFY(QDir::setCurrent(path(u"elsewhere"_qs)));

    SessionWindow window;
    // The result is kept in a variable so that the folder is restored before a failed check can
    // leave the function; later tests would otherwise run in a deleted folder.
    const bool loaded = window.loadSession(path(u"set/set.odr"_qs));
    QDir::setCurrent(workingFolder);
    QVERIFY(loaded);
    QCOMPARE(window.audio.filename(), path(u"set/track.wav"_qs));
    QCOMPARE(window.audio.sampleRate(), 44100);
    QCOMPARE(window.samples.rowCount(), 1);
}

// Its samples arrive over many turns of the event loop (how long each holds it, the benchmark
// measures); all of them arrive, once, as read.
void TestSessionManager::largeSessionOpens()
{
    constexpr int regions = 100000;
    QCOMPARE(writeWav(path(u"track.wav"_qs), 44100, 88200), QString());
    // The selected index is written out in the text and has to stay one less than regions.
    QByteArray text = R"({"formatVersion":"1.0","audioData":{"relativePath":"track.wav"},)"
                      R"("sampleData":{"selectedSampleIndex":99999,"samples":[)";
    for (int i = 0; i < regions; ++i) {
        // The remainder keeps each region inside the 88200 frames of audio: the latest start is
        // 79999, and 4410 frames more end at 84409.
        text += (i > 0 ? "," : "") + QByteArray(R"({"name":"r)") + QByteArray::number(i)
            + R"(","sampleRate":44100,"startTime":)" + QByteArray::number(i % 80000)
            + R"(,"durationTime":4410,"beatCount":1,"durationMode":1})";
    }
    QVERIFY(writeText(path(u"large.odr"_qs), text + "]}}"));

    SessionWindow window;
    window.samplesTester.reset();
    QSignalSpy restoring(&window.session, &SessionManager::restoringChanged);
    QSignalSpy loaded(&window.session, &SessionManager::sessionLoaded);
    window.session.loadSession(url(path(u"large.odr"_qs)));
    // The read happens on a worker, so the signal cannot come before this wait has begun. The
    // limit is generous, as 100000 regions take a while.
    QVERIFY(loaded.wait(120000));
    QCOMPARE(loaded.count(), 1);
    // One change when restoring starts and one when it ends; a signal for each slice would give
    // more.
    QCOMPARE(restoring.count(), 2);
    QVERIFY(!window.session.restoring());
    QCOMPARE(window.samples.rowCount(), regions);
    // With the exact row count, the first and last names show that no slice went missing or came
    // twice.
    QCOMPARE(window.samples.sampleAt(0)->name(), u"r0"_qs);
    QCOMPARE(window.samples.sampleAt(regions - 1)->name(), u"r99999"_qs);
    // The last row can be selected only when all slices are in, so the selection has to come after
    // them.
    QCOMPARE(window.samples.selectedIndex(), regions - 1);
    QVERIFY(!window.session.isDirty());
}

void TestSessionManager::selectionOnLoad_data()
{
    QTest::addColumn<QByteArray>("member");
    QTest::addColumn<int>("selected");
    QTest::newRow("a row is selected") << QByteArray(R"(, "selectedSampleIndex": 1)") << 1;
    QTest::newRow("past the end leaves the selection untouched")
        << QByteArray(R"(, "selectedSampleIndex": 5)") << -1;
    QTest::newRow("negative leaves the selection untouched")
        << QByteArray(R"(, "selectedSampleIndex": -3)") << -1;
    QTest::newRow("missing leaves the selection untouched") << QByteArray() << -1;
    // A member that is present but no number counts as 0, unlike a missing one, which leaves the
    // -1 of a fresh window.
    QTest::newRow("not a number reads as the first row")
        << QByteArray(R"(, "selectedSampleIndex": "one")") << 0;
}

void TestSessionManager::selectionOnLoad()
{
    QFETCH(QByteArray, member);
    QFETCH(int, selected);
    QCOMPARE(writeWav(path(u"track.wav"_qs)), QString());
    // The member is spliced in right after the closing bracket of the samples, which is why the
    // ones that are not empty start with a comma.
    const QByteArray text = R"({"audioData": {"relativePath": "track.wav"},
        "sampleData": {"samples": [{"name": "A", "sampleRate": 44100, "durationTime": 4000},
                                   {"name": "B", "sampleRate": 44100, "durationTime": 4000}])"
        + member + "}}";
    QVERIFY(writeText(path(u"s.odr"_qs), text));

    SessionWindow window;
    QVERIFY(window.loadSession(path(u"s.odr"_qs)));
    QCOMPARE(window.samples.rowCount(), 2);
    QCOMPARE(window.samples.selectedIndex(), selected);
}

void TestSessionManager::loadRepairsOutOfRangeValues()
{
    // The audio has a rate other than the usual 44100, so a repaired rate can be seen to come from
    // the audio.
    QCOMPARE(writeWav(path(u"track.wav"_qs), 22050), QString());
    // The first entry breaks a rule in each member except its name and startLocked, which must
    // survive the repairs around them. The second is no object at all, and the third is valid and
    // must come through unchanged.
    const QByteArray text = R"({"audioData": {"relativePath": "track.wav"}, "sampleData": {
        "samples": [
            {"name": "bad", "sampleRate": 0, "startTime": -500, "durationTime": -1,
             "beatCount": 1e300, "durationMode": 9, "toExport": "yes", "startLocked": true},
            "not a sample",
            {"name": "good", "sampleRate": 22050, "startTime": 300, "durationTime": 11025,
             "beatCount": 2, "durationMode": 1, "spmOnlyInteger": true, "toExport": true}
        ]}})";
    QVERIFY(writeText(path(u"bad.odr"_qs), text));

    SessionWindow window;
    QVERIFY(window.loadSession(path(u"bad.odr"_qs)));
    QCOMPARE(window.samples.rowCount(), 3);

    // Each bad value goes to the nearest or plainest valid one: the rate 0 to the audio's 22050,
    // the start -500 to 0, the length -1 to the minimum, 1e300 beats to the maximum, and the
    // unknown mode 9 to a free duration.
    const Sample* bad = window.samples.sampleAt(0);
    QCOMPARE(bad->name(), u"bad"_qs);
    QCOMPARE(bad->sampleRate(), 22050);
    QCOMPARE(bad->start(), qint64(0));
    QCOMPARE(bad->duration(), Sample::MinimumDuration);
    QCOMPARE(bad->beatCount(), SessionDataSanitizer::MaximumBeatCount);
    QCOMPARE(bad->durationMode(), Sample::FreeDuration);
    QCOMPARE(bad->toExport(), false);
    QCOMPARE(bad->startLocked(), true);

    // The string keeps its place as a default sample. Dropping it would shift the rows after it,
    // and the stored selection counts rows.
    const Sample* placeholder = window.samples.sampleAt(1);
    QCOMPARE(placeholder->sampleRate(), 22050);
    QCOMPARE(placeholder->duration(), Sample::MinimumDuration);

    const Sample* good = window.samples.sampleAt(2);
    QCOMPARE(good->start(), qint64(300));
    QCOMPARE(good->duration(), qint64(11025));
    QCOMPARE(good->beatCount(), 2.0);
    // 11025 frames at 22050 per second last half a second; two beats in that time make 240 a
    // minute.
    QCOMPARE(good->bpm(), 240.0);
    QCOMPARE(good->durationMode(), Sample::DurationByBeatCount);

    // The repaired values keep the tempo figures finite and the edits working.
    for (Sample* sample : window.samples.samples()) {
        QVERIFY(qIsFinite(sample->bpm()));
        QVERIFY(qIsFinite(sample->loopsPerMinute()));
        // The first sample enters these edits with the shortest length and the largest beat count,
        // the pair most likely to push a figure out of range.
        sample->incrementBeatCount();
        sample->setBpm(120);
        QVERIFY(sample->duration() >= Sample::MinimumDuration);
        QVERIFY(qIsFinite(sample->bpm()));
    }
}

void TestSessionManager::dirtyThroughLoadEditSave()
{
    SessionWindow source;
    prepareSavedSession(source);
    // A failed check inside the helper ends only the helper, so the test has to stop itself.
    if (QTest::currentTestFailed())
        return;

    SessionWindow window;
    QSignalSpy dirtyChanged(&window.session, &SessionManager::isDirtyChanged);
    QVERIFY(window.loadSession(path(u"session.odr"_qs)));
    QVERIFY(!window.session.isDirty());
    // The window is clean before and after the load, yet the signal is still expected in between.
    QVERIFY(dirtyChanged.count() > 0);

    window.samples.setSelectedIndex(0);
    // Cleared after the selection, so that the count below can come only from the rename.
    dirtyChanged.clear();
    window.samples.selectedSample()->setName(u"edited"_qs);
    QVERIFY(window.session.isDirty());
    QVERIFY(dirtyChanged.count() > 0);

    QSignalSpy pathChanged(&window.session, &SessionManager::currentSessionPathChanged);
    window.session.saveSession();
    QVERIFY(!window.session.isDirty());
    // A plain save goes to the known path and has nothing new to announce.
    QCOMPARE(pathChanged.count(), 0);

    // Loading the same file again announces the path again and is clean once more.
    window.samples.selectedSample()->setName(u"edited twice"_qs);
    QVERIFY(window.session.isDirty());
    QVERIFY(window.loadSession(path(u"session.odr"_qs)));
    QCOMPARE(pathChanged.count(), 1);
    QVERIFY(!window.session.isDirty());
    // The second rename was not saved, so loading brings back the name the last save wrote.
    QCOMPARE(window.samples.sampleAt(0)->name(), u"edited"_qs);

    // A window without samples is never dirty, even with freshly imported audio.
    SessionWindow empty;
    QVERIFY(empty.loadAudio(path(u"track.wav"_qs)));
    QVERIFY(!empty.session.isDirty());
}

// Follows title and default folder through three stages: with nothing loaded they are fixed
// defaults, then they come from the audio file, and once a session is saved they come from the
// session file.
void TestSessionManager::titleAndFolder()
{
    QVERIFY(QDir(m_dir->path()).mkpath(u"x/y"_qs));
    const QString audioPath = path(u"x/y/loop.wav"_qs);
    QCOMPARE(writeWav(audioPath), QString());

    SessionWindow window;
    QVERIFY(window.session.isEmpty());
    QCOMPARE(window.session.displayFilename(), u"New Session"_qs);
    QCOMPARE(window.session.defaultFolder(), url(QDir::homePath()));

    QSignalSpy structure(&window.session, &SessionManager::sessionStructureChanged);
    QSignalSpy title(&window.session, &SessionManager::filenameChanged);
    QSignalSpy finished(&window.loader, &AudioLoader::loadingFinished);
    // An audio file given to processImport() is decoded in the background, so the checks below
    // wait for the loader's end.
    window.session.processImport(url(audioPath));
    QVERIFY(finished.wait(20000));
    QVERIFY(!window.session.isEmpty());
    QVERIFY(structure.count() > 0);
    QVERIFY(title.count() > 0);
    QCOMPARE(window.session.displayFilename(), u"loop.wav"_qs);
    QCOMPARE(window.session.defaultFolder(), url(path(u"x/y"_qs)));

    window.session.saveSession(url(path(u"live-set"_qs)));
    QCOMPARE(window.session.displayFilename(), u"live-set.odr"_qs);
    // The session was saved in the top folder while its audio lies in x/y, so this shows which of
    // the two decides.
    QCOMPARE(window.session.defaultFolder(), url(m_dir->path()));

    // A later audio import keeps the session's name: a plain save writes over that file.
    QCOMPARE(writeWav(path(u"other.wav"_qs)), QString());
    QVERIFY(window.loadAudio(path(u"other.wav"_qs)));
    QCOMPARE(window.session.displayFilename(), u"live-set.odr"_qs);
}

void TestSessionManager::saveFailures_data()
{
    // "@platform" stands for the file system's own message, which is not one of ours.
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("message");
    // An empty target becomes an empty URL, which stands for a plain save; with no session path
    // yet there is nowhere to write.
    QTest::newRow("no path and no current session") << QString() << u"Invalid save path."_qs;
    QTest::newRow("a URL that is not a local file")
        << u"http://example.com/set.odr"_qs << u"Invalid save path."_qs;
    // "@dir" stands for the temporary folder, because these rows are built before init() creates
    // the one they run in.
    QTest::newRow("an existing folder")
        << u"@dir/folder"_qs << u"The selected path is a directory."_qs;
    // The name "taken" is free, but taken.odr is a folder. The clash appears only when the suffix
    // has been added, so the failure comes from the file system.
    QTest::newRow("a folder once the suffix is added") << u"@dir/taken"_qs << u"@platform"_qs;
    QTest::newRow("a missing parent folder") << u"@dir/missing/set.odr"_qs << u"@platform"_qs;
}

void TestSessionManager::saveFailures()
{
    QFETCH(QString, target);
    QFETCH(QString, message);
    QVERIFY(QDir(m_dir->path()).mkpath(u"folder"_qs));
    QVERIFY(QDir(m_dir->path()).mkpath(u"taken.odr"_qs));
    SessionWindow window;
    QCOMPARE(writeWav(path(u"track.wav"_qs)), QString());
    QVERIFY(window.loadAudio(path(u"track.wav"_qs)));
    // Adds unsaved work, so that the window being dirty after the failed save means something.
    window.samples.addSample(10);

    QSignalSpy errors(&window.session, &SessionManager::error);
    QSignalSpy saved(&window.session, &SessionManager::sessionSaved);
    QSignalSpy pathChanged(&window.session, &SessionManager::currentSessionPathChanged);
    // Compared with a second listing at the end, to show that the failed save left no new visible
    // entry behind.
    const QStringList before
        = QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

    const QUrl targetUrl = target.startsWith(u"@dir"_qs)
        ? url(target.replace(u"@dir"_qs, m_dir->path()))
        : QUrl(target);
    window.session.saveSession(targetUrl);

    QCOMPARE(errors.count(), 1);
    const QString actual = errors.at(0).at(0).toString();
    if (message == u"@platform"_qs) {
        QVERIFY(!actual.isEmpty());
        // That wording belongs to a failure in the last step of a save. Here the file cannot even
        // be opened, and the message should give that reason.
        QVERIFY2(!actual.contains(u"Failed to commit"_qs), qPrintable(actual));
    } else {
        QCOMPARE(actual, message);
    }
    QCOMPARE(saved.count(), 0);
    QCOMPARE(pathChanged.count(), 0);
    // A failed save must not name the session, or a later plain save would go to a path that never
    // worked.
    QCOMPARE(window.session.currentSessionPath(), QString());
    QVERIFY(window.session.isDirty());
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
}

void TestSessionManager::failedCommitKeepsThePreviousFile()
{
    SessionWindow window;
    prepareSavedSession(window);
    if (QTest::currentTestFailed())
        return;
    const QByteArray previous = readText(path(u"session.odr"_qs));
    QVERIFY(!previous.isEmpty());
    window.samples.setSelectedIndex(0);
    // The longer name makes the new content larger than the saved file, so it cannot fit under the
    // limit set below.
    window.samples.selectedSample()->setName(u"a much longer name than before"_qs);
    QVERIFY(window.session.isDirty());

    QSignalSpy errors(&window.session, &SessionManager::error);
    QSignalSpy saved(&window.session, &SessionManager::sessionSaved);
    {
        // A file size limit below the session's size makes the data reach the disk only in
        // part, as a full disk would.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        // SIGXFSZ is ignored before the limit is set because its default action ends the process.
        // When ignored, a write over the limit simply fails.
        rlimit original {};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &original), 0);
        rlimit limited = original;
        // Only the soft limit is lowered. The hard one stays, so the process may raise the soft
        // limit again without special rights.
        limited.rlim_cur = rlim_t(previous.size() / 2);
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &limited), 0);
        window.session.saveSession();
        // Lifted before the results are checked, since a check that returned early would leave the
        // limit on the whole process. The handler comes back last, when a write can no longer
        // exceed the limit.
        setrlimit(RLIMIT_FSIZE, &original);
        std::signal(SIGXFSZ, oldHandler);
    }

    QCOMPARE(errors.count(), 1);
    QCOMPARE(errors.at(0).at(0).toString(), u"Failed to commit file to disk."_qs);
    QCOMPARE(saved.count(), 0);
    QCOMPARE(readText(path(u"session.odr"_qs)), previous);
    // Hidden files are included, so a temporary file left behind under the session's name would be
    // found.
    QCOMPARE(QDir(m_dir->path()).entryList({ u"session*"_qs }, QDir::Files | QDir::Hidden),
        QStringList { u"session.odr"_qs });
    QVERIFY(window.session.isDirty());
}

void TestSessionManager::readOnlyFolderKeepsThePreviousFile()
{
    if (geteuid() == 0)
        QSKIP("folder permissions do not bind the superuser");
    SessionWindow window;
    prepareSavedSession(window);
    if (QTest::currentTestFailed())
        return;
    const QByteArray previous = readText(path(u"session.odr"_qs));
    window.samples.setSelectedIndex(0);
    window.samples.selectedSample()->setName(u"changed"_qs);

    // Without write permission no file can be created in or renamed into the folder, while
    // session.odr itself stays writable. A save that fell back to writing over the old file in
    // place would succeed, and fail this test.
    QVERIFY(QFile::setPermissions(m_dir->path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    QSignalSpy errors(&window.session, &SessionManager::error);
    window.session.saveSession();
    // Given back before the checks, so that the folder can still be deleted if one of them fails.
    QFile::setPermissions(
        m_dir->path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    QCOMPARE(errors.count(), 1);
    QVERIFY(!errors.at(0).at(0).toString().isEmpty());
    QCOMPARE(readText(path(u"session.odr"_qs)), previous);
    QVERIFY(window.session.isDirty());
}

void TestSessionManager::loadFailuresKeepTheWindow_data()
{
    // Rows named t.odr have their content written by the test. The other names select a special
    // file that the test creates, or none for the missing one, and their content stays unused.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("message");
    const QString invalid = u"Invalid session file."_qs;
    QTest::newRow("missing file") << u"absent.odr"_qs << QByteArray() << u"Failed to open file."_qs;
    const QString special
        = u" cannot be opened: it is a folder, a pipe, a socket or a device, not a file."_qs;
    QTest::newRow("a folder") << u"folder.odr"_qs << QByteArray() << u"folder.odr"_qs + special;
    QTest::newRow("a named pipe") << u"fifo.odr"_qs << QByteArray() << u"fifo.odr"_qs + special;
    QTest::newRow("a socket") << u"socket.odr"_qs << QByteArray() << u"socket.odr"_qs + special;
    // Reading this to its end would go on for ever, so it has to be refused for what it is and not
    // for its size.
    QTest::newRow("a link to a device that never ends")
        << u"zero.odr"_qs << QByteArray() << u"zero.odr"_qs + special;
    QTest::newRow("a file too large to be a session")
        << u"huge.odr"_qs << QByteArray()
        << u"huge.odr is too large to be a session file: at most 64 MB can be read."_qs;
    QTest::newRow("not JSON") << u"t.odr"_qs << QByteArray("this is no session") << invalid;
    QTest::newRow("empty file") << u"t.odr"_qs << QByteArray("") << invalid;
    QTest::newRow("array root") << u"t.odr"_qs << QByteArray(R"([{"audioData": {}}])") << invalid;
    // The outer closing brace is missing, although the audio path in the text is complete.
    QTest::newRow("cut-off file") << u"t.odr"_qs
                                  << QByteArray(R"({"audioData": {"relativePath": "track.wav"})")
                                  << invalid;
    QTest::newRow("audio deleted")
        << u"t.odr"_qs
        << QByteArray(
               R"({"audioData": {"relativePath": "gone.wav", "absolutePath": "/nonexistent/gone.wav"}})")
        << u"Audio file not found."_qs;
    // A newer program may mean something else by the same members; the minor version only
    // adds members, which are ignored.
    QTest::newRow("newer format")
        << u"t.odr"_qs
        << QByteArray(R"({"formatVersion":"2.0","audioData":{"relativePath":"track.wav"}})")
        << u"t.odr was saved by a newer version of Ondrelle (format 2.0)"_qs;
    // This row and the next are valid JSON objects that yield no audio path, so they get further
    // than the invalid files and fail for the audio.
    QTest::newRow("no audio data")
        << u"t.odr"_qs << QByteArray(R"({"sampleData": {}})") << u"Audio file not found."_qs;
    QTest::newRow("audio data of the wrong kind")
        << u"t.odr"_qs << QByteArray(R"({"audioData": "track.wav"})")
        << u"Audio file not found."_qs;
}

void TestSessionManager::loadFailuresKeepTheWindow()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    SessionWindow window;
    // Gives the window two samples, audio and a path that a failed load could damage. It also
    // leaves track.wav in the folder, so rows that name it do not fail for missing audio.
    prepareSavedSession(window);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(QDir(m_dir->path()).mkpath(u"folder.odr"_qs));
    if (name == u"t.odr"_qs)
        QVERIFY(writeText(path(name), content));
    // Declared outside the branch so that the object lasts until the load has been refused.
    std::optional<WaitingFifo> fifo;
    if (name == u"fifo.odr"_qs) {
        fifo.emplace(path(name));
        QVERIFY(fifo->isValid());
    } else if (name == u"socket.odr"_qs) {
        QVERIFY(makeSocket(path(name)));
    } else if (name == u"zero.odr"_qs) {
        QVERIFY(QFile::link(u"/dev/zero"_qs, path(name)));
    } else if (name == u"huge.odr"_qs) {
        // Sparse: one byte over the bound costs no disk.
        QFile huge(path(name));
        QVERIFY(huge.open(QIODevice::WriteOnly));
        QVERIFY(huge.resize(SessionFile::MaxBytes + 1));
    }

    // Created after the helper has done its own import and save, so those do not count.
    QSignalSpy errors(&window.session, &SessionManager::error);
    QSignalSpy started(&window.loader, &AudioLoader::loadingStarted);
    QSignalSpy loaded(&window.session, &SessionManager::sessionLoaded);
    window.session.loadSession(url(path(name)));

    // The file is read on a worker: the message can come a few turns later.
    QTRY_COMPARE(errors.count(), 1);
    QCOMPARE(errors.at(0).at(0).toString(), message);
    // The loader never started, and nothing else continues a load: no wait can change this.
    QCOMPARE(started.count(), 0);
    QCOMPARE(loaded.count(), 0);
    QCOMPARE(window.samples.rowCount(), 2);
    QCOMPARE(window.audio.filename(), path(u"track.wav"_qs));
    QCOMPARE(window.session.currentSessionPath(), path(u"session.odr"_qs));
}

void TestSessionManager::audioThatIsAPipeIsRefused()
{
    const QString audio = path(u"track.wav"_qs);
    // The pipe takes the name the session gives for its audio. The path therefore exists, and it
    // is the loader that has to refuse it.
    WaitingFifo fifo(audio);
    QVERIFY(fifo.isValid());
    QVERIFY(writeText(
        path(u"t.odr"_qs), R"({"audioData": {"relativePath": "track.wav"}, "sampleData": {}})"));

    SessionWindow window;
    // The session file itself is valid, so the message is expected from the loader and not from
    // the session manager.
    QSignalSpy loadErrors(&window.loader, &AudioLoader::errorOccurred);
    QSignalSpy loaded(&window.session, &SessionManager::sessionLoaded);
    window.session.loadSession(url(path(u"t.odr"_qs)));

    QTRY_COMPARE(loadErrors.count(), 1);
    QCOMPARE(loadErrors.first().first().toString(),
        u"track.wav cannot be opened: it is a folder, a pipe, a socket or a device, not a file."_qs);
    // No signal announces that nothing happened; the short wait gives a load that wrongly went on
    // the time to show itself.
    QTest::qWait(50);
    QCOMPARE(loaded.count(), 0);
    QCOMPARE(window.session.currentSessionPath(), QString());
}

void TestSessionManager::abandonedLoadRestoresNothingLater_data()
{
    QTest::addColumn<QString>("ending");
    QTest::newRow("the audio fails to decode") << u"error"_qs;
    QTest::newRow("the load is canceled") << u"cancel"_qs;
    QTest::newRow("another file is loaded meanwhile") << u"superseded"_qs;
}

void TestSessionManager::abandonedLoadRestoresNothingLater()
{
    QFETCH(QString, ending);
    {
        // The source window is closed at the end of this scope, so only its files take part in
        // what follows.
        SessionWindow source;
        prepareSavedSession(source);
        if (QTest::currentTestFailed())
            return;
    }
    QCOMPARE(writeWav(path(u"unrelated.wav"_qs)), QString());
    // The audio keeps its name and can still be found, but its content can no longer be decoded.
    if (ending == u"error"_qs)
        QVERIFY(writeText(path(u"track.wav"_qs), QByteArray(4096, 'x')));

    SessionWindow window;
    QSignalSpy loaded(&window.session, &SessionManager::sessionLoaded);
    QSignalSpy pathChanged(&window.session, &SessionManager::currentSessionPathChanged);
    QSignalSpy loadErrors(&window.loader, &AudioLoader::errorOccurred);
    QSignalSpy started(&window.loader, &AudioLoader::loadingStarted);
    window.session.loadSession(url(path(u"session.odr"_qs)));
    // The session file is read first; its audio load starts once it has been.
    QVERIFY(started.count() == 1 || started.wait(20000));
    if (ending == u"error"_qs) {
        // The error may have arrived while the start was awaited, and wait() would not see it
        // then, so the count is read first.
        QVERIFY(loadErrors.count() == 1 || loadErrors.wait(20000));
    } else if (ending == u"cancel"_qs) {
        window.loader.cancel();
    }

    // In the superseded row the first load is still running, so an end emitted by hand could
    // rightly be taken for its own.
    if (ending != u"superseded"_qs) {
        // A decoder may still report its end after an error, and a late end can follow a
        // cancel; the abandoned session must not take either for its own.
        emit window.loader.loadingFinished();
        QCOMPARE(loaded.count(), 0);
        QCOMPARE(pathChanged.count(), 0);
    }

    // The next, unrelated file the window loads must stay as it is.
    // A session takes a load for its own in a direct slot of the loader's end, so by the time
    // that end has been seen it would have done so.
    QVERIFY(window.loadAudio(path(u"unrelated.wav"_qs)));
    QCOMPARE(window.audio.filename(), path(u"unrelated.wav"_qs));
    QCOMPARE(window.samples.rowCount(), 0);
    QCOMPARE(loaded.count(), 0);
    QCOMPARE(pathChanged.count(), 0);
    QCOMPARE(window.session.currentSessionPath(), QString());

    // The session can still be loaded afterwards, once.
    if (ending != u"error"_qs) {
        // Left out in the error row because track.wav holds no audio there.
        QVERIFY(window.loadSession(path(u"session.odr"_qs)));
        QCOMPARE(window.samples.rowCount(), 2);
        QVERIFY(window.loadAudio(path(u"unrelated.wav"_qs)));
        // Loading other audio once more must not restore the session a second time, so the count
        // stays at one and the rows are gone.
        QCOMPARE(loaded.count(), 1);
        QCOMPARE(window.samples.rowCount(), 0);
    }
}

namespace {

// A session of count regions named prefix0, prefix1, ... on track.wav: large enough that
// reading and checking it take a while on the worker.
QByteArray sessionOfRegions(const QByteArray& prefix, int count)
{
    QByteArray text = R"({"formatVersion":"1.0","audioData":{"relativePath":"track.wav"},)"
                      R"("sampleData":{"samples":[)";
    for (int i = 0; i < count; ++i) {
        // The comma goes before each region but the first. Starts stay below 80000 so that the
        // regions fit the 88200 frames of audio their callers write.
        text += (i > 0 ? "," : "") + QByteArray(R"({"name":")") + prefix + QByteArray::number(i)
            + R"(","sampleRate":44100,"startTime":)" + QByteArray::number(i % 80000)
            + R"(,"durationTime":4410,"beatCount":1,"durationMode":1})";
    }
    return text + "]}}";
}

// Lets every job on the global pool end and every result it posted arrive.
void drainWorkers()
{
    // The order matters: when the jobs have ended their results are in the event queue, and only
    // then can processing it deliver them. The last call hands out what was posted meanwhile.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
}

} // namespace

void TestSessionManager::laterLoadReplacesOneStillBeingRead()
{
    QCOMPARE(writeWav(path(u"track.wav"_qs), 44100, 88200), QString());
    // The replaced read is the shorter one: its result comes first.
    QVERIFY(writeText(path(u"first.odr"_qs), sessionOfRegions("first", 3)));
    QVERIFY(writeText(path(u"second.odr"_qs), sessionOfRegions("second", 20000)));

    SessionWindow window;
    window.samplesTester.reset();
    QSignalSpy loaded(&window.session, &SessionManager::sessionLoaded);
    // Calls the manager directly because it returns at once. The window's own loadSession() would
    // wait for this load and leave nothing to replace.
    window.session.loadSession(url(path(u"first.odr"_qs)));
    QVERIFY(window.loadSession(path(u"second.odr"_qs)));
    // Lets a late result of the first read arrive before the counts are taken, so that it could
    // not go unnoticed.
    drainWorkers();

    QCOMPARE(loaded.count(), 1);
    QCOMPARE(window.session.currentSessionPath(), path(u"second.odr"_qs));
    QCOMPARE(window.samples.rowCount(), 20000);
    // Both files use the same audio; the names tell which of them the rows came from.
    QCOMPARE(window.samples.sampleAt(0)->name(), u"second0"_qs);
}

void TestSessionManager::closedWindowWhileReadingOrChecking_data()
{
    QTest::addColumn<bool>("whileChecking");
    QTest::newRow("closed while the file is read") << false;
    QTest::newRow("closed while its regions are checked") << true;
}

void TestSessionManager::closedWindowWhileReadingOrChecking()
{
    QFETCH(bool, whileChecking);
    QCOMPARE(writeWav(path(u"track.wav"_qs), 44100, 88200), QString());
    QVERIFY(writeText(path(u"large.odr"_qs), sessionOfRegions("r", 100000)));

    // Held by pointer so that the window can be destroyed in the middle of a load.
    auto window = std::make_unique<SessionWindow>();
    window->samplesTester.reset();
    window->session.loadSession(url(path(u"large.odr"_qs)));
    if (whileChecking) {
        // The regions are checked on the worker from the moment restoring starts.
        QSignalSpy restoring(&window->session, &SessionManager::restoringChanged);
        QVERIFY(restoring.wait(20000));
        // The signal is sent at both ends of restoring. The state shows that this was the start,
        // with the work still ahead.
        QVERIFY(window->session.restoring());
    }
    // No value is compared for this step. A result delivered to the destroyed window would show as
    // a crash while the workers are drained.
    window.reset();
    // The worker finishes with no window to hand its result to.
    drainWorkers();

    // A window opened afterwards loads as ever.
    QVERIFY(writeText(path(u"small.odr"_qs), sessionOfRegions("s", 3)));
    // Shows that the abandoned work left nothing behind that blocks a load in another window.
    SessionWindow next;
    QVERIFY(next.loadSession(path(u"small.odr"_qs)));
    QCOMPARE(next.samples.rowCount(), 3);
}

void TestSessionManager::processImport_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("isSession");
    // The suffix decides how a file is taken, in capitals as well as in small letters.
    QTest::newRow("session file") << u"copy.odr"_qs << true;
    QTest::newRow("session file in capitals") << u"COPY.ODR"_qs << true;
    QTest::newRow("audio file") << u"other.wav"_qs << false;
}

void TestSessionManager::processImport()
{
    QFETCH(QString, name);
    QFETCH(bool, isSession);
    {
        SessionWindow source;
        prepareSavedSession(source);
        if (QTest::currentTestFailed())
            return;
    }
    // The copy stays in the same folder, so its relative path to track.wav still holds.
    if (isSession)
        QVERIFY(QFile::copy(path(u"session.odr"_qs), path(name)));
    else
        QCOMPARE(writeWav(path(name)), QString());

    SessionWindow window;
    QSignalSpy loaded(&window.session, &SessionManager::sessionLoaded);
    // Both spies exist in each row, as the audio row must also show that no session was loaded.
    QSignalSpy finished(&window.loader, &AudioLoader::loadingFinished);
    window.session.processImport(url(path(name)));
    // A session is read, its audio loaded, then its samples restored.
    QVERIFY(isSession ? loaded.wait(20000) : finished.wait(20000));

    QCOMPARE(loaded.count(), isSession ? 1 : 0);
    QCOMPARE(window.audio.filename(), path(isSession ? u"track.wav"_qs : name));
    QCOMPARE(window.samples.rowCount(), isSession ? 2 : 0);
    // Importing a session makes it the current file, so a plain save would write to the copy.
    // Imported audio leaves the path empty.
    QCOMPARE(window.session.currentSessionPath(), isSession ? path(name) : QString());
}

QTEST_MAIN(TestSessionManager)
#include "tst_sessionmanager.moc"
