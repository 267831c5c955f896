/*
 * Proposes passages of 1, 2, 4 or 8 bars that loop well, on the idea that a passage which
 * resembles its neighbour of equal length can repeat. find() turns the audio into band levels per
 * hop, scores runs of bars inside each section of the grid by distance() and seamStep(), then
 * picks the best ones that don't overlap. It returns an empty list when the grid is empty, the
 * analysis fails or stop is seen raised.
 */
#include "core/data/LoopFinder.h"

#include "core/data/OnsetEnvelope.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr double HopSeconds = 0.0116;
constexpr int Bands = 8;
constexpr int BarCounts[] = { 1, 2, 4, 8 };
// Ties between equally repeating lengths go to two and four bars: the usual loop, and the
// safer one when the music's bar is longer than the grid's.
constexpr double LengthBonus[] = { 0.0, 0.02, 0.03, 0.015 };
// seamStep is at most 1, so the worst seam costs 0.1 of score: it separates similar candidates but
// rarely outweighs how well the bars repeat.
constexpr double SeamWeight = 0.1;
constexpr int SeamContext = 64;

struct Features
{
    // Row by row: the Bands values of hop 0, then those of hop 1, which at() relies on.
    std::vector<float> bands; // frames x Bands
    double hopFrames = 1.0;
    qint64 frames = 0;
    double spread = 1.0; // mean distance of a value from its band's mean

    const float* at(qint64 k) const { return bands.data() + k * Bands; }
};

// How unlike the Bands-level frames of [a, a + length) and [b, b + length) are, in units of
// the features' spread: 0 for the same, about 1 for unrelated audio.
double distance(const Features& f, double a, double b, double length)
{
    // Audio frames become hop indices: with a hop of 512, frame 88200 is 172.3 hops and reads from
    // hop 172.
    const auto first = qint64(std::lround(a / f.hopFrames));
    const auto other = qint64(std::lround(b / f.hopFrames));
    const auto count = qint64(std::lround(length / f.hopFrames));
    // A range outside the features gets a value far above a real distance, which find() tests for
    // and skips.
    if (count <= 0 || first < 0 || other < 0 || other + count > f.frames
        || first + count > f.frames)
        return 1e9;
    double sum = 0.0;
    for (qint64 k = 0; k < count; ++k) {
        const float* x = f.at(first + k);
        const float* y = f.at(other + k);
        for (int band = 0; band < Bands; ++band)
            sum += std::abs(double(x[band]) - double(y[band]));
    }
    return sum / double(count * Bands) / f.spread;
}

// The step from the loop's last frame into its first, against the level around the seam.
double seamStep(const TempoEstimator::Audio& audio, qint64 start, qint64 end)
{
    float left[2 * SeamContext];
    float right[2 * SeamContext];
    double level = 0.0;
    // The loop's last frames fill the first half and its first frames the second, so indices
    // SeamContext - 1 and SeamContext are neighbours when the loop plays round.
    audio.stereo(end - SeamContext, SeamContext, left, right);
    audio.stereo(start, SeamContext, left + SeamContext, right + SeamContext);
    for (int i = 0; i < 2 * SeamContext; ++i)
        level += double(left[i]) * left[i] + double(right[i]) * right[i];
    // Root mean square over two channels of 2 * SeamContext values, hence the 4.
    level = std::sqrt(level / (4.0 * SeamContext));
    const double step = std::abs(double(left[SeamContext - 1]) - left[SeamContext])
        + std::abs(double(right[SeamContext - 1]) - right[SeamContext]);
    // The step sums both channels. At a level of 0.1, a jump of 0.1 in each gives 0.2 / 0.4 = 0.5;
    // near silence counts as no step, which also avoids dividing by almost zero.
    return level > 1e-6 ? std::min(1.0, step / (4.0 * level)) : 0.0;
}

} // namespace

