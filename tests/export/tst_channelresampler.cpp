#include "export/ChannelResampler.h"

#include <QTest>

#include <cmath>
#include <vector>

namespace {

struct Tone
{
    double frequency;
    double amplitude;
};

// The sum of the tones at rate, as the float blocks the exporter reads.
std::vector<float> tones(const QList<Tone>& parts, int rate, qint64 frames)
{
    std::vector<float> block(size_t(frames), 0.0f);
    for (qint64 i = 0; i < frames; ++i) {
        double value = 0.0;
        for (const Tone& tone : parts)
            value += tone.amplitude * std::sin(2.0 * M_PI * tone.frequency * double(i) / rate);
        block[size_t(i)] = float(value);
    }
    return block;
}

// One channel of interleaved frames, in double precision.
std::vector<double> channelOf(const QList<float>& interleaved, int channel)
{
    std::vector<double> values(size_t(interleaved.size() / 2));
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = interleaved[qsizetype(2 * i) + channel];
    return values;
}

// A tone found in a signal: amplitude · sin(2π f t + phase).
struct Fit
{
    double amplitude;
    double phase;
};

// What is left of signal on [first, last) once the best fit of a sine and a cosine at each
// frequency is taken away (least squares, solved jointly so that the tones do not leak into
// each other's fit). The fitted tones come back through fits.
std::vector<double> removeTones(const std::vector<double>& signal, int rate, qint64 first,
    qint64 last, const QList<double>& frequencies, QList<Fit>* fits = nullptr)
{
    const int n = int(2 * frequencies.size());
    const auto basis = [&](int k, qint64 i) {
        const double phase = 2.0 * M_PI * frequencies[k / 2] * double(i) / rate;
        return k % 2 == 0 ? std::sin(phase) : std::cos(phase);
    };
    // Normal equations, augmented with the right-hand side.
    std::vector<std::vector<double>> a(size_t(n), std::vector<double>(size_t(n + 1), 0.0));
    for (qint64 i = first; i < last; ++i) {
        for (int r = 0; r < n; ++r) {
            const double br = basis(r, i);
            for (int c = 0; c < n; ++c)
                a[r][c] += br * basis(c, i);
            a[r][n] += br * signal[size_t(i)];
        }
    }
    for (int p = 0; p < n; ++p) {
        for (int r = 0; r < n; ++r) {
            if (r == p)
                continue;
            const double f = a[r][p] / a[p][p];
            for (int c = p; c <= n; ++c)
                a[r][c] -= f * a[p][c];
        }
    }
    std::vector<double> residual(signal.begin() + first, signal.begin() + last);
    for (qint64 i = first; i < last; ++i) {
        for (int k = 0; k < n; ++k)
            residual[size_t(i - first)] -= a[k][n] / a[k][k] * basis(k, i);
    }
    if (fits) {
        fits->clear();
        for (int t = 0; t < n / 2; ++t) {
            const double sine = a[2 * t][n] / a[2 * t][2 * t];
            const double cosine = a[2 * t + 1][n] / a[2 * t + 1][2 * t + 1];
            *fits << Fit { std::hypot(sine, cosine), std::atan2(cosine, sine) };
        }
    }
    return residual;
}

double rms(const std::vector<double>& values)
{
    double sum = 0.0;
    for (double v : values)
        sum += v * v;
    return std::sqrt(sum / double(values.size()));
}

double decibels(double ratio) { return 20.0 * std::log10(ratio); }

} // namespace

class tst_ChannelResampler : public QObject
{
    Q_OBJECT

private slots:
    void lengths_data();
    void lengths();
    void equalRatesInterleave();
    void refusedRateReportsTheLibraryMessage_data();
    void refusedRateReportsTheLibraryMessage();
    void progressAndStop();
    void quality_data();
    void quality();
    void shortLoopsWrap_data();
    void shortLoopsWrap();
};

