/*
 * Here the exporter runs as a window would use it: a test fills an AudioModel, adds regions to a
 * SampleListModel, sets the template, format, rate and folder on a SamplesExporter, exports, and
 * reads the files back with libsndfile. The local Window struct holds one such set of objects,
 * while the settings store is shared by the whole process and cleared before each test. Exports
 * and the preview's folder checks are asynchronous, so helpers spin the event loop until they end.
 * Outcomes are read from signals, from each region's exported mark and from the folder's contents
 * together. Two tests drive an ExportJob directly in the calling thread, where the moment of a
 * cancellation is exact.
 */
#include "export/SamplesExporter.h"

#include "export/ChannelResampler.h"
#include "export/ExportFormats.h"
#include "export/ExportJob.h"
#include "export/FileNameTemplate.h"

#include "core/data/AudioModel.h"
#include "samples/Sample.h"
#include "samples/SampleListModel.h"
#include "settings/OndrelleSettings.h"

#include "AudioFixtures.h"
#include "ExportedFileFacts.h"
#include "FileSizeLimit.h"
#include "LoadedAudio.h"
#include "RegionsFollowAudio.h"
#include "SmallFileSystem.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <sndfile.h>

#include <algorithm>
#include <cmath>

namespace {

// channel() generates its tones for this rate and loadAudio() gives the model the same one, so a
// tone's frequency holds only while the two agree.
constexpr int AudioRate = 44100;
// This has to equal the template an empty store yields; several tests rely on it to tell a
// modified window from an unmodified one.
const QString DefaultTemplate = QStringLiteral("{name}_{bpm}bpm");

// One window's objects as the project context wires them, the list model under the tester.
struct Window
{
    // Declaration order matters: the members below refer to the list and the audio, so these two
    // must be built earlier and destroyed later. The exporter, being last, goes first, and can end
    // a running export while its data still exists.
    SampleListModel list;
    // In this mode a broken model rule, such as a row inserted without its begin and end signals,
    // is reported as a failure of the running test.
    QAbstractItemModelTester tester { &list,
        QAbstractItemModelTester::FailureReportingMode::QtTest };
    AudioModel audio;
    RegionsFollowAudio follow { audio, list };
    SamplesExporter exporter { &list, &audio, nullptr };
};

// Left: a full-scale 1 kHz sine; right: a half-scale 250 Hz sine, so a swapped or
// misaligned channel shows.
QList<float> channel(qint64 frames, double frequency, float amplitude)
{
    // The phase is computed in double from the frame index, not accumulated, so a tone does not
    // drift over the three minutes some tests use.
    QList<float> block(frames);
    for (qint64 i = 0; i < frames; ++i)
        block[i] = amplitude * float(std::sin(2.0 * M_PI * frequency * double(i) / AudioRate));
    return block;
}

void loadAudio(Window& window, const QString& path, qint64 frames)
{
    // No file is created at this path. The exporter takes its default folder from it, and
    // {filename} its text, which is why tests pass a path inside their temporary folder and then
    // expect to find only exported files there.
    LoadedAudio::fill(
        window.audio, channel(frames, 1000.0, 1.0f), channel(frames, 250.0, 0.5f), AudioRate, path);
}

// A region set up in the free mode (beat count first, then the exact length), then put in
// the mode wanted; the tempo figures follow from length and beat count.
Sample* addRegion(Window& window, const QString& name, qint64 start, qint64 duration,
    double beats = 1.0, Sample::DurationMode mode = Sample::DurationByBeatCount)
{
    // The list appends the new region, and last() picks it up. The list keeps owning it, so the
    // returned pointer must not be used once the region has been removed.
    window.list.addSample(start);
    Sample* sample = window.list.samples().last();
    sample->setDurationMode(Sample::FreeDuration);
    sample->setBeatCount(beats);
    sample->setDuration(duration);
    // Placed after the length: a new region is kept inside the audio, an edited one is not.
    sample->setStart(start);
    sample->setName(name);
    // The mode comes last, when length and beat count are settled. One second with 4 beats then
    // gives 240 BPM, while a region left in the free mode has no tempo to put in a name or a tag.
    sample->setDurationMode(mode);
    return sample;
}

// Lets the preview look at the folder again, as the export window's does when shown.
bool settle(SamplesExporter& exporter)
{
    // The preview checks the folder asynchronously, so the spy is in place before the refresh;
    // false means that no check finished within ten seconds.
    QSignalSpy checked(exporter.preview(), &ExportPreviewModel::checked);
    exporter.preview()->refresh();
    return checked.wait(10000);
}

// The files several chosen samples would share, as a fresh pass of the preview finds them.
QVariantList conflictsOf(SamplesExporter& exporter)
{
    // A timeout gives a list with one message in it, since an empty list would read as the absence
    // of conflicts.
    if (!settle(exporter))
        return { u"the preview never finished"_qs };
    return exporter.preview()->conflicts();
}

// Starts an export and lets the event loop run until it has ended, as a window's would.
void exportAndWait(SamplesExporter& exporter, bool overwriteExisting = false)
{
    // exporting() must already be true when exportSamples returns, or the wait would end at once;
    // progressMovesAndEndsAtOne checks that. A timeout leaves only this helper, so callers still
    // have to check the signals.
    exporter.exportSamples(overwriteExisting);
    QTRY_VERIFY_WITH_TIMEOUT(!exporter.exporting(), 60000);
}

// A job over count regions of length frames each, one second apart, of a 440 Hz tone, written
// to folder as r0.wav, r1.wav...
std::unique_ptr<ExportJob> makeJob(
    const QString& folder, int count, qint64 length, int outputRate, int formatWord)
{
    // The block ends exactly where the last region does: 4 regions of 44100 frames need 3 * 44100
    // + 44100 = 176400 frames. The same block serves as left and right channel.
    const auto block = QSharedPointer<const AudioBlock>::create(
        channel((count - 1) * AudioRate + length, 440.0, 0.5f));
    QList<ExportJob::Region> regions;
    // The two frame numbers are the start and the end of the region, not its start and length.
    // With a length of 88200, neighbouring regions overlap by a second, which does no harm as they
    // are only read.
    for (int i = 0; i < count; ++i)
        regions.append({ QDir(folder).filePath(u"r%1.wav"_qs.arg(i)), i * AudioRate,
            i * AudioRate + length, {}, u"r%1"_qs.arg(i), 0 });
    ExportJob::Settings settings;
    settings.audioRate = AudioRate;
    settings.outputRate = outputRate;
    settings.formatWord = formatWord;
    return std::make_unique<ExportJob>(regions, block, block, settings);
}

// The defaults stand for a file that could not be opened. With frames at -1, an absent file cannot
// pass for one that is empty.
struct FileInfo
{
    int format = 0;
    int channels = 0;
    int sampleRate = 0;
    qint64 frames = -1;
};

FileInfo inspect(const QString& path)
{
    FileInfo result;
    SF_INFO info {};
    // libsndfile takes the path in the file system's encoding, hence encodeName.
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    if (!file)
        return result;
    result = { info.format, info.channels, info.samplerate, qint64(info.frames) };
    sf_close(file);
    return result;
}

QByteArray contents(const QString& path)
{
    // A file that cannot be opened and an empty one look the same here, so a test that compares
    // contents before and after must first make sure it has some.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList filesIn(const QString& path)
{
    // Hidden files are included so that a temporary file left behind under a dotted name is
    // noticed. Folders are left out, and the order is by name, which the expected lists have to
    // follow.
    return QDir(path).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// Frequency from the rising zero crossings of one channel of interleaved stereo.
double frequencyOf(const AudioFixtures::Signal& signal)
{
    // The first crossing opens the measured span, and each later one closes a period. Ten periods
    // over 480 frames at 48000 Hz give 10 * 48000 / 480 = 1000 Hz.
    int crossings = 0;
    qint64 first = -1;
    qint64 last = -1;
    for (qint64 f = 1; f < signal.frames(); ++f) {
        // The index 2 * f is the left channel, so the signal must be stereo. Asking for a negative
        // value followed by one at or above zero counts a sample of exactly zero once.
        if (signal.interleaved[2 * (f - 1)] < 0.0f && signal.interleaved[2 * f] >= 0.0f) {
            if (first < 0)
                first = f;
            else
                ++crossings;
            last = f;
        }
    }
    // With fewer than two crossings there is no period to measure; returning here also avoids a
    // division by zero.
    if (crossings == 0)
        return 0.0;
    return crossings * double(signal.sampleRate) / double(last - first);
}

} // namespace

// Each slot ending in _data feeds rows to the test of the same name. Tests share no objects, apart
// from the process-wide settings that init() empties.
class tst_SamplesExporter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void fileNames_data();
    void fileNames();
    void pathIsAbsoluteAndClean();
    void placeholdersDescription();

    void workingCopyStartsFromTheStore();
    void settersSignalRealChangesOnly();
    void modifiedFollowsTheTemplate();
    void saveSettingsWritesTheDefaults();
    void saveSettingsKeepsAnUnsavableRate();
    void resetSettingsRestoresTheDefaults();
    void savedDefaultsReachEveryWindow();

    void exportDirectoryFollowsTheAudio();

    void canExportFollowsTheChoice();
    void nothingChosenIsAnError();

    void writtenFiles_data();
    void writtenFiles();
    void resamplingKeepsThePitch();
    void loopMetadataFollowsTheSetting_data();
    void loopMetadataFollowsTheSetting();
    void sourceLevel_data();
    void sourceLevel();
    void regionPastTheEnd();
    void regionOutsideTheAudioIsSkipped();
    void conflicts();
    void hostileNames_data();
    void hostileNames();
    void sizeRefusedBeforeWriting_data();
    void sizeRefusedBeforeWriting();
    void sameNameInOneExport_data();
    void sameNameInOneExport();
    void missingFolderStopsAtTheFirstRegion();
    void failedWriteStopsTheExport();
    void fullDiskKeepsTheEarlierFile_data();
    void fullDiskKeepsTheEarlierFile();
    void symbolicLinksAreNotFollowed_data();
    void symbolicLinksAreNotFollowed();
    void resamplingErrorStopsTheExport();
    void exportedMarkClearsOnEdit();

    void progressMovesAndEndsAtOne();
    void cancelKeepsTheCompletedFiles();
    void jobCancelledBetweenRegions();
    void editsDuringTheExportChangeNoFile();
    void closingDuringTheExportStopsIt();
};

// When this check fails, Qt Test runs none of the test functions, so init() gets no chance to
// clear a real store.
void tst_SamplesExporter::initTestCase()
{
    // Never the user's own preferences: scripts/test gives the suite private folders.
    QVERIFY(qEnvironmentVariableIsSet("XDG_CONFIG_HOME"));
}

// Qt Test calls this before each test function and each data row, so every window built in a test
// starts from the default settings unless the test writes others first.
void tst_SamplesExporter::init() { OndrelleSettings::instance()->store()->clear(); }

void tst_SamplesExporter::fileNames_data()
{
    // Mode and format travel as plain integers and are cast back in the test. This also allows the
    // last row, whose format matches no enumerator.
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("mode");
    QTest::addColumn<double>("beats");
    QTest::addColumn<qint64>("duration");
    QTest::addColumn<QString>("expected");

    const int beatMode = Sample::DurationByBeatCount;
    const int freeMode = Sample::FreeDuration;
    const QString s1 = QStringLiteral("Sample 1");

    // 22050 frames of one beat: 120 BPM. 16 beats in 330432 frames: 128.1232 BPM; in
    // 350174 frames: 120.8999 BPM.
    QTest::newRow("default template, beat mode") << DefaultTemplate << 0 << s1 << beatMode << 1.0
                                                 << qint64(22050) << u"Sample 1_120bpm.wav"_qs;
    QTest::newRow("default template, free mode") << DefaultTemplate << 0 << s1 << freeMode << 1.0
                                                 << qint64(22050) << u"Sample 1_nobpm.wav"_qs;
    // The tempo is beats * 60 * 44100 / frames, here 16 * 60 * 44100 / 330432 = 128.1232, and
    // three decimals remain.
    QTest::newRow("bpm rounded to three decimals")
        << u"{bpm}"_qs << 0 << s1 << beatMode << 16.0 << qint64(330432) << u"128.123.wav"_qs;
    QTest::newRow("ibpm of 128.1233")
        << u"{ibpm}"_qs << 0 << s1 << beatMode << 16.0 << qint64(330432) << u"128.wav"_qs;
    // Rounded to three decimals this is 120.900, and the trailing zeros are dropped from the name.
    QTest::newRow("bpm of 120.8999")
        << u"{bpm}"_qs << 0 << s1 << beatMode << 16.0 << qint64(350174) << u"120.9.wav"_qs;
    // Rounding would give 121; the whole number is cut off instead.
    QTest::newRow("ibpm truncates 120.8999")
        << u"{ibpm}"_qs << 0 << s1 << beatMode << 16.0 << qint64(350174) << u"120.wav"_qs;
    QTest::newRow("ibpm in free mode")
        << u"{ibpm}"_qs << 0 << s1 << freeMode << 1.0 << qint64(22050) << u"no.wav"_qs;
    QTest::newRow("name with slash and colon")
        << u"{name}"_qs << 0 << u"a/b:c"_qs << beatMode << 1.0 << qint64(22050) << u"a_b_c.wav"_qs;
    // A region name of blanks is replaced by an underscore and still gives a file, whereas a
    // template made of blanks is refused, as hostileNames shows.
    QTest::newRow("name of blanks only")
        << u"{name}"_qs << 0 << u"   "_qs << beatMode << 1.0 << qint64(22050) << u"_.wav"_qs;
    // Windows reserves such device names whatever the extension or the case. An underscore is
    // appended to the whole base name, whether it was typed in the template or came from a region.
    QTest::newRow("reserved name con")
        << u"con"_qs << 0 << s1 << beatMode << 1.0 << qint64(22050) << u"con_.wav"_qs;
    QTest::newRow("reserved name from a placeholder")
        << u"{name}"_qs << 0 << u"Nul"_qs << beatMode << 1.0 << qint64(22050) << u"Nul_.wav"_qs;
    QTest::newRow("CON1 is not reserved")
        << u"CON1"_qs << 0 << s1 << beatMode << 1.0 << qint64(22050) << u"CON1.wav"_qs;
    QTest::newRow("unknown placeholder kept")
        << u"{unknown}_{name}"_qs << 0 << s1 << beatMode << 1.0 << qint64(22050)
        << u"{unknown}_Sample 1.wav"_qs;
    QTest::newRow("keys are case-sensitive")
        << u"{NAME}"_qs << 0 << s1 << beatMode << 1.0 << qint64(22050) << u"{NAME}.wav"_qs;
    QTest::newRow("placeholder used twice") << u"{name}-{name}"_qs << 0 << s1 << beatMode << 1.0
                                            << qint64(22050) << u"Sample 1-Sample 1.wav"_qs;
    // An empty expectation means that no path is produced at all, not even one with an extension
    // alone.
    QTest::newRow("empty template")
        << QString() << 0 << s1 << beatMode << 1.0 << qint64(22050) << QString();
    QTest::newRow("slash typed in the template")
        << u"x/{name}"_qs << 0 << s1 << beatMode << 1.0 << qint64(22050) << u"x_Sample 1.wav"_qs;
    // The audio is loaded as take.final.wav. Its last extension goes, the inner dot stays, and the
    // .wav in the result is the export format's own.
    QTest::newRow("input file name without its last extension")
        << u"{filename}"_qs << 0 << s1 << beatMode << 1.0 << qint64(22050) << u"take.final.wav"_qs;
    // The test sets the export rate to 48000 while the audio runs at 44100, so a mix-up of the two
    // would show.
    QTest::newRow("output sample rate, not the audio's")
        << u"{samplerate}"_qs << 0 << s1 << beatMode << 1.0 << qint64(22050) << u"48000.wav"_qs;
    // The fields are minutes, seconds, and the frames within the second in five digits: 88200
    // frames are 2 seconds and 0 frames.
    QTest::newRow("duration of two seconds")
        << u"{duration}"_qs << 0 << s1 << beatMode << 1.0 << qint64(88200) << u"00_02.00000.wav"_qs;
    // 88190 frames last 1999.77 ms, which rounds to 2000 ms. The seconds have to follow the
    // rounded figure, or the name would read one second and no frames.
    QTest::newRow("duration whose milliseconds round to the next second")
        << u"{duration}"_qs << 0 << s1 << freeMode << 1.0 << qint64(88190) << u"00_02.00000.wav"_qs;
    // 2645998 frames are two short of a minute and round to 60000 ms, so the carry has to pass
    // through the seconds into the minutes.
    QTest::newRow("duration carrying into the minutes")
        << u"{duration}"_qs << 0 << s1 << freeMode << 1.0 << qint64(2645998)
        << u"01_00.00000.wav"_qs;
    QTest::newRow("duration with frames")
        << u"{duration}"_qs << 0 << s1 << freeMode << 1.0 << qint64(66150) << u"00_01.22050.wav"_qs;
    // 2^40 frames are 24932236 seconds and 20176 frames. The rest lasts 457.5 ms, which rounds to
    // 458 ms, and 458 * 44.1 gives the 20198 of the name: the frame digits are derived from whole
    // milliseconds.
    QTest::newRow("duration beyond 2^31 milliseconds")
        << u"{duration}"_qs << 0 << s1 << freeMode << 1.0 << (qint64(1) << 40)
        << u"415537_16.20198.wav"_qs;
    QTest::newRow("16-bit WAV") << u"x"_qs << 1 << s1 << beatMode << 1.0 << qint64(22050)
                                << u"x.wav"_qs;
    QTest::newRow("MP3") << u"x"_qs << 2 << s1 << beatMode << 1.0 << qint64(22050) << u"x.mp3"_qs;
    QTest::newRow("FLAC") << u"x"_qs << 3 << s1 << beatMode << 1.0 << qint64(22050) << u"x.flac"_qs;
    QTest::newRow("Ogg") << u"x"_qs << 4 << s1 << beatMode << 1.0 << qint64(22050) << u"x.ogg"_qs;
    // A format number without an enumerator falls back to the WAV extension.
    QTest::newRow("unknown format")
        << u"x"_qs << 9 << s1 << beatMode << 1.0 << qint64(22050) << u"x.wav"_qs;
}

void tst_SamplesExporter::fileNames()
{
    QFETCH(QString, pattern);
    QFETCH(int, format);
    QFETCH(QString, name);
    QFETCH(int, mode);
    QFETCH(double, beats);
    QFETCH(qint64, duration);
    QFETCH(QString, expected);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Window window;
    // One second of audio is enough even for the row of 2^40 frames, since a region may be longer
    // than the audio and only its name is asked for here.
    loadAudio(window, dir.filePath(u"take.final.wav"_qs), AudioRate);
    Sample* sample
        = addRegion(window, name, 0, duration, beats, static_cast<Sample::DurationMode>(mode));
    // Switching the mode after setting the length must not have altered it, or the expected tempo
    // and duration would be wrong.
    QCOMPARE(sample->duration(), duration);

    window.exporter.setFilenameTemplate(pattern);
    window.exporter.setFormat(static_cast<ExportSettings::Format>(format));
    window.exporter.setSampleRate(48000);

    // An empty expectation: the template gives no name, and the export is refused.
    QCOMPARE(window.exporter.filePathForSample(*sample),
        expected.isEmpty() ? QString() : QDir(dir.path()).filePath(expected));
}

void tst_SamplesExporter::pathIsAbsoluteAndClean()
{
    // No audio is loaded and nothing is written: a path is worked out from the folder, the
    // template and the region alone, so the folders named below need not exist.
    Window window;
    addRegion(window, u"kick"_qs, 0, 22050);
    window.exporter.setFilenameTemplate(u"{name}"_qs);
    window.exporter.setExportDirectory(u"/tmp//a/./b/../c/"_qs);
    QCOMPARE(
        window.exporter.filePathForSample(*window.list.samples().first()), u"/tmp/a/c/kick.wav"_qs);

    // A relative folder is resolved against the process's current directory, so the path handed on
    // is absolute in this case too.
    window.exporter.setExportDirectory(u"relative/dir"_qs);
    QCOMPARE(window.exporter.filePathForSample(*window.list.samples().first()),
        QDir::cleanPath(QDir::currentPath() + u"/relative/dir/kick.wav"_qs));
}

void tst_SamplesExporter::placeholdersDescription()
{
    Window window;
    QStringList keys;
    for (const FileNameTemplate::Placeholder& placeholder : FileNameTemplate::placeholders())
        keys << placeholder.key;
    QCOMPARE(keys,
        (QStringList {
            u"name"_qs, u"bpm"_qs, u"ibpm"_qs, u"filename"_qs, u"samplerate"_qs, u"duration"_qs }));
    // The help names every placeholder, in that order, and says what a duration's digits are:
    // it writes frames within the second, not milliseconds.
    const QString help = window.exporter.templatePlaceholdersDescription();
    qsizetype at = 0;
    for (const QString& key : std::as_const(keys)) {
        // A key that is absent gives -1, which is below the starting 0 and any later position, so
        // one comparison checks both presence and order.
        const qsizetype found = help.indexOf(u'{' + key + u"}: "_qs);
        QVERIFY2(found >= at, qPrintable(key));
        at = found;
    }
    // The duration comes last in the list, so the text from its entry to the end is its own
    // explanation.
    QVERIFY(help.mid(help.indexOf(u"{duration}: "_qs)).contains(u"frames within the second"_qs));
}

void tst_SamplesExporter::workingCopyStartsFromTheStore()
{
    {
        // The inner block destroys this window before the store changes. The second window then
        // shows that the values are read when an exporter is built.
        Window window;
        QCOMPARE(window.exporter.format(), ExportSettings::Wav);
        QCOMPARE(window.exporter.filenameTemplate(), DefaultTemplate);
        QCOMPARE(window.exporter.sampleRate(), 48000);
        QVERIFY(!window.exporter.modifiedSettings());
    }
    QSettings* store = OndrelleSettings::instance()->store();
    // These values go straight into the store, past the settings group's setters, as if an earlier
    // run had saved them. Format 3 is Flac.
    store->setValue(u"export/format"_qs, 3);
    store->setValue(u"export/filenameTemplate"_qs, u"{ibpm}"_qs);
    store->setValue(u"export/sampleRate"_qs, 44100);
    Window window;
    QCOMPARE(window.exporter.format(), ExportSettings::Flac);
    QCOMPARE(window.exporter.filenameTemplate(), u"{ibpm}"_qs);
    QCOMPARE(window.exporter.sampleRate(), 44100);
    QVERIFY(!window.exporter.modifiedSettings());
}

void tst_SamplesExporter::settersSignalRealChangesOnly()
{
    Window window;
    SamplesExporter& exporter = window.exporter;
    QSignalSpy format(&exporter, &SamplesExporter::formatChanged);
    QSignalSpy pattern(&exporter, &SamplesExporter::filenameTemplateChanged);
    QSignalSpy rate(&exporter, &SamplesExporter::sampleRateChanged);
    QSignalSpy settings(&exporter, &SamplesExporter::settingsChanged);

    // The window already holds these defaults, so assigning them again must stay silent on all
    // four signals.
    exporter.setFormat(ExportSettings::Wav);
    exporter.setFilenameTemplate(DefaultTemplate);
    exporter.setSampleRate(48000);
    QCOMPARE(format.count() + pattern.count() + rate.count() + settings.count(), 0);

    // Three setters are called with new values, so three settingsChanged signals are expected, one
    // per setter. The new template differs from the default in letter case only, and that still
    // counts as a change.
    exporter.setFormat(ExportSettings::Ogg);
    exporter.setFilenameTemplate(u"{NAME}_{bpm}bpm"_qs);
    // Not range-checked: only saving refuses such a rate.
    exporter.setSampleRate(22050);
    QCOMPARE(format.count(), 1);
    QCOMPARE(format.first().first().value<ExportSettings::Format>(), ExportSettings::Ogg);
    QCOMPARE(pattern.count(), 1);
    QCOMPARE(pattern.first().first().toString(), u"{NAME}_{bpm}bpm"_qs);
    QCOMPARE(rate.count(), 1);
    QCOMPARE(rate.first().first().toInt(), 22050);
    QCOMPARE(settings.count(), 3);
    for (const QList<QVariant>& arguments : std::as_const(settings))
        QCOMPARE(arguments.first().toBool(), true);
}

void tst_SamplesExporter::modifiedFollowsTheTemplate()
{
    Window window;
    QSignalSpy settings(&window.exporter, &SamplesExporter::settingsChanged);

    window.exporter.setFilenameTemplate(u"{name}"_qs);
    QVERIFY(window.exporter.modifiedSettings());
    // The modified state is a comparison with the saved values, not a flag raised by the first
    // edit: going back to the default text clears it, and the signal carries false.
    window.exporter.setFilenameTemplate(DefaultTemplate);
    QVERIFY(!window.exporter.modifiedSettings());

    QCOMPARE(settings.count(), 2);
    QCOMPARE(settings.at(0).first().toBool(), true);
    QCOMPARE(settings.at(1).first().toBool(), false);
}

void tst_SamplesExporter::saveSettingsWritesTheDefaults()
{
    Window window;
    ExportSettings* group = OndrelleSettings::instance()->exportSettings();
    QSignalSpy groupRate(group, &ExportSettings::sampleRateChanged);
    QSignalSpy groupFormat(group, &ExportSettings::formatChanged);
    QSignalSpy groupTemplate(group, &ExportSettings::filenameTemplateChanged);

    window.exporter.setSampleRate(44100);
    window.exporter.setFormat(ExportSettings::Mp3);
    window.exporter.setFilenameTemplate(u"{filename}-{name}"_qs);
    // This spy is created after the setters, so that it counts only what saving announces: one
    // signal, though three values are stored.
    QSignalSpy settings(&window.exporter, &SamplesExporter::settingsChanged);
    window.exporter.saveSettings();

    QCOMPARE(group->sampleRate(), 44100);
    QCOMPARE(group->format(), ExportSettings::Mp3);
    QCOMPARE(group->filenameTemplate(), u"{filename}-{name}"_qs);
    QCOMPARE(groupRate.count(), 1);
    QCOMPARE(groupFormat.count(), 1);
    QCOMPARE(groupTemplate.count(), 1);
    QVERIFY(!window.exporter.modifiedSettings());
    QCOMPARE(settings.count(), 1);
    QCOMPARE(settings.first().first().toBool(), false);

    // Saving again changes nothing in the store but still announces the state.
    window.exporter.saveSettings();
    // The three group signals are those of the first save; the second adds none.
    QCOMPARE(groupRate.count() + groupFormat.count() + groupTemplate.count(), 3);
    QCOMPARE(settings.count(), 2);
}

void tst_SamplesExporter::saveSettingsKeepsAnUnsavableRate()
{
    Window window;
    // This rate works for exporting but is not accepted as a saved default. Saving must still
    // store the other two values rather than give up on all three.
    window.exporter.setSampleRate(22050);
    window.exporter.setFormat(ExportSettings::Flac);
    window.exporter.setFilenameTemplate(u"{ibpm}"_qs);
    QSignalSpy settings(&window.exporter, &SamplesExporter::settingsChanged);
    window.exporter.saveSettings();

    QSettings* store = OndrelleSettings::instance()->store();
    // init() emptied the store, so the key would exist only if saving had put it there.
    QVERIFY(!store->contains(u"export/sampleRate"_qs));
    QCOMPARE(store->value(u"export/format"_qs).toInt(), int(ExportSettings::Flac));
    QCOMPARE(store->value(u"export/filenameTemplate"_qs).toString(), u"{ibpm}"_qs);
    QCOMPARE(window.exporter.sampleRate(), 22050);
    // The working rate still differs from the saved one, and the signal says so.
    QVERIFY(window.exporter.modifiedSettings());
    QCOMPARE(settings.count(), 1);
    QCOMPARE(settings.first().first().toBool(), true);
}

void tst_SamplesExporter::resetSettingsRestoresTheDefaults()
{
    QSettings* store = OndrelleSettings::instance()->store();
    // The saved rate differs from the built-in 48000, which lets the test show that a reset
    // returns to the saved value and not to the built-in one.
    store->setValue(u"export/sampleRate"_qs, 44100);
    Window window;
    window.exporter.setSampleRate(48000);
    window.exporter.setFormat(ExportSettings::Ogg);
    // The spies come after the two edits, so they count only what the reset itself changes.
    QSignalSpy rate(&window.exporter, &SamplesExporter::sampleRateChanged);
    QSignalSpy format(&window.exporter, &SamplesExporter::formatChanged);
    QSignalSpy pattern(&window.exporter, &SamplesExporter::filenameTemplateChanged);
    QSignalSpy settings(&window.exporter, &SamplesExporter::settingsChanged);

    window.exporter.resetSettings();

    QCOMPARE(window.exporter.sampleRate(), 44100);
    QCOMPARE(window.exporter.format(), ExportSettings::Wav);
    QCOMPARE(window.exporter.filenameTemplate(), DefaultTemplate);
    QCOMPARE(rate.count(), 1);
    QCOMPARE(format.count(), 1);
    // The template was not edited, so it gets no signal. Rate and format each bring one
    // settingsChanged; only the last must say false, as one value may still differ after the
    // first.
    QCOMPARE(pattern.count(), 0);
    QCOMPARE(settings.count(), 2);
    QCOMPARE(settings.last().first().toBool(), false);
    QVERIFY(!window.exporter.modifiedSettings());
}

void tst_SamplesExporter::savedDefaultsReachEveryWindow()
{
    Window first;
    Window second;
    // An unsaved edit in the second window sets up the question of which values a save elsewhere
    // may replace.
    second.exporter.setFilenameTemplate(u"own"_qs);

    first.exporter.setFormat(ExportSettings::Flac);
    first.exporter.setSampleRate(44100);
    first.exporter.saveSettings();
    QCOMPARE(second.exporter.format(), ExportSettings::Flac);
    QCOMPARE(second.exporter.sampleRate(), 44100);
    // The template was not changed by the save, so the second window keeps its own.
    QCOMPARE(second.exporter.filenameTemplate(), u"own"_qs);
    QVERIFY(second.exporter.modifiedSettings());

    // The preferences window writes the group directly.
    OndrelleSettings::instance()->exportSettings()->setFilenameTemplate(u"{ibpm}"_qs);
    // A change of the saved template replaces the working one in both windows, including the
    // second window's own text, and leaves both unmodified.
    QCOMPARE(first.exporter.filenameTemplate(), u"{ibpm}"_qs);
    QCOMPARE(second.exporter.filenameTemplate(), u"{ibpm}"_qs);
    QVERIFY(!second.exporter.modifiedSettings());
}

void tst_SamplesExporter::exportDirectoryFollowsTheAudio()
{
    const QString home = QStandardPaths::writableLocation(QStandardPaths::HomeLocation);
    Window window;
    // Without audio there is no source folder to follow, so the home folder is used.
    QCOMPARE(window.exporter.exportDirectory(), home);

    QSignalSpy changed(&window.exporter, &SamplesExporter::exportDirectoryChanged);
    window.exporter.setExportDirectory(u"/elsewhere"_qs);
    window.exporter.setExportDirectory(u"/elsewhere"_qs);
    // Setting the same folder twice signals twice, unlike the template, format and rate, which
    // signal real changes only.
    QCOMPARE(changed.count(), 2);
    QCOMPARE(window.exporter.exportDirectoryUrl(), QUrl(u"file:///elsewhere"_qs));
    // The URL form is decoded: %20 becomes a blank in the local path.
    window.exporter.setExportDirectoryUrl(QUrl(u"file:///x/y%20z"_qs));
    QCOMPARE(window.exporter.exportDirectory(), u"/x/y z"_qs);

    changed.clear();
    // Loading replaces a folder that was set by hand. Any test that exports elsewhere must
    // therefore set its folder after loading the audio.
    loadAudio(window, u"/x/y/loop.wav"_qs, 1000);
    QCOMPARE(window.exporter.exportDirectory(), u"/x/y"_qs);
    QVERIFY(changed.count() >= 1);
    QCOMPARE(changed.last().first().toString(), u"/x/y"_qs);

    window.audio.clear();
    QCOMPARE(window.exporter.exportDirectory(), home);
}

void tst_SamplesExporter::canExportFollowsTheChoice()
{
    Window window;
    loadAudio(window, u"/x/y/loop.wav"_qs, AudioRate);
    // Audio alone is not enough; at least one region must be chosen. A newly added one is chosen
    // from the start.
    QVERIFY(!window.exporter.canExport());
    QSignalSpy canExport(&window.exporter, &SamplesExporter::canExportChanged);

    addRegion(window, u"a"_qs, 0, 1000);
    QVERIFY(window.exporter.canExport());
    QVERIFY(!canExport.isEmpty());
    QCOMPARE(canExport.last().first().toBool(), true);

    window.list.setToExportAll(false);
    QVERIFY(!window.exporter.canExport());
    QCOMPARE(canExport.last().first().toBool(), false);

    // The choice is made through the model's role, as a view would do it, and has to reach the
    // exporter just like the call on the list.
    window.list.setData(window.list.index(0), true, SampleListModel::ToExportRole);
    QVERIFY(window.exporter.canExport());
    QCOMPARE(canExport.last().first().toBool(), true);
}

void tst_SamplesExporter::nothingChosenIsAnError()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Window window;
    loadAudio(window, dir.filePath(u"loop.wav"_qs), AudioRate);
    QSignalSpy error(&window.exporter, &SamplesExporter::exportError);
    QSignalSpy success(&window.exporter, &SamplesExporter::exportSuccess);

