// Loads generated 44.1 kHz WAVs into an audio model, connected as a window connects them, and
// prints the resident memory each load added per frame, at its peak and held after it: a
// 10-minute stereo float file (held as floats), with whether the model's blocks are the
// loader's own (handed over without a copy); a 60-minute stereo 16-bit file (held as 16-bit
// integers); and a 10-minute mono 16-bit file, whose silent right channel should cost nothing.
#include "BenchSupport.h"

#include "core/data/AudioModel.h"

#include <QRegularExpression>

namespace {

// A /proc/self/status figure in bytes, -1 when it cannot be read.
qint64 statusBytes(const char* key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QString text = QString::fromLatin1(status.readAll());
    const QRegularExpression line(QString::fromLatin1(key) + QStringLiteral(":\\s+(\\d+) kB"));
    const auto match = line.match(text);
    return match.hasMatch() ? match.captured(1).toLongLong() * 1024 : -1;
}

// Lets the peak figure start again from the current resident size.
bool resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

struct Figures
{
    double peak = 0.0;
    double held = 0.0;
    qint64 frames = 0;
};

// Loads path into model from an empty model, after warmUp has taken the place of whatever the
// loader still held; false on failure.
bool measure(AudioLoader& loader, AudioModel& model, QEventLoop& loop, const QString& warmUp,
    const QString& path, Figures& figures)
{
    loader.loadFile(QUrl::fromLocalFile(warmUp));
    if (loop.exec() != 0)
        return false;
    model.clear();
    if (!resetPeak())
        return false;
    const qint64 before = statusBytes("VmRSS");
    loader.loadFile(QUrl::fromLocalFile(path));
    if (loop.exec() != 0)
        return false;
    const qint64 peak = statusBytes("VmHWM");
    const qint64 after = statusBytes("VmRSS");
    figures.frames = model.frameCount();
    if (before < 0 || peak < 0 || figures.frames <= 0)
        return false;
    figures.peak = double(peak - before) / double(figures.frames);
    figures.held = double(after - before) / double(figures.frames);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const auto dir = BenchSupport::workingDir();
    if (!dir)
        return 1;
    const QString floatPath = BenchSupport::writeLongFile(
        dir->filePath(QStringLiteral("ten.wav")), 10.0, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    const QString int16Path = BenchSupport::writeLongFile(
        dir->filePath(QStringLiteral("sixty.wav")), 60.0, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    const QString monoPath = BenchSupport::writeLongFile(
        dir->filePath(QStringLiteral("mono.wav")), 10.0, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1);
    // A small file warms up the decoder's libraries, so their pages do not count, and takes
    // the place of the blocks the loader still holds before each measured load.
    const QString warmUp = BenchSupport::writeLongFile(
        dir->filePath(QStringLiteral("warm.wav")), 0.05, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    if (floatPath.isEmpty() || int16Path.isEmpty() || monoPath.isEmpty() || warmUp.isEmpty())
        return 1;

    AudioModel model;
    AudioLoader loader;
    QObject::connect(&loader, &AudioLoader::metadataReady, &model, &AudioModel::setMetadata);
    QObject::connect(&loader, &AudioLoader::waveformReady, &model, &AudioModel::setWaveForm);
    QObject::connect(&loader, &AudioLoader::summaryReady, &model, &AudioModel::setSummary);
    QObject::connect(&loader, &AudioLoader::loadingFinished, &model, &AudioModel::loadingFinished);
    const void* emittedLeft = nullptr;
    QObject::connect(&loader, &AudioLoader::waveformReady,
        [&](const AudioBlock& left, const AudioBlock&) { emittedLeft = left.constData(); });
    QEventLoop loop;
    QObject::connect(&loader, &AudioLoader::loadingFinished, &loop, &QEventLoop::quit);
    QObject::connect(&loader, &AudioLoader::errorOccurred, &loop, [&](const QString& message) {
        std::fprintf(stderr, "load failed: %s\n", qPrintable(message));
        loop.exit(1);
    });
    loader.loadFile(QUrl::fromLocalFile(warmUp));
    if (loop.exec() != 0)
        return 1;
    if (!resetPeak()) {
        std::printf("load.peak_bytes_per_frame: skipped (cannot reset the peak figure)\n");
        return 0;
    }

    Figures floats;
    if (!measure(loader, model, loop, warmUp, floatPath, floats))
        return 1;
    const bool shared = model.leftWaveform() && model.leftWaveform()->constData() == emittedLeft;
    std::printf("load.peak_bytes_per_frame: %.2f (target <= 9; float source)\n", floats.peak);
    std::printf("load.resident_bytes_per_frame: %.2f (target <= 8.5; float source, held after "
                "the load, %lld frames)\n",
        floats.held, floats.frames);
    std::printf("load.blocks_shared: %d (target == 1)\n", shared ? 1 : 0);

    Figures int16;
    if (!measure(loader, model, loop, warmUp, int16Path, int16))
        return 1;
    std::printf(
        "load.peak_bytes_per_frame.int16: %.2f (target <= 4.6; 16-bit source)\n", int16.peak);
    std::printf("load.resident_bytes_per_frame.int16: %.2f (target <= 4.1; 16-bit source, held "
                "after the load, %lld frames)\n",
        int16.held, int16.frames);

    Figures mono;
    if (!measure(loader, model, loop, warmUp, monoPath, mono))
        return 1;
    std::printf("load.mono.peak_bytes_per_frame: %.2f\n", mono.peak);
    std::printf("load.mono.resident_bytes_per_frame: %.2f (held after the load, %lld frames)\n",
        mono.held, mono.frames);
    return 0;
}
