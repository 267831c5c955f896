// Checks the beat grid and the loop finder on a folder of tracks with known beats, as
// scripts/render-drums writes them (NAME.wav with NAME.truth): not a test, a measure for real
// recorded material that needs no drum machine to build.
//
// Usage: eval_grid FOLDER [-v]
#include "core/data/BeatGridAnalyzer.h"
#include "core/data/LoopFinder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <vector>

namespace {

// One stretch of constant tempo, with times in seconds from the start of the track. A positive bpm
// is needed, since both lengths divide by it.
struct TruthSection
{
    double start = 0.0;
    double end = 0.0;
    double bpm = 0.0;
    // May lie after start; beats() then fills in the beats that come before it.
    double firstDownbeat = 0.0;

    double beat() const { return 60.0 / bpm; }
    // Four beats to the bar is built in here, as it is in the four phases that main() tries.
    double bar() const { return 4.0 * beat(); }
};

struct Truth
{
    // Kept in file order. at() and the merge in fMeasure() need that order to be by time.
    std::vector<TruthSection> sections;

    std::vector<double> beats() const
    {
        std::vector<double> out;
        // Steps back from the first downbeat by as many whole beats as fit after start. With start
        // 0, bpm 120 and a first downbeat at 1.2, floor(2.4) gives 2 beats, so the first beat is
        // at 0.2. The small margins absorb rounding and leave a beat lying on the end to the next
        // section.
        for (const TruthSection& s : sections)
            for (double t = s.firstDownbeat
                     - std::floor((s.firstDownbeat - s.start) / s.beat() + 1e-6) * s.beat();
                 t < s.end - 1e-6; t += s.beat())
                out.push_back(t);
        return out;
    }
    const TruthSection& at(double t) const
    {
        // The first section ending after t wins, so a boundary time belongs to the later section.
        // Times past the last end fall back to the last section, which needs a non-empty list;
        // readTruth() fails when there is none.
        for (const TruthSection& s : sections)
            if (t < s.end)
                return s;
        return sections.back();
    }
    // Distance from t to the nearest beat of the truth.
    double offBeat(double t) const
    {
        const TruthSection& s = at(t);
        // Counted in beats from the downbeat, then turned back into seconds. At 120 bpm with a
        // downbeat at 1.0, t = 2.1 has phase 2.2, which is 0.2 beats or 0.1 s off. Rounding to
        // nearest also handles times before the downbeat.
        const double phase = (t - s.firstDownbeat) / s.beat();
        return std::abs(phase - std::round(phase)) * s.beat();
    }
};

bool readTruth(const QString& path, Truth& truth)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QStringList parts = in.readLine().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // The four numbers are start, end, bpm and first downbeat. Lines of any other shape are
        // passed over.
        if (parts.size() == 5 && parts[0] == QLatin1String("section"))
            truth.sections.push_back({ parts[1].toDouble(), parts[2].toDouble(),
                parts[3].toDouble(), parts[4].toDouble() });
    }
    return !truth.sections.empty();
}

bool readWav(const QString& path, std::vector<float>& left, std::vector<float>& right, int& rate)
{
    SF_INFO info {};
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    if (!file)
        return false;
    // Sized for all channels, as libsndfile counts in frames and writes one value per channel for
    // each.
    std::vector<float> interleaved(size_t(info.frames * info.channels));
    sf_readf_float(file, interleaved.data(), info.frames);
    sf_close(file);
    left.resize(size_t(info.frames));
    right.resize(size_t(info.frames));
    // A mono file fills both sides with the same channel; channels beyond the second are dropped.
    for (sf_count_t f = 0; f < info.frames; ++f) {
        left[size_t(f)] = interleaved[size_t(f * info.channels)];
        right[size_t(f)] = interleaved[size_t(f * info.channels + (info.channels > 1 ? 1 : 0))];
    }
    rate = info.samplerate;
    return true;
}