void tst_ChannelResampler::lengths_data()
{
    QTest::addColumn<qint64>("inputFrames");
    QTest::addColumn<int>("fromRate");
    QTest::addColumn<int>("toRate");
    QTest::addColumn<qint64>("expectedFrames");

    // round(frames × to ÷ from), whichever way the fraction falls.
    const struct
    {
        qint64 frames;
        qint64 up;
        qint64 down;
    } table[] = { { 1, 1, 1 }, { 2, 2, 2 }, { 1000, 1088, 919 }, { 12345, 13437, 11342 },
        { 44100, 48000, 40517 }, { 48000, 52245, 44100 }, { 8000001, 8707484, 7350001 } };
    for (const auto& row : table) {
        QTest::addRow("%lld frames 44100 to 48000", row.frames)
            << row.frames << 44100 << 48000 << row.up;
        QTest::addRow("%lld frames 48000 to 44100", row.frames)
            << row.frames << 48000 << 44100 << row.down;
    }
    QTest::newRow("empty") << qint64(0) << 44100 << 48000 << qint64(0);
}

void tst_ChannelResampler::lengths()
{
    QFETCH(qint64, inputFrames);
    QFETCH(int, fromRate);
    QFETCH(int, toRate);
    QFETCH(qint64, expectedFrames);

    QCOMPARE(ChannelResampler::outputFrames(inputFrames, fromRate, toRate), expectedFrames);

    // A constant level: every output frame carries it, the last one too, so the fixed length
    // is not reached by padding a truncated conversion with silence.
    const std::vector<float> left(size_t(inputFrames), 0.5f);
    const std::vector<float> right(size_t(inputFrames), -0.25f);
    const ChannelResampler::Result result
        = ChannelResampler::resample(left.data(), right.data(), inputFrames, fromRate, toRate);
    QVERIFY2(result.ok(), qPrintable(result.error));
    QCOMPARE(result.interleaved.size(), 2 * expectedFrames);
    if (expectedFrames == 0)
        return;
    const qint64 last = expectedFrames - 1;
    QVERIFY2(result.interleaved[2 * last] > 0.1f,
        qPrintable(QString::number(result.interleaved[2 * last])));
    QVERIFY(result.interleaved[2 * last + 1] < -0.05f);
    if (inputFrames > 100000) {
        const qint64 middle = expectedFrames / 2;
        QVERIFY(std::abs(result.interleaved[2 * middle] - 0.5f) < 1e-6f);
        QVERIFY(std::abs(result.interleaved[2 * middle + 1] + 0.25f) < 1e-6f);
    }
}

void tst_ChannelResampler::equalRatesInterleave()
{
    const float left[] = { 0.25f, -0.5f, 1.0f };
    const float right[] = { 0.0f, 0.75f, -1.0f };
    const ChannelResampler::Result result
        = ChannelResampler::resample(left, right, 3, 44100, 44100);
    QVERIFY(result.ok());
    QCOMPARE(result.interleaved, (QList<float> { 0.25f, 0.0f, -0.5f, 0.75f, 1.0f, -1.0f }));
}

void tst_ChannelResampler::refusedRateReportsTheLibraryMessage_data()
{
    QTest::addColumn<int>("fromRate");
    QTest::addColumn<int>("toRate");

    QTest::newRow("zero target rate") << 48000 << 0;
    QTest::newRow("negative target rate") << 48000 << -44100;
    QTest::newRow("zero source rate") << 0 << 48000;
}

void tst_ChannelResampler::refusedRateReportsTheLibraryMessage()
{
    QFETCH(int, fromRate);
    QFETCH(int, toRate);

    const std::vector<float> block(1000, 0.5f);
    const ChannelResampler::Result result
        = ChannelResampler::resample(block.data(), block.data(), 1000, fromRate, toRate);
    QVERIFY(!result.ok());
    QVERIFY(!result.stopped);
    QVERIFY(result.interleaved.isEmpty());
    QVERIFY(!result.error.isEmpty());
    QVERIFY2(result.error != u"no error"_qs, qPrintable(result.error));
}

