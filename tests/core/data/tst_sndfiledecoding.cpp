#include "core/data/SndfileDecoding.h"

#include "AudioFixtures.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <sndfile.h>

#include <pthread.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// Noise with a slow swell, so that every FLAC frame codes differently, and, when asked
// for, a few non-finite samples at stretch boundaries and inside stretches.
bool writeFile(const QString& path, int format, int channels, qint64 frames, bool nonFinite)
{
    // Samples are interleaved: channel c of frame f sits at f * channels + c, and the special
    // samples below are placed by the same rule.
    AudioFixtures::Signal signal;
    signal.channels = channels;
    signal.interleaved.resize(frames * channels);
    QList<float>& data = signal.interleaved;
    // The fixed seed makes each run write the same samples, so a failure can be repeated.
    QRandomGenerator random(7);
    for (qint64 f = 0; f < frames; ++f) {
        // The swell stays between 0.2 and 0.9, which keeps the noise below 1.0 in size and lets
        // the 3.0 set further down stand out as the peak.
        const double swell = 0.2 + 0.7 * std::fabs(std::sin(double(f) / 9000.0));
        for (int c = 0; c < channels; ++c)
            data[f * channels + c] = float((random.generateDouble() * 2.0 - 1.0) * swell);
    }
    // Needs more than 70000 frames, as the indexes aren't checked here; the row that asks for it
    // has 80000.
    if (nonFinite) {
        data[4096 * channels] = std::numeric_limits<float>::infinity();
        data[30001 * channels + channels - 1] = std::numeric_limits<float>::quiet_NaN();
        data[(frames - 1) * channels] = -std::numeric_limits<float>::infinity();
        // The loudest sample sits in a channel beyond the second: it still sets the peak.
        data[70000 * channels + channels - 1] = 3.0f;
    }
    return AudioFixtures::write(path, signal, format).isEmpty();
}

bool cutOff(const QString& path, qint64 bytesKept)
{
    // ReadWrite leaves the existing content in place, whereas opening with WriteOnly would empty
    // the file before the resize.
    QFile file(path);
    return file.open(QIODevice::ReadWrite) && file.resize(bytesKept);
}

// Returns 0 and leaves `frames` untouched when the file can't be opened, so the caller has to
// initialise it.
int formatOf(const QString& path, qint64* frames)
{
    // libsndfile expects the format field to be zero when it opens a file for reading, hence the
    // empty braces.
    SF_INFO info {};
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    if (!file)
        return 0;
    // `info` is a local copy, so its values can still be read once the file is closed.
    sf_close(file);
    *frames = info.frames;
    return info.format;
}

// The low minimum of 4096 frames lets short test files be split: 8192 frames are enough for two
// stretches.
SndfileDecoding::Split fourWays()
{
    SndfileDecoding::Split split;
    split.threads = 4;
    split.minFramesPerThread = 4096;
    return split;
}

SndfileDecoding::Result decodeWith(const QString& path, const SndfileDecoding::Split& split)
{
    // Never set, so these decodes run to their end. Both limits of 1 << 30 lie far above the
    // length of the files written here.
    const std::atomic<bool> stop { false };
    return SndfileDecoding::decode(path, 1 << 30, 1 << 30, stop, {}, split);
}

// Bitwise and in the same format, so that -0.0 against +0.0 or one rounding apart counts as
// different.
bool sameBits(const AudioBlock& a, const AudioBlock& b)
{
    return a.format() == b.format() && a.size() == b.size()
        && std::memcmp(a.constData(), b.constData(), size_t(a.size()) * size_t(a.bytesPerValue()))
        == 0;
}

// Channel 0 or 1 of the whole file as libsndfile reads it into floats, non-finite values as 0.
QList<float> floatsOf(const QString& path, int channel)
{
    SF_INFO info {};
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    if (!file)
        return {};
    QList<float> values;
    std::vector<float> frames(size_t(4096 * info.channels));
    sf_count_t got = 0;
    while ((got = sf_readf_float(file, frames.data(), 4096)) > 0) {
        for (sf_count_t f = 0; f < got; ++f) {
            const float value
                = channel < info.channels ? frames[size_t(f * info.channels + channel)] : 0.0f;
            values << (std::isfinite(value) ? value : 0.0f);
        }
    }
    sf_close(file);
    return values;
}

bool readsAs(const AudioBlock& block, const QList<float>& values)
{
    if (block.size() != values.size())
        return false;
    for (qsizetype i = 0; i < values.size(); ++i) {
        const float value = block.at(i);
        if (std::memcmp(&value, &values[i], sizeof(float)) != 0)
            return false;
    }
    return true;
}

