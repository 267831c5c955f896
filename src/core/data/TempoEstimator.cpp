#include "core/data/TempoEstimator.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <system_error>
#include <thread>

namespace {

constexpr double NominalHopSeconds = 0.0058;
constexpr int WindowHops = 4;
constexpr double MagnitudeCompression = 100.0;
constexpr double AverageSeconds = 0.25;
constexpr double MinBpm = 60.0;
constexpr double MaxBpm = 200.0;
constexpr double GridStep = 1.001;
// Longer stretches are analysed with a wider hop: the cost stays bounded, a 95-second loop
// is already far longer than any a user trims.
constexpr qint64 MaxEnvelopeFrames = 16384;
// Threads for the spectrogram of a long stretch: a 20-second one gets three.
constexpr qint64 MinFramesPerWorker = 1024;
constexpr qint64 MaxWorkers = 4;

constexpr int MaxCombTeeth = 4;
constexpr double PowerOfTwoBonus = 0.1;
constexpr double ThreeTimesPowerOfTwoBonus = 0.05;
constexpr double MinLoopScore = 0.05;
constexpr double FreeScoreMargin = 0.05;
constexpr double OctaveTolerance = 0.015;
constexpr double WeakFreePeak = 0.15;
constexpr double LengthRuleBpm = 120.0;

bool isPowerOfTwo(int n) { return n > 0 && (n & (n - 1)) == 0; }

bool isThreeTimesPowerOfTwo(int n) { return n % 3 == 0 && isPowerOfTwo(n / 3); }

int nextPowerOfTwo(qint64 n)
{
    int p = 1;
    while (p < n)
        p *= 2;
    return p;
}

// Catmull-Rom interpolation of values at a fractional index inside [0, size - 1]: smooth
// enough that a peak between two lags still shows on a fine grid.
double interpolate(const std::vector<double>& values, double at)
{
    const auto last = qint64(values.size()) - 1;
    if (at <= 0.0)
        return values.front();
    if (at >= double(last))
        return values.back();
    const auto i = qint64(at);
    const double t = at - double(i);
    const double p1 = values[size_t(i)];
    const double p2 = values[size_t(i + 1)];
    const double p0 = i > 0 ? values[size_t(i - 1)] : p1;
    const double p3 = i + 2 <= last ? values[size_t(i + 2)] : p2;
    return p1
        + 0.5 * t
        * (p2 - p0 + t * (2.0 * p0 - 5.0 * p1 + 4.0 * p2 - p3 + t * (3.0 * (p1 - p2) + p3 - p0)));
}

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

// The mean of two channels, each at full scale, weighted by window.
template <typename Left, typename Right>
void windowedMono(
    const Left* l, const Right* r, float peak, const float* window, int count, float* signal)
{
    for (int i = 0; i < count; ++i) {
        signal[i] = 0.5f * (AudioBlock::toFloat(l[i]) / peak + AudioBlock::toFloat(r[i]) / peak)
            * window[i];
    }
}

// Where the frames of the spectrogram come from.
struct FrameSource
{
    const TempoEstimator::Audio& audio;
    qint64 from;
    qint64 to;
    bool circular; // frames past either end of the stretch wrap into it
    double hop;
    int windowSize;
    const float* window;

