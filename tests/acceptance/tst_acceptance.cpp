#include "app/ProjectContext.h"
#include "app/Startup.h"
#include "app/WindowManager.h"
#include "samples/Sample.h"
#include "samples/SampleFileKeys.h"
#include "samples/SampleListModel.h"
#include "session/SessionFile.h"

#include "AudioFixtures.h"
#include "DialogDriver.h"
#include "PulseTestSink.h"
#include "QuickDriver.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include <unistd.h>

namespace {

constexpr int audioRate = 44100;
constexpr int exportRate = 48000;
// The cast makes the product 64-bit: 30 * 44100 gives 1323000 frames per channel.
constexpr qint64 fileFrames = 30 * qint64(audioRate);
constexpr qint64 beatFrames = audioRate / 2; // 120 BPM

// Thirty seconds of stereo with a clear beat at 120 BPM: a tone that never falls silent,
// accented on every half second and gliding upwards, so that no two moments of the file
// sound alike and a recording can be placed in it. The right channel is quieter and higher,
// so that a swap or a mix-down of the channels shows.
AudioFixtures::Signal beatSignal()
{
    AudioFixtures::Signal s;
    s.sampleRate = audioRate;
    s.channels = 2;
    s.interleaved.resize(fileFrames * 2);
    double phaseLeft = 0.0;
    double phaseRight = 0.0;
    for (qint64 f = 0; f < fileFrames; ++f) {
        const double t = double(f) / audioRate;
        const double sinceBeat = double(f % beatFrames) / audioRate;
        // The level jumps to 0.9 on each beat and decays towards 0.2 with a time constant of 60
        // ms, so it is practically back at 0.2 when the next beat comes half a second later. The
        // loudest left sample therefore stays near 0.9 * 0.9 = 0.81, below full scale.
        const double envelope = 0.2 + 0.7 * std::exp(-sinceBeat / 0.06);
        // The left tone glides from 220 Hz at the start to 660 Hz at the end, and the right one
        // runs at 1.5 times that, from 330 to 990 Hz.
        const double frequency = 220.0 + 440.0 * t / 30.0;
        // The phase is summed frame by frame. Taking the sine of frequency times t instead would
        // make the tone glide twice as fast as the formula above says.
        phaseLeft += 2.0 * M_PI * frequency / audioRate;
        phaseRight += 2.0 * M_PI * 1.5 * frequency / audioRate;
        s.interleaved[2 * f] = float(0.9 * envelope * std::sin(phaseLeft));
        s.interleaved[2 * f + 1] = float(0.55 * envelope * std::sin(phaseRight));
    }
    return s;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    // A short write counts as failure too. The file is closed when the QFile goes out of scope, so
    // the caller can use the path at once.
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Everything the user can set on a region, in one line, so that a difference reads plainly.
QString describe(const Sample* s)
{
    // The three locks print as neighbouring digits, so "010" means that only the end is locked.
    // Twelve significant digits show a real change of tempo or beat count, while a difference in
    // the last bits of a double normally stays hidden.
    return QStringLiteral("%1: start %2, duration %3, beats %4, bpm %5, mode %6, locks %7%8%9, "
                          "whole bpm %10, whole spm %11, to export %12, exported %13")
        .arg(s->name())
        .arg(s->start())
        .arg(s->duration())
        .arg(s->beatCount(), 0, 'g', 12)
        .arg(s->bpm(), 0, 'g', 12)
        .arg(int(s->durationMode()))
        .arg(int(s->startLocked()))
        .arg(int(s->endLocked()))
        .arg(int(s->durationLocked()))
        .arg(int(s->bpmOnlyInteger()))
        .arg(int(s->spmOnlyInteger()))
        .arg(int(s->toExport()))
        .arg(int(s->exported()));
}

// One line per region in list order, then the selection, so comparing two of these lists also
// catches a reordered region or a moved selection. The reopened session and the bad-input checks
// are both judged this way.
QStringList describeAll(const SampleListModel* list)
{
    QStringList lines;
    for (const Sample* s : list->samples())
        lines << describe(s);
    lines << QStringLiteral("selected row %1").arg(list->selectedIndex());
    return lines;
}

double rms(const QList<float>& interleaved, int channels, int channel)
{
    // Whole frames only; a trailing partial frame is dropped by the division. An empty list gives
    // level 0 instead of a division by zero.
    const qsizetype frames = interleaved.size() / channels;
    double sum = 0.0;
    for (qsizetype f = 0; f < frames; ++f) {
        const double v = interleaved.at(f * channels + channel);
        sum += v * v;
    }
    return frames > 0 ? std::sqrt(sum / double(frames)) : 0.0;
}

double rms(const QList<float>& channel, qint64 first, qint64 count)
{
    // This overload measures a stretch of a single-channel block. The caller has to keep first and
    // first + count inside the block, because the range is not clipped here.
    double sum = 0.0;
    for (qint64 f = first; f < first + count; ++f)
        sum += double(channel.at(f)) * double(channel.at(f));
    return count > 0 ? std::sqrt(sum / double(count)) : 0.0;
}

// How often the signal changes sign: twice the number of cycles of the tone, whatever the
// sample rate. The tone glides, so this tells one part of the file from another.
qint64 signChanges(const float* values, qint64 frames, int stride)
{
    // The stride is 1 for a single-channel block and 2 for interleaved stereo, where the caller
    // starts the pointer at the wanted channel. Zero counts as positive. A steady 220 Hz tone
    // gives about 440 changes a second.
    qint64 changes = 0;
    for (qint64 f = 1; f < frames; ++f)
        changes += (values[f * stride] < 0.0f) != (values[(f - 1) * stride] < 0.0f);
    return changes;
}

// One main window with the project behind it. The test drives the window; it reads the
// project only to check what the window did.
struct MainWindow
{
    // Both pointers turn null by themselves when their object is destroyed, so a stale copy of
    // this struct reports itself invalid instead of dangling.
    QPointer<QQuickWindow> window;
    QPointer<ProjectContext> project;

    bool valid() const { return window && project; }
    QObject* child(const char* objectName) const
    {
        return window ? window->findChild<QObject*>(QLatin1String(objectName)) : nullptr;
    }
    bool isOpen(const char* popupName) const { return QuickDriver::isOpen(child(popupName)); }
    QString errorText() const { return child("errorDialog")->property("text").toString(); }
    SampleListModel* samples() const { return project->sampleListModel(); }
    AudioModel* audio() const { return project->audioModel(); }
    PlayerModel* player() const { return project->playerModel(); }
    SessionManager* session() const { return project->sessionManager(); }
    SamplesExporter* exporter() const { return project->samplesExporter(); }
    MusicGrid* grid() const { return project->musicGrid(); }
    QQuickWindow* exportWindow() const
    {
        return window
            ? qobject_cast<QQuickWindow*>(window->property("exportWindow").value<QObject*>())
            : nullptr;
    }
};

// Key events only reach the intended handlers in an active window, so the steps call this before
// they type. It returns false for a null window or when activation times out.
bool activate(QQuickWindow* window)
{
    if (!window)
        return false;
    window->requestActivate();
    return QTest::qWaitForWindowActive(window);
}

// Opens a menu of the menu bar and clicks one of its entries.
bool clickMenuItem(const MainWindow& w, const char* menuName, const QString& text)
{
    QObject* menu = w.child(menuName);
    auto* bar = w.window->property("menuBar").value<QQuickItem*>();
    if (!menu || !bar)
        return false;
    QQuickItem* title = nullptr;
    // Breadth-first search through the visual children of the bar. The title is recognised by its
    // menu property pointing at the wanted menu, so its translated or decorated text does not
    // matter.
    QList<QQuickItem*> pending { bar };
    while (!pending.isEmpty() && !title) {
        QQuickItem* item = pending.takeFirst();
        if (item->property("menu").value<QObject*>() == menu)
            title = item;
        pending << item->childItems();
    }
    // The opened property turns true only after the menu's opening transition has ended, so the
    // entry is clicked at its final place.
    if (!QuickDriver::click(title)
        || !QTest::qWaitFor([menu] { return menu->property("opened").toBool(); }))
        return false;
    return QuickDriver::click(
        QuickDriver::buttonWithText(menu->property("contentItem").value<QQuickItem*>(), text));
}

// Moves the playhead with the step keys (half a second, two seconds) to a reachable frame.
bool movePlayheadTo(const MainWindow& w, qint64 target)
{
    PlayerModel* player = w.player();
    const qint64 shortStep = audioRate / 2;
    const qint64 longStep = 2 * qint64(audioRate);
    // Each round presses one key, the long step while at least two seconds remain and the short
    // one after that. A distance of 110250 frames takes one long step of 88200 and one short step
    // of 22050. The limit of 100 presses ends a run that never settles.
    for (int presses = 0; presses < 100; ++presses) {
        const qint64 from = player->position();
        const qint64 distance = target - from;
        if (distance == 0)
            return true;
        const bool forward = distance > 0;
        const bool isLong = std::abs(distance) >= longStep;
        // Less than half a second is left and neither key can close it exactly, so the target is
        // unreachable from here.
        if (!isLong && std::abs(distance) < shortStep)
            return false;
        QTest::keyClick(w.window, forward ? Qt::Key_Right : Qt::Key_Left,
            isLong ? Qt::ControlModifier : Qt::NoModifier);
        // The next key is sent only once the playhead stands exactly where this one should have
        // put it. That keeps presses from overlapping and makes a step cut short at either end of
        // the file fail.
        const qint64 expected = from + (forward ? 1 : -1) * (isLong ? longStep : shortStep);
        if (!QTest::qWaitFor([player, expected] { return player->position() == expected; }, 5000))
            return false;
    }
    return false;
}

// Waits for a load started through the window to end; the error dialog's text on failure.
QString waitForAudio(const MainWindow& w, int timeoutMs = 30000)
{
    // Either outcome ends the wait. Loaded audio alone is not enough: the loading dialog must be
    // closed as well, or it would still cover the window when the next step clicks.
    const bool ended = QTest::qWaitFor(
        [&w] {
            return w.isOpen("errorDialog")
                || (w.audio()->isAudioLoaded() && !w.isOpen("loadingDialog"));
        },
        timeoutMs);
    // The error is looked at before the timeout, so the window's own message is reported whenever
    // there is one. An empty result means success.
    if (w.isOpen("errorDialog"))
        return QStringLiteral("the window shows the error \"%1\"").arg(w.errorText());
    if (!ended)
        return QStringLiteral("the audio did not finish loading");
    return QString();
}

} // namespace

// The whole workflow of one user, step by step in declaration order: each step works on what
// the steps before it left, and is skipped, naming the failed step, when one of them failed.
class tst_Acceptance : public QObject
{
    Q_OBJECT

public:
    // Only a reference is kept, so the application object must outlive the test.
    explicit tst_Acceptance(Startup& startup) : m_startup(startup) { }

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void importTheMp3ThroughTheImportDialog();
    void addThreeRegionsWithA();
    void retimeTheSecondRegionToFourBeatsInTheEditor();
    void loopPlayTheRetimedRegion();
    void saveTheSessionThroughTheSaveDialog();
    void closeTheWindow();
    void openTheSessionInANewWindow();
    void exportEveryRegionAt48k_data();
    void exportEveryRegionAt48k();

