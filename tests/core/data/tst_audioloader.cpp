/*
 * Runs AudioLoader on files on disk and checks what reaches its listeners. A test prepares a file,
 * connects a LoadRecorder, calls loadFile() and waits, then compares the recorded samples,
 * summaries, metadata, errors and order of events. The tests that cancel, replace or silence a
 * load act from inside a progressChanged handler, so that they hit it at a known stage. Two tests
 * also connect an AudioModel, to show that a canceled or failed load leaves the audio loaded
 * before it in place.
 */
#include "core/data/AudioConversion.h"
#include "core/data/AudioLoader.h"
#include "core/data/AudioModel.h"
#include "samples/SampleListModel.h"

#include "AudioFixtures.h"
#include "LoadRecorder.h"
#include "LoadedAudio.h"
#include "RegionsFollowAudio.h"
#include "SpecialFiles.h"

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

using AudioFixtures::Signal;

namespace {

// One tone per channel, each with its own amplitude, so that the channels can be told apart.
Signal tones(int rate, qint64 frames, const QList<float>& amplitudes)
{
    Signal s;
    s.sampleRate = rate;
    s.channels = int(amplitudes.size());
    s.interleaved.resize(frames * s.channels);
    for (qint64 f = 0; f < frames; ++f) {
        for (int c = 0; c < s.channels; ++c) {
            // Channel c carries 220 * (c + 1) Hz: 220 Hz on the left, 440 Hz on the right, 1320 Hz
            // on a sixth channel. A swapped channel therefore shows in the samples as well as in
            // the level.
            const double phase = 2.0 * M_PI * (220.0 * (c + 1)) * double(f) / rate;
            s.interleaved[f * s.channels + c] = amplitudes[c] * float(std::sin(phase));
        }
    }
    return s;
}

// The largest absolute value, or 0 for an empty list. Given interleaved samples it is the peak
// over every channel, which is the figure the loader divides by.
float peakOf(const QList<float>& values)
{
    float peak = 0.0f;
    for (float v : values)
        peak = std::max(peak, std::fabs(v));
    return peak;
}

// Progress values are float sums such as 0.55f + 0.4f, a hair off the decimal figure.
bool sameProgress(const QList<float>& actual, const QList<float>& expected)
{
    if (actual.size() != expected.size()) {
        qWarning() << "progress" << actual << "expected" << expected;
        return false;
    }
    for (qsizetype i = 0; i < actual.size(); ++i) {
        // qFuzzyCompare is relative, so it can't match a value near zero with zero itself. The
        // lists compared here start at 0.52, well clear of that.
        if (!qFuzzyCompare(actual[i], expected[i])) {
            qWarning() << "progress" << actual << "expected" << expected;
            return false;
        }
    }
    return true;
}

// "a b c" as the list { "a", "b", "c" }.
QStringList words(const char* text) { return QString::fromLatin1(text).split(u' '); }

QUrl urlOf(const QString& path) { return QUrl::fromLocalFile(path); }

} // namespace

// Qt Test feeds each slot from the slot of the same name ending in _data, if there is one, and
// runs init() before every row, not just once per slot.
class tst_AudioLoader : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void decodesEveryOfferedFormat_data();
    void decodesEveryOfferedFormat();
    void normalisesToThePeak_data();
    void normalisesToThePeak();
    void eightBitEqualsSixteenBit();
    void summaryCoversWholeBucketsOnly_data();
    void summaryCoversWholeBucketsOnly();
    void completedLoadReportsInOrder();
    void cancelDuringDecodingSendsNothing();
    void loadFileDuringDecodingDropsTheOldDecoder();
    void loadFileAfterDecodingLeavesTheNewLoadAlone();
    void decoderThatStopsSilentlyIsReported();
    void failedLoadKeepsThePreviousAudio_data();
    void failedLoadKeepsThePreviousAudio();
    void specialFilesAreRefusedAtOnce_data();
    void specialFilesAreRefusedAtOnce();

private:
    QString writeFile(const QString& name, const Signal& signal, int format);
    QString fixture(const QString& name);

    // Owns the directory that holds a row's files. Replacing or destroying it deletes them.
    std::unique_ptr<QTemporaryDir> dir;
};

void tst_AudioLoader::init()
{
    // A new directory for each row, so that rows can reuse names such as a.wav without meeting a
    // file left by the row before.
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
}

// Returns the full path, or an empty string after a warning if writing failed. A failing QVERIFY
// leaves only the function it stands in, so the test itself has to check the path.
QString tst_AudioLoader::writeFile(const QString& name, const Signal& signal, int format)
{
    const QString path = dir->filePath(name);
    const QString error = AudioFixtures::write(path, signal, format);
    if (!error.isEmpty())
        qWarning() << "cannot write" << path << error;
    return error.isEmpty() ? path : QString();
}

QString tst_AudioLoader::fixture(const QString& name)
{
    // QFINDTESTDATA gives an empty string when the file isn't found, so a missing fixture looks to
    // the caller just like a failed writeFile().
    return QFINDTESTDATA(QStringLiteral("fixtures/") + name);
}

