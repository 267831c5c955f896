/*
 * Audio files with known contents are written, loaded through the real loader, and then read back
 * through each consumer: the waveform view, the summaries, the playback source and the exporter.
 * The consumers share one AudioModel, whose blocks hold the source level, so a reader applies the
 * peak itself. The data-driven test reduces what each consumer saw to a digest and compares it
 * with a stored one, so a change in a single bit fails a row. The other two tests cover non-finite
 * input and the silent right channel of mono files. Each load and export is asynchronous, and the
 * helpers run the event loop until a success or an error signal arrives.
 */
#include "core/data/AudioLoader.h"
#include "core/data/AudioModel.h"
#include "core/data/PcmView.h"
#include "export/SamplesExporter.h"
#include "playback/LoopingAudioSource.h"
#include "samples/Sample.h"
#include "samples/SampleListModel.h"
#include "settings/OndrelleSettings.h"

#include "AudioFixtures.h"
#include "ExportingWindow.h"
#include "LoadedAudio.h"

#include <QCryptographicHash>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

using AudioFixtures::Signal;

namespace {

// A tone plus deterministic noise per channel, each channel at its own level, so that every
// sample value differs and a changed rounding anywhere shows in the digests.
Signal noisyTones(int rate, int channels, qint64 frames, const QList<float>& levels)
{
    // Channel c carries a tone of 331 * (c + 1) Hz, so the second channel is at 662 Hz. The noise
    // lies in [-0.5, 0.5), which keeps a value within 0.9 times its channel's level: at a level of
    // 2.5, below 2.25.
    Signal s;
    s.sampleRate = rate;
    s.channels = channels;
    s.interleaved.resize(frames * channels);
    quint32 state = 12345;
    for (qint64 f = 0; f < frames; ++f) {
        for (int c = 0; c < channels; ++c) {
            // Unsigned arithmetic wraps modulo 2^32, so the sequence is the same on every run. One
            // state serves all channels in frame order; swapping the two loops would change the
            // noise and with it the stored digests.
            state = state * 1664525u + 1013904223u;
            const double noise = double(state >> 8) / double(1 << 24) - 0.5;
            const double tone = std::sin(2.0 * M_PI * 331.0 * (c + 1) * double(f) / rate);
            s.interleaved[f * channels + c] = levels[c] * float(0.8 * tone + 0.2 * noise);
        }
    }
    return s;
}

QByteArray digest(const void* data, qsizetype bytes)
{
    // The bytes are hashed as they lie in memory, so -0 and +0 count as different although they
    // compare equal. Sixteen hex digits keep 64 bits of the hash, enough to tell a changed result
    // in a test.
    return QCryptographicHash::hash(
        QByteArrayView(static_cast<const char*>(data), bytes), QCryptographicHash::Sha1)
        .toHex()
        .left(16);
}

using Window = ExportingWindow;

// Every frame as the waveform views read it.
QByteArray drawnDigest(const AudioModel& audio)
{
    // The view gets raw pointers, so the two shared pointers must stay in scope for as long as it
    // is read.
    PcmView view;
    const auto left = audio.leftWaveform();
    const auto right = audio.rightWaveform();
    view.left = left.data();
    view.right = right.data();
    view.peak = audio.peak();
    QList<float> values;
    // The left block's length bounds the loop for both channels, which relies on the right block
    // being as long. This holds for mono files too, as monoRightChannelIsSharedSilence checks.
    for (qint64 f = 0; f < left->size(); ++f) {
        const auto [l, r] = view.frameAt(f);
        values << l << r;
    }
    return digest(values.constData(), values.size() * qsizetype(sizeof(float)));
}

QByteArray summaryDigest(const AudioModel& audio)
{
    // This is a copy, so appending the right channel's pairs leaves the model's own summary as it
    // was. The order, left and then right, is part of what the stored digests pin down.
    QList<MinMaxPair> pairs = *audio.leftSummary();
    pairs += *audio.rightSummary();
    return digest(pairs.constData(), pairs.size() * qsizetype(sizeof(MinMaxPair)));
}

// The whole file played once, then a loop read across its wrap several times, in the
// sink's small pieces.
QByteArray playedDigest(const AudioModel& audio)
{
    LoopingAudioSource source(audio.leftWaveform(), audio.rightWaveform(), audio.peak());
    // An empty result cannot equal a stored digest, so a source that fails to open fails the
    // calling test.
    if (!source.open(QIODevice::ReadOnly))
        return {};
    // Reading to the end first covers the path without a loop. The ten reads that follow ask for
    // 4096 bytes, which is 512 stereo frames of floats, or 5120 frames in all.
    QByteArray played = source.readAll();
    source.setLoop(1000, 4321);
    for (int i = 0; i < 10; ++i)
        played += source.read(4096);
    return digest(played.constData(), played.size());
}

} // namespace