    // Bad input through the same interface, on whatever work the window holds.
    void badFileKeepsTheWork_data();
    void badFileKeepsTheWork();
    void readOnlyExportFolderKeepsTheWork();

private:
    MainWindow adopt(ProjectContext* project);
    QString prepareWorkingWindow();
    QString checkWorkKept(const QStringList& regionsBefore, const QString& audioBefore);

    Startup& m_startup;
    QTemporaryDir m_dir;
    QString m_mp3;
    QString m_sessionPath;
    bool m_hasPulse = false;
    QString m_noPulseReason;
    PulseTestSink m_sink;
    std::vector<std::unique_ptr<QAbstractItemModelTester>> m_modelTesters;
    MainWindow m_current;
    // The audio of the window that was closed, to compare the reopened session with.
    qint64 m_closedFrameCount = 0;
    QString m_closedFilename;
    QStringList m_savedRegions;
    // Name of the first workflow step that failed, empty while none has. It is never reset.
    QString m_failedStep;
    // True until the first bad-input test starts. From then on failures are no longer entered as
    // failed workflow steps.
    bool m_workflowRunning = true;
};

// This is a macro because QSKIP returns from the function it stands in, which a helper function
// could not do for its caller. It belongs at the very top of a step, before the step touches the
// window.
#define REQUIRE_EARLIER_STEPS()                                                                    \
    do {                                                                                           \
        if (!m_failedStep.isEmpty())                                                               \
            QSKIP(qPrintable(QStringLiteral("the earlier step %1 failed").arg(m_failedStep)));     \
    } while (false)

void tst_Acceptance::initTestCase()
{
    // Without a working folder nothing below can be written. A failure in this slot makes Qt Test
    // leave out all the others.
    QVERIFY(m_dir.isValid());
    m_mp3 = m_dir.filePath(QStringLiteral("beat.mp3"));
    QCOMPARE(AudioFixtures::write(m_mp3, beatSignal(), SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III),
        QString());
    m_sessionPath = m_dir.filePath(QStringLiteral("session.odr"));

    // A missing sound server is no failure. The reason is kept, and the playback step alone skips
    // with it as its message.
    m_hasPulse = PulseTestSink::serverReachable(&m_noPulseReason);
    if (m_hasPulse) {
        // A sink of this run's own at the file's rate: nothing else plays into it, and nothing
        // is resampled between the player and the recording.
        const QString failure = m_sink.load(
            QStringLiteral("ondrelle_acceptance_%1").arg(QCoreApplication::applicationPid()),
            audioRate);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    // Start-up opened one empty window, as the program does.
    const QList<ProjectContext*> projects = m_startup.windowManager().projects();
    // Exactly one project must exist now, because every later step starts from the first window.
    // Adopting comes after the sink is loaded, since it also points the player at that sink.
    QCOMPARE(projects.size(), 1);
    m_current = adopt(projects.first());
    QVERIFY(m_current.valid());
    QVERIFY(m_current.window->isVisible());
}

// Qt Test drops its warning patterns at the end of each test function, so the pattern is set again
// before every one.
void tst_Acceptance::init()
{
    // The documents must run without a single QML warning.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("qrc:/qml/")));
}

void tst_Acceptance::cleanup()
{
    // Only the first failure is kept, so later skips name the step that caused them. This also
    // runs after each data row, which means one failed export format makes the remaining formats
    // skip.
    if (m_workflowRunning && QTest::currentTestFailed() && m_failedStep.isEmpty())
        m_failedStep = QString::fromLatin1(QTest::currentTestFunction());
    // Whatever a failed step left open must not block the steps after it.
    if (!m_current.valid())
        return;
    // The export window goes first, then the popups, then the file dialogs. Popups are hidden
    // through their visible property, while the file dialogs are closed by invoking their close
    // method.
    if (QQuickWindow* exportWindow = m_current.exportWindow();
        exportWindow && exportWindow->isVisible())
        exportWindow->close();
    for (const char* popup : { "errorDialog", "importDialog" }) {
        if (m_current.isOpen(popup))
            m_current.child(popup)->setProperty("visible", false);
    }
    for (const char* dialog : { "audioFileDialog", "saveDialog", "openDialog" }) {
        if (m_current.isOpen(dialog))
            QMetaObject::invokeMethod(m_current.child(dialog), "close");
    }
}

MainWindow tst_Acceptance::adopt(ProjectContext* project)
{
    MainWindow w;
    w.project = project;
    // The window manager makes the window's root object the owner of its project.
    w.window = project ? qobject_cast<QQuickWindow*>(project->parent()) : nullptr;
    // When the project is null or its parent is no window, the incomplete struct goes back as it
    // is and the caller has to test valid().
    if (!w.valid())
        return w;
    // In this reporting mode a broken model rule is logged as a failure of whichever test function
    // is running at that moment, even if that function never looks at the model.
    m_modelTesters.push_back(std::make_unique<QAbstractItemModelTester>(
        w.samples(), QAbstractItemModelTester::FailureReportingMode::QtTest));
    // The output device is the machine's, not the program's: this run's own null sink.
    if (m_hasPulse)
        w.player()->setAudioDevice(m_sink.device());
    return w;
}

void tst_Acceptance::importTheMp3ThroughTheImportDialog()
{
    REQUIRE_EARLIER_STEPS();
    const MainWindow& w = m_current;
    QVERIFY(activate(w.window));
    QVERIFY2(!w.audio()->isAudioLoaded(), "the first window starts empty");

    QTest::keyClick(w.window, Qt::Key_I, Qt::ControlModifier);
    QVERIFY2(!w.isOpen("importDialog"), "a window without work must import without asking");
    QVERIFY2(DialogDriver::chooseFile(w.child("audioFileDialog"), m_mp3),
        "the import dialog did not open and accept the file");
    const QString failure = waitForAudio(w);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));