    // The window's worth of mono audio around frame k, weighted by the window.
    void fill(qint64 k, float* signal) const
    {
        const qint64 first = from + std::llround(double(k) * hop) - windowSize / 2;
        const qint64 lo = circular ? from : 0;
        const qint64 hi = circular ? to : audio.frames;
        if (first >= lo && first + windowSize <= hi) {
            audio.left->visit([&](const auto* l) {
                audio.right->visit([&](const auto* r) {
                    windowedMono(l + first, r + first, audio.peak, window, windowSize, signal);
                });
            });
            return;
        }
        const qint64 length = to - from;
        for (int i = 0; i < windowSize; ++i) {
            qint64 f = first + i;
            if (circular) {
                f = (f - from) % length;
                f = from + (f < 0 ? f + length : f);
            }
            const float mono = f >= 0 && f < audio.frames
                ? 0.5f * (audio.left->at(f) / audio.peak + audio.right->at(f) / audio.peak)
                : 0.0f;
            signal[i] = mono * window[i];
        }
    }
};

// The spectral flux of frames [first, last) into flux[first .. last), each frame against the
// one before it. Frame -1, before the first, is the audio before the stretch, or for a loop
// the end of the stretch itself.
void spectralFlux(
    const FrameSource& source, const RealFft& fft, qint64 first, qint64 last, double* flux)
{
    RealFft::Buffers buffers = fft.makeBuffers();
    if (!buffers.signal || !buffers.spectrum)
        return;
    const int bins = fft.bins();
    std::vector<float> previous(static_cast<size_t>(bins));
    std::vector<float> current(static_cast<size_t>(bins));
    const fftwf_complex* spectrum = buffers.spectrum.get();
    for (qint64 k = first - 1; k < last; ++k) {
        source.fill(k, buffers.signal.get());
        fft.forward(buffers);
        float* compressed = current.data();
        for (int b = 0; b < bins; ++b) {
            const float re = spectrum[b][0];
            const float im = spectrum[b][1];
            compressed[b] = re * re + im * im;
        }
        compressMagnitudes(compressed, bins);
        if (k >= first)
            flux[k] = risingSum(compressed, previous.data(), bins);
        std::swap(previous, current);
    }
}

} // namespace

struct TempoEstimator::Analysis
{
    qint64 frames = 0; // envelope values
    double hopSeconds = 0.0;
    std::vector<double> envelope;
    // Linear autocorrelation of the mean-removed envelope, lags 0 .. frames - 1, unnormalised.
    std::vector<double> autocorrelation;
    // The unbiased, normalised autocorrelation on the log grid of lags, from the shortest.
    double shortestLag = 0.0;
    std::vector<double> grid;
    double freeLag = 0.0; // envelope frames; 0 when there is no free tempo
    double freePeak = 0.0;

    double lagAt(double gridIndex) const { return shortestLag * std::pow(GridStep, gridIndex); }
    double bpmOf(double lag) const { return 60.0 / (lag * hopSeconds); }

    // The autocorrelation of the envelope repeated end to end, at any lag, as a fraction of
    // the zero-lag energy.
    double circular(double lag) const
    {
        lag = std::fmod(lag, double(frames));
        if (lag < 0.0)
            lag += double(frames);
        const double mirrored = double(frames) - lag;
        const double sum = interpolate(autocorrelation, lag)
            + (mirrored < double(frames) ? interpolate(autocorrelation, mirrored) : 0.0);
        return sum / autocorrelation.front();
    }

    double comb(double spacing, int teeth) const
    {
        double sum = 0.0;
        for (int k = 1; k <= teeth; ++k)
            sum += circular(k * spacing);
        return sum / teeth;
    }

    // Whether the linear autocorrelation peaks within the tolerance of an octave of lag.
    bool peaksNearOctaveOf(double lag) const
    {
        const double tolerance = std::log2(1.0 + OctaveTolerance);
        for (size_t j = 1; j + 1 < grid.size(); ++j) {
            if (!(grid[j] > grid[j - 1] && grid[j] >= grid[j + 1]))
                continue;
            const double octaves = std::log2(lagAt(double(j)) / lag);
            if (std::abs(octaves - std::round(octaves)) <= tolerance)
                return true;
        }
        return false;
    }
};

RealFft* TempoEstimator::transform(int size)
{
    auto& slot = m_transforms[size];
    if (!slot)
        slot = std::make_unique<RealFft>(size);
    return slot->isValid() ? slot.get() : nullptr;
}

const std::vector<float>& TempoEstimator::hannWindow(int size)
{
    std::vector<float>& window = m_windows[size];
    if (window.empty()) {
        window.resize(size_t(size));
        for (int i = 0; i < size; ++i)
            window[size_t(i)] = float(0.5 - 0.5 * std::cos(2.0 * M_PI * i / size));
    }
    return window;
}

