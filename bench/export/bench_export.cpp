// Exports twenty 4-second stereo regions at 44100 -> 48000 Hz to 32-bit float WAV, and does
// the same cuts and conversions with sox's very-high-quality rate effect, side by side.
// Prints the ratio of the two wall-clock times (best of a few rounds each), plus where the
// exporter's time goes: the converter alone on one thread, and the writing alone.
#include "core/data/AudioModel.h"
#include "export/AudioFileWriter.h"
#include "export/ChannelResampler.h"
#include "export/SamplesExporter.h"
#include "samples/Sample.h"
#include "samples/SampleListModel.h"
#include "settings/OndrelleSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>

namespace {

constexpr int SourceRate = 44100;
constexpr int OutputRate = 48000;
constexpr int RegionCount = 20;
constexpr qint64 RegionFrames = 4 * SourceRate;
constexpr qint64 RegionSpacing = 4 * SourceRate + SourceRate / 2;
constexpr int Rounds = 3;

// Something like music: a few partials with a slow tremolo, and a little noise.
void makeSource(qint64 frames, QList<float>& left, QList<float>& right)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> noise(-0.02f, 0.02f);
    left.resize(frames);
    right.resize(frames);
    for (qint64 i = 0; i < frames; ++i) {
        const double t = double(i) / SourceRate;
        const double tremolo = 0.6 + 0.4 * std::sin(2.0 * M_PI * 0.5 * t);
        const double tone = std::sin(2.0 * M_PI * 220.0 * t)
            + 0.5 * std::sin(2.0 * M_PI * 660.0 * t) + 0.25 * std::sin(2.0 * M_PI * 3520.0 * t);
        left[i] = float(0.5 * tremolo * tone) + noise(random);
        right[i] = float(0.5 * tremolo * std::sin(2.0 * M_PI * 330.0 * t)) + noise(random);
    }
    // Peak-normalised, as the loader delivers the blocks.
    float peak = 0.0f;
    for (qint64 i = 0; i < frames; ++i)
        peak = std::max({ peak, std::abs(left[i]), std::abs(right[i]) });
    for (qint64 i = 0; i < frames; ++i) {
        left[i] /= peak;
        right[i] /= peak;
    }
}

qint64 framesIn(const QString& path)
{
    SF_INFO info {};
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    if (!file)
        return -1;
    sf_close(file);
    return info.frames;
}

