// Two measurements of the waveform rendering, each printed as a figure with its target:
//
// - render.length_ratio: the full-waveform layer of a 1920 x 400 view fully zoomed out, drawn
//   over a 60-minute file and over a 1-minute file in the same run (best of several rounds
//   each); the summary should make the cost depend on the columns, not on the frames.
// - render.drag.*: a region dragged continuously on the audio view (a move every 5 ms for 2 s)
//   with the view painted after every move, as the scene graph would; the longest paint and the
//   drawings per second of each layer show whether painting ever waits on a drawing and whether
//   the throttle holds. render.drag1000.* is the same drag among 1,000 other named regions, every
//   one of which the waveform layer draws.
#include "core/data/AudioModel.h"
#include "playback/PlayerModel.h"
#include "render/WaveformRenderer.h"
#include "samples/Sample.h"
#include "samples/SampleListModel.h"
#include "settings/OndrelleSettings.h"
#include "viewport/SampleController.h"
#include "viewport/ViewportController.h"
#include "viewport/ViewportModel.h"
#include "views/AudioView.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace {

constexpr int SampleRate = 44100;
constexpr int ViewWidth = 1920;
constexpr int ViewHeight = 400;
constexpr int Rounds = 7;

using Block = QSharedPointer<const AudioBlock>;
using Summary = QSharedPointer<const QList<MinMaxPair>>;

// Something waveform-like, cheap to make for a long file.
QList<float> makeBlock(qint64 frames)
{
    QList<float> values(frames);
    float* data = values.data();
    quint32 state = 12345;
    for (qint64 i = 0; i < frames; ++i) {
        state = state * 1664525u + 1013904223u;
        const float noise = float(state >> 8) / float(1 << 24) - 0.5f;
        data[i] = 0.6f * std::sin(float(i) * 0.0314f) + 0.4f * noise;
    }
    return values;
}

QList<MinMaxPair> makeSummary(const QList<float>& values)
{
    QList<MinMaxPair> summary;
    summary.reserve(values.size() / SummaryBucketFrames);
    for (qsizetype b = 0; b + SummaryBucketFrames <= values.size(); b += SummaryBucketFrames) {
        const auto [lo, hi]
            = std::minmax_element(values.begin() + b, values.begin() + b + SummaryBucketFrames);
        summary.append({ *lo, *hi });
    }
    return summary;
}

// The exponent the viewport controller's reset picks: the whole file with 1 % to spare.
int fullyZoomedOut(qint64 frames)
{
    return int(std::ceil(std::log2(double(frames) / ViewWidth * 1.01)));
}

// Best wall-clock milliseconds of drawing the full-waveform layer over the whole file.
double bestRenderMs(qint64 frames)
{
    // One block serves both channels: the cost is the same and the memory half.
    const Block block = Block::create(makeBlock(frames));
    const Summary summary = Summary::create(makeSummary(block->toFloatList()));

    WaveformRenderingContext ctx;
    ctx.rect = QRect(0, 0, ViewWidth, ViewHeight);
    ctx.textColor = Qt::black;
    ctx.baseColor = Qt::white;
    ctx.framesPerPixelExp = fullyZoomedOut(frames);
    ctx.framesPerPixel = std::pow(2.0, ctx.framesPerPixelExp);
    ctx.viewStart = 0;
    ctx.viewEnd = std::min<qint64>(qint64(ctx.framesPerPixel * ViewWidth), frames);
    ctx.sampleRate = SampleRate;
    ctx.leftBlock = block;
    ctx.rightBlock = block;
    ctx.leftSummary = summary;
    ctx.rightSummary = summary;
    ctx.waveformColor = QColor(0, 114, 178);

    WaveformRenderer renderer;
    double best = std::numeric_limits<double>::max();
    for (int round = 0; round < Rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        const QImage image = renderer.render(ctx);
        best = std::min(best, timer.nsecsElapsed() / 1e6);
        if (image.isNull())
            return -1.0;
    }
    return best;
}

void lengthRatio()
{
    const double oneMinute = bestRenderMs(qint64(SampleRate) * 60);
    const double sixtyMinutes = bestRenderMs(qint64(SampleRate) * 60 * 60);
    std::printf("render.length_ratio: %.2f (target <= 1.5)\n", sixtyMinutes / oneMinute);
    std::printf("render.length_ms: %.2f (60 min) / %.2f (1 min) at exponents %d and %d\n",
        sixtyMinutes, oneMinute, fullyZoomedOut(qint64(SampleRate) * 3600),
        fullyZoomedOut(qint64(SampleRate) * 60));
}

void sendMouse(QObject* target, QEvent::Type type, QPointF pos)
{
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease
        ? Qt::MouseButtons(Qt::NoButton)
        : Qt::MouseButtons(Qt::LeftButton);
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, pos, pos, button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
}

