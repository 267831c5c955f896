#pragma once

#include "core/data/AudioLoader.h"
#include "core/data/AudioModel.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

// Shared by the loading benchmarks: long generated files and the two ways of reading them.
namespace BenchSupport {

// A working folder under ONDRELLE_BENCH_TMP (set by scripts/bench) or the system's; null,
// after saying so, when none can be made.
inline std::unique_ptr<QTemporaryDir> workingDir()
{
    const QString base = qEnvironmentVariable("ONDRELLE_BENCH_TMP", QDir::tempPath());
    auto dir = std::make_unique<QTemporaryDir>(base + QStringLiteral("/coredata-XXXXXX"));
    if (dir->isValid())
        return dir;
    std::fprintf(stderr, "cannot create a working folder\n");
    return nullptr;
}

// Writes minutes of music-like audio at 44.1 kHz in the given libsndfile format, stereo
// unless channels is 1, chunk by chunk so the whole signal is never held. Empty string on
// failure.
inline QString writeLongFile(const QString& path, double minutes, int format, int channels = 2)
{
    constexpr int rate = 44100;
    SF_INFO info {};
    info.samplerate = rate;
    info.channels = channels == 1 ? 1 : 2;
    info.format = format;
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    if (!file) {
        std::fprintf(stderr, "cannot write %s: %s\n", qPrintable(path), sf_strerror(nullptr));
        return {};
    }
    const qint64 frames = qint64(minutes * 60.0 * rate);
    constexpr qint64 chunk = 65536;
    std::vector<float> data(chunk * 2);
    bool ok = true;
    for (qint64 done = 0; ok && done < frames; done += chunk) {
        const qint64 n = std::min(chunk, frames - done);
        for (qint64 i = 0; i < n; ++i) {
            const double t = double(done + i) / rate;
            const double beat = std::exp(-8.0 * std::fmod(t, 0.5));
            const float l = float(0.4 * std::sin(2.0 * M_PI * 220.0 * t) * (0.5 + 0.5 * beat));
            const float r = float(0.3 * std::sin(2.0 * M_PI * 330.0 * t) * (0.5 + 0.5 * beat));
            if (info.channels == 1) {
                data[i] = l;
            } else {
                data[2 * i] = l;
                data[2 * i + 1] = r;
            }
        }
        ok = sf_writef_float(file, data.data(), n) == n;
    }
    sf_close(file);
    return ok ? path : QString();
}

// Seconds the loader takes from loadFile to loadingFinished; negative on failure. The
// audio it hands over is held until the clock has stopped: freeing it is not loading. With
// a model, the loader is connected to it as a window connects them.
inline double timeLoader(const QString& path, qint64* frames = nullptr, AudioModel* model = nullptr)
{
    AudioLoader loader;
    if (model) {
        QObject::connect(&loader, &AudioLoader::metadataReady, model, &AudioModel::setMetadata);
        QObject::connect(&loader, &AudioLoader::waveformReady, model, &AudioModel::setWaveForm);
        QObject::connect(&loader, &AudioLoader::summaryReady, model, &AudioModel::setSummary);
        QObject::connect(
            &loader, &AudioLoader::loadingFinished, model, &AudioModel::loadingFinished);
    }
    QEventLoop loop;
    bool ok = false;
    AudioBlock heldLeft;
    AudioBlock heldRight;
    QObject::connect(
        &loader, &AudioLoader::waveformReady, [&](const AudioBlock& left, const AudioBlock& right) {
            heldLeft = left;
            heldRight = right;
            if (frames)
                *frames = left.size();
        });
    QObject::connect(&loader, &AudioLoader::loadingFinished, [&] {
        ok = true;
        loop.quit();
    });
    QObject::connect(&loader, &AudioLoader::errorOccurred, [&](const QString& message) {
        std::fprintf(stderr, "load failed: %s\n", qPrintable(message));
        loop.quit();
    });
    QElapsedTimer clock;
    clock.start();
    loader.loadFile(QUrl::fromLocalFile(path));
    loop.exec();
    const double seconds = clock.nsecsElapsed() / 1e9;
    return ok ? seconds : -1.0;
}

// Seconds libsndfile, the decoder the loader uses for this file, needs to read it whole
// into one freshly allocated planar float buffer, and nothing else: the floor for having
// the audio in memory. Negative on failure.
inline double timeBareSndfile(const QString& path)
{
    QElapsedTimer clock;
    clock.start();
    SF_INFO info {};
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    if (!file || info.channels <= 0)
        return -1.0;
    const qint64 frames = info.frames;
    std::unique_ptr<float[]> planar(new float[size_t(frames) * 2]);
    float* left = planar.get();
    float* right = left + frames;
    constexpr qint64 chunk = 16384;
    std::vector<float> scratch(size_t(chunk * info.channels));
    qint64 done = 0;
    for (;;) {
        const qint64 n = sf_readf_float(file, scratch.data(), std::min(chunk, frames - done));
        if (n <= 0)
            break;
        for (qint64 i = 0; i < n; ++i) {
            left[done + i] = scratch[size_t(i * info.channels)];
            right[done + i] = scratch[size_t(i * info.channels + (info.channels > 1 ? 1 : 0))];
        }
        done += n;
    }
    sf_close(file);
    const double seconds = clock.nsecsElapsed() / 1e9;
    return done > 0 ? seconds : -1.0;
}

} // namespace BenchSupport