bool rightUpToOctaves(double estimate, double truth)
{
    // Written as a negation so that NaN is refused along with zero and negative values, before the
    // logarithm.
    if (!(estimate > 0.0))
        return false;
    // Whole octaves are forgiven, with 1% tolerance around each. Against a truth of 120, an
    // estimate of 60.3 is about -0.993 octaves and passes; 180 is about 0.585 and fails.
    const double octaves = std::log2(estimate / truth);
    return std::abs(octaves - std::round(octaves)) <= std::log2(1.01);
}

// F-measure of found against truth within tolerance, each truth beat matched once.
double fMeasure(const std::vector<double>& found, const std::vector<double>& truth,
    double tolerance, double& meanOffset)
{
    // Both lists must ascend, because j only moves forward. Found {0.52, 1.0, 1.3} against truth
    // {0.5, 1.0} at 0.07 gives 2 hits, precision 2/3, recall 1, F 0.8 and a mean offset of 0.01.
    size_t hits = 0;
    size_t j = 0;
    double offsets = 0.0;
    for (double t : truth) {
        while (j < found.size() && found[j] < t - tolerance)
            ++j;
        if (j < found.size() && std::abs(found[j] - t) <= tolerance) {
            // Signed, so a positive mean says that the found beats come late.
            offsets += found[j] - t;
            ++hits;
            // Moving past a matched beat keeps it from counting for a second truth beat.
            ++j;
        }
    }
    // Set before the early return, so the caller gets a value even when a list is empty.
    meanOffset = hits ? offsets / double(hits) : 0.0;
    if (found.empty() || truth.empty())
        return 0.0;
    const double precision = double(hits) / double(found.size());
    const double recall = double(hits) / double(truth.size());
    // Without hits both ratios are zero, and the formula would divide zero by zero.
    return hits ? 2.0 * precision * recall / (precision + recall) : 0.0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: eval_grid FOLDER [-v]\n");
        return 2;
    }
    // Any second argument turns this on; its text is not compared.
    const bool verbose = argc > 2;
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    const QStringList names
        = folder.entryList({ QStringLiteral("*.wav") }, QDir::Files, QDir::Name);
    BeatGridAnalyzer analyzer;
    LoopFinder finder;
    // Per kind of track (the name up to its first '_': loop, song, two), as the checks count.
    struct Tally
    {
        // Each count after tracks goes up by at most one per track, so it reads as a share of
        // tracks.
        int tracks = 0, tempo = 0, phase = 0, region = 0, whole = 0, loopBeat = 0, previous = 0;
    };
    TempoEstimator estimator;
    std::map<QString, Tally> kinds;
    int tracks = 0, tempoRight = 0, phaseSame = 0, regionOnBeat = 0, loopWhole = 0, loopOnBeat = 0;
    int twoSection = 0, sectionsRight = 0;
    double fSum = 0.0, downSum = 0.0, offsetSum = 0.0, gridMs = 0.0, loopMs = 0.0;
    for (const QString& name : names) {
        Truth truth;
        // A track without usable truth is left out of every total, as is one that cannot be read
        // below.
        if (!readTruth(
                folder.filePath(QFileInfo(name).completeBaseName() + QStringLiteral(".truth")),
                truth))
            continue;
        std::vector<float> left, right;
        int rate = 0;
        if (!readWav(folder.filePath(name), left, right, rate))
            continue;
        // Read at full scale, as the window reads its peak-normalised audio.
        float peak = 0.0f;
        for (size_t f = 0; f < left.size(); ++f)
            peak = std::max({ peak, std::abs(left[f]), std::abs(right[f]) });
        // The audio description points to these two blocks, so they must stay in scope through the
        // analysis, the loop search and the free tempo estimate.
        const AudioBlock leftBlock = AudioBlock::viewOf(left.data(), qsizetype(left.size()));
        const AudioBlock rightBlock = AudioBlock::viewOf(right.data(), qsizetype(right.size()));
        // A silent track gets a peak of 1 in place of 0.
        const TempoEstimator::Audio audio { &leftBlock, &rightBlock, qint64(left.size()), rate,
            peak > 0.0f ? peak : 1.0f };
        QElapsedTimer clock;
        clock.start();
        const BeatGrid grid = analyzer.analyse(audio);
        gridMs += clock.nsecsElapsed() / 1e6;
        clock.restart();
        // The loop search takes the grid as input, so it runs second and is timed apart from it.
        const QList<LoopProposal> loops = finder.find(audio, grid);
        loopMs += clock.nsecsElapsed() / 1e6;

        std::vector<double> beats, downbeats;
        for (const BeatGrid::Beat& beat : grid.beats) {
            beats.push_back(double(beat.frame) / rate);
            if (beat.beatInBar == 0)
                downbeats.push_back(double(beat.frame) / rate);
        }
        double offset = 0.0, ignored = 0.0;
        const double f = fMeasure(beats, truth.beats(), 0.07, offset);
        // Downbeats up to the bar phase: the best of the four phases of the truth.
        double down = 0.0;
        // One shift applies to the whole track: a grid that counts every bar from the third beat
        // still scores fully at phase 2, but one whose shift differs between sections does not.
        for (int phase = 0; phase < 4; ++phase) {
            std::vector<double> truthDown;
            for (const TruthSection& s : truth.sections)
                for (double t = s.firstDownbeat + phase * s.beat(); t < s.end - 1e-6; t += s.bar())
                    truthDown.push_back(t);
            down = std::max(down, fMeasure(downbeats, truthDown, 0.07, ignored));
        }
        const double length = double(left.size()) / rate;
        // The tempo, the playheads and the earlier estimate are judged on the first section alone;
        // tracks with two sections get their own check further down.
        const TruthSection& main = truth.sections.front();
        const double mid = (main.start + main.end) / 2.0;
        const double localBpm = grid.readingBpm(qint64(mid * rate));
        const bool tempo = rightUpToOctaves(localBpm, main.bpm);
        // What a new region read before the grid: the free tempo of the 20 s around it.
        const auto midFrame = qint64(mid * rate);
        // Ten seconds either side of the middle. Near the start the window slides instead of
        // shrinking, so a middle at 4 s reads 0 to 20 s; near the end it is cut short.
        const qint64 w0 = std::max<qint64>(0, midFrame - 10LL * rate);
        const qint64 w1 = std::min<qint64>(qint64(left.size()), w0 + 20LL * rate);
        const bool previous
            = rightUpToOctaves(BeatGrid::foldedBpm(estimator.freeTempo(audio, w0, w1)), main.bpm);
        // New regions from three playheads in the first section, at the downbeat nearest each.
        bool phase = !grid.isEmpty();
        bool onBeat = false;
        {
            std::vector<double> starts;
            for (double where : { 0.3, 0.55, 0.8 }) {
                const double t = main.start + where * (main.end - main.start);
                const qsizetype i = grid.nearestDownbeat(qint64(t * rate));
                if (i < 0) {
                    phase = false;
                    break;
                }
                starts.push_back(double(grid.beats.at(i).frame) / rate);
            }
            for (size_t i = 1; phase && i < starts.size(); ++i) {
                // Compares the starts with each other, not with the true downbeats, so a bar count
                // that is shifted but steady passes. At 120 bpm, starts 10.03 s apart are 5.015
                // bars, 30 ms off, and pass; 10.5 s apart are 0.5 s off and fail.
                const double bars = (starts[i] - starts[0]) / main.bar();
                if (std::abs(bars - std::round(bars)) * main.bar() > 0.035)
                    phase = false;
            }
            onBeat = !starts.empty() && truth.offBeat(starts[1]) <= 0.015;
        }
        bool whole = false, loopBeat = false;
        if (!loops.isEmpty()) {
            // Only the first proposal is judged, by the tempo of the section it starts in.
            const LoopProposal& first = loops.first();
            const double start = double(first.startFrame) / rate;
            const TruthSection& s = truth.at(start);
            const double bars = double(first.lengthFrames) / rate / s.bar();
            // The lower bound matters because a loop of a few milliseconds would round to zero
            // bars and lie within the tolerance. At 120 bpm, 4.008 s is 2.004 bars, 8 ms off, and
            // counts as whole.
            whole = std::round(bars) >= 1 && std::abs(bars - std::round(bars)) * s.bar() <= 0.010;
            loopBeat = truth.offBeat(start) <= 0.015;
        }
        // The variable holds a part of a file name; matching tracks have every grid beat printed,
        // with or without the verbose flag.
        if (qEnvironmentVariableIsSet("EVAL_GRID_BEATS")
            && name.contains(qEnvironmentVariable("EVAL_GRID_BEATS"))) {
            for (const BeatGrid::Beat& beat : grid.beats) {
                const double t = double(beat.frame) / rate;
                std::printf("  beat %8.3f bar %3d.%d off %+6.1f ms local %.1f\n", t, beat.bar,
                    beat.beatInBar + 1, truth.offBeat(t) * 1000.0, grid.localBpm(beat.frame));
            }
        }
        // The first use of a kind creates its tally with all counts at zero.
        Tally& kind = kinds[name.section(QLatin1Char('_'), 0, 0)];
        ++kind.tracks;
        kind.tempo += tempo;
        kind.phase += phase;
        kind.region += onBeat;
        kind.whole += whole;
        kind.loopBeat += loopBeat;
        kind.previous += previous;
        ++tracks;
        tempoRight += tempo;
        phaseSame += phase;
        regionOnBeat += onBeat;
        loopWhole += whole;
        loopOnBeat += loopBeat;
        fSum += f;
        downSum += down;
        offsetSum += offset;
        QString sectionText;
        if (truth.sections.size() == 2) {
            ++twoSection;
            bool both = true;
            for (const TruthSection& s : truth.sections) {
                // Read at the middle of each section, away from the tempo change. It is computed
                // before the test, so the text lists both tempos even after the first has missed.
                const double bpm = grid.readingBpm(qint64((s.start + s.end) / 2.0 * rate));
                both = both && rightUpToOctaves(bpm, s.bpm);
                sectionText += QStringLiteral(" %1/%2").arg(bpm, 0, 'f', 1).arg(s.bpm, 0, 'f', 1);
            }
            sectionsRight += both;
            sectionText += both ? QStringLiteral(" ok") : QStringLiteral(" MISS");
        }
        if (verbose)
            std::printf(
                "%-44s %5.1fs truth %6.1f grid %6.1f %s F %.2f down %.2f off %+5.1fms phase %s "
                "region %s loop %s%s (%lld x %d beats) sections %lld%s\n",
                qPrintable(name), length, main.bpm, localBpm, tempo ? "ok  " : "MISS", f, down,
                offset * 1000.0, phase ? "ok" : "NO", onBeat ? "ok" : "NO",
                whole ? "whole" : "PART", loopBeat ? "/beat" : "/OFF",
                loops.isEmpty() ? 0LL : qint64(loops.size()),
                loops.isEmpty() ? 0 : loops.first().beats, qint64(grid.sections.size()),
                qPrintable(sectionText));
    }
    // Also guards the averages below, which divide by the number of tracks.
    if (tracks == 0) {
        std::fprintf(stderr, "no tracks with truth in %s\n", argv[1]);
        return 1;
    }
    // Averages of per-track scores, so a short loop weighs as much as a long song. A track without
    // a matched beat adds zero to the offset.
    std::printf(
        "tracks %d: tempo right %d, beat F %.3f, downbeat F %.3f, mean beat offset %+.1f ms\n",
        tracks, tempoRight, fSum / tracks, downSum / tracks, offsetSum / tracks * 1000.0);
    std::printf("same bar phase from three playheads %d, new region on a beat %d\n", phaseSame,
        regionOnBeat);
    std::printf("first loop whole bars %d, on a beat %d\n", loopWhole, loopOnBeat);
    std::printf(
        "two-section tracks %d: each section's tempo right %d\n", twoSection, sectionsRight);
    // The map is ordered by key, so the kinds print alphabetically whatever order the tracks came
    // in.
    for (const auto& [kind, t] : kinds)
        std::printf(
            "  %-5s %3d tracks: tempo %d (previous estimate %d), bar phase %d, region on a beat "
            "%d, first loop whole bars %d, on a beat %d\n",
            qPrintable(kind), t.tracks, t.tempo, t.previous, t.phase, t.region, t.whole,
            t.loopBeat);
    std::printf(
        "grid %.1f ms, loops %.1f ms per track on average\n", gridMs / tracks, loopMs / tracks);
    return 0;
}