void tst_ChannelResampler::progressAndStop()
{
    constexpr qint64 frames = 1000000;
    const std::vector<float> block(size_t(frames), 0.5f);

    QList<qint64> seen;
    const auto record = [&](qint64 done) {
        seen << done;
        return true;
    };
    const ChannelResampler::Result whole
        = ChannelResampler::resample(block.data(), block.data(), frames, 44100, 48000, record);
    QVERIFY(whole.ok());
    QVERIFY(seen.size() > 2);
    QVERIFY(std::is_sorted(seen.cbegin(), seen.cend()));
    QCOMPARE(seen.last(), frames);

    int calls = 0;
    const ChannelResampler::Result stopped = ChannelResampler::resample(
        block.data(), block.data(), frames, 44100, 48000, [&](qint64) { return ++calls < 3; });
    QVERIFY(stopped.stopped);
    QVERIFY(!stopped.ok());
    QVERIFY(stopped.error.isEmpty());
    QVERIFY(stopped.interleaved.isEmpty());
    QCOMPARE(calls, 3);
}

void tst_ChannelResampler::quality_data()
{
    QTest::addColumn<int>("fromRate");
    QTest::addColumn<int>("toRate");
    QTest::addRow("44100 to 48000") << 44100 << 48000;
    QTest::addRow("48000 to 44100") << 48000 << 44100;
}

// The conversion's quality is part of what an export promises. The thresholds are far beyond
// what a merely good converter reaches (libsamplerate's medium sinc misses every one of them).
void tst_ChannelResampler::quality()
{
    QFETCH(int, fromRate);
    QFETCH(int, toRate);

    constexpr qint64 inputFrames = 96000;
    const qint64 outputFrames = ChannelResampler::outputFrames(inputFrames, fromRate, toRate);
    // The cut edges of a region ring; only the inside is measured.
    constexpr qint64 margin = 8192;
    const qint64 first = margin;
    const qint64 last = outputFrames - margin;
    const auto convert = [&](const QList<Tone>& left, const QList<Tone>& right) {
        const std::vector<float> l = tones(left, fromRate, inputFrames);
        const std::vector<float> r = tones(right, fromRate, inputFrames);
        const ChannelResampler::Result result
            = ChannelResampler::resample(l.data(), r.data(), inputFrames, fromRate, toRate);
        if (!result.ok())
            qWarning() << result.error;
        return result.interleaved;
    };

    // 1 kHz and 19 kHz together: each comes out at its level, in time with the input (no
    // delay, no phase shift), and nothing else comes with them. The right channel carries
    // them in the other order of level, so that the channels cannot be mixed up unseen.
    {
        const QList<Tone> left { { 1000.0, 0.5 }, { 19000.0, 0.3 } };
        const QList<Tone> right { { 1000.0, 0.3 }, { 19000.0, 0.5 } };
        const QList<float> out = convert(left, right);
        QCOMPARE(out.size(), 2 * outputFrames);
        for (int channel = 0; channel < 2; ++channel) {
            const QList<Tone>& wanted = channel == 0 ? left : right;
            QList<Fit> fits;
            const std::vector<double> rest = removeTones(channelOf(out, channel), toRate, first,
                last, { wanted[0].frequency, wanted[1].frequency }, &fits);
            const double residual = decibels(
                rms(rest) / std::hypot(wanted[0].amplitude, wanted[1].amplitude) * std::sqrt(2.0));
            QVERIFY2(residual < -140.0, qPrintable(QString::number(residual)));
            for (int t = 0; t < 2; ++t) {
                const double gain = decibels(fits[t].amplitude / wanted[t].amplitude);
                QVERIFY2(std::abs(gain) < 0.01, qPrintable(QString::number(gain)));
                // A millionth of a frame at the output rate.
                const double delay = fits[t].phase / (2.0 * M_PI * wanted[t].frequency) * toRate;
                QVERIFY2(std::abs(delay) < 1e-6, qPrintable(QString::number(delay)));
            }
        }
    }

    // The top of the passband keeps its level, up to 21 kHz, which only a passband widened
    // beyond the library's default reaches.
    for (const double frequency : { 20000.0, 21000.0 }) {
        const QList<float> out = convert({ { frequency, 0.9 } }, { { frequency, 0.9 } });
        QList<Fit> fits;
        removeTones(channelOf(out, 0), toRate, first, last, { frequency }, &fits);
        const double gain = decibels(fits.first().amplitude / 0.9);
        QVERIFY2(std::abs(gain) < 0.01,
            qPrintable(QStringLiteral("%1 Hz: %2 dB").arg(frequency).arg(gain)));
    }

    // Nothing of the input comes back at a frequency where it does not belong: downwards, a
    // tone above the new Nyquist frequency is removed rather than folded back into the band;
    // upwards, the images of a high tone above the old Nyquist frequency are removed. What is
    // left once the tones that belong are taken away is measured against the high tone.
    {
        const double high = toRate < fromRate ? 23000.0 : 21500.0;
        const QList<float> out
            = convert({ { 1000.0, 0.45 }, { high, 0.45 } }, { { 1000.0, 0.45 } });
        const QList<double> kept
            = toRate < fromRate ? QList<double> { 1000.0 } : QList<double> { 1000.0, high };
        const std::vector<double> rest = removeTones(channelOf(out, 0), toRate, first, last, kept);
        const double level = decibels(rms(rest) / (0.45 / std::sqrt(2.0)));
        QVERIFY2(level < -140.0, qPrintable(QString::number(level)));
    }
}