// Qt Test runs the private slots in the order declared and feeds everyReaderSeesTheSameLevels with
// the rows of the slot of the same name ending in _data. The two static helpers are ordinary
// members, so they are not run as tests.
class tst_LoadedLevels : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void everyReaderSeesTheSameLevels_data();
    void everyReaderSeesTheSameLevels();
    void nonFiniteSamplesReadAsSilence();
    void monoRightChannelIsSharedSilence();

private:
    // Loads path into window; the error message, or empty on success.
    static QString load(Window& window, const QString& path);
    // Exports [start, start + frames) as float WAV at rate into folder, and reads it back.
    static Signal exportRegion(
        Window& window, const QString& folder, int rate, qint64 start, qint64 frames);
};

QString tst_LoadedLevels::load(Window& window, const QString& path)
{
    // Both spies exist before the load starts, so a signal sent from within loadFile is recorded
    // as well.
    QSignalSpy finished(&window.loader, &AudioLoader::loadingFinished);
    QSignalSpy failed(&window.loader, &AudioLoader::errorOccurred);
    window.loader.loadFile(QUrl::fromLocalFile(path));
    // The wait runs the event loop, which lets the asynchronous load proceed, and gives up after
    // 60 seconds with a message of its own so that a hang is told apart from a loader error.
    if (!QTest::qWaitFor([&] { return !finished.isEmpty() || !failed.isEmpty(); }, 60000))
        return u"timed out"_qs;
    return failed.isEmpty() ? QString() : failed.first().first().toString();
}

Signal tst_LoadedLevels::exportRegion(
    Window& window, const QString& folder, int rate, qint64 start, qint64 frames)
{
    // A failure anywhere in this function returns an empty Signal; callers compare the frame count
    // or the values, so it surfaces there. Call it once per window: the region stays in the list,
    // and a second one named r would claim the same file.
    if (!QDir().mkpath(folder))
        return {};
    window.list.addSample(start);
    Sample* region = window.list.samples().last();
    region->setDurationMode(Sample::FreeDuration);
    region->setDuration(frames);
    // Placed after the length: a new region is kept inside the audio, the whole second a new
    // one lasts may not fit.
    region->setStart(start);
    region->setName(u"r"_qs);
    window.exporter.setExportDirectory(folder);
    window.exporter.setFilenameTemplate(u"{name}"_qs);
    window.exporter.setFormat(ExportSettings::Wav);
    window.exporter.setSampleRate(rate);
    QSignalSpy done(&window.exporter, &SamplesExporter::exportSuccess);
    QSignalSpy failed(&window.exporter, &SamplesExporter::exportError);
    // Existing files are overwritten, so a leftover r.wav cannot be skipped and then be read back
    // as if it were the new export.
    window.exporter.exportSamples(true);
    if (!QTest::qWaitFor([&] { return !done.isEmpty() || !failed.isEmpty(); }, 60000)
        || !failed.isEmpty())
        return {};
    return AudioFixtures::read(folder + u"/r.wav"_qs);
}

void tst_LoadedLevels::initTestCase()
{
    // This check must come before the clearing below. When it fails, QVERIFY leaves the function
    // at once, and the settings of whoever runs the test are not wiped.
    QVERIFY(qEnvironmentVariableIsSet("XDG_CONFIG_HOME"));
    OndrelleSettings::instance()->store()->clear();
}

