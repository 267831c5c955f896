// A generated 60-minute stereo 44.1 kHz 16-bit WAV turned into a drawn 1920 x 400 waveform
// image saved as PNG, two ways, alternately, best of five rounds each: the loader into the
// audio model followed by the full-waveform layer drawn fully zoomed out, and
// ffmpeg -filter_complex showwavespic on the same file. Prints the ratio of the best times.
#include "BenchSupport.h"

#include "render/WaveformRenderer.h"

#include <QGuiApplication>
#include <QImage>
#include <QProcess>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr int Rounds = 5;
constexpr int Width = 1920;
constexpr int Height = 400;

// Seconds from loadFile to the saved image; negative on failure. The audio and the image
// stay alive until the clock has stopped.
double timeOurs(const QString& path, const QString& png)
{
    AudioModel model;
    QElapsedTimer clock;
    clock.start();
    if (BenchSupport::timeLoader(path, nullptr, &model) < 0.0 || !model.isAudioLoaded())
        return -1.0;
    const qint64 frames = model.frameCount();
    WaveformRenderingContext ctx;
    ctx.rect = QRect(0, 0, Width, Height);
    ctx.textColor = Qt::black;
    ctx.baseColor = Qt::white;
    ctx.framesPerPixelExp = int(std::ceil(std::log2(double(frames) / Width * 1.01)));
    ctx.framesPerPixel = std::pow(2.0, ctx.framesPerPixelExp);
    ctx.viewStart = 0;
    ctx.viewEnd = std::min<qint64>(qint64(ctx.framesPerPixel * Width), frames);
    ctx.sampleRate = model.sampleRate();
    ctx.leftBlock = model.leftWaveform();
    ctx.rightBlock = model.rightWaveform();
    ctx.leftSummary = model.leftSummary();
    ctx.rightSummary = model.rightSummary();
    ctx.peak = model.peak();
    WaveformRenderer renderer;
    const QImage image = renderer.render(ctx);
    const bool saved = !image.isNull() && image.save(png, "PNG");
    const double seconds = clock.nsecsElapsed() / 1e9;
    return saved ? seconds : -1.0;
}

// Seconds ffmpeg takes for the same picture; negative on failure.
double timeFfmpeg(const QString& path, const QString& png)
{
    QProcess ffmpeg;
    QElapsedTimer clock;
    clock.start();
    ffmpeg.start(QStringLiteral("ffmpeg"),
        { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), path,
            QStringLiteral("-filter_complex"),
            QStringLiteral("showwavespic=s=%1x%2").arg(Width).arg(Height),
            QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-y"), png });
    if (!ffmpeg.waitForFinished(120000) || ffmpeg.exitStatus() != QProcess::NormalExit
        || ffmpeg.exitCode() != 0) {
        std::fprintf(stderr, "ffmpeg failed: %s\n", ffmpeg.readAllStandardError().constData());
        return -1.0;
    }
    return clock.nsecsElapsed() / 1e9;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const auto dir = BenchSupport::workingDir();
    if (!dir)
        return 1;
    const QString wav = BenchSupport::writeLongFile(
        dir->filePath(QStringLiteral("sixty.wav")), 60.0, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    if (wav.isEmpty())
        return 1;
    const QString ourPng = dir->filePath(QStringLiteral("ours.png"));
    const QString theirPng = dir->filePath(QStringLiteral("ffmpeg.png"));

    double ours = std::numeric_limits<double>::max();
    double theirs = std::numeric_limits<double>::max();
    for (int round = 0; round < Rounds; ++round) {
        const double f = timeFfmpeg(wav, theirPng);
        const double o = timeOurs(wav, ourPng);
        if (f <= 0.0 || o <= 0.0)
            return 1;
        theirs = std::min(theirs, f);
        ours = std::min(ours, o);
    }
    std::printf("load.seconds.to_image: %.2f (ffmpeg showwavespic %.2f s, best of %d)\n", ours,
        theirs, Rounds);
    std::printf("load.vs_showwavespic: %.2f (target <= 1.0)\n", ours / theirs);
    return 0;
}
