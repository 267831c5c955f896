// The cost of one tempo estimate over a 20-second region of a drum track at 44.1 kHz, as the
// sample editor's BPM button asks for it (the region played as a loop) and as a new region
// asks for it (the music around its start), best of 5 each. Printed side by side with the
// previous estimate, a peak-envelope autocorrelation, timed on the same audio in the same run.
// Then the beat grid of a whole 10-minute track and the loops proposed from it, as a window's
// worker computes them once the audio has loaded, best of 3; and the GUI thread's longest
// stall while a window's grid finds both on its workers and adds the loops.
#include "core/data/AudioAnalyzer.h"
#include "core/data/AudioModel.h"
#include "core/data/BeatGridAnalyzer.h"
#include "core/data/LoopFinder.h"
#include "samples/SampleListModel.h"
#include "viewport/MusicGrid.h"

#include "StallMeter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>

namespace {

constexpr int Rate = 44100;
constexpr int Rounds = 5;
constexpr int GridRounds = 3;

// Kick and snare on alternate beats with hats on the eighths, at 126 BPM.
QList<float> drums(qint64 seconds)
{
    const qint64 frames = seconds * Rate;
    QList<float> block(frames, 0.0f);
    const double beat = 60.0 / 126.0 * Rate;
    quint32 noise = 1;
    for (qint64 hit = 0; hit * beat / 2 < frames; ++hit) {
        const auto at = qint64(hit * beat / 2);
        const bool onBeat = hit % 2 == 0;
        const bool kick = hit % 4 == 0;
        for (qint64 i = 0; i < Rate / 5 && at + i < frames; ++i) {
            const double t = double(i) / Rate;
            noise = noise * 1664525u + 1013904223u;
            const double white = double(noise >> 8) / double(1 << 24) - 0.5;
            const double body = kick ? std::sin(2 * M_PI * 60 * t) * std::exp(-t / 0.08)
                : onBeat             ? white * std::exp(-t / 0.06)
                                     : 0.3 * white * std::exp(-t / 0.015);
            block[at + i] += float(0.8 * body);
        }
    }
    return block;
}

// The previous estimate: a 32-frame peak envelope, its circular autocorrelation planned per
// call, the first largest lag of 40 to 200 BPM refined by a parabola.
double previousEstimate(const QList<float>& left, const QList<float>& right, qint64 from)
{
    const qint64 w0 = std::max<qint64>(from - 10LL * Rate, 0);
    const qint64 w1 = std::min<qint64>(w0 + 20LL * Rate, left.size());
    const int n = int(w1 - w0) / 32;
    double* a = fftw_alloc_real(size_t(n));
    fftw_complex* spectrum = fftw_alloc_complex(size_t(n / 2 + 1));
    fftw_plan forward = fftw_plan_dft_r2c_1d(n, a, spectrum, FFTW_ESTIMATE);
    fftw_plan inverse = fftw_plan_dft_c2r_1d(n, spectrum, a, FFTW_ESTIMATE);
    for (int k = 0; k < n; ++k) {
        float peak = 0.0f;
        for (qint64 f = w0 + 32LL * k; f < w0 + 32LL * k + 32; ++f)
            peak = std::max({ peak, std::fabs(left[f]), std::fabs(right[f]) });
        a[k] = peak;
    }
    fftw_execute(forward);
    for (int i = 0; i < n / 2 + 1; ++i) {
        spectrum[i][0] = spectrum[i][0] * spectrum[i][0] + spectrum[i][1] * spectrum[i][1];
        spectrum[i][1] = 0.0;
    }
    fftw_execute(inverse);
    const double perMinute = double(Rate) / 32 * 60.0;
    const int minLag = int(perMinute / 200 + 0.5);
    const int maxLag = int(perMinute / 40 + 0.5);
    int best = minLag;
    for (int i = minLag; i < n && i <= maxLag; ++i)
        if (a[i] > a[best])
            best = i;
    const double lag
        = best + (a[best - 1] - a[best + 1]) / (2.0 * (a[best - 1] - 2.0 * a[best] + a[best + 1]));
    fftw_destroy_plan(forward);
    fftw_destroy_plan(inverse);
    fftw_free(a);
    fftw_free(spectrum);
    return std::round(perMinute / lag * 100.0) / 100.0;
}

double bestMs(const std::function<double()>& estimate, double& result, int rounds = Rounds)
{
    double best = std::numeric_limits<double>::max();
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer clock;
        clock.start();
        result = estimate();
        best = std::min(best, clock.nsecsElapsed() / 1e6);
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QList<float> block = drums(40);
    AudioModel model;
    AudioMetadata meta;
    meta.filename = QStringLiteral("/music/drums.wav");
    meta.sampleRate = Rate;
    meta.channelCount = 2;
    meta.decoderDurationMs = block.size() * 1000 / Rate;
    model.setMetadata(meta);
    model.setWaveForm(block, block);
    model.loadingFinished();
    AudioAnalyzer analyzer(&model);

    // The region from 10 s to 30 s; the surroundings of its start are 0 to 20 s, which the
    // previous estimate read too.
    const qint64 from = 10LL * Rate;
    const qint64 to = 30LL * Rate;
    double loopBpm = 0.0;
    double freeBpm = 0.0;
    double previousBpm = 0.0;
    const double loopMs = bestMs([&] { return analyzer.estimateLoopBpm(from, to).bpm; }, loopBpm);
    const double freeMs = bestMs([&] { return analyzer.estimateBpm(from); }, freeBpm);
    const double previousMs
        = bestMs([&] { return previousEstimate(block, block, from); }, previousBpm);

    std::printf("tempo.ms_per_20s_region: %.2f (target <= 10; previous estimate %.2f ms)\n", loopMs,
        previousMs);
    std::printf("tempo.ms_per_20s_surroundings: %.2f (target <= 10; previous estimate %.2f ms)\n",
        freeMs, previousMs);
    std::printf("tempo.estimates: region %.2f BPM, surroundings %.2f BPM, previous %.2f BPM "
                "(the track is at 126)\n",
        loopBpm, freeBpm, previousBpm);

    const QList<float> track = drums(600);
    const AudioBlock trackBlock(track);
    const TempoEstimator::Audio audio { &trackBlock, &trackBlock, track.size(), Rate };
    BeatGridAnalyzer gridAnalyzer;
    LoopFinder finder;
    BeatGrid grid;
    double beats = 0.0;
    double loops = 0.0;
    const double gridMs = bestMs(
        [&] {
            grid = gridAnalyzer.analyse(audio);
            return double(grid.beats.size());
        },
        beats, GridRounds);
    const double loopsMs
        = bestMs([&] { return double(finder.find(audio, grid).size()); }, loops, GridRounds);
    std::printf("grid.ms_per_10min: %.1f (target <= 250; %.0f beats, %lld sections, %.2f BPM)\n",
        gridMs, beats, qint64(grid.sections.size()),
        grid.sections.isEmpty() ? 0.0 : grid.sections.first().bpm);
    std::printf(
        "findloops.ms_per_10min: %.1f (target <= 500; %.0f loops proposed)\n", loopsMs, loops);

    // A window's side: its grid searched once the audio has loaded, then Find Loops, both on
    // workers, and the found regions added on this thread, with a 1 ms tick measuring it.
    SampleListModel list;
    AudioModel window;
    QObject::connect(&window, &AudioModel::audioReplaced, &list, &SampleListModel::resetForAudio);
    QObject::connect(
        &window, &AudioModel::frameCountKnown, &list, &SampleListModel::setAudioFrameCount);
    MusicGrid musicGrid(&window, &list, nullptr);
    QEventLoop wait;
    QObject::connect(&musicGrid, &MusicGrid::loopsFound, &wait, [&](int) { wait.quit(); });
    // A search that ends without a grid ends the measurement too.
    bool searched = false;
    QObject::connect(&musicGrid, &MusicGrid::statusChanged, &wait, [&] {
        searched = searched || musicGrid.analysing();
        if (searched && !musicGrid.analysing() && !musicGrid.hasGrid())
            wait.exit(1);
    });
    QObject::connect(&musicGrid, &MusicGrid::gridChanged, &musicGrid, [&] {
        if (musicGrid.hasGrid())
            musicGrid.findLoops();
    });
    QTimer::singleShot(60000, &wait, [&] { wait.exit(1); });
    StallMeter stall;
    stall.start();
    QTimer::singleShot(0, &window, [&] {
        AudioMetadata trackMeta = meta;
        trackMeta.decoderDurationMs = track.size() * 1000 / Rate;
        window.setMetadata(trackMeta);
        window.setWaveForm(track, track);
        window.loadingFinished();
        musicGrid.handleAudioLoaded();
    });
    const bool found = wait.exec() == 0;
    std::printf("grid.max_stall_ms: %.1f (target < 16; grid and Find Loops on a window, %lld "
                "loops added%s)\n",
        stall.longest(), qint64(list.rowCount()), found ? "" : ", timed out");
    return found ? 0 : 1;
}