    QCOMPARE(w.audio()->sampleRate(), audioRate);
    // The decoder may add the encoder's delay and padding, but loses nothing.
    QVERIFY2(w.audio()->frameCount() >= fileFrames && w.audio()->frameCount() < fileFrames + 8192,
        qPrintable(QString::number(w.audio()->frameCount())));
    QCOMPARE(w.window->title(), QStringLiteral("Ondrelle (beat.mp3)"));
    QVERIFY(w.child("content")->property("enabled").toBool());
}

void tst_Acceptance::addThreeRegionsWithA()
{
    REQUIRE_EARLIER_STEPS();
    const MainWindow& w = m_current;
    QVERIFY(activate(w.window));
    const qint64 positions[]
        = { 4 * qint64(audioRate), 10 * qint64(audioRate), 16 * qint64(audioRate) };
    for (int i = 0; i < 3; ++i) {
        // The steps count from the start: the last region sent the playhead to its bar.
        QTest::keyClick(w.window, Qt::Key_Home);
        QTRY_COMPARE(w.player()->position(), qint64(0));
        QVERIFY2(movePlayheadTo(w, positions[i]),
            qPrintable(QStringLiteral("the step keys did not bring the playhead to %1 (at %2)")
                           .arg(positions[i])
                           .arg(w.player()->position())));
        // The beat is steady: the window finds its grid, with the tempo it was made at.
        QTRY_VERIFY_WITH_TIMEOUT(w.grid()->hasGrid(), 20000);
        QVERIFY2(std::abs(w.grid()->tempoAt(positions[i]) - 120.0) < 1.2,
            qPrintable(QString::number(w.grid()->tempoAt(positions[i]))));
        QTest::keyClick(w.window, Qt::Key_A);
        QTRY_COMPARE(w.samples()->rowCount(), i + 1);
        const Sample* added = w.samples()->selectedSample();
        QVERIFY(added);
        QCOMPARE(w.samples()->selectedIndex(), i);
        // On the bar nearest the playhead, which the grid tells.
        const BeatGrid& grid = w.grid()->grid();
        const qsizetype bar = grid.nearestDownbeat(positions[i]);
        QVERIFY(bar >= 0);
        QCOMPARE(added->start(), grid.beats.at(bar).frame);
        QVERIFY(std::abs(added->start() - positions[i]) <= 2 * beatFrames);
        QCOMPARE(added->beatCount(), 4.0);
        // Selected, it loops, and the playhead goes to it when it stood outside.
        QTRY_VERIFY(
            w.player()->position() >= added->start() && w.player()->position() <= added->end());
        QCOMPARE(added->name(), QStringLiteral("Sample %1").arg(i + 1));
        QCOMPARE(added->durationMode(), Sample::DurationByBeatCount);
    }

    // Every new region reads at the music's tempo, within 1 %.
    for (const Sample* s : w.samples()->samples())
        QVERIFY2(std::abs(s->bpm() - 120.0) < 1.2, qPrintable(describe(s)));
    QVERIFY(w.session()->isDirty());
    QVERIFY(w.window->title().startsWith(QLatin1String("* ")));
    QCOMPARE(QuickDriver::rows(w.window, "sampleRow").size(), 3);
}

