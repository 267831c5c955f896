#include "core/data/OnsetEnvelope.h"

#include "core/data/RealFft.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <system_error>
#include <thread>

namespace {

constexpr double MagnitudeCompression = 100.0;
// Threads for the spectrogram of a long stretch: a 20-second one gets three.
constexpr qint64 MinFramesPerWorker = 1024;
constexpr qint64 MaxWorkers = 4;
// How often a worker looks at the stop flag.
constexpr qint64 StopCheckFrames = 512;
constexpr double LowestBandHz = 40.0;

// Turns squared magnitudes into log(1 + c |X|) in place. The logarithm is a short series
// accurate to about 1e-5, several times cheaper than the library's over a spectrogram.
void compressMagnitudes(float* values, int count)
{
    constexpr float Ln2 = 0.69314718f;
    for (int i = 0; i < count; ++i) {
        const float x = 1.0f + float(MagnitudeCompression) * std::sqrt(values[i]);
        quint32 bits;
        std::memcpy(&bits, &x, sizeof bits);
        const auto exponent = float(int(bits >> 23) - 127);
        bits = (bits & 0x007fffffu) | 0x3f800000u;
        float mantissa;
        std::memcpy(&mantissa, &bits, sizeof mantissa);
        // ln m = 2 atanh t with t = (m - 1) / (m + 1) in [0, 1/3) for m in [1, 2).
        const float t = (mantissa - 1.0f) / (mantissa + 1.0f);
        const float t2 = t * t;
        const float series
            = 2.0f * t * (1.0f + t2 * (1.0f / 3 + t2 * (1.0f / 5 + t2 * (1.0f / 7))));
        values[i] = exponent * Ln2 + series;
    }
}

// The sum of the positive parts of now - before, in independent partial sums that the
// compiler can keep in vector lanes.
double risingSum(const float* now, const float* before, int count)
{
    constexpr int Lanes = 8;
    float partial[Lanes] = {};
    int i = 0;
    for (; i + Lanes <= count; i += Lanes)
        for (int l = 0; l < Lanes; ++l)
            partial[l] += std::max(0.0f, now[i + l] - before[i + l]);
    double sum = 0.0;
    for (; i < count; ++i)
        sum += std::max(0.0f, now[i] - before[i]);
    for (float p : partial)
        sum += p;
    return sum;
}

// Where the frames of the spectrogram come from.
struct FrameSource
{
    const TempoEstimator::Audio& audio;
    const OnsetEnvelope::Options& options;
    int windowSize;
    const float* window;

    // The window's worth of mono audio around value k, weighted by the window.
    void fill(qint64 k, float* signal) const
    {
        const qint64 from = options.from;
        const qint64 to = options.to;
        qint64 first = from + std::llround(double(k) * options.hop) - windowSize / 2;
        if (!options.circular || (first >= from && first + windowSize <= to)) {
            audio.mono(first, windowSize, signal);
        } else {
            // Wrapped into the stretch, in as few pieces as the stretch's length allows.
            const qint64 length = to - from;
            qint64 offset = (first - from) % length;
            if (offset < 0)
                offset += length;
            for (int done = 0; done < windowSize;) {
                const int piece = int(std::min<qint64>(windowSize - done, length - offset));
                audio.mono(from + offset, piece, signal + done);
                done += piece;
                offset = 0;
            }
        }
        for (int i = 0; i < windowSize; ++i)
            signal[i] *= window[i];
    }
};

struct BandLayout
{
    int lowBins = 0; // bins 1 .. lowBins make the low band
    int midBins = 0; // and bins 1 .. midBins the middle one
    std::vector<int> bandStarts; // bands + 1 bin indices

    BandLayout(const OnsetEnvelope::Options& options, int bins, int sampleRate)
    {
        const double binHz = double(sampleRate) / double(2 * (bins - 1));
        if (options.lowBandHz > 0.0)
            lowBins = std::clamp(int(options.lowBandHz / binHz), 1, bins - 1);
        if (options.midBandHz > 0.0)
            midBins = std::clamp(int(options.midBandHz / binHz), 1, bins - 1);
        if (options.bands > 0) {
            const double top = double(sampleRate) / 2.0;
            for (int b = 0; b <= options.bands; ++b) {
                const double hz
                    = LowestBandHz * std::pow(top / LowestBandHz, double(b) / options.bands);
                const int bin = std::clamp(int(std::lround(hz / binHz)), 1, bins);
                bandStarts.push_back(
                    bandStarts.empty() ? bin : std::max(bin, bandStarts.back() + 1));
            }
            for (int& start : bandStarts)
                start = std::min(start, bins);
        }
    }
};

// Values [first, last) of every series, each frame against the one before it. Frame -1,
// before the first, is the audio before the stretch, or for a loop its end.
bool spectralFlux(const FrameSource& source, const RealFft& fft, const BandLayout& layout,
    qint64 first, qint64 last, OnsetEnvelope::Result& result, const std::atomic<bool>* stop)
{
    RealFft::Buffers buffers = fft.makeBuffers();
    if (!buffers.signal || !buffers.spectrum)
        return false;
    const int bins = fft.bins();
    const int bands = source.options.bands;
    std::vector<float> previous(static_cast<size_t>(bins));
    std::vector<float> current(static_cast<size_t>(bins));
    const fftwf_complex* spectrum = buffers.spectrum.get();
    for (qint64 k = first - 1; k < last; ++k) {
        if (stop && (k - first) % StopCheckFrames == 0 && stop->load(std::memory_order_relaxed))
            return false;
        source.fill(k, buffers.signal.get());
        fft.forward(buffers);
        float* compressed = current.data();
        for (int b = 0; b < bins; ++b) {
            const float re = spectrum[b][0];
            const float im = spectrum[b][1];
            compressed[b] = re * re + im * im;
        }
        compressMagnitudes(compressed, bins);
        if (k >= first) {
            result.flux[size_t(k)] = risingSum(compressed, previous.data(), bins);
            if (layout.lowBins > 0)
                result.lowFlux[size_t(k)]
                    = risingSum(compressed + 1, previous.data() + 1, layout.lowBins);
            if (layout.midBins > 0)
                result.midFlux[size_t(k)]
                    = risingSum(compressed + 1, previous.data() + 1, layout.midBins);
            for (int band = 0; band < bands; ++band) {
                const int a = layout.bandStarts[size_t(band)];
                const int b = layout.bandStarts[size_t(band) + 1];
                float sum = 0.0f;
                for (int i = a; i < b; ++i)
                    sum += compressed[i];
                result.bands[size_t(k * bands + band)] = b > a ? sum / float(b - a) : 0.0f;
            }
        }
        std::swap(previous, current);
    }
    return true;
}

} // namespace

