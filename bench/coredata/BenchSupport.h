#pragma once

#include "core/data/AudioFileHeader.h"
#include "core/data/AudioLoader.h"

#include <QAudioBuffer>
#include <QAudioDecoder>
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

// Writes minutes of stereo music-like audio at 44.1 kHz in the given libsndfile format,
// chunk by chunk so the whole signal is never held. Empty string on failure.
inline QString writeLongFile(const QString& path, double minutes, int format)
{
    constexpr int rate = 44100;
    SF_INFO info {};
    info.samplerate = rate;
    info.channels = 2;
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
            data[2 * i] = l;
            data[2 * i + 1] = r;
        }
        ok = sf_writef_float(file, data.data(), n) == n;
    }
    sf_close(file);
    return ok ? path : QString();
}

// Seconds the loader takes from loadFile to loadingFinished; negative on failure.
inline double timeLoader(const QString& path, qint64* frames = nullptr)
{
    AudioLoader loader;
    QEventLoop loop;
    bool ok = false;
    QObject::connect(
        &loader, &AudioLoader::waveformReady, [&](const QList<float>& left, const QList<float>&) {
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

// Seconds a bare decoder needs to hand over every buffer of the file, asked for the same
// output format the loader asks for; negative on failure.
inline double timeBareDecoder(const QString& path)
{
    QAudioDecoder decoder;
    const AudioFileHeader header = AudioFileHeader::read(path);
    if (header.isKnown() && !header.nativeDecodes) {
        QAudioFormat format;
        format.setSampleFormat(QAudioFormat::Float);
        format.setSampleRate(header.sampleRate);
        format.setChannelCount(header.channelCount);
        decoder.setAudioFormat(format);
    }
    decoder.setSource(QUrl::fromLocalFile(path));
    QEventLoop loop;
    bool ok = false;
    qint64 bytes = 0;
    QObject::connect(
        &decoder, &QAudioDecoder::bufferReady, [&] { bytes += decoder.read().byteCount(); });
    QObject::connect(&decoder, &QAudioDecoder::finished, [&] {
        ok = bytes > 0;
        loop.quit();
    });
    QObject::connect(&decoder, qOverload<QAudioDecoder::Error>(&QAudioDecoder::error),
        [&](QAudioDecoder::Error) {
            std::fprintf(stderr, "decoder failed: %s\n", qPrintable(decoder.errorString()));
            loop.quit();
        });
    QElapsedTimer clock;
    clock.start();
    decoder.start();
    loop.exec();
    const double seconds = clock.nsecsElapsed() / 1e9;
    return ok ? seconds : -1.0;
}

} // namespace BenchSupport
