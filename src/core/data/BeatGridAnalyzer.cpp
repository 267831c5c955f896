#include "core/data/BeatGridAnalyzer.h"

#include "core/data/OnsetEnvelope.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

namespace {

constexpr double HopSeconds = 0.0058;
constexpr double LowBandHz = 150.0;
constexpr double LowWeight = 0.5;
constexpr double AverageSeconds = 0.25;
constexpr double MinBpm = 60.0;
constexpr double MaxBpm = 200.0;
// The tempo reading prefers this range; the beat level follows the audio outside it only
// when the onsets leave no doubt.
constexpr double PreferredMinBpm = 80.0;
constexpr double PreferredMaxBpm = 160.0;
constexpr double PeriodStep = 1.005;
constexpr double LagTolerance = 0.004;
constexpr double PriorCentreBpm = 120.0;
constexpr double PriorOctaves = 1.0;
constexpr double TempogramSeconds = 8.0;
constexpr double TempogramStepSeconds = 2.0;
constexpr double ShortestSeconds = 3.0;
// The levels a period's repetition is scored at, in beats (the beat, the half bar, the bar
// of 4/4) and how much each counts: drums repeat at the bar above all.
struct Metre
{
    int beats;
    double weight;
};
constexpr Metre Metres[] = { { 1, 1.0 }, { 2, 1.0 }, { 4, 2.0 } };
// Viterbi costs over the tempogram, per step of the period grid and for any jump.
constexpr double StepCost = 0.02;
constexpr double JumpCost = 0.25;
// How strongly successive beats keep one period apart (against onsets in units of their
// standard deviation).
constexpr double Tightness = 1000.0;
// A window whose metrical repetition stays below this has no steady pulse.
constexpr double PulseThreshold = 0.1;
// A file gets a grid only where some window repeats this clearly: speech and random hits
// stay below three quarters of it, real drum loops reach a third more.
constexpr double SteadyPulse = 0.2;
constexpr int FewestBeats = 8;
constexpr qint64 SmoothingReach = 2; // values either side, in a triangle
constexpr double MinHitFluxPerBin = 0.1;
// A beat at either end of the music needs an onset this strong against a typical beat's.
constexpr double EdgeStrength = 0.15;
constexpr double SectionChange = 0.04;
constexpr int MinFitBeats = 4;
constexpr int FitBeats = 12;
constexpr int SmoothingBeats = 4;
constexpr double StartBonus = 0.25;
constexpr double BodyBandHz = 2000.0;
constexpr double DoubleRatio = 0.6;
constexpr double LooseDoubleRatio = 0.4;
constexpr double StrictDoubleRatio = 0.75;
constexpr double FasterBarRepetition = 0.85;
constexpr double HalveRatio = 0.4;
constexpr double LooseHalveRatio = 0.75;
constexpr double OffBeatRatio = 1.15;
// The first onset of the music counts as one of this strength against a typical beat's.
constexpr double StartStrength = 0.1;
constexpr double StartShiftRatio = 0.3;
constexpr double StartShiftTolerance = 0.1;
// Where the flux of a hit peaks against the hit's start, in seconds.
constexpr double OnsetLatencySeconds = 0.005;

double interpolateLinear(const std::vector<double>& values, double at)
{
    if (at <= 0.0)
        return values.front();
    const auto i = size_t(at);
    if (i + 1 >= values.size())
        return values.back();
    const double t = at - double(i);
    return values[i] * (1.0 - t) + values[i + 1] * t;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    const auto mid = values.begin() + qsizetype(values.size() / 2);
    std::nth_element(values.begin(), mid, values.end());
    return *mid;
}

void normalise(std::vector<double>& values)
{
    double sum = 0.0;
    double squares = 0.0;
    for (double v : values) {
        sum += v;
        squares += v * v;
    }
    const double n = double(values.size());
    const double deviation = std::sqrt(std::max(0.0, squares / n - (sum / n) * (sum / n)));
    if (deviation > 0.0)
        for (double& v : values)
            v /= deviation;
}

// The largest of values around a lag, within the step of the period grid: an exactly
// periodic pattern has peaks a value wide, which a lag a fraction off would miss.
double peakAround(const std::vector<double>& values, double lag)
{
    const double reach = std::max(1.0, LagTolerance * lag);
    const auto first = qint64(std::max(0.0, std::ceil(lag - reach)));
    const auto last = std::min<qint64>(qint64(values.size()) - 1, qint64(std::floor(lag + reach)));
    double best = interpolateLinear(values, lag);
    for (qint64 k = first; k <= last; ++k)
        best = std::max(best, values[size_t(k)]);
    return best;
}

// The strongest value within reach of index at.
double peakNear(const std::vector<double>& values, double at, int reach)
{
    const auto centre = qint64(std::lround(at));
    double best = 0.0;
    for (qint64 k = centre - reach; k <= centre + reach; ++k)
        if (k >= 0 && k < qint64(values.size()))
            best = std::max(best, values[size_t(k)]);
    return best;
}

// How closely values[from, to) repeat after lag values: the correlation of the stretch with
// itself shifted, 1 for an exact repetition. The best of the whole lags around lag, as an
// exactly timed pattern repeats at one value and not at its neighbours.
double repetition(const std::vector<double>& values, double from, double to, double lag)
{
    double best = 0.0;
    for (qint64 shift = qint64(std::floor(lag)); shift <= qint64(std::ceil(lag)); ++shift) {
        const auto a = std::max<qint64>(0, qint64(from));
        const auto b = std::min<qint64>(qint64(to), qint64(values.size())) - shift;
        if (shift <= 0 || b - a < 2)
            continue;
        double mean = 0.0;
        for (qint64 k = a; k < b + shift; ++k)
            mean += values[size_t(k)];
        mean /= double(b + shift - a);
        double cross = 0.0, first = 0.0, second = 0.0;
        for (qint64 k = a; k < b; ++k) {
            const double x = values[size_t(k)] - mean;
            const double y = values[size_t(k + shift)] - mean;
            cross += x * y;
            first += x * x;
            second += y * y;
        }
        if (first > 0.0 && second > 0.0)
            best = std::max(best, cross / std::sqrt(first * second));
    }
    return best;
}

struct Line
{
    double offset = 0.0;
    double slope = 0.0;
    double residual = 0.0; // sum of squares
};

// Least squares of positions[first .. last) against their index.
Line fitLine(const std::vector<double>& positions, qsizetype first, qsizetype last)
{
    Line line;
    const double n = double(last - first);
    if (n < 2) {
        if (n == 1)
            line.offset = positions[size_t(first)] - double(first) * line.slope;
        return line;
    }
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (qsizetype i = first; i < last; ++i) {
        const double x = double(i);
        const double y = positions[size_t(i)];
        sx += x;
        sy += y;
        sxx += x * x;
        sxy += x * y;
    }
    const double denominator = n * sxx - sx * sx;
    line.slope = denominator != 0.0 ? (n * sxy - sx * sy) / denominator : 0.0;
    line.offset = (sy - line.slope * sx) / n;
    for (qsizetype i = first; i < last; ++i) {
        const double r = positions[size_t(i)] - (line.offset + line.slope * double(i));
        line.residual += r * r;
    }
    return line;
}

struct Envelope
{
    std::vector<double> onsets; // full band, in standard deviations
    std::vector<double> low; // the lowest band alone
    // What the beats are tracked on: the full band with the low band weighed in, so that
    // kicks count against hats, whose flux spreads over many more bins.
    std::vector<double> combined;
    std::vector<double> body; // below the hats
    std::vector<double> metre; // the body with the low band weighed in
    std::vector<double> smoothMetre;
    double hopFrames = 0.0;
};

// The tempogram: for windows along the envelope, how well each candidate period repeats at
// the beat, the half bar and the bar.
struct Tempogram
{
    std::vector<double> periods; // candidate periods in envelope values, ascending
    qint64 windowLength = 0;
    qint64 windowStep = 0;
    std::vector<std::vector<double>> scores; // per window, per period
    std::vector<double> pulse; // per window, the best score without the prior
    std::vector<int> path; // per window, the chosen period's index