void tst_Acceptance::retimeTheSecondRegionToFourBeatsInTheEditor()
{
    REQUIRE_EARLIER_STEPS();
    const MainWindow& w = m_current;
    QVERIFY(activate(w.window));
    const QList<QQuickItem*> rows = QuickDriver::rows(w.window, "sampleRow");
    QCOMPARE(rows.size(), 3);
    // The click goes to the second row because the last added region is still selected, so this
    // also proves that clicking a row changes the selection.
    QVERIFY(QuickDriver::click(rows.at(1)));
    QTRY_COMPARE(w.samples()->selectedIndex(), 1);
    Sample* s = w.samples()->selectedSample();
    QVERIFY(s);
    // Remembered because a new beat count may move only the end of the region, never its start.
    const qint64 start = s->start();

    // The tab is clicked only when another mode is active, since the beat count field belongs to
    // the beat-count mode.
    if (s->durationMode() != Sample::DurationByBeatCount)
        QVERIFY(QuickDriver::click(w.window, "beatsTab"));
    QTRY_COMPARE(s->durationMode(), Sample::DurationByBeatCount);
    // The input is looked up inside its field and not in the whole window, so an input of the same
    // name elsewhere cannot be picked by mistake.
    QQuickItem* beats = QuickDriver::findItem(
        QuickDriver::findItem(w.window, "beatCountField"), QStringLiteral("beatInput"));
    QVERIFY2(
        QuickDriver::typeInto(beats, QStringLiteral("4")), "the beat count field takes no input");

    QTRY_COMPARE(s->beatCount(), 4.0);
    QCOMPARE(s->start(), start);
    // Four beats at the region's own tempo: at exactly 120 BPM this is 4 * 60 * 44100 / 120 =
    // 88200 frames, or two seconds. The tempo is only known to lie near 120, so it is read from
    // the region, and one frame is allowed for rounding.
    const double expected = 4.0 * 60.0 * audioRate / s->bpm();
    QVERIFY2(std::abs(double(s->duration()) - expected) <= 1.0, qPrintable(describe(s)));
    QTRY_VERIFY(QuickDriver::text(QuickDriver::findItem(rows.at(1), QStringLiteral("rowBeats")))
                    .startsWith(QLatin1String("4 ")));

    // Back to the waveform, through the row's own button, so that keys reach the window again.
    QVERIFY(QuickDriver::click(QuickDriver::findItem(rows.at(1), QStringLiteral("focusButton"))));
    QTRY_VERIFY(QuickDriver::findItem(w.window, "audioView")->hasActiveFocus());
    QCOMPARE(w.samples()->selectedIndex(), 1);
}

void tst_Acceptance::loopPlayTheRetimedRegion()
{
    REQUIRE_EARLIER_STEPS();
    if (!m_hasPulse)
        QSKIP(qPrintable(m_noPulseReason));
    const MainWindow& w = m_current;
    QVERIFY(activate(w.window));
    const Sample* s = w.samples()->selectedSample();
    QVERIFY(s);
    const qint64 loopStart = s->start();
    const qint64 loopFrames = s->duration();
    PlayerModel* player = w.player();
    QTRY_COMPARE(player->isLooping(), qint64(1));
    QCOMPARE(player->loopStart(), loopStart);
    QCOMPARE(player->loopEnd(), loopStart + loopFrames);
    QVERIFY(w.child("loopGroup")->property("enabled").toBool());
    // Selecting the region sent the playhead to its start.
    QTRY_COMPARE(player->position(), loopStart);

    const QString path = m_dir.filePath(QStringLiteral("monitor.raw"));
    QProcess recorder;
    QVERIFY2(m_sink.startRecording(recorder, path, audioRate), qPrintable(recorder.errorString()));

    QTest::keyClick(w.window, Qt::Key_Space);
    QTRY_VERIFY(player->isPlaying());
    // Two turns of the loop past the frames the recording may miss at its start.
    const qint64 wantedBytes = (2 * loopFrames + 2 * qint64(audioRate)) * 8;
    const int patienceMs = int(3000 * wantedBytes / (8 * qint64(audioRate))) + 10000;
    QTRY_VERIFY_WITH_TIMEOUT(QFile(path).size() >= wantedBytes, patienceMs);
    QVERIFY(player->isPlaying());
    QCOMPARE(player->isLooping(), qint64(1));
    QVERIFY(player->position() >= loopStart && player->position() <= loopStart + loopFrames);
    QTest::keyClick(w.window, Qt::Key_Space);
    QTRY_VERIFY(!player->isPlaying());
    recorder.terminate();
    QVERIFY(recorder.waitForFinished(5000));

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray raw = file.readAll();
    const qint64 frames = raw.size() / 8;
    QList<float> recorded(frames * 2);
    std::memcpy(recorded.data(), raw.constData(), size_t(frames) * 8);
    // The stream the player was given: the blocks at full scale, left then right per frame.
    const auto leftBlock = w.audio()->leftWaveform();
    const auto rightBlock = w.audio()->rightWaveform();
    QVERIFY(leftBlock && rightBlock && leftBlock->size() >= loopStart + loopFrames);
    QList<float> source;
    for (qsizetype f = 0; f < leftBlock->size(); ++f)
        source << leftBlock->at(f) / w.audio()->peak() << rightBlock->at(f) / w.audio()->peak();

    // Silence before the stream started and after it stopped is the server's, not ours;
    // the tone itself never falls silent.
    qint64 first = 0;
    while (first < frames && recorded[2 * first] == 0.0f && recorded[2 * first + 1] == 0.0f)
        ++first;
    qint64 last = frames - 1;
    while (last > first && recorded[2 * last] == 0.0f && recorded[2 * last + 1] == 0.0f)
        --last;
    QVERIFY2(last - first > 2 * loopFrames,
        qPrintable(QStringLiteral("only %1 frames of sound were recorded").arg(last - first)));

    const auto matches = [&](qint64 recordedFrame, qint64 phase) {
        const qint64 sourceFrame = loopStart + phase;
        return std::abs(recorded[2 * recordedFrame] - source[2 * sourceFrame]) < 1e-6f
            && std::abs(recorded[2 * recordedFrame + 1] - source[2 * sourceFrame + 1]) < 1e-6f;
    };
    // Where in the region the recording starts.
    constexpr qint64 probe = 512;
    qint64 startPhase = -1;
    for (qint64 phase = 0; phase < loopFrames && startPhase < 0; ++phase) {
        qint64 k = 0;
        while (k < probe && matches(first + k, (phase + k) % loopFrames))
            ++k;
        if (k == probe)
            startPhase = phase;
    }
    QVERIFY2(startPhase >= 0, "the recorded sound is not the region's");

    // From there on every frame is the region's next one, wrapping from its end to its start.
    int repetitions = 0;
    for (qint64 i = first; i <= last; ++i) {
        const qint64 phase = (startPhase + i - first) % loopFrames;
        if (phase == 0 && i > first)
            ++repetitions;
        QVERIFY2(matches(i, phase),
            qPrintable(QStringLiteral("recorded frame %1 is not frame %2 of the region, after %3 "
                                      "repetitions: a gap, a jump or altered sound")
                           .arg(i - first)
                           .arg(phase)
                           .arg(repetitions)));
    }
    QVERIFY2(repetitions >= 2, qPrintable(QString::number(repetitions)));
}

