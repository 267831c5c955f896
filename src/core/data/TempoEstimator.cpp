#include "core/data/TempoEstimator.h"

#include "core/data/OnsetEnvelope.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double NominalHopSeconds = 0.0058;
constexpr double AverageSeconds = 0.25;
constexpr double MinBpm = 60.0;
constexpr double MaxBpm = 200.0;
constexpr double GridStep = 1.001;
// Longer stretches are analysed with a wider hop: the cost stays bounded, a 95-second loop
// is already far longer than any a user trims.
constexpr qint64 MaxEnvelopeFrames = 16384;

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

// Calls inside(i, left, right) with the values as read for each of the count frames from
// first that the audio holds, outside(i) for the others; the blocks' formats are looked at
// once, not per value.
template <typename Inside, typename Outside>
void forEachFrame(
    const TempoEstimator::Audio& audio, qint64 first, int count, Inside inside, Outside outside)
{
    const bool readable = audio.left && audio.right;
    const qint64 begin = readable ? std::clamp<qint64>(-first, 0, count) : count;
    const qint64 end = readable ? std::clamp<qint64>(audio.frames - first, begin, count) : count;
    for (qint64 i = 0; i < begin; ++i)
        outside(int(i));
    if (begin < end) {
        audio.left->visit([&](const auto* l) {
            audio.right->visit([&](const auto* r) {
                for (qint64 i = begin; i < end; ++i)
                    inside(int(i), AudioBlock::toFloat(l[first + i]),
                        AudioBlock::toFloat(r[first + i]));
            });
        });
    }
    for (qint64 i = std::max(begin, end); i < count; ++i)
        outside(int(i));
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

const std::vector<float>& TempoEstimator::window(int size)
{
    std::vector<float>& slot = m_windows[size];
    if (slot.empty())
        slot = OnsetEnvelope::hannWindow(size);
    return slot;
}

void TempoEstimator::onsetStrength(
    const Audio& audio, qint64 from, qint64 to, bool circular, Analysis& result)
{
    const double nominalHop = NominalHopSeconds * audio.sampleRate;
    const qint64 length = to - from;
    const qint64 frames
        = std::clamp<qint64>(std::llround(double(length) / nominalHop), 1, MaxEnvelopeFrames);
    OnsetEnvelope::Options options;
    options.from = from;
    options.to = to;
    options.circular = circular;
    // A whole number of hops in the stretch, so that a loop's envelope repeats exactly.
    options.hop = double(length) / double(frames);
    result.frames = frames;
    result.hopSeconds = options.hop / audio.sampleRate;
    result.envelope.assign(size_t(frames), 0.0);

    const int windowSize = OnsetEnvelope::windowSizeFor(nominalHop);
    RealFft* fft = m_transforms.get(windowSize);
    if (!fft)
        return;
    OnsetEnvelope::Result flux;
    if (!OnsetEnvelope::compute(audio, *fft, window(windowSize).data(), options, flux))
        return;
    result.envelope = std::move(flux.flux);
    // Subtract the local mean over a quarter second and keep what rises above it.
    const qint64 half = std::max<qint64>(1, std::llround(AverageSeconds / result.hopSeconds)) / 2;
    OnsetEnvelope::keepRises(result.envelope, half, circular);
}

void TempoEstimator::autocorrelate(Analysis& result)
{
    const qint64 frames = result.frames;
    result.autocorrelation.assign(size_t(frames), 0.0);
    // Zero-padded to at least twice the length: a linear autocorrelation, no wrapped lags.
    RealFft* fft = m_transforms.get(RealFftCache::powerOfTwoAtLeast(2 * frames));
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

void TempoEstimator::Audio::mono(qint64 first, int count, float* out) const
{
    const float p = peak;
    forEachFrame(
        *this, first, count, [out, p](int i, float l, float r) { out[i] = 0.5f * (l / p + r / p); },
        [out](int i) { out[i] = 0.0f; });
}

void TempoEstimator::Audio::stereo(qint64 first, int count, float* leftOut, float* rightOut) const
{
    const float p = peak;
    forEachFrame(
        *this, first, count,
        [leftOut, rightOut, p](int i, float l, float r) {
            leftOut[i] = l / p;
            rightOut[i] = r / p;
        },
        [leftOut, rightOut](int i) {
            leftOut[i] = 0.0f;
            rightOut[i] = 0.0f;
        });
}