// Compares raw bytes, so a MinMaxPair with padding could make equal pairs look different.
bool sameBits(const QList<MinMaxPair>& a, const QList<MinMaxPair>& b)
{
    return a.size() == b.size()
        && std::memcmp(a.constData(), b.constData(), size_t(a.size()) * sizeof(MinMaxPair)) == 0;
}

// Reads path in order and split four ways, and checks that both give the same to the bit;
// the reading in order is left in inOrder.
void compareBothWays(const QString& path, int stretches, SndfileDecoding::Result& inOrder)
{
    inOrder = decodeWith(path, SndfileDecoding::Split());
    const SndfileDecoding::Result splitUp = decodeWith(path, fourWays());
    QCOMPARE(inOrder.stretches, 1);
    QCOMPARE(splitUp.stretches, stretches);
    QVERIFY(inOrder.opened);
    QVERIFY(inOrder.left.size() > 60000);
    QCOMPARE(splitUp.opened, inOrder.opened);
    QCOMPARE(int(splitUp.failure), int(inOrder.failure));
    QCOMPARE(splitUp.message, inOrder.message);
    QCOMPARE(splitUp.sampleRate, inOrder.sampleRate);
    QCOMPARE(splitUp.channelCount, inOrder.channelCount);
    QVERIFY(sameBits(splitUp.left, inOrder.left));
    QVERIFY(sameBits(splitUp.right, inOrder.right));
    QVERIFY(sameBits(splitUp.leftSummary, inOrder.leftSummary));
    QVERIFY(sameBits(splitUp.rightSummary, inOrder.rightSummary));
    QVERIFY(splitUp.maxAmplitude == inOrder.maxAmplitude);
    QCOMPARE(inOrder.leftSummary.size(), inOrder.left.size() / SummaryBucketFrames);
}

// Noise with a slow swell as MP3, through libsndfile's own encoder.
bool writeMp3(
    const QString& path, int channels, int rate, qint64 frames, int bitrateMode, double compression)
{
    SF_INFO info {};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    if (!file)
        return false;
    sf_command(file, SFC_SET_COMPRESSION_LEVEL, &compression, sizeof(compression));
    sf_command(file, SFC_SET_BITRATE_MODE, &bitrateMode, sizeof(bitrateMode));
    std::vector<float> data(size_t(frames * channels));
    QRandomGenerator random(11);
    for (qint64 f = 0; f < frames; ++f) {
        const double swell = 0.1 + 0.8 * std::fabs(std::sin(double(f) / 7000.0));
        const double tone = std::sin(double(f) * 0.05);
        for (int c = 0; c < channels; ++c) {
            data[size_t(f * channels + c)]
                = float((0.5 * tone + 0.5 * (random.generateDouble() * 2.0 - 1.0)) * swell);
        }
    }
    const bool written = sf_writef_float(file, data.data(), frames) == frames;
    return sf_close(file) == 0 && written;
}

// Removes the first MPEG frame when it holds the Xing or Info header (the frame count and
// seek table of a VBR file); false when there is none.
bool removeXingFrame(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    QByteArray bytes = file.readAll();
    const qsizetype start = bytes.indexOf(char(0xFF));
    const qsizetype tag = std::max(bytes.indexOf("Xing"), bytes.indexOf("Info"));
    if (start < 0 || tag < 0 || tag > start + 64)
        return false;
    // The next frame's sync word after the tag, which the header frame's own length gives.
    qsizetype next = tag;
    while (next + 1 < bytes.size()
        && !(uchar(bytes[next]) == 0xFF && (uchar(bytes[next + 1]) & 0xE0) == 0xE0))
        ++next;
    if (next + 1 >= bytes.size())
        return false;
    bytes.remove(start, next - start);
    return file.seek(0) && file.write(bytes) == bytes.size() && file.resize(bytes.size());
}

} // namespace

class tst_SndfileDecoding : public QObject
{
    Q_OBJECT

private slots:
    void splitReadingEqualsReadingInOrder_data();
    void splitReadingEqualsReadingInOrder();
    void mp3SplitEqualsReadingInOrder_data();
    void mp3SplitEqualsReadingInOrder();
    void onlyExactFormatsAreSplit_data();
    void onlyExactFormatsAreSplit();
    void stopsReportsProgressAndRefusesTooLongFiles_data();
    void stopsReportsProgressAndRefusesTooLongFiles();
    void noThreadToBeHad_data();
    void noThreadToBeHad();
};