void tst_Acceptance::saveTheSessionThroughTheSaveDialog()
{
    REQUIRE_EARLIER_STEPS();
    const MainWindow& w = m_current;
    QVERIFY(activate(w.window));
    QVERIFY(w.session()->isDirty());
    QTest::keySequence(w.window, QKeySequence::Save);
    // A session never saved asks for its name, in the folder of its audio.
    QFileDialog* dialog = DialogDriver::shownFileDialog(w.child("saveDialog"));
    QVERIFY(dialog);
    // The expected path is in canonical form, with symbolic links resolved, because the temporary
    // folder may be reached through one.
    QCOMPARE(DialogDriver::currentFolder(dialog), QFileInfo(m_dir.path()).canonicalFilePath());
    // The name is typed as "session", without its extension. The file check below therefore also
    // proves that ".odr" was added.
    QVERIFY(DialogDriver::typeName(dialog, QFileInfo(m_sessionPath).completeBaseName()));
    QVERIFY(DialogDriver::clickAccept(dialog));
    QVERIFY(DialogDriver::waitUntilClosed(w.child("saveDialog")));
    QTRY_VERIFY(!w.session()->isDirty());
    QVERIFY(!w.isOpen("errorDialog"));
    QVERIFY(QFileInfo(m_sessionPath).isFile());
    QCOMPARE(w.session()->currentSessionPath(), m_sessionPath);
    QCOMPARE(w.window->title(), QStringLiteral("Ondrelle (session.odr)"));
    // Taken after the save and with nothing changed since, as the reopened session has to match it
    // line for line.
    m_savedRegions = describeAll(w.samples());
}

void tst_Acceptance::closeTheWindow()
{
    REQUIRE_EARLIER_STEPS();
    // A new window first: closing the last one would end the program.
    QVERIFY(activate(m_current.window));
    WindowManager& manager = m_startup.windowManager();
    const qsizetype before = manager.projects().size();
    QTest::keySequence(m_current.window, QKeySequence::New);
    QTRY_COMPARE(manager.projects().size(), before + 1);
    const MainWindow next = adopt(manager.projects().last());
    QVERIFY(next.valid());
    QTRY_VERIFY(next.window->isVisible());
    QVERIFY(!next.audio()->isAudioLoaded());

    QVERIFY(activate(m_current.window));
    m_closedFrameCount = m_current.audio()->frameCount();
    m_closedFilename = m_current.audio()->filename();
    const QPointer<AudioModel> closedAudio(m_current.audio());
    QTest::keyClick(m_current.window, Qt::Key_W, Qt::ControlModifier);
    // A saved session closes without asking, and the window goes with its audio.
    QTRY_VERIFY(!m_current.window);
    QTRY_VERIFY(!closedAudio);
    QCOMPARE(manager.projects().size(), before);
    m_current = next;
}

void tst_Acceptance::openTheSessionInANewWindow()
{
    REQUIRE_EARLIER_STEPS();
    const MainWindow& w = m_current;
    QVERIFY(activate(w.window));
    QTest::keySequence(w.window, QKeySequence::Open);
    QVERIFY2(DialogDriver::chooseFile(w.child("openDialog"), m_sessionPath),
        "the open dialog did not open and accept the session");
    const QString failure = waitForAudio(w);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QTRY_COMPARE(w.session()->currentSessionPath(), m_sessionPath);

    QCOMPARE(describeAll(w.samples()), m_savedRegions);
    QCOMPARE(w.audio()->frameCount(), m_closedFrameCount);
    QCOMPARE(w.audio()->filename(), m_closedFilename);
    QVERIFY(!w.session()->isDirty());
    QCOMPARE(w.window->title(), QStringLiteral("Ondrelle (session.odr)"));
    QCOMPARE(QuickDriver::rows(w.window, "sampleRow").size(), 3);
}

