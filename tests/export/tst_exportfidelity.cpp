// What an exported loop holds, read back by sox rather than by the library that wrote it: its
// wrap at another rate, the rounding and dither of 16-bit codes, its level kept within range
// after a conversion, and the seam crossfade.
#include "export/ChannelResampler.h"
#include "export/SamplesExporter.h"

#include "core/data/AudioModel.h"
#include "samples/Sample.h"
#include "samples/SampleListModel.h"
#include "settings/OndrelleSettings.h"

#include "AudioFixtures.h"
#include "LoadedAudio.h"
#include "RegionsFollowAudio.h"

#include <QDir>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <random>
#include <vector>

namespace {

struct Window
{
    SampleListModel list;
    AudioModel audio;
    RegionsFollowAudio follow { audio, list };
    SamplesExporter exporter { &list, &audio, nullptr };
};

using Block = QList<float>;

Block sine(qint64 frames, int rate, double frequency, double amplitude)
{
    Block block(frames);
    for (qint64 i = 0; i < frames; ++i)
        block[i] = float(amplitude * std::sin(2.0 * M_PI * frequency * double(i) / rate));
    return block;
}

// Exports the one region [start, start + frames) of left and right and waits for the end.
QString exportRegion(Window& window, const QString& folder, const Block& left, const Block& right,
    int audioRate, qint64 start, qint64 frames, int outputRate, ExportSettings::Format format)
{
    LoadedAudio::fill(
        window.audio, left, right, audioRate, QDir(folder).filePath(u"source.wav"_qs));
    window.list.addSample(start);
    Sample* sample = window.list.samples().last();
    sample->setDurationMode(Sample::FreeDuration);
    sample->setDuration(frames);
    sample->setStart(start);
    sample->setName(u"loop"_qs);
    window.exporter.setExportDirectory(folder);
    window.exporter.setFilenameTemplate(u"{name}"_qs);
    window.exporter.setFormat(format);
    window.exporter.setSampleRate(outputRate);
    QSignalSpy error(&window.exporter, &SamplesExporter::exportError);
    window.exporter.exportSamples(true);
    if (!QTest::qWaitFor([&] { return !window.exporter.exporting(); }, 60000))
        return {};
    if (!error.isEmpty())
        qWarning() << error.first().first().toString();
    return error.isEmpty() ? QDir(folder).filePath(u"loop.wav"_qs) : QString();
}

// The file's values as sox decodes them, interleaved: floats, or with bits (16 or 24) the
// integer codes themselves.
std::vector<double> soxValues(const QString& path, int bits = 0)
{
    QProcess sox;
    // Read at 32 bits, so that sox neither rounds nor dithers anything on its way out.
    sox.start(u"sox"_qs,
        { path, u"-t"_qs, u"raw"_qs, u"-e"_qs, bits > 0 ? u"signed"_qs : u"floating-point"_qs,
            u"-b"_qs, u"32"_qs, u"-"_qs });
    if (!sox.waitForFinished(60000) || sox.exitCode() != 0) {
        qWarning() << "sox:" << sox.readAllStandardError();
        return {};
    }
    const QByteArray raw = sox.readAllStandardOutput();
    std::vector<double> values(size_t(raw.size()) / 4);
    for (size_t i = 0; i < values.size(); ++i) {
        if (bits > 0) {
            qint32 code;
            std::memcpy(&code, raw.constData() + 4 * i, sizeof code);
            values[i] = std::ldexp(double(code), bits - 32);
        } else {
            float value;
            std::memcpy(&value, raw.constData() + 4 * i, sizeof value);
            values[i] = value;
        }
    }
    return values;
}

double decibels(double ratio) { return 20.0 * std::log10(ratio); }

// The level of one frequency of the left channel, as the amplitude of a sine (Goertzel).
double toneLevel(const std::vector<double>& interleaved, double cyclesPerFrame)
{
    const size_t frames = interleaved.size() / 2;
    std::complex<double> sum = 0.0;
    const std::complex<double> step = std::polar(1.0, -2.0 * M_PI * cyclesPerFrame);
    std::complex<double> turn = 1.0;
    for (size_t i = 0; i < frames; ++i) {
        sum += interleaved[2 * i] * turn;
        turn *= step;
        if (i % 4096 == 0)
            turn /= std::abs(turn);
    }
    return 2.0 * std::abs(sum) / double(frames);
}

} // namespace