void dragInteraction(int otherRegions, const char* prefix)
{
    SampleListModel samples;
    AudioModel audio;
    QObject::connect(&audio, &AudioModel::audioReplaced, &samples, &SampleListModel::resetForAudio);
    QObject::connect(
        &audio, &AudioModel::frameCountKnown, &samples, &SampleListModel::setAudioFrameCount);
    PlayerModel player(&audio, &samples, nullptr);
    ViewportModel viewport(&audio, &samples, nullptr);
    ViewportController viewportCtrl(&viewport, &player, &audio, &samples, nullptr);
    SampleController sampleCtrl(&viewport, &samples, &audio, nullptr);

    AudioView view;
    view.setSize(QSizeF(ViewWidth, ViewHeight));
    view.setViewportCtrl(&viewportCtrl);
    view.setViewportModel(&viewport);
    view.setAudioModel(&audio);
    view.setSampleListModel(&samples);
    view.setSampleCtrl(&sampleCtrl);

    // Ten minutes of audio, loaded as the loader delivers it.
    const qint64 frames = qint64(SampleRate) * 600;
    const QList<float> block = makeBlock(frames);
    AudioMetadata meta;
    meta.filename = QStringLiteral("/bench/generated.wav");
    meta.sampleRate = SampleRate;
    meta.channelCount = 2;
    meta.decoderDurationMs = frames * 1000 / SampleRate;
    audio.setMetadata(meta);
    audio.setWaveForm(block, block);
    const QList<MinMaxPair> summary = makeSummary(block);
    audio.setSummary(summary, summary);
    audio.loadingFinished();

    // Half-second regions every 0.6 s from the start, the dragged one added over them last.
    for (int i = 0; i < otherRegions; ++i) {
        samples.addSample(qint64(SampleRate) * 6 * i / 10);
        Sample* other = samples.selectedSample();
        other->setDurationMode(Sample::FreeDuration);
        other->setDuration(qint64(SampleRate) / 2);
    }

    // A four-second region, shown as the focus request would, with its loop preview drawn.
    samples.addSample(qint64(SampleRate) * 120);
    Sample* sample = samples.selectedSample();
    sample->setDurationMode(Sample::FreeDuration);
    sample->setDuration(qint64(SampleRate) * 4);
    const qint64 start = sample->start();
    viewportCtrl.fitRange(start - SampleRate * 2, start + SampleRate * 20, ViewWidth);
    view.setPlayerModel(&player);

    QImage target(ViewWidth, ViewHeight, QImage::Format_ARGB32_Premultiplied);
    const auto paintOnce = [&] {
        QElapsedTimer timer;
        timer.start();
        QPainter painter(&target);
        view.paint(&painter);
        painter.end();
        return timer.nsecsElapsed() / 1e6;
    };

    // Let the first images arrive before measuring.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 400)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);

    const int pressX = viewport.frameToPixel(start + SampleRate * 2);
    sendMouse(&view, QEvent::MouseButtonPress, QPointF(pressX, ViewHeight / 2));
    if (sampleCtrl.mode() != SampleController::DragSample) {
        std::printf("%s.max_paint_ms: skipped (the press did not grab the region)\n", prefix);
        return;
    }

    const quint64 waveformBefore = view.waveformLayer().drawingCount();
    const quint64 sampleBefore = view.sampleLayer().drawingCount();
    double longestPaint = 0.0;
    int moves = 0;
    QElapsedTimer clock;
    clock.start();
    QTimer mover;
    mover.setTimerType(Qt::PreciseTimer);
    mover.setInterval(5);
    QObject::connect(&mover, &QTimer::timeout, [&] {
        // Back and forth over 200 pixels, so the region stays inside the view.
        const int phase = moves % 80;
        const int offset = phase < 40 ? phase * 5 : (80 - phase) * 5;
        sendMouse(&view, QEvent::MouseMove, QPointF(pressX + 3 + offset, ViewHeight / 2));
        ++moves;
        longestPaint = std::max(longestPaint, paintOnce());
    });
    mover.start();
    while (clock.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    mover.stop();
    const double seconds = clock.nsecsElapsed() / 1e9;
    sendMouse(&view, QEvent::MouseButtonRelease, QPointF(pressX, ViewHeight / 2));

    const double waveformRate = (view.waveformLayer().drawingCount() - waveformBefore) / seconds;
    const double sampleRate = (view.sampleLayer().drawingCount() - sampleBefore) / seconds;
    std::printf(
        "%s.max_paint_ms: %.2f (target < 8; %d moves painted)\n", prefix, longestPaint, moves);
    std::printf("%s.drawings_per_s: %.1f (target <= 10; waveform layer %.1f, sample "
                "layer %.1f)\n",
        prefix, std::max(waveformRate, sampleRate), waveformRate, sampleRate);
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    lengthRatio();
    dragInteraction(0, "render.drag");
    dragInteraction(1000, "render.drag1000");
    return 0;
}