void tst_AudioLoader::decodesEveryOfferedFormat_data()
{
    QTest::addColumn<QString>("fixtureName"); // a committed file, or empty to generate one
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("rate");
    QTest::addColumn<QList<float>>("amplitudes");
    QTest::addColumn<qint64>("frames");
    // Frames a lossy codec may add or trim (encoder delay, padding).
    QTest::addColumn<qint64>("frameTolerance");
    // Lossless files must match their own samples, scaled by the peak.
    QTest::addColumn<bool>("lossless");

    const QList<float> stereo { 0.5f, 0.25f };
    const QList<float> mono { 0.5f };
    // Channel 4 is the loudest: it sets the peak but is not kept.
    const QList<float> six { 0.5f, 0.25f, 0.1f, 0.1f, 0.8f, 0.1f };
    // 20000 frames are 39 buckets of 512 and 32 frames over, so the summary size check at the end
    // of the test also meets an incomplete bucket.
    const qint64 n = 20000;
    const int wav = SF_FORMAT_WAV;
    QTest::newRow("WAV unsigned 8-bit stereo")
        << QString() << "a.wav" << (wav | SF_FORMAT_PCM_U8) << 44100 << stereo << n << 0LL << true;
    QTest::newRow("WAV 16-bit stereo")
        << QString() << "a.wav" << (wav | SF_FORMAT_PCM_16) << 44100 << stereo << n << 0LL << true;
    QTest::newRow("WAV 24-bit stereo")
        << QString() << "a.wav" << (wav | SF_FORMAT_PCM_24) << 44100 << stereo << n << 0LL << true;
    QTest::newRow("WAV 32-bit integer stereo")
        << QString() << "a.wav" << (wav | SF_FORMAT_PCM_32) << 48000 << stereo << n << 0LL << true;
    QTest::newRow("WAV float stereo")
        << QString() << "a.wav" << (wav | SF_FORMAT_FLOAT) << 44100 << stereo << n << 0LL << true;
    QTest::newRow("WAV 16-bit mono 22050 Hz")
        << QString() << "a.wav" << (wav | SF_FORMAT_PCM_16) << 22050 << mono << n << 0LL << true;
    QTest::newRow("WAV 24-bit mono")
        << QString() << "a.wav" << (wav | SF_FORMAT_PCM_24) << 44100 << mono << n << 0LL << true;
    // An odd number of 3-byte frames: the data chunk ends in a pad byte.
    QTest::newRow("WAV 24-bit mono, odd frame count")
        << QString() << "a.wav" << (wav | SF_FORMAT_PCM_24) << 44100 << mono << n + 1 << 0LL
        << true;
    // With the divisor set by the dropped channel, the left should peak near 0.5 / 0.8 = 0.625 and
    // the right near 0.25 / 0.8 = 0.3125, neither of them at 1.0.
    QTest::newRow("WAV 16-bit six channels 48000 Hz")
        << QString() << "a.wav" << (wav | SF_FORMAT_PCM_16) << 48000 << six << n << 0LL << true;
    QTest::newRow("FLAC 16-bit stereo")
        << QString() << "a.flac" << (SF_FORMAT_FLAC | SF_FORMAT_PCM_16) << 44100 << stereo << n
        << 0LL << true;
    QTest::newRow("FLAC 24-bit stereo 96000 Hz")
        << QString() << "a.flac" << (SF_FORMAT_FLAC | SF_FORMAT_PCM_24) << 96000 << stereo << n
        << 0LL << true;
    QTest::newRow("FLAC 24-bit mono")
        << QString() << "a.flac" << (SF_FORMAT_FLAC | SF_FORMAT_PCM_24) << 44100 << mono << n << 0LL
        << true;
    QTest::newRow("MP3 stereo") << QString() << "a.mp3"
                                << (SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III) << 44100 << stereo
                                << n << 2304LL << false;
    QTest::newRow("MP3 mono 32000 Hz")
        << QString() << "a.mp3" << (SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III) << 32000 << mono << n
        << 2304LL << false;
    QTest::newRow("Ogg Vorbis stereo") << QString() << "a.ogg" << (SF_FORMAT_OGG | SF_FORMAT_VORBIS)
                                       << 44100 << stereo << n << 256LL << false;
    QTest::newRow("Ogg Vorbis mono 48000 Hz")
        << QString() << "a.ogg" << (SF_FORMAT_OGG | SF_FORMAT_VORBIS) << 48000 << mono << n << 256LL
        << false;
    // AAC cannot be written by libsndfile; see fixtures/make-aac-fixtures.py.
    QTest::newRow("AAC in MP4 stereo") << "tone-44100-stereo.m4a" << QString() << 0 << 44100
                                       << stereo << 8192LL << 1152LL << false;
    QTest::newRow("AAC in ADTS mono 22050 Hz")
        << "tone-22050-mono.aac" << QString() << 0 << 22050 << mono << 8192LL << 1152LL << false;
}