void TempoEstimator::onsetStrength(
    const Audio& audio, qint64 from, qint64 to, bool circular, Analysis& result)
{
    const double nominalHop = NominalHopSeconds * audio.sampleRate;
    const qint64 length = to - from;
    const qint64 frames
        = std::clamp<qint64>(std::llround(double(length) / nominalHop), 1, MaxEnvelopeFrames);
    // A whole number of hops in the stretch, so that a loop's envelope repeats exactly.
    const double hop = double(length) / double(frames);
    // The power of two nearest four hops: other sizes transform several times slower.
    const int windowSize = 1 << std::max(1, int(std::lround(std::log2(WindowHops * nominalHop))));
    result.frames = frames;
    result.hopSeconds = hop / audio.sampleRate;
    result.envelope.assign(size_t(frames), 0.0);

    RealFft* fft = transform(windowSize);
    if (!fft)
        return;
    const FrameSource source { audio, from, to, circular, hop, windowSize,
        hannWindow(windowSize).data() };
    // The spectrogram is most of the cost: long stretches share it out between threads, each
    // with arrays of its own around the one plan.
    const int workers = int(std::clamp<qint64>(frames / MinFramesPerWorker, 1, MaxWorkers));
    std::vector<std::thread> threads;
    std::vector<bool> done(size_t(workers), false);
    const auto chunk = [&](int w) { return frames * w / workers; };
    for (int w = 1; w < workers; ++w) {
        try {
            threads.emplace_back([&, w] {
                spectralFlux(source, *fft, chunk(w), chunk(w + 1), result.envelope.data());
            });
            done[size_t(w)] = true;
        } catch (const std::system_error&) {
            // No thread to be had: this one does that part too.
        }
    }
    spectralFlux(source, *fft, 0, chunk(1), result.envelope.data());
    for (int w = 1; w < workers; ++w) {
        if (!done[size_t(w)])
            spectralFlux(source, *fft, chunk(w), chunk(w + 1), result.envelope.data());
    }
    for (std::thread& thread : threads)
        thread.join();

    // Subtract the local mean over a quarter second and keep what rises above it.
    const qint64 half = std::max<qint64>(1, std::llround(AverageSeconds / result.hopSeconds)) / 2;
    std::vector<double> prefix(size_t(frames) + 1, 0.0);
    for (qint64 k = 0; k < frames; ++k)
        prefix[size_t(k + 1)] = prefix[size_t(k)] + result.envelope[size_t(k)];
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
        rectified[size_t(k)] = std::max(0.0, result.envelope[size_t(k)] - mean);
    }
    result.envelope = std::move(rectified);
}

void TempoEstimator::autocorrelate(Analysis& result)
{
    const qint64 frames = result.frames;
    result.autocorrelation.assign(size_t(frames), 0.0);
    // Zero-padded to at least twice the length: a linear autocorrelation, no wrapped lags.
    RealFft* fft = transform(nextPowerOfTwo(2 * frames));
    if (!fft)
        return;
    double mean = 0.0;
    for (double v : result.envelope)
        mean += v;
    mean /= double(frames);
    float* signal = fft->signal();
    std::fill(signal, signal + fft->size(), 0.0f);
    for (qint64 k = 0; k < frames; ++k)
        signal[k] = float(result.envelope[size_t(k)] - mean);
    fft->forward();
    fftwf_complex* spectrum = fft->spectrum();
    for (int b = 0; b < fft->bins(); ++b) {
        spectrum[b][0] = spectrum[b][0] * spectrum[b][0] + spectrum[b][1] * spectrum[b][1];
        spectrum[b][1] = 0.0f;
    }
    fft->inverse();
    for (qint64 k = 0; k < frames; ++k)
        result.autocorrelation[size_t(k)] = double(signal[k]) / fft->size();
}