void tst_SndfileDecoding::splitReadingEqualsReadingInOrder_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("channels");
    QTest::addColumn<qint64>("frames");
    QTest::addColumn<bool>("nonFinite");
    // Bytes cut off the end of the written file.
    QTest::addColumn<qint64>("cut");
    // The stretches the split reading ends with: 1 when it had to read in order after all.
    QTest::addColumn<int>("stretches");

    // The type of each value has to match its column exactly, which is why the frame counts and
    // cuts are wrapped in qint64().
    QTest::newRow("WAV 16-bit stereo, a part bucket at the end")
        << (SF_FORMAT_WAV | SF_FORMAT_PCM_16) << 2 << qint64(100003) << false << qint64(0) << 4;
    QTest::newRow("WAV 24-bit mono")
        << (SF_FORMAT_WAV | SF_FORMAT_PCM_24) << 1 << qint64(90000) << false << qint64(0) << 4;
    QTest::newRow("WAV float, non-finite samples, three channels")
        << (SF_FORMAT_WAV | SF_FORMAT_FLOAT) << 3 << qint64(80000) << true << qint64(0) << 4;
    QTest::newRow("AIFF 8-bit") << (SF_FORMAT_AIFF | SF_FORMAT_PCM_S8) << 2 << qint64(65536)
                                << false << qint64(0) << 4;
    QTest::newRow("FLAC 16-bit stereo")
        << (SF_FORMAT_FLAC | SF_FORMAT_PCM_16) << 2 << qint64(150001) << false << qint64(0) << 4;
    QTest::newRow("FLAC 24-bit mono")
        << (SF_FORMAT_FLAC | SF_FORMAT_PCM_24) << 1 << qint64(120000) << false << qint64(0) << 4;
    // The header still announces every frame: the stretches at the end find fewer.
    QTest::newRow("FLAC cut off") << (SF_FORMAT_FLAC | SF_FORMAT_PCM_16) << 2 << qint64(150001)
                                  << false << qint64(200000) << 1;
    // A 16-bit stereo frame takes 4 bytes, so removing 3 leaves a fragment of the last frame.
    // Unlike the cut FLAC file, this one is still expected to be read in four stretches.
    QTest::newRow("WAV cut off mid-frame")
        << (SF_FORMAT_WAV | SF_FORMAT_PCM_16) << 2 << qint64(100003) << false << qint64(3) << 4;
}

void tst_SndfileDecoding::splitReadingEqualsReadingInOrder()
{
    QFETCH(int, format);
    QFETCH(int, channels);
    QFETCH(qint64, frames);
    QFETCH(bool, nonFinite);
    QFETCH(qint64, cut);
    QFETCH(int, stretches);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("audio"));
    QVERIFY(writeFile(path, format, channels, frames, nonFinite));
    if (cut > 0)
        QVERIFY(cutOff(path, QFileInfo(path).size() - cut));
    qint64 announced = 0;
    const int written = formatOf(path, &announced);
    // Every row's format and length call for four stretches.
    QCOMPARE(SndfileDecoding::stretchCount(written, announced, 1 << 30, fourWays()), 4);

    SndfileDecoding::Result inOrder;
    compareBothWays(path, stretches, inOrder);
    if (QTest::currentTestFailed())
        return;
    // 16 bits or fewer are held as integers, and read as the very floats libsndfile gives.
    const int sub = written & SF_FORMAT_SUBMASK;
    const bool int16 = sub == SF_FORMAT_PCM_16 || sub == SF_FORMAT_PCM_S8;
    QCOMPARE(inOrder.left.format(), int16 ? AudioBlock::Format::Int16 : AudioBlock::Format::Float);
    QCOMPARE(inOrder.right.format(), inOrder.left.format());
    if (cut == 0) {
        QVERIFY(readsAs(inOrder.left, floatsOf(path, 0)));
        QVERIFY(readsAs(inOrder.right, floatsOf(path, 1)));
    }
    if (channels == 1)
        QVERIFY(readsAs(inOrder.right, QList<float>(inOrder.left.size(), 0.0f)));
    if (nonFinite) {
        QCOMPARE(inOrder.maxAmplitude, 3.0f);
        QCOMPARE(inOrder.left[4096], 0.0f);
        QCOMPARE(inOrder.left[inOrder.left.size() - 1], 0.0f);
    }
}