void tst_Acceptance::exportEveryRegionAt48k_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<bool>("lossless");
    QTest::newRow("WAV (32-bit float)")
        << QStringLiteral("WAV (32-bit float)") << QStringLiteral("wav") << true;
    QTest::newRow("WAV (24-bit)") << QStringLiteral("WAV (24-bit)") << QStringLiteral("wav")
                                  << true;
    QTest::newRow("WAV (16-bit)") << QStringLiteral("WAV (16-bit)") << QStringLiteral("wav")
                                  << true;
    QTest::newRow("MP3") << QStringLiteral("MP3") << QStringLiteral("mp3") << false;
    QTest::newRow("FLAC (24-bit)")
        << QStringLiteral("FLAC (24-bit)") << QStringLiteral("flac") << true;
    QTest::newRow("FLAC (16-bit)")
        << QStringLiteral("FLAC (16-bit)") << QStringLiteral("flac") << true;
    QTest::newRow("AIFF (16-bit)")
        << QStringLiteral("AIFF (16-bit)") << QStringLiteral("aiff") << true;
    QTest::newRow("OGG") << QStringLiteral("OGG") << QStringLiteral("ogg") << false;
}

void tst_Acceptance::exportEveryRegionAt48k()
{
    REQUIRE_EARLIER_STEPS();
    QFETCH(QString, entry);
    QFETCH(QString, extension);
    QFETCH(bool, lossless);
    const MainWindow& w = m_current;
    QVERIFY(activate(w.window));
    QVERIFY(clickMenuItem(w, "fileMenu", QStringLiteral("Export...")));
    QQuickWindow* exportWindow = w.exportWindow();
    QVERIFY(exportWindow);
    QTRY_VERIFY(exportWindow->isVisible());
    QVERIFY(activate(exportWindow));

    QVERIFY(QuickDriver::choose(exportWindow, "formatBox", entry));
    QVERIFY(QuickDriver::choose(exportWindow, "rateBox", QString::number(exportRate)));
    QCOMPARE(w.exporter()->sampleRate(), exportRate);
    // One folder per entry: "wav" for WAV (32-bit float), "wav16" for WAV (16-bit)...
    const QString depth = entry.section(u'(', 1).section(u'-', 0, 0);
    const QString folder = m_dir.filePath(
        QStringLiteral("export-") + extension + (depth.toInt() == 32 ? QString() : depth));
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(QuickDriver::click(exportWindow, "selectDirectoryButton"));
    QVERIFY2(DialogDriver::chooseFolder(
                 exportWindow->findChild<QObject*>(QStringLiteral("folderDialog")), folder),
        "the folder dialog did not open and accept the folder");
    QCOMPARE(QuickDriver::text(QuickDriver::findItem(exportWindow, "directoryField")), folder);
    QCOMPARE(w.samples()->exportState(), Qt::Checked);

    QVERIFY(QuickDriver::click(exportWindow, "exportButton"));
    QObject* status = exportWindow->findChild<QObject*>(QStringLiteral("statusDialog"));
    QTRY_VERIFY(QuickDriver::isOpen(status));
    QCOMPARE(status->property("title").toString(), QStringLiteral("Success"));
    QCOMPARE(status->property("text").toString(), QStringLiteral("3 samples have been exported."));
    QVERIFY(QuickDriver::clickDialogButton(status, QStringLiteral("OK")));
    QTRY_VERIFY(!exportWindow->isVisible());

    const QStringList files = QDir(folder).entryList(QDir::Files, QDir::Name);
    QCOMPARE(files.size(), 3);
    const auto left = w.audio()->leftWaveform();
    const auto right = w.audio()->rightWaveform();
    for (const Sample* s : w.samples()->samples()) {
        QVERIFY2(s->exported(), qPrintable(describe(s)));
        const QString prefix = s->name() + u'_';
        const auto found = std::find_if(files.cbegin(), files.cend(),
            [&prefix](const QString& name) { return name.startsWith(prefix); });
        QVERIFY2(found != files.cend(), qPrintable(prefix + u' ' + files.join(u',')));
        QVERIFY2(found->endsWith(u'.' + extension), qPrintable(*found));

        const AudioFixtures::Signal back = AudioFixtures::read(QDir(folder).filePath(*found));
        QVERIFY2(back.frames() > 0, qPrintable(*found + QStringLiteral(" cannot be read back")));
        QCOMPARE(back.channels, 2);
        QCOMPARE(back.sampleRate, exportRate);
        const double expectedFrames = double(s->duration()) * exportRate / audioRate;
        // Lossy files may keep some of the encoder's padding.
        const double frameTolerance = lossless ? 2.0 : 1152.0;
        QVERIFY2(std::abs(double(back.frames()) - expectedFrames) <= frameTolerance,
            qPrintable(QStringLiteral("%1: %2 frames, %3 expected")
                           .arg(*found)
                           .arg(back.frames())
                           .arg(expectedFrames)));
        // The same sound: each channel as loud as the region's own, and at the same place in
        // the glide, left and right apart.
        const double tolerance = lossless ? 0.005 : 0.05;
        const auto close = [tolerance](double got, double wanted) {
            return std::abs(got - wanted) <= tolerance * wanted;
        };
        for (int channel = 0; channel < 2; ++channel) {
            const QList<float> source = (channel == 0 ? *left : *right).toFloatList();
            // The blocks keep the source level; the export is at full scale.
            const double wantedLevel = rms(source, s->start(), s->duration()) / w.audio()->peak();
            const double gotLevel = rms(back.interleaved, 2, channel);
            // Inside the region: converted as a loop, its edges ring where the glide's end
            // jumps back to its start, as the loop does when it wraps.
            const qint64 margin = 256;
            const qint64 outputMargin = margin * exportRate / audioRate;
            const qint64 wantedChanges = signChanges(
                source.constData() + s->start() + margin, s->duration() - 2 * margin, 1);
            const qint64 gotChanges
                = signChanges(back.interleaved.constData() + channel + 2 * outputMargin,
                    back.frames() - 2 * outputMargin, 2);
            QVERIFY2(close(gotLevel, wantedLevel) && close(gotChanges, wantedChanges),
                qPrintable(QStringLiteral("%1, channel %2: level %3 and %4 sign changes, wanted %5 "
                                          "and %6")
                               .arg(*found)
                               .arg(channel)
                               .arg(gotLevel)
                               .arg(gotChanges)
                               .arg(wantedLevel)
                               .arg(wantedChanges)));
        }
    }
}