class tst_ExportFidelity : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void loopWrapsAtTheNewRate_data();
    void loopWrapsAtTheNewRate();
    void sixteenBitsRoundToNearest_data();
    void sixteenBitsRoundToNearest();
    void ditherLeavesNoHarmonics_data();
    void ditherLeavesNoHarmonics();
    void integerFormatsNeverClip_data();
    void integerFormatsNeverClip();
    void seamCrossfade();
};

void tst_ExportFidelity::initTestCase()
{
    QVERIFY(qEnvironmentVariableIsSet("XDG_CONFIG_HOME"));
    QVERIFY2(!QStandardPaths::findExecutable(u"sox"_qs).isEmpty(), "sox reads the files back");
}

void tst_ExportFidelity::init() { OndrelleSettings::instance()->store()->clear(); }

void tst_ExportFidelity::loopWrapsAtTheNewRate_data()
{
    QTest::addColumn<int>("fromRate");
    QTest::addColumn<int>("toRate");
    QTest::addColumn<double>("frequency");
    QTest::addColumn<qint64>("frames");

    // Whole periods of the sine, so that the loop is the sine itself; the shortest region
    // there is (1000 frames) is not much longer than the converter's reach.
    QTest::newRow("44100 to 48000") << 44100 << 48000 << 441.0 << qint64(44100);
    QTest::newRow("48000 to 44100") << 48000 << 44100 << 480.0 << qint64(48000);
    QTest::newRow("shortest, 44100 to 48000") << 44100 << 48000 << 441.0 << qint64(1000);
}

// The region sits in other audio (a louder, other tone): a converter that looked past the
// region's edges, or padded them with silence, would be off at both ends.
void tst_ExportFidelity::loopWrapsAtTheNewRate()
{
    QFETCH(int, fromRate);
    QFETCH(int, toRate);
    QFETCH(double, frequency);
    QFETCH(qint64, frames);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    constexpr qint64 start = 30000;
    const qint64 total = start + frames + 30000;
    Block left = sine(total, fromRate, 1234.5, 0.9);
    for (qint64 i = 0; i < frames; ++i)
        left[start + i] = float(0.5 * std::sin(2.0 * M_PI * frequency * double(i) / fromRate));
    Window window;
    const QString path = exportRegion(
        window, dir.path(), left, left, fromRate, start, frames, toRate, ExportSettings::Wav);
    QVERIFY(!path.isEmpty());

    const std::vector<double> back = soxValues(path);
    const qint64 expected = ChannelResampler::outputFrames(frames, fromRate, toRate);
    QCOMPARE(qint64(back.size() / 2), expected);
    // Every frame for a short loop; the first and last 2000 otherwise, where the wrap is.
    const qint64 edge = std::min<qint64>(2000, expected / 2);
    double worst = 0.0;
    for (qint64 k = 0; k < expected; ++k) {
        if (k >= edge && k < expected - edge)
            continue;
        const double exact = 0.5 * std::sin(2.0 * M_PI * frequency * double(k) / toRate);
        worst = std::max(worst, std::abs(back[size_t(2 * k)] - exact));
    }
    QVERIFY2(decibels(worst) <= -100.0, qPrintable(QString::number(decibels(worst))));
}

void tst_ExportFidelity::sixteenBitsRoundToNearest_data()
{
    QTest::addColumn<bool>("dither");
    QTest::newRow("dither off") << false;
    QTest::newRow("dither on") << true;
}