    // The list is empty in this call. In the next one it has a region that is not chosen; both
    // must give the same error, whatever the overwrite argument.
    exportAndWait(window.exporter);
    addRegion(window, u"a"_qs, 0, 1000)->setToExport(false);
    exportAndWait(window.exporter, true);

    QCOMPARE(error.count(), 2);
    QCOMPARE(error.first().first().toString(), u"No sample selected"_qs);
    QCOMPARE(success.count(), 0);
    QVERIFY(filesIn(dir.path()).isEmpty());
}

void tst_SamplesExporter::writtenFiles_data()
{
    // The format and the libsndfile word are given separately, so the header found in the file is
    // checked against a value that does not come from the exporter's own table.
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("outputRate");
    QTest::addColumn<int>("sndfileFormat");
    QTest::addColumn<QString>("fileName");
    // Largest difference allowed between a read-back value and the region; negative when the
    // format is lossy and only the length is checked.
    QTest::addColumn<double>("tolerance");

    // Sixteen bits: rounding (half a step), dither (one) and the lowering of a full-scale
    // region a step short of the last code (up to three, at full scale).
    const double step16 = 4.5 / 32768.0;
    // A 32-bit float file at the audio's rate must return the region's values without any
    // difference, hence a tolerance of zero.
    QTest::newRow("WAV float, same rate")
        << 0 << 44100 << (SF_FORMAT_WAV | SF_FORMAT_FLOAT) << u"r.wav"_qs << 0.0;
    QTest::newRow("WAV float, 48000")
        << 0 << 48000 << (SF_FORMAT_WAV | SF_FORMAT_FLOAT) << u"r.wav"_qs << -1.0;
    QTest::newRow("WAV 16-bit, same rate")
        << 1 << 44100 << (SF_FORMAT_WAV | SF_FORMAT_PCM_16) << u"r.wav"_qs << step16;
    QTest::newRow("WAV 16-bit, 48000")
        << 1 << 48000 << (SF_FORMAT_WAV | SF_FORMAT_PCM_16) << u"r.wav"_qs << -1.0;
    QTest::newRow("FLAC, same rate")
        << 3 << 44100 << (SF_FORMAT_FLAC | SF_FORMAT_PCM_16) << u"r.flac"_qs << step16;
    QTest::newRow("FLAC, 48000") << 3 << 48000 << (SF_FORMAT_FLAC | SF_FORMAT_PCM_16)
                                 << u"r.flac"_qs << -1.0;
    // The same-rate rows of the lossy formats still matter: they check the exact length without a
    // resampler that could hide an encoder's padding.
    QTest::newRow("MP3, same rate")
        << 2 << 44100 << (SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III) << u"r.mp3"_qs << -1.0;
    QTest::newRow("MP3, 48000") << 2 << 48000 << (SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III)
                                << u"r.mp3"_qs << -1.0;
    QTest::newRow("Ogg Vorbis, same rate")
        << 4 << 44100 << (SF_FORMAT_OGG | SF_FORMAT_VORBIS) << u"r.ogg"_qs << -1.0;
    QTest::newRow("Ogg Vorbis, 48000")
        << 4 << 48000 << (SF_FORMAT_OGG | SF_FORMAT_VORBIS) << u"r.ogg"_qs << -1.0;
}