void tst_LoadedLevels::everyReaderSeesTheSameLevels_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("rate");
    QTest::addColumn<QList<float>>("levels");
    // Digests of what the readers saw when the loader still divided the blocks by the peak
    // itself and kept an interleaved copy for playback.
    QTest::addColumn<QByteArray>("drawn");
    QTest::addColumn<QByteArray>("summary");
    QTest::addColumn<QByteArray>("played");
    QTest::addColumn<QByteArray>("exported");

    // The format column holds a libsndfile word, container and sample encoding combined; the test
    // takes it apart again with the type and subtype masks. The levels column also sets the
    // channel count, one entry per channel.
    const int wav = SF_FORMAT_WAV;
    const int flac = SF_FORMAT_FLAC;
    QTest::newRow("WAV 8-bit stereo")
        << (wav | SF_FORMAT_PCM_U8) << 44100 << QList<float> { 0.7f, 0.3f }
        << QByteArray("97bf6839828b6af8") << QByteArray("1531980c3b4faa22")
        << QByteArray("f2af84be4caa9aa8") << QByteArray("cdb9e62c705f973b");
    QTest::newRow("WAV 16-bit stereo")
        << (wav | SF_FORMAT_PCM_16) << 44100 << QList<float> { 0.6f, 0.9f }
        << QByteArray("50b5510365eaaabc") << QByteArray("51f4233595fba98f")
        << QByteArray("554d665c542d6760") << QByteArray("ad5ffb22b98e4d86");
    QTest::newRow("WAV 24-bit mono")
        << (wav | SF_FORMAT_PCM_24) << 44100 << QList<float> { 0.4f }
        << QByteArray("ace94a32b2fbd8cf") << QByteArray("c3eef7bf10600409")
        << QByteArray("1cd052968ad7453d") << QByteArray("b17622b8d431974a");
    QTest::newRow("WAV 32-bit stereo 48000 Hz")
        << (wav | SF_FORMAT_PCM_32) << 48000 << QList<float> { 0.33f, 0.5f }
        << QByteArray("7a8cd0ec588883b1") << QByteArray("edf479856d99e68a")
        << QByteArray("5baeb6ccc2b0d79d") << QByteArray("e4ec9979efd4bfa1");
    // At these levels the tones go past 1.0, which a float file can hold. The peak is then above
    // 1, and dividing by it lowers the signal instead of raising it.
    QTest::newRow("WAV float stereo above full scale")
        << (wav | SF_FORMAT_FLOAT) << 44100 << QList<float> { 2.5f, 1.7f }
        << QByteArray("60f8a4a7ad489b37") << QByteArray("418ac017f7233817")
        << QByteArray("7039de037c4a8f18") << QByteArray("38aefd011bf17af0");
    QTest::newRow("WAV float stereo quiet")
        << (wav | SF_FORMAT_FLOAT) << 48000 << QList<float> { 0.03f, 0.011f }
        << QByteArray("8afbad41c80adabf") << QByteArray("b6cdd525162a11bc")
        << QByteArray("c6e5e675e070a24b") << QByteArray("1dfb17ea3a966326");
    QTest::newRow("WAV float under the silence threshold")
        << (wav | SF_FORMAT_FLOAT) << 44100 << QList<float> { 5e-7f, 2e-7f }
        << QByteArray("e81aa8ba81d331b5") << QByteArray("37972584f9a4b192")
        << QByteArray("6bb467b90ea244e0") << QByteArray("ba819126467f9dac");
    // The loudest channel is neither of the first two, while the export has two channels, so the
    // way the loader treats the further channels shows in the digests.
    QTest::newRow("WAV 16-bit six channels, the fifth loudest")
        << (wav | SF_FORMAT_PCM_16) << 48000 << QList<float> { 0.3f, 0.2f, 0.1f, 0.1f, 0.9f, 0.1f }
        << QByteArray("3fee359f1d22b327") << QByteArray("6d2029055033da10")
        << QByteArray("49b5de817839ef00") << QByteArray("679e29e0e687bf07");
    QTest::newRow("FLAC 16-bit stereo")
        << (flac | SF_FORMAT_PCM_16) << 44100 << QList<float> { 0.45f, 0.2f }
        << QByteArray("78c6790c0b61d774") << QByteArray("fd0f7d7bd2559066")
        << QByteArray("20b7de453e4e2150") << QByteArray("bdbee795a540e3cd");
    QTest::newRow("FLAC 24-bit mono 48000 Hz")
        << (flac | SF_FORMAT_PCM_24) << 48000 << QList<float> { 0.8f }
        << QByteArray("9b3e186463e1683b") << QByteArray("61ff3283a2266489")
        << QByteArray("37569ff80263eb49") << QByteArray("2ae1dac5bab3f8bf");
}