// Values spread evenly between codes: rounding to the nearest code errs by nothing on
// average, truncation by half a step; dither, centred, adds nothing to the mean either.
void tst_ExportFidelity::sixteenBitsRoundToNearest()
{
    QFETCH(bool, dither);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    OndrelleSettings::instance()->exportSettings()->setDither16(dither);
    constexpr qint64 frames = 200000;
    std::mt19937 random(3);
    std::uniform_real_distribution<float> spread(-0.5f, 0.5f);
    Block left(frames);
    Block right(frames);
    for (qint64 i = 0; i < frames; ++i) {
        left[i] = spread(random);
        right[i] = spread(random);
    }
    Window window;
    const QString path = exportRegion(
        window, dir.path(), left, right, 44100, 0, frames, 44100, ExportSettings::Wav16);
    QVERIFY(!path.isEmpty());

    const std::vector<double> codes = soxValues(path, 16);
    QCOMPARE(qint64(codes.size()), 2 * frames);
    double error = 0.0;
    for (qint64 i = 0; i < frames; ++i) {
        error += codes[size_t(2 * i)] - double(left[i]) * 32768.0;
        error += codes[size_t(2 * i + 1)] - double(right[i]) * 32768.0;
    }
    const double meanError = error / double(2 * frames);
    QVERIFY2(std::abs(meanError) <= 0.05, qPrintable(QString::number(meanError)));
}

void tst_ExportFidelity::ditherLeavesNoHarmonics_data()
{
    QTest::addColumn<bool>("dither");
    QTest::addColumn<bool>("clean");
    QTest::newRow("dithered") << true << true;
    // What the dither is for: rounded alone, the sine's error follows it, as harmonics.
    QTest::newRow("rounded only") << false << false;
}

// A -60 dBFS sine on a whole number of cycles of 2^20 frames, so that the sine and each
// harmonic fall on one frequency of the analysis and the noise spreads thin (-150 dBFS).
void tst_ExportFidelity::ditherLeavesNoHarmonics()
{
    QFETCH(bool, dither);
    QFETCH(bool, clean);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    OndrelleSettings::instance()->exportSettings()->setDither16(dither);
    constexpr qint64 frames = qint64(1) << 20;
    constexpr double cycles = 21845.0;
    const Block tone = sine(frames, 48000, cycles * 48000.0 / double(frames), 0.001);
    Window window;
    const QString path = exportRegion(
        window, dir.path(), tone, tone, 48000, 0, frames, 48000, ExportSettings::Wav16);
    QVERIFY(!path.isEmpty());

    std::vector<double> back = soxValues(path, 16);
    QCOMPARE(qint64(back.size()), 2 * frames);
    for (double& value : back)
        value /= 32768.0;
    const double fundamental = decibels(toneLevel(back, cycles / double(frames)));
    QVERIFY2(std::abs(fundamental + 60.0) < 0.1, qPrintable(QString::number(fundamental)));
    double loudest = -400.0;
    for (int harmonic = 2; harmonic <= 9; ++harmonic) {
        loudest = std::max(
            loudest, decibels(toneLevel(back, harmonic * cycles / double(frames)) + 1e-20));
    }
    if (clean)
        QVERIFY2(loudest <= -140.0, qPrintable(QString::number(loudest)));
    else
        QVERIFY2(loudest > -140.0, qPrintable(QString::number(loudest)));
}

void tst_ExportFidelity::integerFormatsNeverClip_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<int>("bits");
    QTest::addColumn<qint64>("frames");
    QTest::newRow("WAV 16-bit") << int(ExportSettings::Wav16) << u"loop.wav"_qs << 16
                                << qint64(44100);
    QTest::newRow("FLAC 16-bit") << int(ExportSettings::Flac) << u"loop.flac"_qs << 16
                                 << qint64(44100);
    QTest::newRow("WAV 24-bit") << int(ExportSettings::Wav24) << u"loop.wav"_qs << 24
                                << qint64(44100);
    QTest::newRow("FLAC 24-bit") << int(ExportSettings::Flac24) << u"loop.flac"_qs << 24
                                 << qint64(44100);
    QTest::newRow("AIFF 24-bit") << int(ExportSettings::Aiff24) << u"loop.aiff"_qs << 24
                                 << qint64(44100);
    // Too long for its conversion to be kept between measuring and writing: converted twice.
    QTest::newRow("WAV 16-bit, 13 s")
        << int(ExportSettings::Wav16) << u"loop.wav"_qs << 16 << qint64(13 * 44100);
}

