#pragma once

#include <QList>
#include <QMetaType>
#include <QtGlobal>

#include <algorithm>
#include <cmath>

// The pulse of a whole file: every beat as a frame, where each bar (of four beats) starts, and
// the steady sections with their tempo. Empty when the audio has no steady pulse, which every
// reader treats as "no grid".
struct BeatGrid
{
    // Every bar is read as 4/4.
    static constexpr int BeatsPerBar = 4;

    struct Beat
    {
        qint64 frame = 0;
        // Counted from 1 at the first downbeat; beats before it (a lead-in) are in bar 0.
        int bar = 0;
        // 0 on a downbeat, up to 3 in 4/4.
        int beatInBar = 0;
    };

    struct Section
    {
        qint64 startFrame = 0;
        qint64 endFrame = 0; // exclusive
        double bpm = 0.0;
        qsizetype firstBeat = 0; // index into beats
        qsizetype beatCount = 0;
    };

    int sampleRate = 0;
    QList<Beat> beats; // ascending frames
    QList<Section> sections; // ascending, not overlapping

    bool isEmpty() const { return beats.isEmpty(); }
    bool isDownbeat(qsizetype index) const { return beats.at(index).beatInBar == 0; }

    // Index of the beat nearest frame; -1 without a grid.
    qsizetype nearestBeat(qint64 frame) const
    {
        return nearest(frame, [](const Beat&) { return true; });
    }
    // Index of the downbeat nearest frame; -1 when the grid has none.
    qsizetype nearestDownbeat(qint64 frame) const
    {
        return nearest(frame, [](const Beat& beat) { return beat.beatInBar == 0; });
    }

    // Index of the section holding frame, or the nearest one; -1 without a grid.
    qsizetype sectionAt(qint64 frame) const
    {
        if (sections.isEmpty())
            return -1;
        const auto after = std::upper_bound(sections.cbegin(), sections.cend(), frame,
            [](qint64 f, const Section& section) { return f < section.startFrame; });
        if (after == sections.cbegin())
            return 0;
        return (after - sections.cbegin()) - 1;
    }

    // The tempo the beats around frame keep (up to four beat periods on each side), 0 without
    // a grid; follows a drifting tempo more closely than the section's figure.
    double localBpm(qint64 frame) const
    {
        if (beats.size() < 2 || sampleRate <= 0)
            return 0.0;
        const qsizetype at = nearestBeat(frame);
        const qsizetype first = std::max<qsizetype>(0, at - 4);
        const qsizetype last = std::min<qsizetype>(beats.size() - 1, at + 4);
        if (last <= first)
            return 0.0;
        const double frames = double(beats.at(last).frame - beats.at(first).frame);
        return frames > 0 ? 60.0 * sampleRate * double(last - first) / frames : 0.0;
    }

    // The local tempo as a new region reads it: folded by octaves into [80, 160), 0 without
    // a grid.
    double readingBpm(qint64 frame) const { return foldedBpm(localBpm(frame)); }

    // bpm folded by octaves into [low, 2 low); 0 stays 0.
    static double foldedBpm(double bpm, double low = 80.0)
    {
        if (!(bpm > 0.0) || !(low > 0.0) || !std::isfinite(bpm))
            return 0.0;
        while (bpm < low)
            bpm *= 2.0;
        while (bpm >= 2.0 * low)
            bpm /= 2.0;
        return bpm;
    }

private:
    template <typename Accept> qsizetype nearest(qint64 frame, Accept accept) const
    {
        const auto after = std::lower_bound(beats.cbegin(), beats.cend(), frame,
            [](const Beat& beat, qint64 f) { return beat.frame < f; });
        qsizetype best = -1;
        qint64 bestDistance = 0;
        const auto consider = [&](qsizetype index) {
            const qint64 distance = std::abs(beats.at(index).frame - frame);
            if (best < 0 || distance < bestDistance) {
                best = index;
                bestDistance = distance;
            }
        };
        for (qsizetype i = after - beats.cbegin(); i < beats.size(); ++i) {
            if (accept(beats.at(i))) {
                consider(i);
                break;
            }
        }
        for (qsizetype i = (after - beats.cbegin()) - 1; i >= 0; --i) {
            if (accept(beats.at(i))) {
                consider(i);
                break;
            }
        }
        return best;
    }
};

// A loop proposed by the loop finder: whole bars from a downbeat.
struct LoopProposal
{
    qint64 startFrame = 0;
    qint64 lengthFrames = 0;
    int beats = 0;
    double bpm = 0.0;
    double score = 0.0; // higher is better
};

Q_DECLARE_METATYPE(BeatGrid)