void tst_SndfileDecoding::mp3SplitEqualsReadingInOrder_data()
{
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("bitrateMode");
    QTest::addColumn<double>("compression");
    QTest::addColumn<bool>("withoutXing");
    QTest::addColumn<qint64>("cut");
    QTest::addColumn<int>("stretches");

    // What libmpg123 (1.31) gives, found by this very comparison: where a seek does not land
    // where reading in order is, the overlap differs and the file is read in order.
    const int cbr = SF_BITRATE_MODE_CONSTANT;
    const int vbr = SF_BITRATE_MODE_VARIABLE;
    QTest::newRow("stereo 44.1 kHz") << 2 << 44100 << cbr << 0.5 << false << qint64(0) << 4;
    QTest::newRow("VBR without its Xing header")
        << 2 << 44100 << vbr << 0.5 << true << qint64(0) << 4;
    // At the lowest bitrates the encoder leaves no exact length: the last stretch comes up
    // short of the announced one.
    QTest::newRow("stereo, lowest bitrate") << 2 << 44100 << cbr << 1.0 << false << qint64(0) << 1;
    // Seeks in a VBR file with its Xing header, and in MPEG-2 (576 frames per MPEG frame),
    // land a little off.
    QTest::newRow("mono 48 kHz VBR") << 1 << 48000 << vbr << 0.3 << false << qint64(0) << 1;
    QTest::newRow("stereo 22.05 kHz") << 2 << 22050 << cbr << 0.5 << false << qint64(0) << 1;
    QTest::newRow("cut off") << 2 << 44100 << cbr << 0.5 << false << qint64(20000) << 1;
}

void tst_SndfileDecoding::mp3SplitEqualsReadingInOrder()
{
    // MPEG audio is split too, each stretch primed from earlier frames and checked against
    // the frames the stretch before it decoded past its end; a file that cannot be located
    // or read exactly is read in order.
    QFETCH(int, channels);
    QFETCH(int, rate);
    QFETCH(int, bitrateMode);
    QFETCH(double, compression);
    QFETCH(bool, withoutXing);
    QFETCH(qint64, cut);
    QFETCH(int, stretches);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("audio.mp3"));
    QVERIFY(writeMp3(path, channels, rate, 200000, bitrateMode, compression));
    if (withoutXing)
        QVERIFY(removeXingFrame(path));
    if (cut > 0)
        QVERIFY(cutOff(path, QFileInfo(path).size() - cut));
    SndfileDecoding::Result inOrder;
    compareBothWays(path, stretches, inOrder);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(inOrder.left.format(), AudioBlock::Format::Float);
}

void tst_SndfileDecoding::onlyExactFormatsAreSplit_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<qint64>("announced");
    QTest::addColumn<qint64>("allocatable");
    QTest::addColumn<int>("stretches");

    const int flac = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    QTest::newRow("FLAC, long") << flac << qint64(1 << 20) << qint64(1 << 30) << 4;
    QTest::newRow("FLAC, two stretches' worth") << flac << qint64(8192) << qint64(1 << 30) << 2;
    QTest::newRow("FLAC, shorter than one stretch") << flac << qint64(4095) << qint64(1 << 30) << 1;
    QTest::newRow("FLAC, length unknown") << flac << qint64(0) << qint64(1 << 30) << 1;
    QTest::newRow("FLAC, announcing more than may be allocated")
        << flac << qint64(1 << 20) << qint64(1 << 19) << 1;
    QTest::newRow("RF64 double") << (SF_FORMAT_RF64 | SF_FORMAT_DOUBLE) << qint64(1 << 20)
                                 << qint64(1 << 30) << 4;
    QTest::newRow("MP3") << (SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III) << qint64(1 << 20)
                         << qint64(1 << 30) << 4;
    QTest::newRow("WAV IMA ADPCM")
        << (SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM) << qint64(1 << 20) << qint64(1 << 30) << 1;
    QTest::newRow("Ogg Vorbis") << (SF_FORMAT_OGG | SF_FORMAT_VORBIS) << qint64(1 << 20)
                                << qint64(1 << 30) << 1;
}

void tst_SndfileDecoding::onlyExactFormatsAreSplit()
{
    QFETCH(int, format);
    QFETCH(qint64, announced);
    QFETCH(qint64, allocatable);
    QFETCH(int, stretches);
    QCOMPARE(SndfileDecoding::stretchCount(format, announced, allocatable, fourWays()), stretches);
    // With a default Split even the formats that can be split are read in one stretch.
    QCOMPARE(SndfileDecoding::stretchCount(format, announced, allocatable, {}), 1);
}

void tst_SndfileDecoding::stopsReportsProgressAndRefusesTooLongFiles_data()
{
    // The number doubles as the expected stretch count, because 400000 frames are plenty for four
    // threads.
    QTest::addColumn<int>("threads");
    QTest::newRow("in stretches") << 4;
    QTest::newRow("in order") << 1;
}