    double centreOf(size_t window) const
    {
        return double(window) * double(windowStep) + double(windowLength) / 2.0;
    }
};

double priorOf(double bpm)
{
    const double octaves = std::log2(bpm / PriorCentreBpm) / PriorOctaves;
    return std::exp(-0.5 * octaves * octaves);
}

// The unbiased, normalised autocorrelation of values[first, first + length): 1 at lag 0,
// whatever the window's loudness.
void autocorrelation(const std::vector<double>& values, qint64 first, qint64 length, RealFft& fft,
    std::vector<double>& ac)
{
    double mean = 0.0;
    for (qint64 k = 0; k < length; ++k)
        mean += values[size_t(first + k)];
    mean /= double(length);
    float* signal = fft.signal();
    std::fill(signal, signal + fft.size(), 0.0f);
    for (qint64 k = 0; k < length; ++k)
        signal[k] = float(values[size_t(first + k)] - mean);
    fft.forward();
    fftwf_complex* spectrum = fft.spectrum();
    for (int b = 0; b < fft.bins(); ++b) {
        spectrum[b][0] = spectrum[b][0] * spectrum[b][0] + spectrum[b][1] * spectrum[b][1];
        spectrum[b][1] = 0.0f;
    }
    fft.inverse();
    const double zero = double(signal[0]);
    ac.resize(size_t(length));
    for (qint64 k = 0; k < length; ++k)
        ac[size_t(k)]
            = zero > 0.0 ? double(signal[k]) / zero * double(length) / double(length - k) : 0.0;
}

// Each band is scored on its own and the scores averaged: in one envelope of all onsets a
// kick three beats after a snare would look like a repetition.
bool buildTempogram(const std::vector<const std::vector<double>*>& bands, double hopSeconds,
    Tempogram& gram, RealFft& fft, const std::atomic<bool>* stop)
{
    const auto n = qint64(bands.front()->size());
    const double shortest = 60.0 / MaxBpm / hopSeconds;
    const double longest = 60.0 / MinBpm / hopSeconds;
    for (double p = shortest; p <= longest; p *= PeriodStep)
        gram.periods.push_back(p);
    const qint64 count = gram.windowLength >= n ? 1 : 1 + (n - gram.windowLength) / gram.windowStep;
    const qint64 length = std::min(gram.windowLength, n);
    gram.windowLength = length;
    std::vector<double> ac;
    const double reach = 0.75 * double(length);
    for (qint64 w = 0; w < count; ++w) {
        if (stop && stop->load(std::memory_order_relaxed))
            return false;
        std::vector<double> scores(gram.periods.size(), 0.0);
        for (const std::vector<double>* band : bands) {
            autocorrelation(*band, w * gram.windowStep, length, fft, ac);
            for (size_t j = 0; j < gram.periods.size(); ++j) {
                double sum = 0.0;
                double weights = 0.0;
                for (const Metre& level : Metres) {
                    const double lag = level.beats * gram.periods[j];
                    if (lag >= reach)
                        break;
                    sum += level.weight * peakAround(ac, lag);
                    weights += level.weight;
                }
                scores[j] += weights > 0.0 ? sum / weights / double(bands.size()) : 0.0;
            }
        }
        gram.pulse.push_back(*std::max_element(scores.begin(), scores.end()));
        gram.scores.push_back(std::move(scores));
    }
    return true;
}

// The most likely period per window: each window's prior-weighted scores, against a cost
// for every change of period between windows.
void choosePath(Tempogram& gram, double hopSeconds)
{
    const size_t periods = gram.periods.size();
    const size_t windows = gram.scores.size();
    std::vector<double> prior(periods);
    for (size_t j = 0; j < periods; ++j)
        prior[j] = priorOf(60.0 / (gram.periods[j] * hopSeconds));
    std::vector<double> total(periods);
    std::vector<std::vector<int>> from(windows, std::vector<int>(periods, -1));
    for (size_t j = 0; j < periods; ++j)
        total[j] = gram.scores[0][j] * prior[j];
    std::vector<double> next(periods);
    for (size_t w = 1; w < windows; ++w) {
        const auto bestPrevious
            = size_t(std::max_element(total.begin(), total.end()) - total.begin());
        for (size_t j = 0; j < periods; ++j) {
            double best = total[bestPrevious] - JumpCost;
            int arg = int(bestPrevious);
            const size_t reach = size_t(JumpCost / StepCost);
            const size_t lo = j > reach ? j - reach : 0;
            const size_t hi = std::min(periods - 1, j + reach);
            for (size_t k = lo; k <= hi; ++k) {
                const double value = total[k] - StepCost * double(k > j ? k - j : j - k);
                if (value > best) {
                    best = value;
                    arg = int(k);
                }
            }
            next[j] = best + gram.scores[w][j] * prior[j];
            from[w][j] = arg;
        }
        std::swap(total, next);
    }
    gram.path.assign(windows, 0);
    int j = int(std::max_element(total.begin(), total.end()) - total.begin());
    for (size_t w = windows; w-- > 0;) {
        gram.path[w] = j;
        if (w > 0)
            j = from[w][size_t(j)];
    }
}

// Beats by dynamic programming: each near an onset, each a period (as the tempogram has it
// there) after the one before. Returns envelope indices, ascending.
std::vector<qint64> trackBeats(const std::vector<double>& onsets, const std::vector<double>& period)
{
    const auto n = qint64(onsets.size());
    std::vector<double> score(static_cast<size_t>(n));
    std::vector<qint64> back(size_t(n), -1);
    std::vector<double> penalty;
    double tablePeriod = 0.0;
    for (qint64 t = 0; t < n; ++t) {
        const double p = period[size_t(t)];
        if (std::abs(p - tablePeriod) > 1e-3 * p) {
            tablePeriod = p;
            penalty.assign(size_t(std::ceil(2.0 * p)) + 2, 0.0);
            for (size_t d = 1; d < penalty.size(); ++d) {
                const double l = std::log(double(d) / p);
                penalty[d] = Tightness * l * l;
            }
        }
        const auto lo = qint64(std::lround(0.5 * p));
        const auto hi = std::min<qint64>(qint64(std::lround(2.0 * p)), qint64(penalty.size()) - 1);
        double best = 0.0; // starting afresh costs nothing
        qint64 arg = -1;
        for (qint64 d = lo; d <= hi && d <= t; ++d) {
            const double value = score[size_t(t - d)] - penalty[size_t(d)];
            if (value > best) {
                best = value;
                arg = t - d;
            }
        }
        score[size_t(t)] = onsets[size_t(t)] + best;
        back[size_t(t)] = arg;
    }
    // The last beat: the best score within one period of the end.
    const auto tail = qint64(std::lround(period.back()));
    qint64 last = n - 1;
    for (qint64 t = std::max<qint64>(0, n - tail); t < n; ++t)
        if (score[size_t(t)] > score[size_t(last)])
            last = t;
    std::vector<qint64> beats;
    for (qint64 t = last; t >= 0; t = back[size_t(t)])
        beats.push_back(t);
    std::reverse(beats.begin(), beats.end());
    return beats;
}

struct SectionBeats
{
    qsizetype first = 0;
    qsizetype last = 0; // exclusive
};

// Sections: breaks where the beats stop (a gap) or the tempogram's tempo moves on. The
// beats around a change of tempo are redrawn (see below), so positions may change.
std::vector<SectionBeats> findSections(std::vector<double>& positions, const Tempogram& gram,
    const std::vector<double>& period, const Envelope& envelope)
{
    const auto n = qint64(period.size());
    // Tempo changes: where the path's period leaves the one its section started with.
    std::vector<double> changes;
    double reference = gram.periods[size_t(gram.path[0])];
    for (size_t w = 1; w < gram.path.size(); ++w) {
        const double p = gram.periods[size_t(gram.path[w])];
        if (std::abs(std::log(p / reference)) > SectionChange) {
            changes.push_back((gram.centreOf(w - 1) + gram.centreOf(w)) / 2.0);
            reference = p;
        }
    }
    // Around each change, the beats follow one straight line up to it and another from
    // it: each line is fitted where its tempo holds, both are carried into the stretch
    // the change can lie in, and the hand-over goes where their beats meet the most
    // onsets. The tracker's own beats there, drawn between two periods, are replaced.
    std::vector<double> splits;
    const double reach = double(gram.windowLength) / 3.0;
    const auto indexAt = [&](double position) {
        return qsizetype(
            std::lower_bound(positions.begin(), positions.end(), position) - positions.begin());
    };
    for (double at : changes) {
        const qsizetype a = indexAt(at - reach);
        const qsizetype b = indexAt(at + reach);
        const qsizetype size = qsizetype(positions.size());
        if (a < MinFitBeats || size - b < MinFitBeats)
            continue;
        const Line left = fitLine(positions, std::max<qsizetype>(0, a - FitBeats), a);
        const Line right = fitLine(positions, b, std::min(size, b + FitBeats));
        if (!(left.slope > 0.0) || !(right.slope > 0.0)
            || std::abs(std::log(left.slope / right.slope)) < SectionChange)
            continue;
        std::vector<double> before;
        for (qsizetype i = a;; ++i) {
            const double x = left.offset + left.slope * double(i);
            if (x >= at + reach)
                break;
            before.push_back(x);
        }
        std::vector<double> after;
        for (qsizetype i = b - 1;; --i) {
            const double x = right.offset + right.slope * double(i);
            if (x <= at - reach || x <= positions[size_t(a - 1)])
                break;
            after.insert(after.begin(), x);
        }
        if (after.empty())
            continue;
        size_t best = 0;
        double bestSupport = -1.0;
        for (size_t m = 0; m < after.size(); ++m) {
            double support = 0.0;
            for (double x : before)
                if (x < after[m] - 0.5 * left.slope)
                    support += peakNear(envelope.combined, x, 1);
            for (size_t r = m; r < after.size(); ++r)
                support += peakNear(envelope.combined, after[r], 1);
            if (support > bestSupport) {
                bestSupport = support;
                best = m;
            }
        }
        std::vector<double> replaced(positions.begin(), positions.begin() + a);
        for (double x : before)
            if (x < after[best] - 0.5 * left.slope)
                replaced.push_back(x);
        replaced.insert(replaced.end(), after.begin() + qsizetype(best), after.end());
        replaced.insert(replaced.end(), positions.begin() + b, positions.end());
        positions = std::move(replaced);
        splits.push_back(after[best]);
    }
    std::vector<qsizetype> starts { 0 };
    for (size_t i = 1; i < positions.size(); ++i) {
        const double gap = positions[i] - positions[i - 1];
        const double p = period[size_t(std::clamp<qint64>(qint64(positions[i]), 0, n - 1))];
        if (gap > 1.6 * p)
            starts.push_back(qsizetype(i));
    }
    for (double split : splits)
        starts.push_back(indexAt(split));
    std::sort(starts.begin(), starts.end());
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    // A section too short to hold two bars joins the one before it.
    std::vector<qsizetype> kept;
    for (size_t s = 0; s < starts.size(); ++s) {
        const qsizetype next = s + 1 < starts.size() ? starts[s + 1] : qsizetype(positions.size());
        if (kept.empty() || next - starts[s] >= FewestBeats)
            kept.push_back(starts[s]);
    }
    std::vector<SectionBeats> sections;
    for (size_t s = 0; s < kept.size(); ++s)
        sections.push_back(
            { kept[s], s + 1 < kept.size() ? kept[s + 1] : qsizetype(positions.size()) });
    return sections;
}

// The tracker can settle on the off-beats of a syncopated pattern: the beats are where the
// low band and the whole spectrum hit harder than halfway between them.
void correctOffBeats(std::vector<double>& beats, const Envelope& envelope)
{
    double on = 0.0;
    double mid = 0.0;
    for (size_t i = 0; i + 1 < beats.size(); ++i) {
        const double between = (beats[i] + beats[i + 1]) / 2.0;
        on += peakNear(envelope.combined, beats[i], 1);
        mid += peakNear(envelope.combined, between, 1);
    }
    if (mid > OffBeatRatio * on) {
        std::vector<double> shifted;
        for (size_t i = 0; i + 1 < beats.size(); ++i)
            shifted.push_back((beats[i] + beats[i + 1]) / 2.0);
        beats = std::move(shifted);
    }
}

// The beat level, judged on the body of the drums (hats subdivide any level): double
// it when what lies halfway between the beats hits nearly as hard as what is on
// them, halve it when every other beat is weak; outside the preferred range, less
// evidence is enough.
void chooseBeatLevel(std::vector<double>& beats, const Envelope& envelope, double hopSeconds)
{
    double on = 0.0;
    double mid = 0.0;
    double even = 0.0;
    double odd = 0.0;
    for (size_t i = 0; i < beats.size(); ++i) {
        const double s = peakNear(envelope.body, beats[i], 1);
        on += s;
        (i % 2 ? odd : even) += s;
        if (i + 1 < beats.size())
            mid += peakNear(envelope.body, (beats[i] + beats[i + 1]) / 2.0, 1);
    }
    on /= double(beats.size());
    mid /= double(std::max<size_t>(1, beats.size() - 1));
    even /= double((beats.size() + 1) / 2);
    odd /= double(std::max<size_t>(1, beats.size() / 2));
    const double spacing = (beats.back() - beats.front()) / double(beats.size() - 1);
    const double bpm = 60.0 / (spacing * hopSeconds);
    const double parity
        = std::max(even, odd) > 0.0 ? std::min(even, odd) / std::max(even, odd) : 1.0;
    const double midRatio = on > 0.0 ? mid / on : 0.0;
    const double doubleAt = bpm < PreferredMinBpm ? LooseDoubleRatio
        : 2.0 * bpm > PreferredMaxBpm             ? StrictDoubleRatio
                                                  : DoubleRatio;
    const double halveAt = bpm > PreferredMaxBpm ? LooseHalveRatio : HalveRatio;
    // The faster level's bar (half of this one) must repeat nearly as well as this
    // level's: a pattern that only repeats every four beats is not at twice the tempo.
    const double barNow
        = repetition(envelope.smoothMetre, beats.front(), beats.back(), 4.0 * spacing);
    const double barFaster
        = repetition(envelope.smoothMetre, beats.front(), beats.back(), 2.0 * spacing);
    if (bpm * 2.0 <= MaxBpm && midRatio >= doubleAt && barFaster >= FasterBarRepetition * barNow) {
        std::vector<double> doubled;
        for (size_t i = 0; i < beats.size(); ++i) {
            doubled.push_back(beats[i]);
            if (i + 1 < beats.size())
                doubled.push_back((beats[i] + beats[i + 1]) / 2.0);
        }
        beats = std::move(doubled);
    } else if (bpm / 2.0 >= MinBpm && parity <= halveAt && beats.size() >= 2 * FewestBeats) {
        const size_t keep = even >= odd ? 0 : 1;
        std::vector<double> halved;
        for (size_t i = keep; i < beats.size(); i += 2)
            halved.push_back(beats[i]);
        beats = std::move(halved);
    }
}

// Music starts on a beat: a grid that has its first onset a half or a quarter of a
// period off its beats sits on the off-beats (of this level or of the next faster
// one), unless the beats it would move to are plainly the weaker.
void alignWithStart(std::vector<double>& beats, qint64 musicStart, const Envelope& envelope)
{
    if (beats.size() < 2)
        return;
    const double spacing = (beats.back() - beats.front()) / double(beats.size() - 1);
    const double offset = (double(musicStart) - beats.front()) / spacing;
    const double fraction = offset - std::floor(offset);
    const double shift = std::round(fraction * 4.0) / 4.0;
    if (offset > -1.0 && shift > 0.0 && shift < 1.0
        && std::abs(fraction - shift) <= StartShiftTolerance) {
        double on = 0.0;
        double moved = 0.0;
        for (double beat : beats) {
            on += peakNear(envelope.combined, beat, 1);
            moved += peakNear(envelope.combined, beat + shift * spacing, 1);
        }
        if (moved >= StartShiftRatio * on)
            for (double& beat : beats)
                beat += shift * spacing;
    }
}

// Each beat where a line through its neighbours puts it, which evens out a player's (or the
// onset detection's) jitter while following a drifting tempo.
std::vector<double> smoothed(const std::vector<double>& beats)
{
    const auto count = qsizetype(beats.size());
    std::vector<double> smooth(beats.size());
    for (qsizetype i = 0; i < count; ++i) {
        const qsizetype a = std::max<qsizetype>(0, i - SmoothingBeats);
        const qsizetype b = std::min(count, i + SmoothingBeats + 1);
        const Line line = fitLine(beats, a, b);
        smooth[size_t(i)] = b - a >= 3 ? line.offset + line.slope * double(i) : beats[size_t(i)];
    }
    return smooth;
}

// The bar phase, as which of the first four beats is a downbeat: where the low band hits
// hardest, the section's first beat preferred, as music and loops start on a bar.
int barPhase(const std::vector<double>& beats, const Envelope& envelope)
{
    const auto count = qsizetype(beats.size());
    int phase = 0;
    std::vector<double> lowAt(beats.size());
    double lowMean = 0.0;
    for (size_t i = 0; i < beats.size(); ++i) {
        lowAt[i] = peakNear(envelope.low, beats[i], 2);
        lowMean += lowAt[i];
    }
    lowMean = std::max(lowMean / double(count), 1e-9);
    double best = -1e300;
    for (int phi = 0; phi < 4 && phi < count; ++phi) {
        double low = 0.0;
        int terms = 0;
        for (qsizetype i = phi; i < count; i += 4) {
            low += lowAt[size_t(i)];
            ++terms;
        }
        const double score = low / terms / lowMean + (phi == 0 ? StartBonus : 0.0);
        if (score > best) {
            best = score;
            phase = phi;
        }
    }
    return phase;
}

} // namespace