bool TempoEstimator::analyse(
    const Audio& audio, qint64 from, qint64 to, bool circular, Analysis& result)
{
    if (!audio.left || !audio.right || audio.sampleRate <= 0)
        return false;
    from = std::max<qint64>(from, 0);
    to = std::min(to, audio.frames);
    // Two beats at the fastest tempo.
    if (double(to - from) < 2.0 * 60.0 / MaxBpm * audio.sampleRate)
        return false;

    onsetStrength(audio, from, to, circular, result);
    autocorrelate(result);
    const std::vector<double>& ac = result.autocorrelation;
    // No onsets at all (silence, a steady tone): nothing to time. The threshold sits far
    // above the transforms' rounding noise.
    double energy = 0.0;
    for (double v : result.envelope)
        energy += v * v;
    if (!(ac.front() > 1e-9 * energy) || !(energy > 1e-12))
        return false;

    // The unbiased autocorrelation over the tempo range on a log grid of lags.
    const double frames = double(result.frames);
    result.shortestLag = 60.0 / MaxBpm / result.hopSeconds;
    const double longestLag = std::min(60.0 / MinBpm / result.hopSeconds, frames - 2.0);
    const double norm = frames / ac.front();
    result.grid.clear();
    for (int j = 0;; ++j) {
        const double lag = result.lagAt(double(j));
        if (lag > longestLag)
            break;
        result.grid.push_back(interpolate(ac, lag) / (frames - lag) * norm);
    }
    if (result.grid.empty())
        return false;

    const auto best = std::max_element(result.grid.begin(), result.grid.end());
    const auto j = std::distance(result.grid.begin(), best);
    double refined = double(j);
    if (j > 0 && j + 1 < qint64(result.grid.size())) {
        const double before = result.grid[size_t(j - 1)];
        const double after = result.grid[size_t(j + 1)];
        const double curvature = before - 2.0 * *best + after;
        if (curvature < 0.0)
            refined += (before - after) / (2.0 * curvature);
    }
    result.freeLag = result.lagAt(refined);
    result.freePeak = *best;
    return true;
}

double TempoEstimator::freeTempo(const Audio& audio, qint64 from, qint64 to)
{
    Analysis analysis;
    // A peak that does not rise above zero is no periodicity in the tempo range.
    if (!analyse(audio, from, to, false, analysis) || !(analysis.freePeak > 0.0))
        return 0.0;
    return analysis.bpmOf(analysis.freeLag);
}

TempoEstimator::Estimate TempoEstimator::loopTempo(const Audio& audio, qint64 from, qint64 to)
{
    Analysis analysis;
    from = std::max<qint64>(from, 0);
    to = std::min(to, audio.frames);
    if (!analyse(audio, from, to, true, analysis))
        return {};
    const double seconds = double(to - from) / audio.sampleRate;
    const double frames = double(analysis.frames);

    int bestBeats = 0;
    double bestScore = -1e300;
    const int fewest = std::max(2, int(std::ceil(seconds * MinBpm / 60.0 - 1e-9)));
    const int most = int(std::floor(seconds * MaxBpm / 60.0 + 1e-9));
    for (int n = fewest; n <= most; ++n) {
        double score = analysis.comb(frames / n, std::min(MaxCombTeeth, n - 1));
        if (isPowerOfTwo(n))
            score += PowerOfTwoBonus;
        else if (isThreeTimesPowerOfTwo(n))
            score += ThreeTimesPowerOfTwoBonus;
        if (score > bestScore) {
            bestScore = score;
            bestBeats = n;
        }
    }

    const double freeBpm = analysis.bpmOf(analysis.freeLag);
    if (bestBeats > 0 && bestScore >= MinLoopScore) {
        const double freeScore
            = analysis.comb(analysis.freeLag, std::min(MaxCombTeeth, bestBeats - 1));
        if (analysis.peaksNearOctaveOf(frames / bestBeats)
            && bestScore >= freeScore - FreeScoreMargin)
            return { 60.0 * bestBeats / seconds, bestBeats };
        return { freeBpm, 0 };
    }
    if (analysis.freePeak < WeakFreePeak) {
        // Nothing in the audio decides: the length does, at the power of two of beats whose
        // tempo is nearest 120 BPM.
        int beats = 1;
        while (std::abs(std::log2(60.0 * beats * 2 / seconds / LengthRuleBpm))
            < std::abs(std::log2(60.0 * beats / seconds / LengthRuleBpm)))
            beats *= 2;
        return { 60.0 * beats / seconds, beats };
    }
    return { freeBpm, 0 };
}