void tst_SamplesExporter::writtenFiles()
{
    QFETCH(int, format);
    QFETCH(int, outputRate);
    QFETCH(int, sndfileFormat);
    QFETCH(QString, fileName);
    QFETCH(double, tolerance);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Window window;
    loadAudio(window, dir.filePath(u"source.wav"_qs), 3 * AudioRate);
    // The region starts away from zero and from any round number, so reading from a wrong offset
    // would shift the tones and fail the comparison.
    const qint64 start = 10007;
    Sample* sample = addRegion(window, u"r"_qs, start, AudioRate);
    window.exporter.setFilenameTemplate(u"{name}"_qs);
    window.exporter.setFormat(static_cast<ExportSettings::Format>(format));
    window.exporter.setSampleRate(outputRate);
    QSignalSpy success(&window.exporter, &SamplesExporter::exportSuccess);
    QSignalSpy error(&window.exporter, &SamplesExporter::exportError);

    exportAndWait(window.exporter);

    QCOMPARE(error.count(), 0);
    QCOMPARE(success.count(), 1);
    QCOMPARE(success.first().first().toInt(), 1);
    QVERIFY(sample->exported());
    const QString path = dir.filePath(fileName);
    QCOMPARE(filesIn(dir.path()), QStringList { fileName });

    const FileInfo info = inspect(path);
    QCOMPARE(info.format, sndfileFormat);
    QCOMPARE(info.channels, 2);
    QCOMPARE(info.sampleRate, outputRate);
    const AudioFixtures::Signal back = AudioFixtures::read(path);
    QCOMPARE(back.channels, 2);

    // At 48000 Hz the one-second region becomes 44100 * 48000 / 44100 = 48000 frames. The 64-bit
    // type keeps the product clear of the int range.
    const qint64 expectedFrames = qint64(AudioRate) * outputRate / AudioRate;
    const bool lossy = format == ExportSettings::Mp3 || format == ExportSettings::Ogg;
    // Every format loops: a decoder gives back the region's frames, no encoder delay or
    // padding added, MP3 included, and a converted region has exactly its rounded length.
    QCOMPARE(back.frames(), expectedFrames);
    if (lossy) {
        // And it still holds the left channel's tone rather than silence or noise.
        const double frequency = frequencyOf(back);
        // Lossy values cannot be compared one by one, so the test settles for the pitch of the
        // left channel, within 2 Hz.
        QVERIFY2(std::abs(frequency - 1000.0) < 2.0, qPrintable(QString::number(frequency)));
    }
    QCOMPARE(info.frames, back.frames());

    if (tolerance >= 0.0) {
        // The file is compared with the blocks at start + f, left with left and right with right.
        // The two channels differ in frequency and level, so an exchange of the two would exceed
        // the tolerance.
        const QSharedPointer<const AudioBlock> left = window.audio.leftWaveform();
        const QSharedPointer<const AudioBlock> right = window.audio.rightWaveform();
        double worst = 0.0;
        for (qint64 f = 0; f < back.frames(); ++f) {
            worst
                = std::max(worst, std::abs(double(back.interleaved[2 * f]) - left->at(start + f)));
            worst = std::max(
                worst, std::abs(double(back.interleaved[2 * f + 1]) - right->at(start + f)));
        }
        QVERIFY2(worst <= tolerance, qPrintable(QString::number(worst)));
    } else if (!lossy) {
        // Resampled: the level is kept; a half-scale right channel stays half-scale. The cut
        // edges ring, so only the inside of the region is measured.
        float leftPeak = 0.0f;
        float rightPeak = 0.0f;
        // A thousand frames are left out at each end. The tones are steady in between, so the
        // largest value found there stands for the level of the channel.
        for (qint64 f = 1000; f < back.frames() - 1000; ++f) {
            leftPeak = std::max(leftPeak, std::abs(back.interleaved[2 * f]));
            rightPeak = std::max(rightPeak, std::abs(back.interleaved[2 * f + 1]));
        }
        QVERIFY2(std::abs(leftPeak - 1.0f) < 0.01f, qPrintable(QString::number(leftPeak)));
        QVERIFY2(std::abs(rightPeak - 0.5f) < 0.01f, qPrintable(QString::number(rightPeak)));
    }
}