double runSox(const QString& sox, const QString& source, const QString& outDir)
{
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < RegionCount; ++i) {
        QProcess process;
        process.start(sox,
            { source, QStringLiteral("-e"), QStringLiteral("floating-point"), QStringLiteral("-b"),
                QStringLiteral("32"), QDir(outDir).filePath(QStringLiteral("r%1.wav").arg(i)),
                QStringLiteral("trim"), QStringLiteral("%1s").arg(i * RegionSpacing),
                QStringLiteral("%1s").arg(RegionFrames), QStringLiteral("rate"),
                QStringLiteral("-v"), QString::number(OutputRate) });
        if (!process.waitForFinished(-1) || process.exitCode() != 0) {
            std::fprintf(stderr, "sox failed: %s\n", process.readAllStandardError().constData());
            return -1.0;
        }
    }
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    // Never the user's own preferences when run by hand.
    QTemporaryDir privateConfig;
    if (!qEnvironmentVariableIsSet("XDG_CONFIG_HOME"))
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(privateConfig.path()));

    QCoreApplication app(argc, argv);
    const QString sox = QStandardPaths::findExecutable(QStringLiteral("sox"));
    if (sox.isEmpty()) {
        std::printf("export.vs_sox: skipped (sox not found)\n");
        return 0;
    }

    QTemporaryDir work(qEnvironmentVariable("ONDRELLE_BENCH_TMP", QDir::tempPath())
        + QStringLiteral("/bench_export.XXXXXX"));
    if (!work.isValid()) {
        std::fprintf(stderr, "cannot create a working folder\n");
        return 1;
    }
    const QString ourDir = work.filePath(QStringLiteral("ondrelle"));
    const QString soxDir = work.filePath(QStringLiteral("sox"));
    QDir().mkpath(ourDir);
    QDir().mkpath(soxDir);

    const qint64 sourceFrames = RegionCount * RegionSpacing;
    QList<float> left;
    QList<float> right;
    makeSource(sourceFrames, left, right);
    QList<float> interleaved(2 * sourceFrames);
    for (qint64 i = 0; i < sourceFrames; ++i) {
        interleaved[2 * i] = left[i];
        interleaved[2 * i + 1] = right[i];
    }
    const QString source = work.filePath(QStringLiteral("source.wav"));
    if (!AudioFileWriter::writeStereo(
            source, interleaved, SourceRate, SF_FORMAT_WAV | SF_FORMAT_FLOAT)) {
        std::fprintf(stderr, "cannot write the source file\n");
        return 1;
    }

    OndrelleSettings::instance()->store()->clear();
    SampleListModel list;
    AudioModel audio(&list);
    SamplesExporter exporter(&list, &audio, nullptr);
    AudioMetadata meta;
    meta.filename = source;
    meta.sampleRate = SourceRate;
    meta.channelCount = 2;
    meta.duration = sourceFrames * 1000 / SourceRate;
    audio.setMetadata(meta);
    audio.setWaveForm(left, right);
    audio.loadingFinished();
    for (int i = 0; i < RegionCount; ++i) {
        list.addSample(i * RegionSpacing);
        Sample* sample = list.samples().last();
        sample->setDurationMode(Sample::FreeDuration);
        sample->setDuration(RegionFrames);
        sample->setName(QStringLiteral("r%1").arg(i));
    }
    exporter.setExportDirectory(ourDir);
    exporter.setFilenameTemplate(QStringLiteral("{name}"));
    exporter.setFormat(ExportSettings::Wav);
    exporter.setSampleRate(OutputRate);
    int written = -1;
    QObject::connect(
        &exporter, &SamplesExporter::exportSuccess, [&](int count) { written = count; });
    QObject::connect(&exporter, &SamplesExporter::exportError, [](const QString& message) {
        std::fprintf(stderr, "export failed: %s\n", qPrintable(message));
    });

    double ours = std::numeric_limits<double>::max();
    double theirs = std::numeric_limits<double>::max();
    for (int round = 0; round < Rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        exporter.exportSamples(true);
        ours = std::min(ours, double(timer.nsecsElapsed()) / 1e6);
        if (written != RegionCount)
            return 1;
        const double soxTime = runSox(sox, source, soxDir);
        if (soxTime < 0.0)
            return 1;
        theirs = std::min(theirs, soxTime);
    }

    // Both sides must have produced the same number of frames per region.
    for (int i = 0; i < RegionCount; ++i) {
        const QString name = QStringLiteral("r%1.wav").arg(i);
        const qint64 a = framesIn(QDir(ourDir).filePath(name));
        const qint64 b = framesIn(QDir(soxDir).filePath(name));
        if (a < 0 || b < 0 || std::abs(a - b) > 2) {
            std::fprintf(stderr, "region %d: %lld frames here, %lld from sox\n", i,
                static_cast<long long>(a), static_cast<long long>(b));
            return 1;
        }
    }

    // Where the time goes: the converter on one thread for every region, then the writing.
    QElapsedTimer timer;
    timer.start();
    QList<QList<float>> converted;
    for (int i = 0; i < RegionCount; ++i) {
        converted << ChannelResampler::resample(left.constData() + i * RegionSpacing,
            right.constData() + i * RegionSpacing, RegionFrames, SourceRate, OutputRate)
                         .interleaved;
    }
    const double serialConversion = double(timer.nsecsElapsed()) / 1e6;
    timer.restart();
    for (int i = 0; i < RegionCount; ++i) {
        AudioFileWriter::writeStereo(QDir(ourDir).filePath(QStringLiteral("w%1.wav").arg(i)),
            converted[i], OutputRate, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    }
    const double writing = double(timer.nsecsElapsed()) / 1e6;

    std::printf("export.vs_sox: %.2f (target <= 1.5)\n", ours / theirs);
    std::printf("export.ms: %.1f (sox %.1f ms for the same %d regions, %d threads here)\n", ours,
        theirs, RegionCount, QThread::idealThreadCount());
    std::printf("export.serial_conversion_vs_sox: %.2f (converter alone on one thread, %.1f ms; "
                "writing alone %.1f ms)\n",
        serialConversion / theirs, serialConversion, writing);
    return 0;
}