// Leaves m_current as a visible, active window with loaded audio and unsaved work, and returns an
// empty string, or else the reason it could not. The bad-input tests can therefore run alone or
// after a failed workflow.
QString tst_Acceptance::prepareWorkingWindow()
{
    // The workflow's last window, when it got that far; otherwise work made here.
    if (!m_current.valid() || !m_current.window->isVisible() || !m_current.audio()->isAudioLoaded()
        || m_current.samples()->rowCount() == 0) {
        WindowManager& manager = m_startup.windowManager();
        manager.createNewWindow();
        m_current = adopt(manager.projects().last());
        if (!m_current.valid() || !activate(m_current.window))
            return QStringLiteral("no new window");
        // A fresh window holds no work, so the file dialog opens without a question, just as in
        // the import step.
        QTest::keyClick(m_current.window, Qt::Key_I, Qt::ControlModifier);
        if (!DialogDriver::chooseFile(m_current.child("audioFileDialog"), m_mp3))
            return QStringLiteral("the import dialog did not accept the file");
        const QString failure = waitForAudio(m_current);
        if (!failure.isEmpty())
            return failure;
    }
    if (!activate(m_current.window))
        return QStringLiteral("the window cannot be activated");
    // Unsaved work is the work most at risk.
    if (!m_current.session()->isDirty()) {
        // The count is taken before the key press, so the wait works for any number of regions
        // already present. The session must also have become dirty, or the later check for unsaved
        // work would mean nothing.
        const int rows = m_current.samples()->rowCount();
        QTest::keyClick(m_current.window, Qt::Key_A);
        if (!QTest::qWaitFor([this, rows] { return m_current.samples()->rowCount() == rows + 1; })
            || !m_current.session()->isDirty())
            return QStringLiteral("\"A\" added no region");
    }
    return QString();
}

// The regions and the audio are as they were, and the window still answers the keyboard.
QString tst_Acceptance::checkWorkKept(const QStringList& regionsBefore, const QString& audioBefore)
{
    const MainWindow& w = m_current;
    if (!w.window->isVisible())
        return QStringLiteral("the window is gone");
    // Regions, audio and the unsaved mark are compared before any key is sent, so the key press at
    // the end cannot influence them.
    const QStringList regions = describeAll(w.samples());
    if (regions != regionsBefore)
        return QStringLiteral("the regions changed:\n%1\nto\n%2")
            .arg(regionsBefore.join(u'\n'), regions.join(u'\n'));
    if (!w.audio()->isAudioLoaded() || w.audio()->filename() != audioBefore)
        return QStringLiteral("the audio %1 was replaced by \"%2\"")
            .arg(audioBefore, w.audio()->filename());
    if (!w.session()->isDirty())
        return QStringLiteral("the unsaved work is marked saved");
    if (!activate(w.window))
        return QStringLiteral("the window cannot be activated");
    PlayerModel* player = w.player();
    const qint64 from = player->position();
    const qint64 step = audioRate / 2;
    // Goes back half a second when there is room and forward otherwise. From frame 0 the expected
    // position is 22050, from frame 176400 it is 154350.
    QTest::keyClick(w.window, from >= step ? Qt::Key_Left : Qt::Key_Right);
    const qint64 expected = from >= step ? from - step : from + step;
    if (!QTest::qWaitFor([player, expected] { return player->position() == expected; }, 5000))
        return QStringLiteral("the window no longer answers the step keys");
    return QString();
}

void tst_Acceptance::badFileKeepsTheWork_data()
{
    QTest::addColumn<QString>("path");
    // Tells the test which way to feed in the file: the open dialog for sessions, the import
    // dialog for audio.
    QTest::addColumn<bool>("isSession");
    QTest::addColumn<QString>("message"); // empty: the decoder's own words

    QVERIFY(m_dir.isValid());
    // A WAV file whose format chunk describes no audio at all.
    QByteArray wav
        = QByteArrayLiteral("RIFF") + QByteArray(4, '\x7f') + QByteArrayLiteral("WAVEfmt ");
    wav += QByteArray::fromHex("10000000"
                               "0100"
                               "0000"
                               "44ac0000"
                               "00000000"
                               "0000"
                               "1000");
    wav += QByteArrayLiteral("data") + QByteArray::fromHex("00100000") + QByteArray(4096, '\x55');
    const QString corrupt = m_dir.filePath(QStringLiteral("corrupt.wav"));
    QVERIFY(writeFile(corrupt, wav));

    const QString text = m_dir.filePath(QStringLiteral("notes.mp3"));
    // Plain text under an audio extension, so the name gives no hint and only reading the content
    // can reveal the problem.
    QVERIFY(writeFile(text,
        QByteArrayLiteral("Shopping list\n- strings\n- a capo\n- new headphones\n").repeated(40)));

    const QString notJson = m_dir.filePath(QStringLiteral("notjson.odr"));
    QVERIFY(writeFile(notJson, QByteArrayLiteral("this is not a session {\"formatVersion\": ")));

    // A session saved next to its audio, whose audio was deleted afterwards.
    const QString orphan = m_dir.filePath(QStringLiteral("orphan/orphan.odr"));
    const QString gone = m_dir.filePath(QStringLiteral("orphan/gone.mp3"));
    // The subfolder has to exist before the copy, because QFile::copy creates no folders.
    QVERIFY(QDir().mkpath(QFileInfo(orphan).absolutePath()));
    QVERIFY(QFile::copy(m_mp3, gone));
    QVERIFY(writeFile(orphan,
        SessionFile::serialize(SessionFile::document(SessionFile::audioData(gone, orphan),
            QJsonObject { { SampleFileKeys::Samples, QJsonArray() } }))));
    QVERIFY(QFile::remove(gone));

    QTest::newRow("corrupt audio file") << corrupt << false << QString();
    QTest::newRow("text file renamed .mp3") << text << false << QString();
    QTest::newRow("session file that is not JSON")
        << notJson << true << QStringLiteral("Invalid session file.");
    QTest::newRow("session whose audio was deleted")
        << orphan << true << QStringLiteral("Audio file not found.");
}

