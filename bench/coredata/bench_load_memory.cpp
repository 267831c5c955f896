// Loads a generated 10-minute stereo 44.1 kHz WAV into an audio model, connected as a
// window connects them, and prints the peak resident memory the load added per frame, and
// whether the model's blocks are the loader's own (handed over without a copy). Then does
// the same with a 10-minute mono WAV, whose silent right channel should cost nothing.
#include "BenchSupport.h"

#include "core/data/AudioModel.h"
#include "samples/SampleListModel.h"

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

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const auto dir = BenchSupport::workingDir();
    if (!dir)
        return 1;
    const QString path = BenchSupport::writeLongFile(
        dir->filePath(QStringLiteral("ten.wav")), 10.0, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    const QString monoPath = BenchSupport::writeLongFile(
        dir->filePath(QStringLiteral("mono.wav")), 10.0, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1);
    if (path.isEmpty() || monoPath.isEmpty())
        return 1;

    SampleListModel samples;
    AudioModel model(&samples);
    AudioLoader loader;
    QObject::connect(&loader, &AudioLoader::metadataReady, &model, &AudioModel::setMetadata);
    QObject::connect(&loader, &AudioLoader::waveformReady, &model, &AudioModel::setWaveForm);
    QObject::connect(&loader, &AudioLoader::summaryReady, &model, &AudioModel::setSummary);
    QObject::connect(&loader, &AudioLoader::loadingFinished, &model, &AudioModel::loadingFinished);
    const void* emittedLeft = nullptr;
    QObject::connect(&loader, &AudioLoader::waveformReady,
        [&](const AudioBlock& left, const AudioBlock&) { emittedLeft = left.constData(); });

    // A first, small load warms up the decoder's libraries, so their pages do not count.
    const QString warmUp = BenchSupport::writeLongFile(
        dir->filePath(QStringLiteral("warm.wav")), 0.05, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    QEventLoop loop;
    QObject::connect(&loader, &AudioLoader::loadingFinished, &loop, &QEventLoop::quit);
    QObject::connect(&loader, &AudioLoader::errorOccurred, &loop, [&](const QString& message) {
        std::fprintf(stderr, "load failed: %s\n", qPrintable(message));
        loop.exit(1);
    });
    loader.loadFile(QUrl::fromLocalFile(warmUp));
    if (loop.exec() != 0)
        return 1;
    model.clear();

    if (!resetPeak()) {
        std::printf("load.peak_bytes_per_frame: skipped (cannot reset the peak figure)\n");
        return 0;
    }
    const qint64 before = statusBytes("VmRSS");
    loader.loadFile(QUrl::fromLocalFile(path));
    if (loop.exec() != 0)
        return 1;
    const qint64 peak = statusBytes("VmHWM");
    const qint64 after = statusBytes("VmRSS");
    const qint64 frames = model.duration();
    if (before < 0 || peak < 0 || frames <= 0)
        return 1;

    const bool shared = model.leftWaveform() && model.leftWaveform()->constData() == emittedLeft;
    std::printf("load.peak_bytes_per_frame: %.2f (target <= 9)\n", double(peak - before) / frames);
    std::printf(
        "load.resident_bytes_per_frame: %.2f (target <= 8.5; held after the load, %lld frames)\n",
        double(after - before) / frames, frames);
    std::printf("load.blocks_shared: %d (target == 1)\n", shared ? 1 : 0);

    // The mono file, measured from an empty model again: the small file first takes the
    // place of the stereo blocks the loader still holds.
    loader.loadFile(QUrl::fromLocalFile(warmUp));
    if (loop.exec() != 0)
        return 1;
    model.clear();
    if (!resetPeak())
        return 1;
    const qint64 monoBefore = statusBytes("VmRSS");
    loader.loadFile(QUrl::fromLocalFile(monoPath));
    if (loop.exec() != 0)
        return 1;
    const qint64 monoPeak = statusBytes("VmHWM");
    const qint64 monoAfter = statusBytes("VmRSS");
    const qint64 monoFrames = model.duration();
    if (monoBefore < 0 || monoPeak < 0 || monoFrames <= 0)
        return 1;
    std::printf(
        "load.mono.peak_bytes_per_frame: %.2f\n", double(monoPeak - monoBefore) / monoFrames);
    std::printf("load.mono.resident_bytes_per_frame: %.2f (held after the load, %lld frames)\n",
        double(monoAfter - monoBefore) / monoFrames, monoFrames);
    return 0;
}