int OnsetEnvelope::windowSizeFor(double hop)
{
    return 1 << std::max(1, int(std::lround(std::log2(4.0 * hop))));
}

std::vector<float> OnsetEnvelope::hannWindow(int size)
{
    std::vector<float> window(size_t(std::max(size, 0)));
    for (int i = 0; i < size; ++i)
        window[size_t(i)] = float(0.5 - 0.5 * std::cos(2.0 * M_PI * i / size));
    return window;
}

bool OnsetEnvelope::compute(const TempoEstimator::Audio& audio, const RealFft& fft,
    const float* window, const Options& options, Result& result, const std::atomic<bool>* stop)
{
    const qint64 length = options.to - options.from;
    const qint64 frames = std::max<qint64>(1, std::llround(double(length) / options.hop));
    result.frames = frames;
    result.hopSeconds = options.hop / audio.sampleRate;
    result.flux.assign(size_t(frames), 0.0);
    result.lowFlux.assign(options.lowBandHz > 0.0 ? size_t(frames) : 0, 0.0);
    result.midFlux.assign(options.midBandHz > 0.0 ? size_t(frames) : 0, 0.0);
    result.bands.assign(size_t(frames * std::max(options.bands, 0)), 0.0f);
    if (length <= 0)
        return false;

    const FrameSource source { audio, options, fft.size(), window };
    const BandLayout layout(options, fft.bins(), audio.sampleRate);
    // The spectrogram is most of the cost: long stretches share it out between threads, each
    // with arrays of its own around the one plan.
    const int workers = int(std::clamp<qint64>(frames / MinFramesPerWorker, 1, MaxWorkers));
    std::vector<std::thread> threads;
    std::vector<char> started(size_t(workers), 0);
    std::vector<char> succeeded(size_t(workers), 0);
    const auto chunk = [&](int w) { return frames * w / workers; };
    const auto run = [&](int w) {
        succeeded[size_t(w)]
            = spectralFlux(source, fft, layout, chunk(w), chunk(w + 1), result, stop) ? 1 : 0;
    };
    for (int w = 1; w < workers; ++w) {
        try {
            threads.emplace_back(run, w);
            started[size_t(w)] = 1;
        } catch (const std::system_error&) {
            // No thread to be had: this one does that part too.
        }
    }
    run(0);
    for (int w = 1; w < workers; ++w) {
        if (!started[size_t(w)])
            run(w);
    }
    for (std::thread& thread : threads)
        thread.join();
    return std::all_of(succeeded.begin(), succeeded.end(), [](char ok) { return ok != 0; });
}

void OnsetEnvelope::keepRises(std::vector<double>& values, qint64 half, bool circular)
{
    const auto frames = qint64(values.size());
    std::vector<double> prefix(size_t(frames) + 1, 0.0);
    for (qint64 k = 0; k < frames; ++k)
        prefix[size_t(k + 1)] = prefix[size_t(k)] + values[size_t(k)];
    const auto sumOver = [&](qint64 a, qint64 b) { return prefix[size_t(b)] - prefix[size_t(a)]; };
    std::vector<double> rectified(static_cast<size_t>(frames));
    for (qint64 k = 0; k < frames; ++k) {
        double mean;
        if (circular && 2 * half + 1 <= frames) {
            const qint64 a = k - half;
            const qint64 b = k + half + 1;
            double sum = sumOver(std::max<qint64>(a, 0), std::min(b, frames));
            if (a < 0)
                sum += sumOver(frames + a, frames);
            if (b > frames)
                sum += sumOver(0, b - frames);
            mean = sum / double(2 * half + 1);
        } else {
            const qint64 a = std::max<qint64>(k - half, 0);
            const qint64 b = std::min(k + half + 1, frames);
            mean = sumOver(a, b) / double(b - a);
        }
        rectified[size_t(k)] = std::max(0.0, values[size_t(k)] - mean);
    }
    values = std::move(rectified);
}