BeatGrid BeatGridAnalyzer::analyse(
    const TempoEstimator::Audio& audio, const std::atomic<bool>* stop)
{
    const auto stopped = [stop] { return stop && stop->load(std::memory_order_relaxed); };
    if (!audio.left || !audio.right || audio.sampleRate <= 0
        || double(audio.frames) < ShortestSeconds * audio.sampleRate)
        return {};
    const int sr = audio.sampleRate;

    // The onsets, full band and low band.
    Envelope envelope;
    envelope.hopFrames = std::max(1.0, std::round(HopSeconds * sr));
    OnsetEnvelope::Options options;
    options.from = 0;
    options.to = audio.frames;
    options.hop = envelope.hopFrames;
    options.lowBandHz = LowBandHz;
    options.midBandHz = BodyBandHz;
    const int windowSize = OnsetEnvelope::windowSizeFor(options.hop);
    RealFft* spectrumFft = m_transforms.get(windowSize);
    if (!spectrumFft)
        return {};
    const std::vector<float> window = OnsetEnvelope::hannWindow(windowSize);
    OnsetEnvelope::Result flux;
    if (!OnsetEnvelope::compute(audio, *spectrumFft, window.data(), options, flux, stop))
        return {};
    const double hopSeconds = flux.hopSeconds;
    const qint64 half = std::max<qint64>(1, std::llround(AverageSeconds / hopSeconds)) / 2;
    envelope.onsets = std::move(flux.flux);
    envelope.low = std::move(flux.lowFlux);
    envelope.body = std::move(flux.midFlux);
    OnsetEnvelope::keepRises(envelope.body, half, false);
    normalise(envelope.body);
    OnsetEnvelope::keepRises(envelope.onsets, half, false);
    // Onsets too faint to be hits (a held chord's slow swell, rounding noise): no pulse
    // however regular. The flux of the strongest one in a hundred values, per bin.
    {
        std::vector<double> sorted = envelope.onsets;
        const auto top = sorted.begin() + qsizetype(double(sorted.size() - 1) * 0.99);
        std::nth_element(sorted.begin(), top, sorted.end());
        if (!(*top / double(spectrumFft->bins()) >= MinHitFluxPerBin))
            return {};
    }
    if (std::none_of(
            envelope.onsets.begin(), envelope.onsets.end(), [](double v) { return v > 1e-9; }))
        return {};
    normalise(envelope.onsets);
    normalise(envelope.low);
    const auto n = qint64(envelope.onsets.size());
    envelope.combined.resize(size_t(n));
    for (qint64 k = 0; k < n; ++k)
        envelope.combined[size_t(k)]
            = envelope.onsets[size_t(k)] + LowWeight * envelope.low[size_t(k)];
    normalise(envelope.combined);
    // The tempo is judged on the body of the drums: hats on every sixteenth repeat at any
    // multiple of a sixteenth and would make 3:2 and 4:3 periods fit as well as the beat.
    envelope.metre.resize(size_t(n));
    for (qint64 k = 0; k < n; ++k)
        envelope.metre[size_t(k)] = envelope.body[size_t(k)] + LowWeight * envelope.low[size_t(k)];
    normalise(envelope.metre);
    // Smoothed over a few values for comparing bars: an exactly timed hit falls between two
    // values differently from bar to bar when the bar is no whole number of values.
    envelope.smoothMetre.assign(size_t(n), 0.0);
    for (qint64 k = 0; k < n; ++k) {
        double sum = 0.0;
        for (qint64 d = -SmoothingReach; d <= SmoothingReach; ++d)
            sum += envelope.metre[size_t(std::clamp<qint64>(k + d, 0, n - 1))]
                * double(SmoothingReach + 1 - std::abs(d));
        envelope.smoothMetre[size_t(k)] = sum;
    }

    // Tempo along the file.
    Tempogram gram;
    gram.windowLength = std::llround(TempogramSeconds / hopSeconds);
    gram.windowStep = std::max<qint64>(1, std::llround(TempogramStepSeconds / hopSeconds));
    RealFft* acFft
        = m_transforms.get(RealFftCache::powerOfTwoAtLeast(2 * std::min(gram.windowLength, n)));
    if (!acFft
        || !buildTempogram({ &envelope.low, &envelope.body }, hopSeconds, gram, *acFft, stop))
        return {};
    if (*std::max_element(gram.pulse.begin(), gram.pulse.end()) < SteadyPulse)
        return {};
    choosePath(gram, hopSeconds);
    if (stopped())
        return {};

    // The period at every envelope value, between the centres of the windows.
    std::vector<double> period(static_cast<size_t>(n));
    for (qint64 t = 0; t < n; ++t) {
        const double at = (double(t) - double(gram.windowLength) / 2.0) / double(gram.windowStep);
        const auto w = size_t(std::clamp(at, 0.0, double(gram.path.size() - 1)));
        const size_t w1 = std::min(w + 1, gram.path.size() - 1);
        const double f = std::clamp(at - double(w), 0.0, 1.0);
        const double a = std::log(gram.periods[size_t(gram.path[w])]);
        const double b = std::log(gram.periods[size_t(gram.path[w1])]);
        period[size_t(t)] = std::exp(a + (b - a) * f);
    }
    const auto pulseAt = [&](double t) {
        const double at = (t - double(gram.windowLength) / 2.0) / double(gram.windowStep);
        return gram.pulse[size_t(std::clamp(std::lround(at), 0L, long(gram.pulse.size()) - 1))];
    };

    std::vector<qint64> found = trackBeats(envelope.combined, period);
    if (stopped())
        return {};

    // Beats in stretches without a pulse, and those the tracker ran on with into silence
    // before and after the music, are not beats of the music.
    std::vector<double> strength;
    for (qint64 t : found)
        strength.push_back(peakNear(envelope.combined, double(t), 2));
    const double typical = median(strength);
    qsizetype begin = 0;
    qsizetype end = qsizetype(found.size());
    while (begin < end && strength[size_t(begin)] < EdgeStrength * typical)
        ++begin;
    while (end > begin && strength[size_t(end - 1)] < EdgeStrength * typical)
        --end;
    // Where the music starts: its first onset of some strength.
    qint64 musicStart = 0;
    while (musicStart + 1 < n && envelope.combined[size_t(musicStart)] < StartStrength * typical)
        ++musicStart;
    std::vector<double> positions; // envelope indices, refined
    for (qsizetype i = begin; i < end; ++i) {
        const qint64 t = found[size_t(i)];
        if (pulseAt(double(t)) < PulseThreshold)
            continue;
        double refined = double(t);
        if (t > 0 && t + 1 < n) {
            const double a = envelope.combined[size_t(t - 1)];
            const double b = envelope.combined[size_t(t)];
            const double c = envelope.combined[size_t(t + 1)];
            const double curvature = a - 2.0 * b + c;
            if (curvature < 0.0 && b >= a && b >= c)
                refined += std::clamp((a - c) / (2.0 * curvature), -0.5, 0.5);
        }
        positions.push_back(refined);
    }
    if (qsizetype(positions.size()) < FewestBeats)
        return {};

    const std::vector<SectionBeats> sections = findSections(positions, gram, period, envelope);

    // Per section: the beat level, the bar phase, and beats smoothed onto the tempo they keep.
    BeatGrid grid;
    grid.sampleRate = sr;
    int bar = 0;
    const double latency = OnsetLatencySeconds / hopSeconds;
    for (const SectionBeats& section : sections) {
        std::vector<double> beats(
            positions.begin() + section.first, positions.begin() + section.last);
        correctOffBeats(beats, envelope);
        chooseBeatLevel(beats, envelope, hopSeconds);
        if (section.first == 0)
            alignWithStart(beats, musicStart, envelope);
        // A changed level or phase can leave out a beat at either end.
        {
            const double spacing = (beats.back() - beats.front()) / double(beats.size() - 1);
            const double lo
                = section.first > 0 ? positions[size_t(section.first - 1)] + 0.5 * spacing : -0.5;
            const double hi = section.last < qsizetype(positions.size())
                ? positions[size_t(section.last)] - 0.5 * spacing
                : double(n) - 0.5;
            if (beats.front() - spacing >= lo
                && peakNear(envelope.combined, beats.front() - spacing, 2)
                    >= EdgeStrength * typical)
                beats.insert(beats.begin(), beats.front() - spacing);
            if (beats.back() + spacing <= hi
                && peakNear(envelope.combined, beats.back() + spacing, 2) >= EdgeStrength * typical)
                beats.push_back(beats.back() + spacing);
        }
        const auto count = qsizetype(beats.size());

        const std::vector<double> smooth = smoothed(beats);

        const int phase = barPhase(beats, envelope);

        const auto firstBeat = grid.beats.size();
        for (qsizetype i = 0; i < count; ++i) {
            BeatGrid::Beat beat;
            const double at = (smooth[size_t(i)] + latency) * envelope.hopFrames;
            beat.frame = std::clamp<qint64>(std::llround(at), 0, audio.frames - 1);
            if (!grid.beats.isEmpty() && beat.frame <= grid.beats.constLast().frame)
                continue;
            const int inBar = int(((i - phase) % BeatGrid::BeatsPerBar + BeatGrid::BeatsPerBar)
                % BeatGrid::BeatsPerBar);
            if (inBar == 0)
                ++bar;
            beat.bar = bar;
            beat.beatInBar = inBar;
            grid.beats.append(beat);
        }
        const qsizetype added = grid.beats.size() - firstBeat;
        if (added < 2)
            continue;
        std::vector<double> frames;
        for (qsizetype i = firstBeat; i < grid.beats.size(); ++i)
            frames.push_back(double(grid.beats.at(i).frame));
        const Line line = fitLine(frames, 0, qsizetype(frames.size()));
        BeatGrid::Section out;
        out.firstBeat = firstBeat;
        out.beatCount = added;
        out.bpm = line.slope > 0.0 ? 60.0 * sr / line.slope : 0.0;
        out.startFrame = grid.beats.at(firstBeat).frame;
        out.endFrame
            = std::min<qint64>(audio.frames, grid.beats.constLast().frame + qint64(line.slope));
        if (!grid.sections.isEmpty())
            grid.sections.last().endFrame = std::min(grid.sections.last().endFrame, out.startFrame);
        grid.sections.append(out);
    }
    if (stopped() || grid.beats.size() < FewestBeats)
        return {};
    return grid;
}