void tst_SamplesExporter::loopMetadataFollowsTheSetting_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<bool>("setting");
    QTest::addColumn<int>("mode");

    // The rows cross the setting, the container and the presence of a tempo, since each of them
    // removes a different part of the metadata.
    const int beats = Sample::DurationByBeatCount;
    QTest::newRow("WAV, default") << int(ExportSettings::Wav) << true << beats;
    QTest::newRow("WAV, off") << int(ExportSettings::Wav) << false << beats;
    QTest::newRow("WAV, free length")
        << int(ExportSettings::Wav) << true << int(Sample::FreeDuration);
    QTest::newRow("MP3, default") << int(ExportSettings::Mp3) << true << beats;
    QTest::newRow("Ogg, off") << int(ExportSettings::Ogg) << false << beats;
}

void tst_SamplesExporter::loopMetadataFollowsTheSetting()
{
    QFETCH(int, format);
    QFETCH(bool, setting);
    QFETCH(int, mode);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    ExportSettings* settings = OndrelleSettings::instance()->exportSettings();
    // The rows labelled as default depend on the setting being on in an empty store, so this is
    // checked before it is overwritten.
    QVERIFY(settings->writeLoopMetadata());
    settings->setWriteLoopMetadata(setting);
    Window window;
    loadAudio(window, dir.filePath(u"source.wav"_qs), 3 * AudioRate);
    // Four beats in a second: 240 BPM.
    addRegion(window, u"Boucle"_qs, 100, AudioRate, 4.0, Sample::DurationMode(mode));
    window.exporter.setFilenameTemplate(u"{name}"_qs);
    window.exporter.setFormat(ExportSettings::Format(format));
    window.exporter.setSampleRate(48000);
    QSignalSpy success(&window.exporter, &SamplesExporter::exportSuccess);

    exportAndWait(window.exporter);

    QCOMPARE(success.count(), 1);
    const QString path
        = dir.filePath(u"Boucle."_qs + ExportFormats::extension(ExportSettings::Format(format)));
    const ExportedFileFacts facts = readExportedFile(path);
    QCOMPARE(facts.frames, qint64(48000));

    const bool wav = format == ExportSettings::Wav;
    const bool tempo = mode != Sample::FreeDuration;
    // The instrument chunk is written for WAV alone and does not need a tempo, since the loop is
    // simply the whole file.
    QCOMPARE(facts.hasInstrument, setting && wav);
    // The loop's end is one past the last frame, so it equals the frame count, counted at the
    // output rate and not at the audio's.
    if (facts.hasInstrument)
        QCOMPARE(qint64(facts.instrument.loops[0].end), facts.frames);
    // The loop information carries tempo and beat count, so a region of free length leaves it out
    // even though its instrument chunk is there.
    QCOMPARE(facts.hasLoopInfo, setting && wav && tempo);
    if (facts.hasLoopInfo) {
        QCOMPARE(facts.loopInfo.bpm, 240.0f);
        QCOMPARE(facts.loopInfo.num_beats, 4);
    }
    // The tags do not depend on the container: the title is the region's name, the comment the
    // source file's name. The tempo is again left out for a free length.
    QCOMPARE(facts.tag("TITLE"), setting ? u"Boucle"_qs : QString());
    QCOMPARE(facts.tag("COMMENT"), setting ? u"source.wav"_qs : QString());
    QCOMPARE(facts.tag("BPM"), setting && tempo ? u"240"_qs : QString());
}