void tst_AudioLoader::decodesEveryOfferedFormat()
{
    QFETCH(QString, fixtureName);
    QFETCH(QString, fileName);
    QFETCH(int, format);
    QFETCH(int, rate);
    QFETCH(QList<float>, amplitudes);
    QFETCH(qint64, frames);
    QFETCH(qint64, frameTolerance);
    QFETCH(bool, lossless);

    QString path;
    Signal written;
    if (fixtureName.isEmpty()) {
        path = writeFile(fileName, tones(rate, frames, amplitudes), format);
        // Read back from disk so that the expected samples carry the rounding of the file's bit
        // depth. The generated tones would miss the 1e-5 tolerance below for 8-bit files.
        written = AudioFixtures::read(path);
    } else {
        // The list of written samples stays empty here. Only lossless rows use it, and both
        // fixture rows are lossy.
        path = fixture(fixtureName);
    }
    QVERIFY(!path.isEmpty());

    AudioLoader loader;
    // Connected before loadFile(), because a load can report, and even fail, while that call is
    // still running.
    LoadRecorder rec(&loader);
    loader.loadFile(urlOf(path));
    QVERIFY(rec.waitDone());
    QCOMPARE(rec.errors, QStringList());
    QCOMPARE(rec.finishedCount, 1);

    const int channels = int(amplitudes.size());
    QCOMPARE(rec.meta.sampleRate, rate);
    QCOMPARE(rec.meta.channelCount, channels);
    QCOMPARE(rec.meta.filename, QFileInfo(path).absoluteFilePath());
    QCOMPARE(rec.left.size(), rec.right.size());
    QVERIFY2(std::abs(rec.left.size() - frames) <= frameTolerance,
        qPrintable(
            QStringLiteral("%1 frames decoded, %2 expected").arg(rec.left.size()).arg(frames)));

    // A mono file fills the left channel only. The right one has the same length, as compared
    // above, but holds nothing except zeros.
    if (channels == 1) {
        QVERIFY(
            std::all_of(rec.right.cbegin(), rec.right.cend(), [](float v) { return v == 0.0f; }));
        QCOMPARE(peakOf(rec.left), 1.0f);
    } else {
        QVERIFY(peakOf(rec.right) > 0.0f);
    }
    // With more than two channels the loudest sample may sit in a channel that isn't kept, so
    // reaching 1.0 can only be demanded of mono and stereo files.
    if (channels <= 2)
        QCOMPARE(std::max(peakOf(rec.left), peakOf(rec.right)), 1.0f);

    if (lossless) {
        // The file's own samples divided by the peak over every channel.
        QCOMPARE(written.frames(), frames);
        const float peak = peakOf(written.interleaved);
        // The level undone by the exporter's "keep the source level".
        QCOMPARE(rec.meta.peak, peak);
        for (qint64 f = 0; f < frames; ++f) {
            const float l = written.interleaved[f * channels] / peak;
            const float r = channels > 1 ? written.interleaved[f * channels + 1] / peak : 0.0f;
            // The tolerance is absolute, since the relative one of QCOMPARE would reject harmless
            // rounding differences in samples close to zero. The first frame that differs ends the
            // test and is named in the message.
            if (std::fabs(rec.left[f] - l) > 1e-5f || std::fabs(rec.right[f] - r) > 1e-5f)
                QFAIL(qPrintable(QStringLiteral("frame %1: (%2, %3), expected (%4, %5)")
                                     .arg(f)
                                     .arg(rec.left[f])
                                     .arg(rec.right[f])
                                     .arg(l)
                                     .arg(r)));
        }
    }

    // Integer division drops the incomplete bucket: 20000 / 512 gives 39. The left size serves for
    // both channels because the sizes were found equal above.
    QCOMPARE(rec.leftSummary.size(), rec.left.size() / SummaryBucketFrames);
    QCOMPARE(rec.rightSummary.size(), rec.left.size() / SummaryBucketFrames);
}

void tst_AudioLoader::normalisesToThePeak_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QList<float>>("leftIn");
    QTest::addColumn<QList<float>>("leftOut");

    QTest::newRow("16-bit loudest sample -16384 becomes -1.0")
        << (SF_FORMAT_WAV | SF_FORMAT_PCM_16) << QList<float> { 0.25f, -0.5f, 0.125f, 0.0f }
        << QList<float> { 0.5f, -1.0f, 0.25f, 0.0f };
    // The peak is 0 here, and dividing by it would turn the zeros into NaN.
    QTest::newRow("silent file keeps its zeros")
        << (SF_FORMAT_WAV | SF_FORMAT_PCM_16) << QList<float> { 0.0f, 0.0f, 0.0f, 0.0f }
        << QList<float> { 0.0f, 0.0f, 0.0f, 0.0f };
    // Divided by its peak of 5e-7 this file would come out as 1.0, -1.0, 0.2, 0.0, which is noise
    // raised to full level.
    QTest::newRow("float file under the silence threshold is not normalised")
        << (SF_FORMAT_WAV | SF_FORMAT_FLOAT) << QList<float> { 5e-7f, -5e-7f, 1e-7f, 0.0f }
        << QList<float> { 5e-7f, -5e-7f, 1e-7f, 0.0f };
}

void tst_AudioLoader::normalisesToThePeak()
{
    QFETCH(int, format);
    QFETCH(QList<float>, leftIn);
    QFETCH(QList<float>, leftOut);

    // Stereo, the right channel quieter than the left; repeated so the file has whole buckets.
    Signal s;
    s.sampleRate = 44100;
    s.channels = 2;
    // 300 repeats of 4 values make 1200 frames: two whole buckets and 176 frames over.
    const int repeats = 300;
    for (int i = 0; i < repeats; ++i) {
        for (float v : leftIn)
            s.interleaved << v << v / 2;
    }
    const QString path = writeFile(QStringLiteral("n.wav"), s, format);
    QVERIFY(!path.isEmpty());

    AudioLoader loader;
    LoadRecorder rec(&loader);
    loader.loadFile(urlOf(path));
    QVERIFY(rec.waitDone());
    QCOMPARE(rec.errors, QStringList());
    QCOMPARE(rec.left.size(), qsizetype(repeats * leftIn.size()));
    for (qsizetype f = 0; f < rec.left.size(); ++f) {
        const float expected = leftOut[f % leftOut.size()];
        QCOMPARE(rec.left[f], expected);
        // One divisor serves both channels, so the right stays at half the left: where the left is
        // -1.0 the right is -0.5. A peak taken per channel would bring both to full level and lose
        // the balance.
        QCOMPARE(rec.right[f], expected / 2);
    }
}

