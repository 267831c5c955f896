#pragma once

#include "DrumLoops.h"

#include "core/audiotypes/BeatGrid.h"
#include "core/data/TempoEstimator.h"

#include <QList>

#include <algorithm>
#include <cmath>
#include <vector>

// Drum tracks of one or two steady sections behind a lead-in, with the frames of their beats
// and bars: what the grid analysis and the loop finder are checked against.
struct GridTruth
{
    struct Section
    {
        double bpm = 0.0;
        int bars = 0;
    };

    DrumLoops::Track track;
    std::vector<double> beats; // seconds
    std::vector<double> downbeats; // seconds
    std::vector<double> sectionStarts; // seconds

    static GridTruth render(DrumLoops::Style style, const QList<Section>& sections,
        double leadSeconds, int rate, quint32 seed, double jitterSeconds = 0.003)
    {
        GridTruth truth;
        truth.track = DrumLoops::delayed(DrumLoops::Track { rate, {}, {} }, leadSeconds);
        for (const Section& section : sections) {
            const double start = double(truth.track.left.size()) / rate;
            truth.sectionStarts.push_back(start);
            const DrumLoops::Track part = DrumLoops::render(
                style, section.bpm, 4.0 * section.bars, rate, seed++, jitterSeconds);
            for (int beat = 0; beat < 4 * section.bars; ++beat) {
                const double at = start + beat * 60.0 / section.bpm;
                truth.beats.push_back(at);
                if (beat % 4 == 0)
                    truth.downbeats.push_back(at);
            }
            truth.track = DrumLoops::joined(truth.track, part);
        }
        return truth;
    }

    // A held chord of three sines under the drums, at level against their peak.
    void addChord(double level)
    {
        float peak = 0.0f;
        for (float v : track.left)
            peak = std::max(peak, std::abs(v));
        const int rate = track.sampleRate;
        for (qsizetype i = 0; i < track.left.size(); ++i) {
            const double t = double(i) / rate;
            const auto chord = float(level * peak / 3.0
                * (std::sin(2 * M_PI * 220.0 * t) + std::sin(2 * M_PI * 277.2 * t)
                    + std::sin(2 * M_PI * 329.6 * t)));
            track.left[i] += chord;
            track.right[i] += chord;
        }
    }

    TempoEstimator::Audio audio() const
    {
        left = track.left;
        right = track.right;
        return { &left, &right, track.left.size(), track.sampleRate };
    }

    // The track's channels as the estimator reads them, shared with it.
    mutable AudioBlock left;
    mutable AudioBlock right;
};

// The F-measure of found against truth (seconds) within tolerance, each truth matched once.
inline double fMeasure(
    const std::vector<double>& found, const std::vector<double>& truth, double tolerance)
{
    if (found.empty() || truth.empty())
        return 0.0;
    size_t hits = 0;
    size_t j = 0;
    for (double t : truth) {
        while (j < found.size() && found[j] < t - tolerance)
            ++j;
        if (j < found.size() && std::abs(found[j] - t) <= tolerance) {
            ++hits;
            ++j;
        }
    }
    const double precision = double(hits) / double(found.size());
    const double recall = double(hits) / double(truth.size());
    return hits ? 2.0 * precision * recall / (precision + recall) : 0.0;
}