void tst_SamplesExporter::sourceLevel_data()
{
    // The divisor is what the exported value must have been divided by: the peak when normalising,
    // 1 when the source level is kept. With a peak of 0.25, a sample of 0.25 is written as 1.0 in
    // the first case and as 0.25 in the second.
    QTest::addColumn<bool>("keep");
    QTest::addColumn<float>("peak");
    QTest::addColumn<float>("divisor");

    // The blocks hold the source level; a source at -12 dBFS has a peak of a quarter.
    QTest::newRow("normalised by default") << false << 0.25f << 0.25f;
    QTest::newRow("normalised, source above full scale") << false << 2.0f << 2.0f;
    QTest::newRow("kept at -12 dBFS") << true << 0.25f << 1.0f;
    QTest::newRow("kept, source above full scale") << true << 2.0f << 1.0f;
}

void tst_SamplesExporter::sourceLevel()
{
    QFETCH(bool, keep);
    QFETCH(float, peak);
    QFETCH(float, divisor);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    OndrelleSettings::instance()->exportSettings()->setKeepSourceLevel(keep);
    Window window;
    // The model is filled by hand here because the peak varies by row and has to match the blocks:
    // the left tone reaches it, the right one half of it.
    AudioMetadata meta;
    meta.filename = dir.filePath(u"source.wav"_qs);
    meta.sampleRate = AudioRate;
    meta.channelCount = 2;
    meta.decoderDurationMs = 1000;
    meta.peak = peak;
    window.audio.setMetadata(meta);
    window.audio.setWaveForm(channel(AudioRate, 1000.0, peak), channel(AudioRate, 250.0, peak / 2));
    // This announces the end of the load to the model's listeners; the test calls it itself, as no
    // loader takes part.
    window.audio.loadingFinished();
    const qint64 start = 300;
    addRegion(window, u"r"_qs, start, 4000);
    window.exporter.setFilenameTemplate(u"{name}"_qs);
    window.exporter.setFormat(ExportSettings::Wav);
    window.exporter.setSampleRate(AudioRate);

    exportAndWait(window.exporter);

    const AudioFixtures::Signal back = AudioFixtures::read(dir.filePath(u"r.wav"_qs));
    QCOMPARE(back.frames(), qint64(4000));
    const QSharedPointer<const AudioBlock> left = window.audio.leftWaveform();
    const QSharedPointer<const AudioBlock> right = window.audio.rightWaveform();
    for (qint64 f = 0; f < back.frames(); ++f) {
        // The comparison is exact, since the file holds floats at the audio's rate. The blocks
        // hold the source level, so the division is done here in the same float arithmetic.
        if (back.interleaved[2 * f] != left->at(start + f) / divisor
            || back.interleaved[2 * f + 1] != right->at(start + f) / divisor)
            QFAIL(qPrintable(QStringLiteral("frame %1 not divided by %2").arg(f).arg(divisor)));
    }
}

void tst_SamplesExporter::resamplingKeepsThePitch()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Window window;
    loadAudio(window, dir.filePath(u"source.wav"_qs), 2 * AudioRate);
    addRegion(window, u"r"_qs, 0, AudioRate);
    window.exporter.setFilenameTemplate(u"{name}"_qs);
    // The conversion from 44100 must really happen: the same samples merely labelled 48000 Hz
    // would sound at about 1088 Hz, far outside the tolerance.
    window.exporter.setSampleRate(48000);

    exportAndWait(window.exporter);

    const AudioFixtures::Signal back = AudioFixtures::read(dir.filePath(u"r.wav"_qs));
    QCOMPARE(back.sampleRate, 48000);
    const double frequency = frequencyOf(back);
    QVERIFY2(std::abs(frequency - 1000.0) < 1.0, qPrintable(QString::number(frequency)));
}

void tst_SamplesExporter::regionPastTheEnd()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Window window;
    loadAudio(window, dir.filePath(u"source.wav"_qs), AudioRate);
    // Lengthened past the last frame, as a tempo change can do.
    Sample* sample = addRegion(window, u"tail"_qs, 40000, 10000, 1.0, Sample::FreeDuration);
    window.exporter.setFilenameTemplate(u"{name}"_qs);
    window.exporter.setSampleRate(AudioRate);
    QSignalSpy success(&window.exporter, &SamplesExporter::exportSuccess);

    exportAndWait(window.exporter);

    QCOMPARE(success.count(), 1);
    QCOMPARE(success.first().first().toInt(), 1);
    QVERIFY(sample->exported());
    const AudioFixtures::Signal back = AudioFixtures::read(dir.filePath(u"tail.wav"_qs));
    // Of the 10000 frames asked for, 4100 lie inside the audio. The file is cut there rather than
    // padded with silence, and the region still counts as exported.
    QCOMPARE(back.frames(), qint64(AudioRate - 40000));
    const QSharedPointer<const AudioBlock> left = window.audio.leftWaveform();
    for (qint64 f = 0; f < back.frames(); ++f)
        QCOMPARE(back.interleaved[2 * f], left->at(40000 + f));
}

void tst_SamplesExporter::regionOutsideTheAudioIsSkipped()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Window window;
    loadAudio(window, dir.filePath(u"source.wav"_qs), AudioRate);
    // Frame 44100 is the first one past the end, so this region has no audio at all. It is passed
    // over without an error, and the export goes on with the next one.
    Sample* beyond = addRegion(window, u"beyond"_qs, AudioRate, 5000);
    Sample* inside = addRegion(window, u"inside"_qs, 0, 5000);
    window.exporter.setFilenameTemplate(u"{name}"_qs);
    QSignalSpy success(&window.exporter, &SamplesExporter::exportSuccess);
    QSignalSpy error(&window.exporter, &SamplesExporter::exportError);

    exportAndWait(window.exporter);

    QCOMPARE(error.count(), 0);
    QCOMPARE(success.count(), 1);
    QCOMPARE(success.first().first().toInt(), 1);
    QVERIFY(!beyond->exported());
    QVERIFY(inside->exported());
    QCOMPARE(filesIn(dir.path()), QStringList { u"inside.wav"_qs });

    // Without audio every region lies outside it.
    window.audio.clear();
    // Clearing the audio has sent the export folder back to the home folder, so it must be set
    // again before anything is exported.
    window.exporter.setExportDirectory(dir.path());
    addRegion(window, u"later"_qs, 0, 5000);
    exportAndWait(window.exporter);
    QCOMPARE(success.count(), 2);
    // An export in which all regions were skipped is still a success, with a count of zero.
    QCOMPARE(success.last().first().toInt(), 0);
}

void tst_SamplesExporter::conflicts()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Window window;
    loadAudio(window, dir.filePath(u"source.wav"_qs), AudioRate);
    window.exporter.setFilenameTemplate(u"{name}"_qs);
    window.exporter.setSampleRate(AudioRate);
    QList<Sample*> samples;
    // The regions cover the same frames on purpose: only file names make a conflict, not
    // overlapping audio.
    for (const QString& name : { u"a"_qs, u"b"_qs, u"c"_qs })
        samples << addRegion(window, name, 0, 2000);
    QVERIFY(settle(window.exporter));
    QVERIFY(!window.exporter.hasFileConflicts());

    // The content is no audio file, so a byte comparison shows whether an export touched it, and a
    // successful read shows that it was replaced.
    const QByteArray placeholder("not audio yet");
    for (const QString& name : { u"a.wav"_qs, u"b.wav"_qs, u"c.wav"_qs }) {
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(placeholder);
    }
    // The files appeared without the exporter's knowledge, so the preview has to look at the
    // folder again before it can report them.
    QVERIFY(settle(window.exporter));
    QVERIFY(window.exporter.hasFileConflicts());
    QSignalSpy success(&window.exporter, &SamplesExporter::exportSuccess);

    // With overwriting off, existing files are skipped one by one. The export ends as a success
    // that wrote nothing, and the regions stay unmarked, since the files there are not theirs.
    exportAndWait(window.exporter, false);
    QCOMPARE(success.count(), 1);
    QCOMPARE(success.last().first().toInt(), 0);
    for (const QString& name : { u"a.wav"_qs, u"b.wav"_qs, u"c.wav"_qs })
        QCOMPARE(contents(dir.filePath(name)), placeholder);
    for (const Sample* sample : std::as_const(samples))
        QVERIFY(!sample->exported());

    exportAndWait(window.exporter, true);
    QCOMPARE(success.count(), 2);
    QCOMPARE(success.last().first().toInt(), 3);
    for (const QString& name : { u"a.wav"_qs, u"b.wav"_qs, u"c.wav"_qs })
        QCOMPARE(AudioFixtures::read(dir.filePath(name)).frames(), qint64(2000));
    for (const Sample* sample : std::as_const(samples))
        QVERIFY(sample->exported());

    // A region not chosen for export is no conflict.
    for (Sample* sample : std::as_const(samples))
        sample->setToExport(false);
    // The three files are still in the folder, so the answer changes only because no region is
    // chosen any more.
    QVERIFY(settle(window.exporter));
    QVERIFY(!window.exporter.hasFileConflicts());
}

// Names a session file can hold, and templates, that once wrote another file than the one
// shown, or one file for two regions.
void tst_SamplesExporter::hostileNames_data()
{
    // The written column serves twice: it is the expected content of the folder and, in the
    // successful rows, the list of names the preview must have shown.
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("written");
    QTest::addColumn<QString>("error");

    const QString kick = u"Kick"_qs;
    // A lone surrogate is not valid Unicode text and cannot be encoded as such in a file name. The
    // two strings differ, but their file names do not, so the clash must be found on the final
    // names.
    QTest::newRow("names apart only by a lone surrogate meet in one file")
        << u"{name}"_qs << QStringList { kick + QChar(0xD800), kick + QChar(0xDC00) }
        << QStringList {} << u"Several samples would be written to the same file "_qs;
    // The length of 10 is passed explicitly, as the conversion would otherwise stop at the NUL
    // after four characters.
    QTest::newRow("a NUL does not cut the name")
        << u"{name}"_qs << QStringList { QString::fromUtf16(u"Kick\u0000 loop", 10) }
        << QStringList { u"Kick_ loop.wav"_qs } << QString();
    QTest::newRow("control characters inside a name")
        << u"{name}"_qs << QStringList { u"a\tb\u001Bc"_qs } << QStringList { u"a_b_c.wav"_qs }
        << QString();
    // The text a placeholder yields is not scanned again, so a region name in braces appears in
    // the file name as it was typed.
    QTest::newRow("a name that spells a placeholder stays literal")
        << u"{name}-{samplerate}"_qs << QStringList { u"{samplerate}"_qs }
        << QStringList { u"{samplerate}-48000.wav"_qs } << QString();
    QTest::newRow("names apart by case, in a folder that tells cases apart")
        << u"{name}"_qs << QStringList { kick, u"kick"_qs }
        << QStringList { u"Kick.wav"_qs, u"kick.wav"_qs } << QString();
    QTest::newRow("an empty template is refused")
        << QString() << QStringList { kick } << QStringList {}
        << u"The filename template \"\" gives Kick an empty file name."_qs;
    QTest::newRow("a blank template is refused")
        << u"  "_qs << QStringList { kick } << QStringList {}
        << u"The filename template \"  \" gives Kick an empty file name."_qs;
}