void tst_SndfileDecoding::stopsReportsProgressAndRefusesTooLongFiles()
{
    QFETCH(int, threads);
    SndfileDecoding::Split split = fourWays();
    split.threads = threads;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("audio.flac"));
    constexpr qint64 frames = 400000;
    QVERIFY(writeFile(path, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, frames, false));

    std::atomic<bool> stop { false };
    QList<qint64> reports;
    bool onCallingThread = true;
    const QThread* caller = QThread::currentThread();
    // A failing QCOMPARE returns from this lambda and not from the test, though the failure is
    // still recorded. The thread check is collected in a flag and verified after the decode.
    // Appending without a lock relies on the reports arriving on the calling thread.
    const auto record = [&](qint64 done, qint64 total) {
        onCallingThread = onCallingThread && QThread::currentThread() == caller;
        QCOMPARE(total, frames);
        reports.append(done);
    };
    const SndfileDecoding::Result whole
        = SndfileDecoding::decode(path, 1 << 30, 1 << 30, stop, record, split);
    QCOMPARE(whole.left.size(), frames);
    QCOMPARE(whole.stretches, threads);
    QVERIFY(onCallingThread);
    QVERIFY(!reports.isEmpty());
    // Equal neighbours pass too: progress may stand still but must not go back.
    QVERIFY(std::is_sorted(reports.cbegin(), reports.cend()));
    // The last report may stay below the total, so a receiver can't wait for `done` to reach it.
    QVERIFY(reports.last() <= frames);

    // Asked to stop from the first report on: nothing comes back.
    const auto stopAtOnce = [&](qint64, qint64) { stop.store(true); };
    const SndfileDecoding::Result stopped
        = SndfileDecoding::decode(path, 1 << 30, 1 << 30, stop, stopAtOnce, split);
    // A stopped decode reports the file as not opened, although it exists and was read a moment
    // ago.
    QVERIFY(!stopped.opened);
    QVERIFY(stopped.left.isEmpty());

    // More frames than may be loaded: an error, never a silently shortened file.
    stop.store(false);
    // The limit is 399999 for a file of 400000 frames, the closest miss possible. `opened` stays
    // true here, which sets this failure apart from a stopped decode.
    const SndfileDecoding::Result tooLong
        = SndfileDecoding::decode(path, frames - 1, 1 << 30, stop, {}, split);
    QVERIFY(tooLong.opened);
    QCOMPARE(int(tooLong.failure), int(SndfileDecoding::Failure::TooLong));
}

namespace {

// While it lives, no new thread can be had: every one asks for a stack larger than the
// address space.
class NoThreads
{
public:
    NoThreads()
    {
        pthread_getattr_default_np(&m_previous);
        pthread_attr_t huge;
        pthread_attr_init(&huge);
        pthread_attr_setstacksize(&huge, size_t(1) << 50);
        m_active = pthread_setattr_default_np(&huge) == 0;
        pthread_attr_destroy(&huge);
    }
    ~NoThreads()
    {
        pthread_setattr_default_np(&m_previous);
        pthread_attr_destroy(&m_previous);
    }
    bool active() const { return m_active; }

private:
    pthread_attr_t m_previous;
    bool m_active = false;
};

} // namespace

void tst_SndfileDecoding::noThreadToBeHad_data()
{
    QTest::addColumn<int>("threads");
    QTest::newRow("in stretches: this thread reads them all") << 4;
    QTest::newRow("in order: no thread to store, as when memory is short") << 1;
}

void tst_SndfileDecoding::noThreadToBeHad()
{
    QFETCH(int, threads);
    SndfileDecoding::Split split = fourWays();
    split.threads = threads;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("audio.wav"));
    QVERIFY(writeFile(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 100003, false));
    const SndfileDecoding::Result expected = decodeWith(path, SndfileDecoding::Split());

    SndfileDecoding::Result result;
    {
        const NoThreads noThreads;
        QVERIFY(noThreads.active());
        result = decodeWith(path, split);
    }

    QVERIFY(result.opened);
    if (threads == 1) {
        QCOMPARE(int(result.failure), int(SndfileDecoding::Failure::OutOfMemory));
        QVERIFY(result.left.isEmpty());
        return;
    }
    QCOMPARE(int(result.failure), int(SndfileDecoding::Failure::None));
    QCOMPARE(result.stretches, 4);
    QVERIFY(sameBits(result.left, expected.left));
    QVERIFY(sameBits(result.right, expected.right));
    QVERIFY(sameBits(result.leftSummary, expected.leftSummary));
    QCOMPARE(result.maxAmplitude, expected.maxAmplitude);
}

QTEST_GUILESS_MAIN(tst_SndfileDecoding)
#include "tst_sndfiledecoding.moc"