void tst_LoadedLevels::everyReaderSeesTheSameLevels()
{
    QFETCH(int, format);
    QFETCH(int, rate);
    QFETCH(QList<float>, levels);
    QFETCH(QByteArray, drawn);
    QFETCH(QByteArray, summary);
    QFETCH(QByteArray, played);
    QFETCH(QByteArray, exported);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const bool isFlac = (format & SF_FORMAT_TYPEMASK) == SF_FORMAT_FLAC;
    const QString path = dir.filePath(isFlac ? u"in.flac"_qs : u"in.wav"_qs);
    // This makes 15438 frames, no multiple of 512, so the end of the audio falls inside a block of
    // that size. The region exported below ends at frame 9777, well within it.
    const qint64 frames = 10 * 3 * 512 + 78;
    QCOMPARE(
        AudioFixtures::write(path, noisyTones(rate, int(levels.size()), frames, levels), format),
        QString());

    Window window;
    QCOMPARE(load(window, path), QString());
    QCOMPARE(window.audio.frameCount(), frames);
    // Sources of 16 bits or fewer are held as 16-bit integers, half the memory of floats;
    // the digests show that no reader can tell.
    const int sub = format & SF_FORMAT_SUBMASK;
    const AudioBlock::Format held = sub == SF_FORMAT_PCM_U8 || sub == SF_FORMAT_PCM_16
        ? AudioBlock::Format::Int16
        : AudioBlock::Format::Float;
    QCOMPARE(window.audio.leftWaveform()->format(), held);
    QCOMPARE(window.audio.rightWaveform()->format(), held);

    // A region across several buckets, exported as float WAV at the audio's own rate.
    const Signal back = exportRegion(window, dir.filePath(u"out"_qs), rate, 777, 9000);
    // The export runs at the audio's own rate, so the frame count must come back unchanged and the
    // values have not passed through a resampler.
    QCOMPARE(back.frames(), qint64(9000));
    // A mono source is exported mono; beside a silent right channel, as it was once written,
    // its values give the digest of that time.
    QCOMPARE(back.channels, levels.size() == 1 ? 1 : 2);
    QList<float> stereo = back.interleaved;
    if (back.channels == 1) {
        stereo.clear();
        for (const float value : back.interleaved)
            stereo << value << 0.0f;
    }

    const QByteArray actualExported
        = digest(stereo.constData(), stereo.size() * qsizetype(sizeof(float)));
    // The export has already run at this point, so an exporter that altered the shared blocks
    // would show in these digests as well.
    QCOMPARE(drawnDigest(window.audio), drawn);
    QCOMPARE(summaryDigest(window.audio), summary);
    QCOMPARE(playedDigest(window.audio), played);
    QCOMPARE(actualExported, exported);
}