QList<LoopProposal> LoopFinder::find(const TempoEstimator::Audio& audio, const BeatGrid& grid,
    int maxCount, const std::atomic<bool>* stop)
{
    if (grid.isEmpty() || maxCount <= 0 || !audio.left || !audio.right || audio.sampleRate <= 0)
        return {};
    const auto stopped = [stop] { return stop && stop->load(std::memory_order_relaxed); };

    Features features;
    {
        OnsetEnvelope::Options options;
        options.from = 0;
        options.to = audio.frames;
        // A whole number of frames: 0.0116 * 44100 = 511.56 becomes 512.
        options.hop = std::max(1.0, std::round(HopSeconds * audio.sampleRate));
        options.bands = Bands;
        const int size = OnsetEnvelope::windowSizeFor(options.hop / 2.0);
        RealFft* fft = m_transforms.get(size);
        if (!fft)
            return {};
        const std::vector<float> window = OnsetEnvelope::hannWindow(size);
        OnsetEnvelope::Result result;
        if (!OnsetEnvelope::compute(audio, *fft, window.data(), options, result, stop))
            return {};
        features.bands = std::move(result.bands);
        features.hopFrames = options.hop;
        features.frames = result.frames;
        // Two passes, as the spread is measured from each band's finished mean. Dividing by it
        // later makes distances comparable between quiet, even material and lively material.
        std::vector<double> mean(Bands, 0.0);
        for (qint64 k = 0; k < features.frames; ++k)
            for (int band = 0; band < Bands; ++band)
                mean[size_t(band)] += features.at(k)[band];
        for (double& m : mean)
            m /= double(std::max<qint64>(1, features.frames));
        double spread = 0.0;
        for (qint64 k = 0; k < features.frames; ++k)
            for (int band = 0; band < Bands; ++band)
                spread += std::abs(features.at(k)[band] - mean[size_t(band)]);
        spread /= double(std::max<qint64>(1, features.frames * Bands));
        // Features that don't vary would divide by zero in distance().
        features.spread = spread > 1e-9 ? spread : 1.0;
    }

    QList<LoopProposal> candidates;
    for (const BeatGrid::Section& section : grid.sections) {
        if (stopped())
            return {};
        // The section's bar starts, and where its last bar ends.
        std::vector<qint64> bars;
        for (qsizetype i = section.firstBeat; i < section.firstBeat + section.beatCount; ++i)
            if (grid.isDownbeat(i))
                bars.push_back(grid.beats.at(i).frame);
        const qsizetype lastBeat = section.firstBeat + section.beatCount - 1;
        // The last bar has no following downbeat to mark its end. If it is complete, its end is
        // placed one beat period after its last beat, capped at the end of the audio; an
        // incomplete bar only serves as the end of the one before.
        if (!bars.empty() && grid.beats.at(lastBeat).beatInBar == 3 && section.beatCount > 1) {
            const qint64 period = grid.beats.at(lastBeat).frame - grid.beats.at(lastBeat - 1).frame;
            bars.push_back(std::min(audio.frames, grid.beats.at(lastBeat).frame + period));
        }
        // Signed on purpose: no bar starts gives -1, and the loop over j doesn't run.
        const auto barCount = qsizetype(bars.size()) - 1;
        for (size_t c = 0; c < std::size(BarCounts); ++c) {
            const qsizetype length = BarCounts[c];
            // With 5 bars and a length of 2, j = 0 and 1 compare with the bars after them, j = 2
            // and 3 with those before. With 3 bars neither side has room, so no two-bar loop is
            // proposed.
            for (qsizetype j = 0; j + length <= barCount; ++j) {
                const qint64 start = bars[size_t(j)];
                const qint64 end = bars[size_t(j + length)];
                // The bars after it, or where the section ends there, the bars before it.
                double unlike;
                if (j + 2 * length <= barCount)
                    unlike = distance(features, double(start), double(end), double(end - start));
                else if (j - length >= 0)
                    unlike = distance(features, double(bars[size_t(j - length)]), double(start),
                        double(end - start));
                else
                    continue;
                if (unlike >= 1e8)
                    continue;
                LoopProposal proposal;
                proposal.startFrame = start;
                proposal.lengthFrames = end - start;
                proposal.beats = int(4 * length);
                // Two bars are 8 beats; over 176400 frames at 44100 Hz that is 60 * 44100 * 8 /
                // 176400 = 120. The tempo follows the loop's own length, not a value stored for
                // the section.
                proposal.bpm = 60.0 * grid.sampleRate * proposal.beats / double(end - start);
                // A two-bar loop with unlike 0.2 and a seam step of 0.5 scores 1 - 0.2 - 0.05 +
                // 0.02 = 0.77. Scores can be negative, and no minimum is applied.
                proposal.score
                    = 1.0 - unlike - SeamWeight * seamStep(audio, start, end) + LengthBonus[c];
                candidates.append(proposal);
            }
        }
    }
    // Stable, so equal scores keep the order of generation: earlier section, then shorter length,
    // then earlier start.
    std::stable_sort(candidates.begin(), candidates.end(),
        [](const LoopProposal& a, const LoopProposal& b) { return a.score > b.score; });
    QList<LoopProposal> chosen;
    for (const LoopProposal& candidate : candidates) {
        if (chosen.size() >= maxCount)
            break;
        // Ranges exclude their end, so a loop may start exactly where another stops. Going from
        // best to worst, a candidate loses only to higher-ranked ones already chosen.
        const bool overlaps
            = std::any_of(chosen.cbegin(), chosen.cend(), [&](const LoopProposal& other) {
                  return candidate.startFrame < other.startFrame + other.lengthFrames
                      && other.startFrame < candidate.startFrame + candidate.lengthFrames;
              });
        if (!overlaps)
            chosen.append(candidate);
    }
    return chosen;
}