void tst_Acceptance::badFileKeepsTheWork()
{
    // Set before anything can fail, so that cleanup does not record this test as a failed workflow
    // step.
    m_workflowRunning = false;
    QFETCH(QString, path);
    QFETCH(bool, isSession);
    QFETCH(QString, message);
    const QString prepared = prepareWorkingWindow();
    QVERIFY2(prepared.isEmpty(), qPrintable(prepared));
    const MainWindow& w = m_current;
    // The snapshot comes after the preparation, which may itself add a region.
    const QStringList regionsBefore = describeAll(w.samples());
    const QString audioBefore = w.audio()->filename();

    if (isSession) {
        // Opening a session goes straight to the file dialog here, while the import in the other
        // branch has to get past a question about the unsaved work first.
        QTest::keySequence(w.window, QKeySequence::Open);
        QVERIFY(DialogDriver::chooseFile(w.child("openDialog"), path));
    } else {
        QTest::keyClick(w.window, Qt::Key_I, Qt::ControlModifier);
        // The work is unsaved: the window asks first, and the user lets the file replace it.
        QTRY_VERIFY(w.isOpen("importDialog"));
        QVERIFY(QuickDriver::clickDialogButton(
            w.child("importDialog"), QStringLiteral("Overwrite Current")));
        QTRY_VERIFY(!w.isOpen("importDialog"));
        QVERIFY(DialogDriver::chooseFile(w.child("audioFileDialog"), path));
    }

    // The error may come only after a background attempt to load, hence the long wait. By then the
    // loading dialog must be gone too.
    QTRY_VERIFY_WITH_TIMEOUT(w.isOpen("errorDialog"), 20000);
    QVERIFY(!w.isOpen("loadingDialog"));
    const QString shown = w.errorText();
    qInfo().noquote() << QTest::currentDataTag() << "shows:" << shown;
    // The decoder's wording is not fixed, so any text of more than five characters passes. The
    // program's own messages must match exactly.
    if (message.isEmpty())
        QVERIFY2(shown.trimmed().size() > 5, qPrintable(QStringLiteral("\"%1\"").arg(shown)));
    else
        QCOMPARE(shown, message);
    QVERIFY(QuickDriver::clickDialogButton(w.child("errorDialog"), QStringLiteral("OK")));
    QTRY_VERIFY(!w.isOpen("errorDialog"));

    // Checked only after the error dialog is closed, since an open dialog would keep the step key
    // from the window.
    const QString kept = checkWorkKept(regionsBefore, audioBefore);
    QVERIFY2(kept.isEmpty(), qPrintable(kept));
}

void tst_Acceptance::readOnlyExportFolderKeepsTheWork()
{
    m_workflowRunning = false;
    const QString folder = m_dir.filePath(QStringLiteral("read-only"));
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(QFile::setPermissions(folder,
        QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther
            | QFile::ExeOther));
    // Root writes into folders without write permission; the immutable attribute stops it too.
    struct Unlock
    {
        QString path;
        // Runs on every way out of the test, including the early returns inside QVERIFY and QSKIP.
        // An immutable folder could not be deleted together with the temporary one. An empty path
        // means that nothing was locked.
        ~Unlock()
        {
            if (!path.isEmpty())
                QProcess::execute(QStringLiteral("chattr"), { QStringLiteral("-i"), path });
        }
    } unlock;
    if (geteuid() == 0) {
        // Any result but 0 means no lock, including the negative codes for a tool that is missing
        // or crashed. The test then skips, because root could write into the folder and the export
        // would succeed.
        if (QProcess::execute(QStringLiteral("chattr"), { QStringLiteral("+i"), folder }) != 0)
            QSKIP("running as root, which writes into read-only folders, and chattr +i cannot "
                  "lock the folder here");
        // Stored only once the lock is in place, so the destructor undoes just what was done.
        unlock.path = folder;
    }

    const QString prepared = prepareWorkingWindow();
    QVERIFY2(prepared.isEmpty(), qPrintable(prepared));
    const MainWindow& w = m_current;
    const QStringList regionsBefore = describeAll(w.samples());
    const QString audioBefore = w.audio()->filename();

    QVERIFY(clickMenuItem(w, "fileMenu", QStringLiteral("Export...")));
    QQuickWindow* exportWindow = w.exportWindow();
    QVERIFY(exportWindow);
    QTRY_VERIFY(exportWindow->isVisible());
    QVERIFY(activate(exportWindow));
    QVERIFY(QuickDriver::click(exportWindow, "selectDirectoryButton"));
    QVERIFY(DialogDriver::chooseFolder(
        exportWindow->findChild<QObject*>(QStringLiteral("folderDialog")), folder));
    // At least one region must be ticked, or the export would have nothing to write and could not
    // run into the folder's permissions.
    QVERIFY(w.samples()->exportState() != Qt::Unchecked);

    QVERIFY(QuickDriver::click(exportWindow, "exportButton"));
    QObject* status = exportWindow->findChild<QObject*>(QStringLiteral("statusDialog"));
    QTRY_VERIFY(QuickDriver::isOpen(status));
    const QString shown = status->property("text").toString();
    qInfo().noquote() << "The export window shows:" << shown;
    QCOMPARE(status->property("title").toString(), QStringLiteral("Export Failed"));
    // Only the beginning is compared: the message must name a file inside the chosen folder,
    // whatever that file is called.
    QVERIFY2(shown.startsWith(QLatin1String("Failed to write file: ") + folder + u'/'),
        qPrintable(shown));
    QVERIFY(QuickDriver::clickDialogButton(status, QStringLiteral("OK")));
    QTRY_VERIFY(!QuickDriver::isOpen(status));
    // The user has to be able to pick another folder and try again, in contrast to a successful
    // export, which closes the window.
    QVERIFY2(exportWindow->isVisible(), "a failed export must leave the export window open");
    // No partial or empty file may remain after the failure.
    QVERIFY(QDir(folder).entryList(QDir::Files).isEmpty());
    QVERIFY(QuickDriver::click(exportWindow, "cancelButton"));
    QTRY_VERIFY(!exportWindow->isVisible());

    const QString kept = checkWorkKept(regionsBefore, audioBefore);
    QVERIFY2(kept.isEmpty(), qPrintable(kept));
}

int main(int argc, char** argv)
{
    // Settings of this run's own, so that a run by hand never touches the user's preferences.
    QTemporaryDir config;
    if (!config.isValid())
        return 1;
    // This has to be in the environment before the application object is built, or settings read
    // during start-up would come from the user's own folder.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    // The program itself: application, translator, engine, window manager and first window.
    Startup startup(argc, argv);
    // Declared after the application, so it is destroyed first and its model testers go while the
    // models they watch can still exist.
    tst_Acceptance test(startup);
    // The exit code is the value Qt Test returns, zero only when no test failed.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_acceptance.moc"