// A square wave at full scale overshoots by several per cent once converted (the float file
// shows it, read by libsndfile, since sox clips floats as it reads them); the integer file is
// lowered by as much instead of clipped, and no more.
void tst_ExportFidelity::integerFormatsNeverClip()
{
    QFETCH(int, format);
    QFETCH(QString, fileName);
    QFETCH(int, bits);
    QFETCH(qint64, frames);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Block square(frames);
    for (qint64 i = 0; i < frames; ++i)
        square[i] = (i / 50) % 2 == 0 ? 1.0f : -1.0f;

    double floatPeak = 0.0;
    {
        Window window;
        const QString path = exportRegion(
            window, dir.path(), square, square, 44100, 0, frames, 48000, ExportSettings::Wav);
        QVERIFY(!path.isEmpty());
        for (const float value : AudioFixtures::read(path).interleaved)
            floatPeak = std::max(floatPeak, double(std::abs(value)));
    }
    QVERIFY2(floatPeak > 1.01, qPrintable(QString::number(floatPeak)));

    Window window;
    QVERIFY(!exportRegion(window, dir.path(), square, square, 44100, 0, frames, 48000,
        static_cast<ExportSettings::Format>(format))
                 .isEmpty());
    const std::vector<double> codes = soxValues(dir.filePath(fileName), bits);
    QCOMPARE(qint64(codes.size()), 2 * ChannelResampler::outputFrames(frames, 44100, 48000));
    double peak = 0.0;
    for (const double code : codes)
        peak = std::max(peak, std::abs(code));
    // Short of the range's last code, even with the dither, and within a few steps of it.
    const double lastCode = std::ldexp(1.0, bits - 1) - 1.0;
    QVERIFY2(peak < lastCode && peak >= lastCode - 4.0, qPrintable(QString::number(peak)));
}

// Equal power from the region's own end to the audio before its start, over the last 10 ms:
// the length and the start stay, and the last frame leads into the first as the source did.
// A region that starts too close to the audio's start is exported as it is, and named.
void tst_ExportFidelity::seamCrossfade()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    constexpr int rate = 44100;
    constexpr qint64 fade = 441;
    constexpr qint64 start = 5000;
    constexpr qint64 frames = 20000;
    // Low enough that the two halves of the fade add up below full scale.
    const Block left = sine(start + frames + 1000, rate, 97.0, 0.5);
    const Block right = sine(start + frames + 1000, rate, 131.0, 0.3);
    OndrelleSettings::instance()->exportSettings()->setSeamCrossfadeMs(10);

    Window window;
    const QString path = exportRegion(
        window, dir.path(), left, right, rate, start, frames, rate, ExportSettings::Wav);
    QVERIFY(!path.isEmpty());
    QCOMPARE(window.exporter.rowsWithoutCrossfade(), QVariantList {});
    const std::vector<double> back = soxValues(path);
    QCOMPARE(qint64(back.size() / 2), frames);
    for (qint64 i = 0; i < frames; ++i) {
        double wantLeft = left[start + i];
        double wantRight = right[start + i];
        if (i >= frames - fade) {
            const double angle = M_PI_2 * (double(i - (frames - fade)) + 0.5) / double(fade);
            wantLeft = std::cos(angle) * wantLeft + std::sin(angle) * left[start + i - frames];
            wantRight = std::cos(angle) * wantRight + std::sin(angle) * right[start + i - frames];
        }
        QVERIFY2(std::abs(back[size_t(2 * i)] - wantLeft) < 1e-6, qPrintable(QString::number(i)));
        QVERIFY2(
            std::abs(back[size_t(2 * i + 1)] - wantRight) < 1e-6, qPrintable(QString::number(i)));
    }
    // The wrap: the last frame is almost the one before the start.
    QVERIFY(std::abs(back[size_t(2 * (frames - 1))] - left[start - 1]) < 1e-3);

    // 300 frames in: too close for 441 frames of fade.
    Window early;
    const QString earlyPath = exportRegion(
        early, dir.path(), left, right, rate, 300, frames, rate, ExportSettings::Wav);
    QVERIFY(!earlyPath.isEmpty());
    QCOMPARE(early.exporter.rowsWithoutCrossfade(), QVariantList { 0 });
    const std::vector<double> plain = soxValues(earlyPath);
    QCOMPARE(qint64(plain.size() / 2), frames);
    for (qint64 i = frames - fade; i < frames; ++i)
        QCOMPARE(float(plain[size_t(2 * i)]), left[300 + i]);
}

QTEST_GUILESS_MAIN(tst_ExportFidelity)
#include "tst_exportfidelity.moc"
