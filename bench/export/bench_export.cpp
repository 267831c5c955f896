// Exports twenty 4-second stereo regions at 44100 -> 48000 Hz to 32-bit float WAV, each file
// replacing the one of the round before and so flushed to the disk first, and does the same cuts
// and conversions with sox's very-high-quality rate effect, one process per region, side by side:
// the ratio of the two wall-clock times (best of several rounds each, taken in turns) with every
// core, then with the exporter and sox both held to two. Then the longest stall of the event loop
// that runs the export while a 10-minute region is exported, and where the exporter's time goes:
// the converter alone on one thread, and the writing alone. Last, a batch of 150 regions of 4 s
// that cover a 10-minute file, against sox run on every core at once (one process per region,
// as many at a time as there are cores), into empty folders and then over those files, and the
// same batch as 16-bit WAV.
#include "core/data/AudioModel.h"
#include "export/AudioFileWriter.h"
#include "export/ChannelResampler.h"
#include "export/SamplesExporter.h"
#include "samples/Sample.h"
#include "samples/SampleListModel.h"
#include "settings/OndrelleSettings.h"

#include "StallMeter.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#ifdef Q_OS_LINUX
#include <sched.h>
#endif

namespace {

constexpr int SourceRate = 44100;
constexpr int OutputRate = 48000;
constexpr int RegionCount = 20;
constexpr qint64 RegionFrames = 4 * SourceRate;
constexpr qint64 RegionSpacing = 4 * SourceRate + SourceRate / 2;
constexpr int Rounds = 5;
constexpr qint64 LongRegionFrames = 10 * 60 * SourceRate;
constexpr int BatchCount = 150;
constexpr qint64 BatchFrames = 4 * SourceRate;
constexpr int BatchRounds = 3;

// Something like music: a few partials with a slow tremolo, and a little noise.
// As a window connects them: the regions take the audio's rate and length.
void followAudio(const AudioModel& audio, SampleListModel& list)
{
    QObject::connect(&audio, &AudioModel::audioReplaced, &list, &SampleListModel::resetForAudio);
    QObject::connect(
        &audio, &AudioModel::frameCountKnown, &list, &SampleListModel::setAudioFrameCount);
}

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

// The blocks as a float WAV file, for sox to read.
bool writeSource(const QString& path, const QList<float>& left, const QList<float>& right)
{
    QList<float> interleaved(2 * left.size());
    for (qsizetype i = 0; i < left.size(); ++i) {
        interleaved[2 * i] = left[i];
        interleaved[2 * i + 1] = right[i];
    }
    if (AudioFileWriter::writeStereo(
            path, interleaved, SourceRate, SF_FORMAT_WAV | SF_FORMAT_FLOAT))
        return true;
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
}

// Whether both sides produced the same number of frames for each of the count files named
// prefix0.wav, prefix1.wav...
bool sameLengths(const QString& ourDir, const QString& soxDir, const QString& prefix, int count)
{
    for (int i = 0; i < count; ++i) {
        const QString name = prefix + QString::number(i) + QStringLiteral(".wav");
        const qint64 a = framesIn(QDir(ourDir).filePath(name));
        const qint64 b = framesIn(QDir(soxDir).filePath(name));
        if (a < 0 || b < 0 || std::abs(a - b) > 2) {
            std::fprintf(stderr, "%s: %lld frames here, %lld from sox\n", qPrintable(name),
                static_cast<long long>(a), static_cast<long long>(b));
            return false;
        }
    }
    return true;
}

// Empties a folder of the batch's files, as before an export into a new folder.
void removeBatchFiles(const QString& dir)
{
    QDir folder(dir);
    for (const QString& name : folder.entryList({ QStringLiteral("b*.wav") }, QDir::Files))
        folder.remove(name);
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

// The batch's regions cut and converted by sox, a process per region, at most as many at a
// time as there are cores: the wall-clock time in ms, or a negative value when one failed.
double runSoxParallel(const QString& sox, const QString& source, const QString& outDir,
    const QStringList& encoding = { QStringLiteral("-e"), QStringLiteral("floating-point"),
        QStringLiteral("-b"), QStringLiteral("32") })
{
    const int processSlots = std::max(1, QThread::idealThreadCount());
    QEventLoop loop;
    int started = 0;
    int running = 0;
    bool failed = false;
    std::vector<std::unique_ptr<QProcess>> processes;
    std::function<void()> startNext = [&] {
        while (running < processSlots && started < BatchCount) {
            const int i = started++;
            auto process = std::make_unique<QProcess>();
            QProcess* raw = process.get();
            QObject::connect(raw, &QProcess::finished, &loop, [&, raw](int code) {
                if (code != 0) {
                    std::fprintf(
                        stderr, "sox failed: %s\n", raw->readAllStandardError().constData());
                    failed = true;
                }
                --running;
                if (started >= BatchCount && running == 0)
                    loop.quit();
                else
                    startNext();
            });
            raw->start(sox,
                QStringList { source } + encoding
                    + QStringList { QDir(outDir).filePath(QStringLiteral("b%1.wav").arg(i)),
                        QStringLiteral("trim"), QStringLiteral("%1s").arg(i * BatchFrames),
                        QStringLiteral("%1s").arg(BatchFrames), QStringLiteral("rate"),
                        QStringLiteral("-v"), QString::number(OutputRate) });
            ++running;
            processes.push_back(std::move(process));
        }
    };
    QElapsedTimer timer;
    timer.start();
    startNext();
    loop.exec();
    const double elapsed = double(timer.nsecsElapsed()) / 1e6;
    return failed ? -1.0 : elapsed;
}

// Runs one export to its end on this thread's event loop; its wall-clock time in ms, or a
// negative value when it failed. The longest gap between two turns of the event loop while it
// ran goes to longestStall.
double runExport(SamplesExporter& exporter, int expected, double* longestStall = nullptr)
{
    int written = -1;
    QEventLoop loop;
    const QMetaObject::Connection success = QObject::connect(
        &exporter, &SamplesExporter::exportSuccess, [&](int count) { written = count; });
    const QMetaObject::Connection done = QObject::connect(
        &exporter, &SamplesExporter::exportingChanged, &loop,
        [&](bool exporting) {
            if (!exporting)
                loop.quit();
        },
        Qt::QueuedConnection);
    StallMeter stall;
    QElapsedTimer timer;
    timer.start();
    stall.start();
    exporter.exportSamples(true);
    stall.tick();
    loop.exec();
    const double elapsed = double(timer.nsecsElapsed()) / 1e6;
    QObject::disconnect(success);
    QObject::disconnect(done);
    if (longestStall)
        *longestStall = stall.longest();
    return written == expected ? elapsed : -1.0;
}

// The longest gap between two ticks of a 1 ms timer while the event loop runs idle for ms.
double longestIdleStall(int ms)
{
    QEventLoop loop;
    StallMeter stall;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    stall.start();
    loop.exec();
    return stall.longest();
}

struct Pair
{
    double ours = std::numeric_limits<double>::max();
    double sox = std::numeric_limits<double>::max();
};

// Best of Rounds of each, taken in turns so that both meet the same load.
bool measure(SamplesExporter& exporter, const QString& sox, const QString& source,
    const QString& soxDir, Pair& best)
{
    for (int round = 0; round < Rounds; ++round) {
        const double ours = runExport(exporter, RegionCount);
        if (ours < 0.0) {
            std::fprintf(stderr, "the export did not write every region\n");
            return false;
        }
        const double theirs = runSox(sox, source, soxDir);
        if (theirs < 0.0)
            return false;
        best.ours = std::min(best.ours, ours);
        best.sox = std::min(best.sox, theirs);
    }
    return true;
}

#ifdef Q_OS_LINUX
// Holds this thread, and every thread and process it starts from now on, to the first count
// CPUs it may run on; gives back the set it had.
bool holdToCpus(int count, cpu_set_t& previous)
{
    if (sched_getaffinity(0, sizeof(previous), &previous) != 0)
        return false;
    cpu_set_t held;
    CPU_ZERO(&held);
    int taken = 0;
    for (int cpu = 0; cpu < CPU_SETSIZE && taken < count; ++cpu) {
        if (CPU_ISSET(cpu, &previous)) {
            CPU_SET(cpu, &held);
            ++taken;
        }
    }
    return taken == count && sched_setaffinity(0, sizeof(held), &held) == 0;
}
#endif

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
    const QString source = work.filePath(QStringLiteral("source.wav"));
    if (!writeSource(source, left, right))
        return 1;

    OndrelleSettings::instance()->store()->clear();
    SampleListModel list;
    AudioModel audio;
    followAudio(audio, list);
    SamplesExporter exporter(&list, &audio, nullptr);
    AudioMetadata meta;
    meta.filename = source;
    meta.sampleRate = SourceRate;
    meta.channelCount = 2;
    meta.decoderDurationMs = sourceFrames * 1000 / SourceRate;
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
    QObject::connect(&exporter, &SamplesExporter::exportError, [](const QString& message) {
        std::fprintf(stderr, "export failed: %s\n", qPrintable(message));
    });

    Pair allCores;
    const int allThreads = QThread::idealThreadCount();
    if (!measure(exporter, sox, source, soxDir, allCores))
        return 1;

    Pair twoCpus;
    int twoThreads = 0;
#ifdef Q_OS_LINUX
    cpu_set_t previous;
    if (holdToCpus(2, previous)) {
        twoThreads = QThread::idealThreadCount();
        if (!measure(exporter, sox, source, soxDir, twoCpus))
            return 1;
        sched_setaffinity(0, sizeof(previous), &previous);
    }
#endif

    // Both sides must have produced the same number of frames per region.
    if (!sameLengths(ourDir, soxDir, QStringLiteral("r"), RegionCount))
        return 1;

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

    // Ten minutes in one region, exported on every core while the loop's ticks are timed.
    double longestStall = -1.0;
    double idleStall = -1.0;
    Pair batch;
    Pair replacing;
    Pair batch16;
    {
        QList<float> longLeft;
        QList<float> longRight;
        makeSource(LongRegionFrames, longLeft, longRight);
        SampleListModel longList;
        AudioModel longAudio;
        followAudio(longAudio, longList);
        SamplesExporter longExporter(&longList, &longAudio, nullptr);
        AudioMetadata longMeta = meta;
        longMeta.decoderDurationMs = LongRegionFrames * 1000 / SourceRate;
        longAudio.setMetadata(longMeta);
        longAudio.setWaveForm(longLeft, longRight);
        longAudio.loadingFinished();
        longList.addSample(0);
        Sample* sample = longList.samples().last();
        sample->setDurationMode(Sample::FreeDuration);
        sample->setDuration(LongRegionFrames);
        sample->setName(QStringLiteral("long"));
        longExporter.setExportDirectory(ourDir);
        longExporter.setFilenameTemplate(QStringLiteral("{name}"));
        longExporter.setFormat(ExportSettings::Wav);
        longExporter.setSampleRate(OutputRate);
        const double longExport = runExport(longExporter, 1, &longestStall);
        if (longExport < 0.0) {
            std::fprintf(stderr, "the 10-minute export failed\n");
            return 1;
        }
        // The same loop for as long with nothing to do: what this machine's load alone costs.
        idleStall = longestIdleStall(int(longExport));

        // The batch, from the same ten minutes as a file on the disk.
        const QString longSource = work.filePath(QStringLiteral("long.wav"));
        if (!writeSource(longSource, longLeft, longRight))
            return 1;
        longList.removeSample(0);
        for (int i = 0; i < BatchCount; ++i) {
            longList.addSample(i * BatchFrames);
            Sample* region = longList.samples().last();
            region->setDurationMode(Sample::FreeDuration);
            region->setDuration(BatchFrames);
            region->setName(QStringLiteral("b%1").arg(i));
        }
        // Into empty folders, as a batch is exported the first time; then again over the files
        // just written, which each side replaces.
        const auto runBatch = [&](Pair& best) {
            const double ours = runExport(longExporter, BatchCount);
            const double theirs = runSoxParallel(sox, longSource, soxDir);
            if (ours < 0.0 || theirs < 0.0) {
                std::fprintf(stderr, "the batch did not write every region\n");
                return false;
            }
            best.ours = std::min(best.ours, ours);
            best.sox = std::min(best.sox, theirs);
            return true;
        };
        for (int round = 0; round < BatchRounds; ++round) {
            removeBatchFiles(ourDir);
            removeBatchFiles(soxDir);
            if (!runBatch(batch) || !runBatch(replacing))
                return 1;
        }
        if (!sameLengths(ourDir, soxDir, QStringLiteral("b"), BatchCount))
            return 1;

        // The same batch in 16 bits, which we round, dither and keep below full scale, and sox
        // dithers.
        longExporter.setFormat(ExportSettings::Wav16);
        for (int round = 0; round < BatchRounds; ++round) {
            removeBatchFiles(ourDir);
            removeBatchFiles(soxDir);
            const double ours = runExport(longExporter, BatchCount);
            const double theirs = runSoxParallel(sox, longSource, soxDir,
                { QStringLiteral("-e"), QStringLiteral("signed-integer"), QStringLiteral("-b"),
                    QStringLiteral("16") });
            if (ours < 0.0 || theirs < 0.0) {
                std::fprintf(stderr, "the 16-bit batch did not write every region\n");
                return 1;
            }
            batch16.ours = std::min(batch16.ours, ours);
            batch16.sox = std::min(batch16.sox, theirs);
        }
        if (!sameLengths(ourDir, soxDir, QStringLiteral("b"), BatchCount))
            return 1;
    }

    std::printf("export.vs_sox: %.2f (target <= 0.5)\n", allCores.ours / allCores.sox);
    std::printf("export.ms: %.1f (sox %.1f ms for the same %d regions, %d threads here, best of "
                "%d)\n",
        allCores.ours, allCores.sox, RegionCount, allThreads, Rounds);
    if (twoThreads > 0) {
        std::printf("export.vs_sox.two_cpus: %.2f (target <= 1.0)\n", twoCpus.ours / twoCpus.sox);
        std::printf("export.two_cpus.ms: %.1f (sox %.1f ms, %d threads here, best of %d)\n",
            twoCpus.ours, twoCpus.sox, twoThreads, Rounds);
    } else {
        std::printf("export.vs_sox.two_cpus: skipped (fewer than two CPUs to hold to)\n");
    }
    std::printf("export.max_stall_ms: %.1f (target < 16; the same loop with nothing to do: %.1f)\n",
        longestStall, idleStall);
    std::printf("export.serial_conversion_vs_sox: %.2f (converter alone on one thread, %.1f ms; "
                "writing alone %.1f ms)\n",
        serialConversion / allCores.sox, serialConversion, writing);
    std::printf("export.vs_sox_parallel: %.2f (target <= 0.5)\n", batch.ours / batch.sox);
    std::printf("export.batch.ms: %.1f (sox on every core %.1f ms for the same %d regions of "
                "4 s, best of %d)\n",
        batch.ours, batch.sox, BatchCount, BatchRounds);
    std::printf("export.batch.replacing.ms: %.1f (sox %.1f ms; the same batch over the files of "
                "the one before, each on the disk before it replaces one: %.2f of sox)\n",
        replacing.ours, replacing.sox, replacing.ours / replacing.sox);
    std::printf(
        "export.batch16.ms: %.1f (sox %.1f ms; the same batch as 16-bit WAV: %.2f of sox)\n",
        batch16.ours, batch16.sox, batch16.ours / batch16.sox);
    return 0;
}