void tst_AudioLoader::eightBitEqualsSixteenBit()
{
    // Multiples of 1/128 are exact in both depths, so only the scale differs, and the
    // normalisation cancels it.
    Signal s;
    s.sampleRate = 44100;
    s.channels = 2;
    for (int i = 0; i < 4096; ++i) {
        // 37 and 128 share no factor, so k takes every value from -64 to 63 once in 128 frames,
        // and the peak is 64 / 128 = 0.5. On the right, -k / 2 is an integer division made before
        // the cast: k = 63 gives -31, not -31.5, which keeps that channel on multiples of 1/128
        // too.
        const int k = (i * 37) % 128 - 64;
        s.interleaved << float(k) / 128.0f << float(-k / 2) / 128.0f;
    }
    const QString eight = writeFile(QStringLiteral("8.wav"), s, SF_FORMAT_WAV | SF_FORMAT_PCM_U8);
    const QString sixteen
        = writeFile(QStringLiteral("16.wav"), s, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    QVERIFY(!eight.isEmpty() && !sixteen.isEmpty());

    AudioLoader loader;
    LoadRecorder rec(&loader);
    loader.loadFile(urlOf(eight));
    QVERIFY(rec.waitDone());
    // Kept aside because the second load replaces the lists in the recorder.
    const QList<float> left8 = rec.left;
    const QList<float> right8 = rec.right;
    loader.loadFile(urlOf(sixteen));
    // The recorder has already counted one finished load, so this wait has to ask for the second.
    // An error ends it as well, and the next check then shows its text.
    QVERIFY(
        QTest::qWaitFor([&] { return rec.finishedCount == 2 || !rec.errors.isEmpty(); }, 60000));
    QCOMPARE(rec.errors, QStringList());
    QCOMPARE(left8.size(), qsizetype(4096));
    QCOMPARE(rec.left.size(), left8.size());
    for (qsizetype f = 0; f < left8.size(); ++f) {
        QVERIFY(std::fabs(left8[f] - rec.left[f]) < 1e-6f);
        QVERIFY(std::fabs(right8[f] - rec.right[f]) < 1e-6f);
    }
}

void tst_AudioLoader::summaryCoversWholeBucketsOnly_data()
{
    QTest::addColumn<int>("frames");
    QTest::addColumn<int>("buckets");

    QTest::newRow("1000 frames: one bucket, frames 512-999 left out") << 1000 << 1;
    QTest::newRow("512 frames: one bucket") << 512 << 1;
    QTest::newRow("511 frames: no bucket") << 511 << 0;
    QTest::newRow("one frame: no bucket") << 1 << 0;
    QTest::newRow("500 buckets and a tail") << 500 * 512 + 3 << 500;
    QTest::newRow("501 buckets") << 501 * 512 << 501;
}

void tst_AudioLoader::summaryCoversWholeBucketsOnly()
{
    QFETCH(int, frames);
    QFETCH(int, buckets);

    // The loudest sample sits in the last frame, which no bucket may cover unless whole.
    Signal s = AudioFixtures::sine(44100, 2, frames, 300.0, 0.5f);
    // Index (frames - 1) * 2 is the left sample of the last frame. At -1.0 it is also the peak of
    // the file, so the loader divides by 1.0 and the value can be found again unchanged. The sine
    // stays within 0.5 and can't be mistaken for it.
    s.interleaved[(frames - 1) * 2] = -1.0f;
    const QString path = writeFile(QStringLiteral("b.wav"), s, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    QVERIFY(!path.isEmpty());

    AudioLoader loader;
    LoadRecorder rec(&loader);
    loader.loadFile(urlOf(path));
    QVERIFY(rec.waitDone());
    QCOMPARE(rec.errors, QStringList());
    QCOMPARE(rec.left.size(), qsizetype(frames));
    QCOMPARE(rec.leftSummary.size(), qsizetype(buckets));
    QCOMPARE(rec.rightSummary.size(), qsizetype(buckets));
    // Each bucket is computed again from the loaded samples: bucket b starts at frame b * 512, so
    // bucket 1 spans frames 512 to 1023.
    for (int b = 0; b < buckets; ++b) {
        QCOMPARE(
            rec.leftSummary[b], AudioConversion::computeMinMax(rec.left, b * 512, b * 512 + 512));
        QCOMPARE(
            rec.rightSummary[b], AudioConversion::computeMinMax(rec.right, b * 512, b * 512 + 512));
    }
    // The last frame belongs to a bucket only if the length is a multiple of 512. With 1000
    // frames, 488 are left over and the last minimum must not be -1.0; with 512 frames it must be.
    const bool lastFrameInBucket = frames % 512 == 0 && buckets > 0;
    // Without a bucket the summary is empty, and last() must not be called on an empty list.
    if (buckets > 0)
        QCOMPARE(rec.leftSummary.last().first == -1.0f, lastFrameInBucket);
    // Frames outside the buckets are missing from the summary only; the samples themselves are all
    // loaded.
    QCOMPARE(rec.left.last(), -1.0f);
}

void tst_AudioLoader::completedLoadReportsInOrder()
{
    // 1200 buckets are 614400 frames, almost 14 seconds at 44100 Hz.
    const int buckets = 1200;
    const QString path = writeFile(QStringLiteral("p.wav"),
        AudioFixtures::sine(44100, 1, buckets * 512, 440.0, 0.5f),
        SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    QVERIFY(!path.isEmpty());

    AudioLoader loader;
    LoadRecorder rec(&loader);
    loader.loadFile(urlOf(path));
    QVERIFY(rec.waitDone());
    QCOMPARE(rec.errors, QStringList());

    QCOMPARE(rec.startedNames, QStringList { path });
    // This comparison leaves the progress reports out, while the recorder's event list used below
    // has them in their place among the others. It also proves that the metadata event exists, so
    // the index looked up next can't be -1.
    QCOMPARE(rec.milestones(), words("started metadata waveform summary finished"));
    // Every progress report but the last comes before the metadata; the last one sits
    // between the summary and the end.
    const qsizetype metadataAt = rec.events.indexOf(QStringLiteral("metadata"));
    QCOMPARE(rec.events.first(metadataAt),
        words("started") + QStringList(rec.progress.size() - 1, u"progress"_qs));
    QCOMPARE(rec.events.mid(rec.events.size() - 3), words("summary progress finished"));

    // The values are ready as soon as decoding has finished: nothing is left to step through.
    const QList<float> tail { 0.52f, 0.95f, 1.0f };
    // At least one report must come before the tail, which also keeps the positions computed from
    // the two sizes above zero.
    QVERIFY(rec.progress.size() > tail.size());
    QVERIFY(sameProgress(rec.progress.mid(rec.progress.size() - tail.size()), tail));

    // Decoding: at most 0.5, each report more than half a percent above the last one,
    // except a closing 0.5.
    const QList<float> decoding = rec.progress.first(rec.progress.size() - tail.size());
    QVERIFY(!decoding.isEmpty());
    // Starting from 0, the first report has to exceed 0.005 as well.
    float last = 0.0f;
    for (float p : decoding) {
        QVERIFY(p <= 0.5f);
        // 0.5 has an exact float value, so == is reliable here. It lets a closing 0.5 follow a
        // 0.498, although the step is only 0.002.
        QVERIFY2(p - last > 0.005f || p == 0.5f, qPrintable(QString::number(p)));
        last = p;
    }
}

// Loads a short file into the model, then cancels a 20-second one from its own progress report.
// The model must still hold the short file afterwards.
void tst_AudioLoader::cancelDuringDecodingSendsNothing()
{
    const QString before = writeFile(QStringLiteral("before.wav"),
        AudioFixtures::sine(22050, 2, 3000, 440.0, 0.5f), SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    const QString longFile = writeFile(QStringLiteral("long.wav"),
        AudioFixtures::sine(44100, 2, 44100 * 20, 440.0, 0.5f), SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    QVERIFY(!before.isEmpty() && !longFile.isEmpty());

    SampleListModel samples;
    QAbstractItemModelTester tester(&samples);
    AudioModel model;
    const RegionsFollowAudio follow(model, samples);
    // Declared after the model it is connected to, so it is destroyed first and can't signal to a
    // model that is already gone.
    AudioLoader loader;
    LoadedAudio::connectLoader(loader, model);
    LoadRecorder rec(&loader);
    loader.loadFile(urlOf(before));
    QVERIFY(rec.waitDone());
    QCOMPARE(model.frameCount(), 3000);

    // Clears the events only, so that the comparisons below see the second load alone. The counts
    // and errors of the first load stay in the recorder.
    rec.events.clear();
    bool canceledAt = false;
    connect(&loader, &AudioLoader::progressChanged, this, [&](float p) {
        // Reports between 0 and 0.5 belong to decoding, so the load is certainly unfinished here.
        // The flag keeps a further report from canceling again.
        if (!canceledAt && p > 0.0f && p < 0.5f) {
            canceledAt = true;
            loader.cancel();
        }
    });
    loader.loadFile(urlOf(longFile));
    QVERIFY(QTest::qWaitFor([&] { return canceledAt; }, 60000));
    // Whatever the stopped decoder still delivers must be dropped: once it no longer decodes,
    // all it can still send is already queued, and one pass over the queue delivers it.
    const QPointer<QAudioDecoder> decoder = loader.findChild<QAudioDecoder*>();
    QTRY_VERIFY(!decoder || !decoder->isDecoding());
    QCoreApplication::processEvents();
    // The milestones compared next don't contain progress reports, so this line is the one that
    // catches a report sent after the cancel.
    QCOMPARE(rec.events.last(), QStringLiteral("canceled"));
    QCOMPARE(rec.milestones(), words("started canceled"));
    QCOMPARE(model.frameCount(), 3000);
    QCOMPARE(model.sampleRate(), 22050);
    QVERIFY(model.isAudioLoaded());
}

// Starts a second load from a progress report of the first. The files differ in rate, length and
// channel count, so anything left over from the first would show in the metadata, the size or the
// samples.
void tst_AudioLoader::loadFileDuringDecodingDropsTheOldDecoder()
{
    const QString first = writeFile(QStringLiteral("first.wav"),
        AudioFixtures::sine(44100, 2, 44100 * 20, 440.0, 0.5f), SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    const Signal secondSignal = tones(22050, 30000, { 0.5f });
    const QString second
        = writeFile(QStringLiteral("second.wav"), secondSignal, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    QVERIFY(!first.isEmpty() && !second.isEmpty());

    AudioLoader loader;
    LoadRecorder rec(&loader);
    bool switched = false;
    connect(&loader, &AudioLoader::progressChanged, this, [&](float p) {
        if (!switched && p > 0.0f && p < 0.5f) {
            // Set before loadFile(), because the new load reports through this same handler and
            // would otherwise start itself again.
            switched = true;
            loader.loadFile(urlOf(second));
        }
    });
    loader.loadFile(urlOf(first));
    QVERIFY(rec.waitDone());
    // The first file's worker may still post what it had under way; none of it may arrive.
    QTest::qWait(200);
    QCOMPARE(rec.errors, QStringList());
    QVERIFY(switched);
    QCOMPARE(rec.finishedCount, 1);
    // A replaced load ends without a word: there are two starts, but no canceled event between
    // them.
    QCOMPARE(rec.milestones(), words("started started metadata waveform summary finished"));
    QCOMPARE(rec.meta.sampleRate, 22050);
    QCOMPARE(rec.meta.filename, second);
    QCOMPARE(rec.left.size(), qsizetype(30000));
    // The generated samples can be used directly, without reading the file back, because a float
    // WAV stores them unrounded. With one channel, the interleaved index is also the frame number.
    const float peak = peakOf(secondSignal.interleaved);
    for (qsizetype f = 0; f < rec.left.size(); ++f)
        QVERIFY(std::fabs(rec.left[f] - secondSignal.interleaved[f] / peak) < 1e-6f);
}

void tst_AudioLoader::loadFileAfterDecodingLeavesTheNewLoadAlone()
{
    // The second file is loaded from the report that the first one has been decoded, before
    // the first one's results are sent.
    const QString first = writeFile(QStringLiteral("first.wav"),
        AudioFixtures::sine(44100, 2, 1200 * 512, 440.0, 0.5f), SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    // 220600 frames, which make 430 whole buckets and 440 frames over, against 1200 buckets in the
    // first file. A summary taken from the wrong load would have the wrong size.
    const qint64 secondFrames = 44100 * 5 + 100;
    const QString second = writeFile(QStringLiteral("second.wav"),
        tones(48000, secondFrames, { 0.5f, 0.25f }), SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    QVERIFY(!first.isEmpty() && !second.isEmpty());

    AudioLoader loader;
    LoadRecorder rec(&loader);
    bool switched = false;
    qsizetype switchedAt = 0;
    connect(&loader, &AudioLoader::progressChanged, this, [&](float p) {
        // Decoding ends at 0.5 and is followed by 0.52, 0.95 and 1.0, so these bounds pick out the
        // 0.52 report alone.
        if (!switched && p > 0.51f && p < 0.95f) {
            switched = true;
            // Taken before loadFile(), so that reports sent during that call already count for the
            // second load. The recorder was connected first and has stored the present 0.52, so
            // the position lies just past it.
            switchedAt = rec.progress.size();
            loader.loadFile(urlOf(second));
        }
    });
    loader.loadFile(urlOf(first));
    QVERIFY(rec.waitDone());
    QVERIFY(switched);
    QCOMPARE(rec.errors, QStringList());
    QCOMPARE(rec.finishedCount, 1);
    QCOMPARE(rec.meta.sampleRate, 48000);
    QCOMPARE(rec.left.size(), secondFrames);
    QCOMPARE(rec.leftSummary.size(), secondFrames / 512);

    // After the switch only the second load's own reports appear.
    QList<float> after;
    // The number of decoding reports can vary, so those up to 0.5 are left out and only the fixed
    // closing steps are compared. Another 0.52 or 0.95 from the first load would make the list too
    // long.
    for (float p : rec.progress.mid(switchedAt))
        if (p > 0.5f)
            after << p;
    QVERIFY(sameProgress(after, { 0.52f, 0.95f, 1.0f }));
}

void tst_AudioLoader::decoderThatStopsSilentlyIsReported()
{
    // The platform decoder sometimes gives up on a broken file without a word (seen about
    // once in 200 loads of a cut MP4); here it is stopped behind the loader's back. An MP4,
    // since libsndfile, which reads the other formats, does not read it; 20 seconds, so that
    // decoding is still under way when it is stopped.
    const QString path = dir->filePath(QStringLiteral("long.m4a"));
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
        { u"-v"_qs, u"error"_qs, u"-f"_qs, u"lavfi"_qs, u"-i"_qs,
            u"sine=frequency=440:sample_rate=44100:duration=20"_qs, u"-ac"_qs, u"2"_qs, u"-c:a"_qs,
            u"aac"_qs, u"-y"_qs, path });
    // The test needs the ffmpeg program. If it can't be started the test fails here, with the
    // reason in the message, and isn't skipped.
    QVERIFY2(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0,
        qPrintable(ffmpeg.errorString() + QString::fromLocal8Bit(ffmpeg.readAllStandardError())));
    AudioLoader loader;
    LoadRecorder rec(&loader);
    bool silenced = false;
    connect(&loader, &AudioLoader::progressChanged, this, [&](float p) {
        auto* decoder = loader.findChild<QAudioDecoder*>();
        // Returns until a report above 0 arrives while a decoder exists, so that the stop falls
        // into decoding that has begun. After that the flag makes it act only once.
        if (silenced || p <= 0.0f || !decoder)
            return;
        silenced = true;
        // Cut off before stop(), because whatever the decoder signals on stopping would tell the
        // loader that it has ended.
        disconnect(decoder, nullptr, &loader, nullptr);
        decoder->stop();
        // Only now, with the decoder silenced for sure, is a short watchdog safe: a decoder
        // that is still starting up can stay quiet for longer than this.
        loader.setWatchdogInterval(std::chrono::milliseconds(50));
    });
    loader.loadFile(urlOf(path));
    QVERIFY(rec.waitDone(30000));
    QVERIFY(silenced);
    // With the decoder's signals cut, the error has to come from the loader's own watchdog.
    QCOMPARE(rec.milestones(), words("started error"));
    QVERIFY(!rec.errors.constFirst().isEmpty());
}

void tst_AudioLoader::specialFilesAreRefusedAtOnce_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("named pipe") << u"fifo"_qs;
    QTest::newRow("socket") << u"socket"_qs;
    QTest::newRow("link to a device") << u"device"_qs;
    QTest::newRow("folder") << u"folder"_qs;
}

void tst_AudioLoader::specialFilesAreRefusedAtOnce()
{
#ifdef Q_OS_UNIX
    QFETCH(QString, kind);
    const QString path = dir->filePath(u"take.wav"_qs);
    // Declared outside the branch so that the pipe lasts until the end of the test, and filled
    // only in the row that needs it.
    std::optional<WaitingFifo> fifo;
    if (kind == u"fifo"_qs) {
        fifo.emplace(path);
        QVERIFY(fifo->isValid());
    } else if (kind == u"socket"_qs) {
        QVERIFY(makeSocket(path));
    } else if (kind == u"device"_qs) {
        // /dev/zero never reaches an end, so a loader that opened it would go on reading. The link
        // has an ordinary .wav name, and only its target gives it away.
        QVERIFY(QFile::link(u"/dev/zero"_qs, path));
    } else {
        QVERIFY(QDir().mkdir(path));
    }

    AudioLoader loader;
    LoadRecorder rec(&loader);
    loader.loadFile(urlOf(path));

    // Refused inside the call, before anything is opened or decoded.
    QCOMPARE(rec.milestones(), words("started error"));
    // The message gives the file name without its folder and has the same wording for all four
    // kinds. The comparison above has shown that there is an error, so constFirst() has something
    // to return.
    QCOMPARE(rec.errors.constFirst(),
        u"take.wav cannot be opened: it is a folder, a pipe, a socket or a device, not a file."_qs);
    // Lets the event loop run, so that a late signal from a load that wasn't really stopped would
    // show up in the second comparison.
    QTest::qWait(100);
    QCOMPARE(rec.milestones(), words("started error"));
#else
    QSKIP("named pipes and sockets are Unix files");
#endif
}

void tst_AudioLoader::failedLoadKeepsThePreviousAudio_data()
{
    QTest::addColumn<QString>("kind");

    QTest::newRow("missing file") << "missing";
    QTest::newRow("directory") << "directory";
    QTest::newRow("empty file named .wav") << "empty";
    QTest::newRow("text file named .wav") << "text-wav";
    QTest::newRow("text file named .mp3") << "text-mp3";
    QTest::newRow("WAV header without data chunk") << "header-only";
    QTest::newRow("WAV without frames") << "no-frames";
    QTest::newRow("truncated WAV") << "truncated-wav";
    QTest::newRow("truncated FLAC") << "truncated-flac";
    QTest::newRow("truncated MP3") << "truncated-mp3";
    QTest::newRow("truncated M4A") << "truncated-m4a";
    QTest::newRow("WAV header announcing more frames than can be loaded") << "too-long";
}

// Loads a good file, adds a region, then tries the bad file of the row. Just one error may follow,
// and the model and the region list must be as they were.
void tst_AudioLoader::failedLoadKeepsThePreviousAudio()
{
    QFETCH(QString, kind);

    // Copies the first bytes of a file under a new name and returns the new path. It gives an
    // empty path if either file can't be opened, also when the source path is empty because
    // writing it failed; the check after the branches catches that.
    const auto cut = [this](const QString& from, const QString& to, qint64 bytes) {
        QFile in(from);
        QFile out(dir->filePath(to));
        if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
            return QString();
        out.write(in.read(bytes));
        return out.fileName();
    };
    const auto text = [this](const QString& name) {
        QFile out(dir->filePath(name));
        if (!out.open(QIODevice::WriteOnly))
            return QString();
        out.write("This is a shopping list, not a recording.\n");
        return out.fileName();
    };
    const Signal second = AudioFixtures::sine(44100, 2, 44100, 440.0, 0.5f);

    QString path;
    if (kind == u"missing"_qs) {
        path = dir->filePath(QStringLiteral("nothing-here.wav"));
    } else if (kind == u"directory"_qs) {
        path = dir->filePath(QStringLiteral("folder.wav"));
        QVERIFY(QDir().mkdir(path));
    } else if (kind == u"empty"_qs) {
        // Zero bytes are copied, so the file exists but is empty, unlike the one in the missing
        // row.
        path = cut(writeFile(QStringLiteral("x.wav"), second, SF_FORMAT_WAV | SF_FORMAT_PCM_16),
            QStringLiteral("empty.wav"), 0);
    } else if (kind == u"text-wav"_qs) {
        path = text(QStringLiteral("list.wav"));
    } else if (kind == u"text-mp3"_qs) {
        path = text(QStringLiteral("list.mp3"));
    } else if (kind == u"header-only"_qs) {
        // In a plain PCM WAV the fmt chunk runs from byte 12 to byte 36, so 30 bytes end inside it
        // and no data chunk follows.
        path = cut(writeFile(QStringLiteral("x.wav"), second, SF_FORMAT_WAV | SF_FORMAT_PCM_16),
            QStringLiteral("header.wav"), 30);
    } else if (kind == u"no-frames"_qs) {
        path = writeFile(QStringLiteral("none.wav"), Signal(), SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    } else if (kind == u"truncated-wav"_qs) {
        // 44 bytes of header and 20000 stereo frames of 4 bytes each. The header still announces
        // all 44100 frames.
        path = cut(writeFile(QStringLiteral("x.wav"), second, SF_FORMAT_WAV | SF_FORMAT_PCM_16),
            QStringLiteral("cut.wav"), 44 + 4 * 20000);
    } else if (kind == u"truncated-flac"_qs) {
        const QString whole
            = writeFile(QStringLiteral("x.flac"), second, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
        path = cut(whole, QStringLiteral("cut.flac"), QFileInfo(whole).size() / 3);
    } else if (kind == u"truncated-mp3"_qs) {
        const QString whole
            = writeFile(QStringLiteral("x.mp3"), second, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III);
        path = cut(whole, QStringLiteral("cut.mp3"), QFileInfo(whole).size() / 3);
    } else if (kind == u"truncated-m4a"_qs) {
        const QString whole = fixture(QStringLiteral("tone-44100-stereo.m4a"));
        path = cut(whole, QStringLiteral("cut.m4a"), QFileInfo(whole).size() / 2);
    } else if (kind == u"too-long"_qs) {
        // Mono 8-bit, with a data chunk size of almost 4 GiB: over 2^31 frames.
        Signal s;
        s.channels = 1;
        s.interleaved.fill(0.25f, 1000);
        path = writeFile(QStringLiteral("huge.wav"), s, SF_FORMAT_WAV | SF_FORMAT_PCM_U8);
        // The file object lives only in this branch, so it is closed, and the changed size written
        // out, before the loader opens the path.
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        const QByteArray all = f.readAll();
        const qsizetype data = all.indexOf("data");
        QVERIFY(data > 0);
        // The four bytes after the chunk name hold its size, lowest byte first. The bytes written
        // here read as 0xfffffff0, or 4294967280, and with one byte per frame that is also the
        // number of frames, while the file really holds 1000.
        QVERIFY(f.seek(data + 4));
        f.write(QByteArray("\xf0\xff\xff\xff", 4));
    }
    QVERIFY(!path.isEmpty());

    SampleListModel samples;
    QAbstractItemModelTester tester(&samples);
    AudioModel model;
    const RegionsFollowAudio follow(model, samples);
    AudioLoader loader;
    LoadedAudio::connectLoader(loader, model);
    const QString good = writeFile(QStringLiteral("good.wav"),
        AudioFixtures::sine(32000, 2, 5000, 440.0, 0.5f), SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    LoadRecorder rec(&loader);
    loader.loadFile(urlOf(good));
    QVERIFY(rec.waitDone());
    // A region on the good audio, which the failed load must not remove.
    samples.addSample(100);
    QCOMPARE(samples.rowCount(), 1);

    rec.events.clear();
    loader.loadFile(urlOf(path));
    // The good load has already been counted, so more than one finished load means that the bad
    // file was accepted. The wait then ends at once, and the comparison of milestones fails.
    QVERIFY(QTest::qWaitFor([&] { return !rec.errors.isEmpty() || rec.finishedCount > 1; }, 60000));
    // A decoder that still finishes or errors after the failure must not reach anyone: once
    // the failed load's decoder is gone, nothing more can come from it.
    QTRY_VERIFY(loader.findChildren<QAudioDecoder*>().isEmpty());
    QCoreApplication::processEvents();
    QCOMPARE(rec.milestones(), words("started error"));
    QVERIFY(!rec.errors.constFirst().trimmed().isEmpty());
    qDebug() << kind << "->" << rec.errors.constFirst();

    // The name, length, rate and samples must all still be those of the good file: 5000 frames at
    // 32000 Hz.
    QCOMPARE(model.filename(), good);
    QCOMPARE(model.frameCount(), 5000);
    QCOMPARE(model.sampleRate(), 32000);
    QVERIFY(model.isAudioLoaded());
    QCOMPARE(model.leftWaveform()->size(), 5000);
    QCOMPARE(samples.rowCount(), 1);
}

QTEST_GUILESS_MAIN(tst_AudioLoader)
#include "tst_audioloader.moc"