void tst_SamplesExporter::hostileNames()
{
    QFETCH(QString, pattern);
    QFETCH(QStringList, names);
    QFETCH(QStringList, written);
    QFETCH(QString, error);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Window window;
    loadAudio(window, dir.filePath(u"source.wav"_qs), AudioRate);
    window.exporter.setFilenameTemplate(pattern);
    window.exporter.setSampleRate(48000);
    for (const QString& name : std::as_const(names))
        addRegion(window, name, 0, 2000);
    // Kick and kick are two files only where the file system tells cases apart, so the row about
    // case needs this to hold.
    QVERIFY(!ExportPreviewModel::isCaseInsensitive(dir.path()));

    // The names the export window shows for them.
    QVERIFY(settle(window.exporter));
    QStringList shown;
    for (const ExportPreviewModel::File& file : window.exporter.preview()->files())
        shown << file.fileName;

    QSignalSpy success(&window.exporter, &SamplesExporter::exportSuccess);
    QSignalSpy failure(&window.exporter, &SamplesExporter::exportError);
    exportAndWait(window.exporter, true);
    // This applies to both outcomes: the refused rows expect an empty folder, so a refusal has to
    // come before the first file is written.
    QCOMPARE(filesIn(dir.path()), written);
    if (error.isEmpty()) {
        QCOMPARE(failure.count(), 0);
        QCOMPARE(success.count(), 1);
        QCOMPARE(success.first().first().toInt(), int(written.size()));
        // Each file written carries the name that was shown for it.
        QCOMPARE(shown, written);
    } else {
        QCOMPARE(success.count(), 0);
        QCOMPARE(failure.count(), 1);
        // Only the start is compared, since the message about a shared file goes on with a path
        // inside the temporary folder.
        QVERIFY2(failure.first().first().toString().startsWith(error),
            qPrintable(failure.first().first().toString()));
        for (const Sample* sample : window.list.samples())
            QVERIFY(!sample->exported());
    }
}

// A file that would not fit is refused before anything is written: the files of the regions
// before it are not left half an export behind.
void tst_SamplesExporter::sizeRefusedBeforeWriting_data()
{
    QTest::addColumn<int>("audioRate");
    QTest::addColumn<qint64>("frames");
    QTest::addColumn<int>("format");
    QTest::addColumn<bool>("smallDisk");
    QTest::addColumn<QString>("error");

    // Three regions of one second at 48 kHz: 375 KiB each in 32-bit float, half that in 16-bit,
    // on a disk of 1 MiB.
    QTest::newRow("float WAV past the free space")
        << AudioRate << qint64(AudioRate) << int(ExportSettings::Wav) << true
        << u"Not enough free space to export r2: "_qs;
    QTest::newRow("16-bit WAV within the free space")
        << AudioRate << qint64(AudioRate) << int(ExportSettings::Wav16) << true << QString();
    // A 1 Hz file of 200,000 frames at 48 kHz: about 38 GB in 16-bit AIFF, past the 4 GB its
    // chunk sizes can count.
    QTest::newRow("AIFF past its format's limit")
        << 1 << qint64(200000) << int(ExportSettings::Aiff16) << false
        << u"r0 cannot be exported in this format: its file would take "_qs;
}

void tst_SamplesExporter::sizeRefusedBeforeWriting()
{
    QFETCH(int, audioRate);
    QFETCH(qint64, frames);
    QFETCH(int, format);
    QFETCH(bool, smallDisk);
    QFETCH(QString, error);
    SmallFileSystem disk(1024 * 1024);
    // Mounting needs rights a test run may lack. Only the rows that depend on a small disk are
    // skipped; the format's limit is checked everywhere.
    if (smallDisk && !disk.mounted())
        QSKIP("no right to mount a small file system here");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = smallDisk ? disk.path() : dir.path();
    Window window;
    const int regions = smallDisk ? 3 : 1;
    // The audio is long enough for the regions to lie end to end, and its rate comes from the row,
    // which is why loadAudio() with its fixed rate is not used.
    LoadedAudio::fillConstant(
        window.audio, dir.filePath(u"source.wav"_qs), audioRate, frames * regions);
    window.exporter.setExportDirectory(folder);
    window.exporter.setFilenameTemplate(u"{name}"_qs);
    window.exporter.setSampleRate(48000);
    window.exporter.setFormat(static_cast<ExportSettings::Format>(format));
    for (int i = 0; i < regions; ++i) {
        window.list.addSample(0);
        Sample* sample = window.list.samples().last();
        sample->setDurationMode(Sample::FreeDuration);
        sample->setDuration(frames);
        sample->setStart(i * frames);
        sample->setName(u"r%1"_qs.arg(i));
    }

    QSignalSpy success(&window.exporter, &SamplesExporter::exportSuccess);
    QSignalSpy failure(&window.exporter, &SamplesExporter::exportError);
    exportAndWait(window.exporter);
    if (error.isEmpty()) {
        QCOMPARE(failure.count(), 0);
        QCOMPARE(success.count(), 1);
        // Three 16-bit files take about 563 KiB in all and fit, so the check must use the size of
        // the chosen format and not that of the floats in memory.
        QCOMPARE(filesIn(folder).size(), regions);
        return;
    }
    QCOMPARE(success.count(), 0);
    QCOMPARE(failure.count(), 1);
    QVERIFY2(failure.first().first().toString().startsWith(error),
        qPrintable(failure.first().first().toString()));
    // The folder must be empty although r0 and r1 would have fitted: the sizes are added up before
    // the first file is opened.
    QCOMPARE(filesIn(folder), QStringList {});
}

void tst_SamplesExporter::sameNameInOneExport_data()
{
    QTest::addColumn<bool>("overwrite");
    QTest::addColumn<bool>("earlierFile");
    QTest::newRow("overwrite off") << false << false;
    QTest::newRow("overwrite on") << true << false;
    QTest::newRow("overwrite on, earlier file") << true << true;
}

void tst_SamplesExporter::sameNameInOneExport()
{
    QFETCH(bool, overwrite);
    QFETCH(bool, earlierFile);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Window window;
    loadAudio(window, dir.filePath(u"source.wav"_qs), AudioRate);
    window.exporter.setFilenameTemplate(u"{name}"_qs);
    Sample* first = addRegion(window, u"loop"_qs, 0, 2000);
    Sample* other = addRegion(window, u"other"_qs, 5000, 1000);
    // The spy starts after two regions with different names, so the signal counted below comes
    // from adding the ones that clash.
    QSignalSpy changed(&window.exporter, &SamplesExporter::nameConflictsChanged);
    Sample* second = addRegion(window, u"loop"_qs, 10000, 3000);
    Sample* third = addRegion(window, u"loop "_qs, 20000, 3000);
    QVERIFY(changed.count() > 0);
    const QByteArray earlier("an earlier loop");
    if (earlierFile) {
        QFile file(dir.filePath(u"loop.wav"_qs));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(earlier);
    }

    // The trailing blank goes with the name's sanitising: three samples share one file.
    const QVariantList conflicts = conflictsOf(window.exporter);
    QCOMPARE(conflicts.size(), 1);
    const QVariantMap shown = conflicts.first().toMap();
    QCOMPARE(shown.value(u"fileName"_qs).toString(), u"loop.wav"_qs);
    QCOMPARE(shown.value(u"rows"_qs).toList(), (QVariantList { 0, 2, 3 }));
    QCOMPARE(shown.value(u"names"_qs).toStringList(),
        (QStringList { u"loop"_qs, u"loop"_qs, u"loop "_qs }));

    QSignalSpy success(&window.exporter, &SamplesExporter::exportSuccess);
    QSignalSpy error(&window.exporter, &SamplesExporter::exportError);
    exportAndWait(window.exporter, overwrite);

    // Nothing is written and nothing counts as exported.
    QCOMPARE(success.count(), 0);
    QCOMPARE(error.count(), 1);
    QCOMPARE(error.first().first().toString(),
        u"Several samples would be written to the same file %1: loop, loop, loop "_qs.arg(
            dir.filePath(u"loop.wav"_qs)));
    for (const Sample* sample : { first, other, second, third })
        QVERIFY(!sample->exported());
    // Where an earlier loop.wav exists it is still there with its old bytes, even when overwriting
    // was allowed.
    QCOMPARE(filesIn(dir.path()), earlierFile ? QStringList { u"loop.wav"_qs } : QStringList {});
    if (earlierFile)
        QCOMPARE(contents(dir.filePath(u"loop.wav"_qs)), earlier);

    // Telling them apart, or leaving one out, ends the conflict; the rest is exported.
    changed.clear();
    second->setName(u"loop 2"_qs);
    QVERIFY(changed.count() > 0);
    // One conflict remains after the renaming, because the first region and the one with the
    // trailing blank still share loop.wav.
    QCOMPARE(conflictsOf(window.exporter).size(), 1);
    changed.clear();
    third->setToExport(false);
    QVERIFY(changed.count() > 0);
    QVERIFY(conflictsOf(window.exporter).isEmpty());
    // Overwriting is on because one row has an earlier loop.wav; without it that file would be
    // skipped and the count would be two.
    exportAndWait(window.exporter, true);
    QCOMPARE(success.count(), 1);
    QCOMPARE(success.first().first().toInt(), 3);
    QVERIFY(first->exported() && other->exported() && second->exported());
    QVERIFY(!third->exported());

    // A template that gives every sample the same name conflicts at once.
    third->setToExport(true);
    changed.clear();
    window.exporter.setFilenameTemplate(u"take"_qs);
    QVERIFY(changed.count() > 0);
    // Nothing in this template varies with the region, so all four rows, including the one just
    // chosen again, end up on one file.
    QCOMPARE(conflictsOf(window.exporter).value(0).toMap().value(u"rows"_qs).toList(),
        (QVariantList { 0, 1, 2, 3 }));
}