void tst_LoadedLevels::nonFiniteSamplesReadAsSilence()
{
    // A float file with infinities and NaN among its samples: they read as 0, the peak is
    // that of the finite samples, and nothing non-finite reaches a view, the player or a file.
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Signal s = AudioFixtures::sine(44100, 2, 4000, 440.0, 0.5f);
    // The samples are interleaved stereo: frame f has its left value at 2 * f and its right value
    // at 2 * f + 1. Frame 3000 is non-finite in both channels, the other three in one.
    s.interleaved[2 * 100] = inf;
    s.interleaved[2 * 200 + 1] = nan;
    s.interleaved[2 * 300] = -inf;
    s.interleaved[2 * 3000] = nan;
    s.interleaved[2 * 3000 + 1] = -nan;
    // The expected values and peak are worked out here from the generated signal, not with the
    // loader's code, so that the two can be compared.
    QList<float> finite = s.interleaved;
    float peak = 0.0f;
    for (float& v : finite) {
        if (!std::isfinite(v))
            v = 0.0f;
        peak = std::max(peak, std::fabs(v));
    }
    QVERIFY(peak > 0.49f && peak <= 0.5f);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"inf.wav"_qs);
    QCOMPARE(AudioFixtures::write(path, s, SF_FORMAT_WAV | SF_FORMAT_FLOAT), QString());
    // The file itself must still hold the infinity; had the writer clipped it, the rest of the
    // test would prove nothing.
    QVERIFY(!std::isfinite(AudioFixtures::read(path).interleaved[2 * 100]));
    Window window;
    QCOMPARE(load(window, path), QString());
    QCOMPARE(window.audio.peak(), peak);

    // Readers deliver the value divided by the peak: with a peak close to 0.5, a sample of 0.25 is
    // expected as about 0.5. The same list serves for the player and for the export further down.
    QList<float> expected;
    for (float v : std::as_const(finite))
        expected << v / peak;
    QList<float> played(expected.size());
    LoopingAudioSource source(
        window.audio.leftWaveform(), window.audio.rightWaveform(), window.audio.peak());
    QVERIFY(source.open(QIODevice::ReadOnly));
    // The 4000 stereo frames are 8000 floats, or 32000 bytes, and a single read has to deliver
    // them all.
    QCOMPARE(
        source.read(reinterpret_cast<char*>(played.data()), played.size() * 4), played.size() * 4);
    QCOMPARE(played, expected);
    for (const MinMaxPair& pair : *window.audio.leftSummary() + *window.audio.rightSummary())
        QVERIFY(std::isfinite(pair.first) && std::isfinite(pair.second));

    const Signal back = exportRegion(window, dir.filePath(u"out"_qs), 44100, 0, 4000);
    QCOMPARE(back.interleaved, expected);
}

void tst_LoadedLevels::monoRightChannelIsSharedSilence()
{
    // A mono file's right channel reads as +0 on every frame, yet owns no memory: the blocks
    // of two loads are views of the same never-written pages, and outlive a later load.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString shortPath = dir.filePath(u"short.wav"_qs);
    const QString longPath = dir.filePath(u"long.flac"_qs);
    QCOMPARE(AudioFixtures::write(shortPath, AudioFixtures::sine(44100, 1, 5000, 440.0, 0.5f),
                 SF_FORMAT_WAV | SF_FORMAT_PCM_16),
        QString());
    QCOMPARE(AudioFixtures::write(longPath, AudioFixtures::sine(48000, 1, 300000, 220.0, 0.7f),
                 SF_FORMAT_FLAC | SF_FORMAT_PCM_24),
        QString());

    // Two windows give two independent loads. The 16-bit file is held as Int16 and the 24-bit one
    // as Float, so the shared pages are viewed with two value sizes; zero bytes mean zero in both.
    Window first;
    Window second;
    QCOMPARE(load(first, shortPath), QString());
    QCOMPARE(load(second, longPath), QString());
    const auto shortRight = first.audio.rightWaveform();
    const auto longRight = second.audio.rightWaveform();
    QCOMPARE(shortRight->size(), first.audio.leftWaveform()->size());
    QCOMPARE(longRight->size(), second.audio.leftWaveform()->size());
    QCOMPARE(shortRight->capacity(), 0);
    QCOMPARE(longRight->capacity(), 0);
    QCOMPARE(shortRight->constData(), longRight->constData());
    // The first window now lets go of the short file while shortRight still refers to its block,
    // so the comparison below reads it after its model has moved on.
    QCOMPARE(load(first, longPath), QString());
    const QByteArray zeros(shortRight->size() * shortRight->bytesPerValue(), '\0');
    QCOMPARE(std::memcmp(shortRight->constData(), zeros.constData(), size_t(zeros.size())), 0);
    const QList<float> longValues = longRight->toFloatList();
    // Negative zero compares equal to 0.0f, so the sign bit is tested separately.
    QVERIFY(std::all_of(longValues.cbegin(), longValues.cend(),
        [](float v) { return v == 0.0f && !std::signbit(v); }));
}

// No GUI is needed, but an application object is: the loader and the exporter report through the
// event loop.
QTEST_GUILESS_MAIN(tst_LoadedLevels)
#include "tst_loadedlevels.moc"