void tst_ChannelResampler::shortLoopsWrap_data()
{
    QTest::addColumn<int>("fromRate");
    QTest::addColumn<int>("toRate");
    QTest::addColumn<double>("frequency");
    QTest::addColumn<qint64>("frames");

    // Whole periods, far shorter than the filter's reach: the loop wraps round it many times.
    QTest::newRow("three periods, 44100 to 48000") << 44100 << 48000 << 441.0 << qint64(300);
    QTest::newRow("one period, 48000 to 44100") << 48000 << 44100 << 480.0 << qint64(100);
    QTest::newRow("one period, 8000 to 96000") << 8000 << 96000 << 80.0 << qint64(100);
}

// A loop converted as a loop: every frame is the sine itself at the new rate, so the loop
// played over and over is the sine without a seam.
void tst_ChannelResampler::shortLoopsWrap()
{
    QFETCH(int, fromRate);
    QFETCH(int, toRate);
    QFETCH(double, frequency);
    QFETCH(qint64, frames);

    const std::vector<float> left = tones({ { frequency, 0.5 } }, fromRate, frames);
    const std::vector<float> right(size_t(frames), -0.25f);
    const ChannelResampler::Result result
        = ChannelResampler::resample(left.data(), right.data(), frames, fromRate, toRate);
    QVERIFY(result.ok());
    const qint64 expected = ChannelResampler::outputFrames(frames, fromRate, toRate);
    QCOMPARE(result.interleaved.size(), 2 * expected);
    double worst = 0.0;
    for (qint64 k = 0; k < expected; ++k) {
        const double exact = 0.5 * std::sin(2.0 * M_PI * frequency * double(k) / toRate);
        worst = std::max(worst, std::abs(result.interleaved[2 * k] - exact));
        worst = std::max(worst, std::abs(result.interleaved[2 * k + 1] + 0.25));
    }
    QVERIFY2(decibels(worst) < -100.0, qPrintable(QString::number(decibels(worst))));
}

QTEST_GUILESS_MAIN(tst_ChannelResampler)
#include "tst_channelresampler.moc"