void tst_SamplesExporter::missingFolderStopsAtTheFirstRegion()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Window window;
    loadAudio(window, dir.filePath(u"source.wav"_qs), AudioRate);
    window.exporter.setFilenameTemplate(u"{name}"_qs);
    const QString missing = dir.filePath(u"absent"_qs);
    window.exporter.setExportDirectory(missing);
    Sample* first = addRegion(window, u"a"_qs, 0, 2000);
    Sample* second = addRegion(window, u"b"_qs, 0, 2000);
    QSignalSpy success(&window.exporter, &SamplesExporter::exportSuccess);
    QSignalSpy error(&window.exporter, &SamplesExporter::exportError);

    // An ignored message is also an expected one: Qt Test fails the test if the warning does not
    // come. It must be announced before the export runs.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^Cannot open file for writing:"_qs));
    exportAndWait(window.exporter);

    QCOMPARE(success.count(), 0);
    QCOMPARE(error.count(), 1);
    // The error names the first region's file only, so the export has stopped there and did not
    // try the second.
    QCOMPARE(error.first().first().toString(),
        u"Failed to write file: %1"_qs.arg(missing + u"/a.wav"_qs));
    QVERIFY(!first->exported());
    QVERIFY(!second->exported());
    // The exporter reports the absent folder and does not create it.
    QVERIFY(!QFileInfo::exists(missing));
    QCOMPARE(filesIn(dir.path()), QStringList {});
}

void tst_SamplesExporter::failedWriteStopsTheExport()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Window window;
    loadAudio(window, dir.filePath(u"source.wav"_qs), AudioRate);
    window.exporter.setFilenameTemplate(u"{name}"_qs);
    // More regions than one batch converts (four per core), so that the failure comes in a
    // later batch, after whole batches were written.
    const int regions = 4 * QThread::idealThreadCount() + 20;
    const int failing = regions - 10;
    QList<Sample*> samples;
    // The numbers are padded to three digits so that sorting the files by name gives the order of
    // the regions: r009 comes before r010.
    for (int i = 0; i < regions; ++i)
        samples << addRegion(window, u"r%1"_qs.arg(i, 3, 10, QChar(u'0')), i * 100, 1000);
    // A folder where that file should go cannot be replaced by a file.
    const QString blocked = u"r%1.wav"_qs.arg(failing, 3, 10, QChar(u'0'));
    QVERIFY(QDir(dir.path()).mkdir(blocked));
    QSignalSpy success(&window.exporter, &SamplesExporter::exportSuccess);
    QSignalSpy error(&window.exporter, &SamplesExporter::exportError);

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^Cannot open file for writing:"_qs));
    exportAndWait(window.exporter, true);

    QCOMPARE(success.count(), 0);
    QCOMPARE(error.count(), 1);
    QCOMPARE(error.first().first().toString(),
        u"Failed to write file: %1"_qs.arg(dir.filePath(blocked)));
    QStringList expected;
    for (int i = 0; i < failing; ++i)
        expected << u"r%1.wav"_qs.arg(i, 3, 10, QChar(u'0'));
    // The blocking folder does not appear here, as filesIn() lists files only. The regions after
    // it left nothing behind either, even those converted in the same batch.
    QCOMPARE(filesIn(dir.path()), expected);
    // Regions finished before the failure keep their mark, since their files are complete.
    for (int i = 0; i < samples.size(); ++i)
        QCOMPARE(samples[i]->exported(), i < failing);
}

void tst_SamplesExporter::fullDiskKeepsTheEarlierFile_data()
{
    // The encoders buffer and flush differently, so a write error can surface at another moment in
    // each format, up to the closing of the file.
    QTest::addColumn<int>("format");
    QTest::newRow("WAV") << int(ExportSettings::Wav);
    QTest::newRow("WAV 16") << int(ExportSettings::Wav16);
    QTest::newRow("MP3") << int(ExportSettings::Mp3);
    QTest::newRow("FLAC") << int(ExportSettings::Flac);
    QTest::newRow("Ogg") << int(ExportSettings::Ogg);
}

void tst_SamplesExporter::fullDiskKeepsTheEarlierFile()
{
#ifdef Q_OS_LINUX
    QFETCH(int, format);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Window window;
    loadAudio(window, dir.filePath(u"source.wav"_qs), 4 * AudioRate);
    window.exporter.setFilenameTemplate(u"{name}"_qs);
    window.exporter.setFormat(ExportSettings::Format(format));
    Sample* sample = addRegion(window, u"loop"_qs, 0, AudioRate / 2);
    QSignalSpy success(&window.exporter, &SamplesExporter::exportSuccess);
    QSignalSpy error(&window.exporter, &SamplesExporter::exportError);
    // This first export makes the earlier file. Its bytes are kept below and compared after the
    // failed attempt.
    exportAndWait(window.exporter, true);
    QCOMPARE(success.count(), 1);
    const QString path = window.exporter.filePathForSample(*sample);
    const QByteArray before = contents(path);
    // contents() also gives nothing for an unreadable file, so without this check the later
    // comparison could succeed on two empty results.
    QVERIFY(!before.isEmpty());

    // Three seconds do not fit in 4 kB in any format.
    sample->setDuration(3 * AudioRate);
    // The edit clears the mark, so finding it unset after the failure shows that the failed export
    // did not set it again.
    QVERIFY(!sample->exported());
    {
        // The limit is held by a local object in its own block, so it covers this export and not
        // the reading and checking afterwards.
        FileSizeLimit limit(4096);
        QVERIFY(limit.active());
        QTest::ignoreMessage(
            QtWarningMsg, QRegularExpression(u"^Failed to write all frames to"_qs));
        exportAndWait(window.exporter, true);
    }

    QCOMPARE(success.count(), 1);
    QCOMPARE(error.count(), 1);
    QCOMPARE(error.first().first().toString(), u"Failed to write file: %1"_qs.arg(path));
    QVERIFY(!sample->exported());
    // The old file must be untouched byte for byte, so the new data cannot have been written over
    // it. The next line shows that the partial file was removed as well.
    QCOMPARE(contents(path), before);
    QCOMPARE(filesIn(dir.path()), QStringList { QFileInfo(path).fileName() });
#else
    QSKIP("needs a per-process file size limit");
#endif
}

void tst_SamplesExporter::symbolicLinksAreNotFollowed_data()
{
    QTest::addColumn<bool>("overwrite");
    QTest::newRow("overwrite off") << false;
    QTest::newRow("overwrite on") << true;
}

void tst_SamplesExporter::symbolicLinksAreNotFollowed()
{
    QFETCH(bool, overwrite);
    QTemporaryDir dir;
    QTemporaryDir elsewhere;
    QVERIFY(dir.isValid() && elsewhere.isValid());
    Window window;
    loadAudio(window, dir.filePath(u"source.wav"_qs), AudioRate);
    window.exporter.setFilenameTemplate(u"{name}"_qs);
    window.exporter.setSampleRate(AudioRate);
    // The two lengths differ so that the files read back at the end can be told apart.
    Sample* linked = addRegion(window, u"linked"_qs, 0, 2000);
    Sample* dangling = addRegion(window, u"dangling"_qs, 0, 3000);
    const QByteArray precious("not the export's to touch");
    {
        QFile file(elsewhere.filePath(u"precious.wav"_qs));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(precious);
    }
    // One link leads to an existing file outside the folder, the other to a name that does not
    // exist. Opening either for writing would act on the other folder.
    QVERIFY(QFile::link(elsewhere.filePath(u"precious.wav"_qs), dir.filePath(u"linked.wav"_qs)));
    QVERIFY(QFile::link(elsewhere.filePath(u"ghost.wav"_qs), dir.filePath(u"dangling.wav"_qs)));

    // A link to nothing is in the way too.
    dangling->setToExport(true);
    linked->setToExport(false);
    QVERIFY(settle(window.exporter));
    QVERIFY(window.exporter.hasFileConflicts());
    linked->setToExport(true);
    QSignalSpy success(&window.exporter, &SamplesExporter::exportSuccess);
    exportAndWait(window.exporter, overwrite);

    QCOMPARE(success.count(), 1);
    // With overwriting off, a link counts as an existing file and is skipped. With it on, the link
    // itself is replaced by a regular file.
    QCOMPARE(success.first().first().toInt(), overwrite ? 2 : 0);
    QCOMPARE(linked->exported(), overwrite);
    QCOMPARE(dangling->exported(), overwrite);
    // Nothing is written where the links point, in or out of the folder.
    QCOMPARE(filesIn(elsewhere.path()), QStringList { u"precious.wav"_qs });
    QCOMPARE(contents(elsewhere.filePath(u"precious.wav"_qs)), precious);
    for (const QString& name : { u"linked.wav"_qs, u"dangling.wav"_qs }) {
        const QFileInfo info(dir.filePath(name));
        QCOMPARE(info.isSymLink(), !overwrite);
        if (overwrite)
            QCOMPARE(AudioFixtures::read(info.filePath()).frames(),
                name.startsWith(u'l') ? qint64(2000) : qint64(3000));
    }
}

void tst_SamplesExporter::resamplingErrorStopsTheExport()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Window window;
    loadAudio(window, dir.filePath(u"source.wav"_qs), AudioRate);
    window.exporter.setFilenameTemplate(u"{name}"_qs);
    Sample* sample = addRegion(window, u"a"_qs, 0, 2000);
    // Set programmatically: no rate the converter accepts.
    window.exporter.setSampleRate(-1);
    QSignalSpy success(&window.exporter, &SamplesExporter::exportSuccess);
    QSignalSpy error(&window.exporter, &SamplesExporter::exportError);

    exportAndWait(window.exporter);

    QCOMPARE(success.count(), 0);
    QCOMPARE(error.count(), 1);
    const QString message = error.first().first().toString();
    QVERIFY2(message.startsWith(u"Resampling failed: "_qs), qPrintable(message));
    // The prefix alone would not say what went wrong, so something must follow it.
    QVERIFY(message.size() > u"Resampling failed: "_qs.size());
    QVERIFY(!sample->exported());
    QCOMPARE(filesIn(dir.path()), QStringList {});
}

void tst_SamplesExporter::exportedMarkClearsOnEdit()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Window window;
    loadAudio(window, dir.filePath(u"source.wav"_qs), AudioRate);
    window.exporter.setFilenameTemplate(u"{name}"_qs);
    Sample* chosen = addRegion(window, u"a"_qs, 0, 2000);
    Sample* left = addRegion(window, u"b"_qs, 0, 2000);
    left->setToExport(false);

    exportAndWait(window.exporter);

    QVERIFY(chosen->exported());
    QVERIFY(!left->exported());
    QCOMPARE(filesIn(dir.path()), QStringList { u"a.wav"_qs });
    // The mark is read through the model's role as well, since that is where a view gets it from.
    QCOMPARE(window.list.data(window.list.index(0), SampleListModel::ExportedRole).toBool(), true);
    // A changed length means that the file no longer holds this region, so the mark has to go
    // without another export.
    chosen->setDuration(4000);
    QVERIFY(!chosen->exported());
}

// The job's own figures after each region, never going back and ending at 1, then the
// exporter's, which reach the GUI thread and end at 1.
void tst_SamplesExporter::progressMovesAndEndsAtOne()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    {
        // Same rate, so only the writing counts.
        const std::unique_ptr<ExportJob> made
            = makeJob(dir.path(), 4, AudioRate, AudioRate, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
        ExportJob& job = *made;
        QList<double> seen;
        QList<int> done;
        // The direct connection calls the lambda inside the emission. The job cannot move on in
        // between, so progress and region count belong together.
        connect(
            &job, &ExportJob::regionWritten, this,
            [&](int) {
                seen << job.progress();
                done << job.regionsDone();
            },
            Qt::DirectConnection);
        QCOMPARE(job.progress(), 0.0);
        job.run();
        QCOMPARE(job.outcome(), ExportJob::Completed);
        // Regions are worked on together: by the time one is in place, later ones may be done.
        QVERIFY(std::is_sorted(seen.cbegin(), seen.cend()));
        // The four regions are of equal length, so a finished one accounts for at least a quarter
        // of the work.
        QVERIFY(seen.first() >= 0.25);
        QCOMPARE(seen.last(), 1.0);
        QCOMPARE(done, (QList<int> { 1, 2, 3, 4 }));
    }

    Window window;
    loadAudio(window, dir.filePath(u"source.wav"_qs), 40 * AudioRate);
    // The regions are of unequal length, 30 and 10 seconds, which together cover the whole audio.
    addRegion(window, u"a"_qs, 0, 30 * AudioRate, 1.0, Sample::FreeDuration);
    addRegion(window, u"b"_qs, 30 * AudioRate, 10 * AudioRate, 1.0, Sample::FreeDuration);
    window.exporter.setFilenameTemplate(u"{name}"_qs);
    window.exporter.setFormat(ExportSettings::Wav16);
    QList<double> progress;
    QList<int> regions;
    // The exporter's signal is handled with this test as the context. Both figures are read at the
    // same moment, and the number of regions must already be known at the first one.
    connect(&window.exporter, &SamplesExporter::progressChanged, this, [&] {
        progress << window.exporter.progress();
        regions << window.exporter.regionsDone();
        QCOMPARE(window.exporter.regionCount(), 2);
    });
    QSignalSpy exporting(&window.exporter, &SamplesExporter::exportingChanged);
    QSignalSpy success(&window.exporter, &SamplesExporter::exportSuccess);

    window.exporter.exportSamples();
    // The export has to be running as soon as the call returns, since the interface and the
    // waiting helper both rely on this state.
    QVERIFY(window.exporter.exporting());
    QTRY_VERIFY_WITH_TIMEOUT(!window.exporter.exporting(), 60000);

    QCOMPARE(success.count(), 1);
    QCOMPARE(success.first().first().toInt(), 2);
    // The state changes twice, to true and back to false, however many progress signals came in
    // between.
    QCOMPARE(exporting.count(), 2);
    QCOMPARE(exporting.at(0).first().toBool(), true);
    QCOMPARE(exporting.at(1).first().toBool(), false);
    QCOMPARE(progress.first(), 0.0);
    QVERIFY(std::is_sorted(progress.cbegin(), progress.cend()));
    QVERIFY(std::is_sorted(regions.cbegin(), regions.cend()));
    QCOMPARE(progress.last(), 1.0);
    QCOMPARE(regions.last(), 2);
}

// Three short regions, then one long enough to be cancelled while it is converted or written.
void tst_SamplesExporter::cancelKeepsTheCompletedFiles()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Window window;
    // The audio lasts 190 seconds: the short regions take up the first 6, and the long one runs
    // from there to second 186.
    loadAudio(window, dir.filePath(u"source.wav"_qs), 190 * AudioRate);
    QList<Sample*> samples;
    for (int i = 0; i < 3; ++i)
        samples << addRegion(window, u"short%1"_qs.arg(i), i * 2 * AudioRate, 2 * AudioRate, 1.0,
            Sample::FreeDuration);
    samples << addRegion(
        window, u"long"_qs, 6 * AudioRate, 180 * AudioRate, 1.0, Sample::FreeDuration);
    window.exporter.setFilenameTemplate(u"{name}"_qs);
    QSignalSpy cancelled(&window.exporter, &SamplesExporter::exportCancelled);
    QSignalSpy success(&window.exporter, &SamplesExporter::exportSuccess);
    QSignalSpy error(&window.exporter, &SamplesExporter::exportError);

    window.exporter.exportSamples();
    // Waiting for three finished regions puts the cancellation inside the long one, which takes
    // far more work than the others.
    QTRY_VERIFY_WITH_TIMEOUT(window.exporter.regionsDone() >= 3, 60000);
    window.exporter.cancelExport();
    QTRY_VERIFY_WITH_TIMEOUT(!window.exporter.exporting(), 60000);

    // A cancelled export reports neither success nor an error, but a signal of its own with the
    // number of files completed.
    QCOMPARE(success.count(), 0);
    QCOMPARE(error.count(), 0);
    QCOMPARE(cancelled.count(), 1);
    QCOMPARE(cancelled.first().first().toInt(), 3);
    QVERIFY(window.exporter.progress() < 1.0);
    // The completed files whole, nothing of the long one, no temporary file.
    QCOMPARE(filesIn(dir.path()),
        (QStringList { u"short0.wav"_qs, u"short1.wav"_qs, u"short2.wav"_qs }));
    for (int i = 0; i < 3; ++i) {
        QVERIFY(samples[i]->exported());
        // Two seconds at the default export rate of 48000 Hz make 96000 frames, so these files are
        // whole.
        QCOMPARE(inspect(dir.filePath(u"short%1.wav"_qs.arg(i))).frames, qint64(96000));
    }
    QVERIFY(!samples[3]->exported());
}

// Cancelled from the thread that runs it, right after a region: deterministic, whatever the
// machine's speed.
void tst_SamplesExporter::jobCancelledBetweenRegions()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const std::unique_ptr<ExportJob> made
        = makeJob(dir.path(), 5, 2 * AudioRate, 48000, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    ExportJob& job = *made;
    QList<int> written;
    // The handler runs inside the emission, so the cancellation is in effect before the job can
    // put the third region in place.
    connect(
        &job, &ExportJob::regionWritten, this,
        [&](int index) {
            written << index;
            if (index == 1)
                job.cancel();
        },
        Qt::DirectConnection);

    job.run();

    QCOMPARE(job.outcome(), ExportJob::Cancelled);
    // Later regions may already be converted at this point, but they must neither be written nor
    // counted.
    QCOMPARE(job.writtenCount(), 2);
    QCOMPARE(written, (QList<int> { 0, 1 }));
    QCOMPARE(job.regionsDone(), 2);
    QCOMPARE(filesIn(dir.path()), (QStringList { u"r0.wav"_qs, u"r1.wav"_qs }));
    QCOMPARE(inspect(dir.filePath(u"r1.wav"_qs)).frames, qint64(96000));
}

// The regions are copied when the export starts: edits made before their files are written
// change no file, and an edited region is not marked exported, since its file no longer
// matches it.
void tst_SamplesExporter::editsDuringTheExportChangeNoFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Window window;
    loadAudio(window, dir.filePath(u"source.wav"_qs), AudioRate);
    window.exporter.setFilenameTemplate(u"{name}"_qs);
    Sample* lengthened = addRegion(window, u"a"_qs, 0, 2000, 1.0, Sample::FreeDuration);
    Sample* renamed = addRegion(window, u"b"_qs, 0, 3000, 1.0, Sample::FreeDuration);
    Sample* untouched = addRegion(window, u"c"_qs, 0, 4000, 1.0, Sample::FreeDuration);
    Sample* removed = addRegion(window, u"d"_qs, 0, 5000, 1.0, Sample::FreeDuration);
    QSignalSpy success(&window.exporter, &SamplesExporter::exportSuccess);

    // Edited the moment the regions are copied, before the job writes anything: no region can
    // be marked before the event loop runs again. (Edits made while the files are still being
    // checked restart the check and are exported.)
    bool edited = false;
    // The handler is called for every progress signal. The region count tells it when the copy has
    // been made, and the flag makes sure the edits happen once.
    const QMetaObject::Connection editing = connect(
        &window.exporter, &SamplesExporter::progressChanged, this,
        [&] {
            if (window.exporter.regionCount() == 0 || edited)
                return;
            lengthened->setDuration(8000);
            renamed->setName(u"renamed"_qs);
            // The row is looked up and removed in one step; from here on the pointer must not be
            // used, which is why no mark is checked for this region.
            window.list.removeSample(window.list.samples().indexOf(removed));
            window.exporter.setFilenameTemplate(u"changed_{name}"_qs);
            edited = true;
        },
        Qt::DirectConnection);
    window.exporter.exportSamples();
    QTRY_VERIFY_WITH_TIMEOUT(!window.exporter.exporting(), 60000);
    // The lambda refers to local variables of this function, while its context object is the test
    // itself, which lives longer; the connection is therefore ended here.
    disconnect(editing);
    QVERIFY(edited);

    QCOMPARE(success.count(), 1);
    // All four count, including the region that was removed meanwhile: its copy belongs to the
    // job. The file names come from the old template and the old names.
    QCOMPARE(success.first().first().toInt(), 4);
    QCOMPARE(
        filesIn(dir.path()), (QStringList { u"a.wav"_qs, u"b.wav"_qs, u"c.wav"_qs, u"d.wav"_qs }));
    // The length is that of the 2000 frames copied at the start, about 2177 at 48000 Hz, and not
    // that of the 8000 set during the export.
    QCOMPARE(inspect(dir.filePath(u"a.wav"_qs)).frames,
        ChannelResampler::outputFrames(2000, AudioRate, 48000));
    QVERIFY(!lengthened->exported());
    QVERIFY(!renamed->exported());
    // A region that did not change still gets its mark, so the edits of the others do not spoil
    // it.
    QVERIFY(untouched->exported());
}

// A window closed during an export: the exporter stops it and waits, leaving whole files only.
void tst_SamplesExporter::closingDuringTheExportStopsIt()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    {
        // The block ends the window's life while the long region is in progress. The exporter's
        // destructor has to stop the job before the list and the audio are destroyed.
        Window window;
        loadAudio(window, dir.filePath(u"source.wav"_qs), 180 * AudioRate);
        addRegion(window, u"short"_qs, 0, AudioRate, 1.0, Sample::FreeDuration);
        addRegion(window, u"long"_qs, 0, 180 * AudioRate, 1.0, Sample::FreeDuration);
        window.exporter.setFilenameTemplate(u"{name}"_qs);
        window.exporter.exportSamples();
        // The short file must be in place before the window closes, so that there is a completed
        // file to be kept.
        QTRY_VERIFY_WITH_TIMEOUT(window.exporter.regionsDone() >= 1, 60000);
    }
    // By the time the block has been left, the job must have ended and removed its unfinished
    // file; a job still running could add one after this check.
    QCOMPARE(filesIn(dir.path()), QStringList { u"short.wav"_qs });
    QCOMPARE(inspect(dir.filePath(u"short.wav"_qs)).frames, qint64(48000));
}

// This creates the application object whose event loop delivers the signals of exports and preview
// checks to the tests.
QTEST_MAIN(tst_SamplesExporter)
#include "tst_samplesexporter.moc"
