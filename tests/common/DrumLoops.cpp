/*
 * Synthesises a kick, a snare and a hat once per render, lays a style's one-bar pattern out in
 * beats and mixes each hit into a stereo track at the frame its beat falls on. One seeded
 * generator feeds the snare's noise, then the hat's, then the timing and level of each hit, so the
 * order of the draws is part of the output: an added or moved draw changes whatever is drawn after
 * it. Two further functions build new tracks by putting silence in front or a second track behind.
 */
#include "DrumLoops.h"

#include <cmath>
#include <vector>

namespace DrumLoops {

namespace {

    // A small deterministic generator: the tables must not change with the standard library.
    class Random
    {
    public:
        explicit Random(quint32 seed) : m_state(seed * 2654435761u + 1u) { }
        // Uniform in [0, 1).
        double next()
        {
            // A linear congruential step that relies on unsigned 32-bit arithmetic wrapping
            // around.
            m_state = m_state * 1664525u + 1013904223u;
            // The low bits of such a generator repeat after short periods, so the lowest eight are
            // dropped. The 24 left give at most (2^24 - 1) / 2^24, which stays below 1.
            return double(m_state >> 8) / double(1u << 24);
        }
        double between(double lo, double hi) { return lo + (hi - lo) * next(); }

    private:
        quint32 m_state;
    };

    // The values index the array of sounds in render(), so both must keep the same order.
    enum Drum { Kick, Snare, Hat };

    struct Hit
    {
        double beat;
        Drum drum;
        float level;
    };

    std::vector<float> kick(int rate)
    {
        std::vector<float> out(size_t(0.3 * rate));
        double phase = 0.0;
        for (size_t i = 0; i < out.size(); ++i) {
            const double t = double(i) / rate;
            const double frequency = 50.0 + 100.0 * std::exp(-t / 0.03);
            // The pitch glides from 150 Hz down towards 50 Hz, so the phase is summed frame by
            // frame; computing it as frequency times t would bend the glide.
            phase += 2.0 * M_PI * frequency / rate;
            out[i] = float(std::sin(phase) * std::exp(-t / 0.08));
        }
        return out;
    }

    // A 185 Hz tone under noise that decays more slowly. The noise takes one draw per frame, 11025
    // at 44100 Hz, so one seed gives different jitter and levels at different sample rates.
    std::vector<float> snare(int rate, Random& noise)
    {
        std::vector<float> out(size_t(0.25 * rate));
        for (size_t i = 0; i < out.size(); ++i) {
            const double t = double(i) / rate;
            const double tone = std::sin(2.0 * M_PI * 185.0 * t) * std::exp(-t / 0.04);
            const double hiss = noise.between(-1.0, 1.0) * std::exp(-t / 0.06);
            out[i] = float(0.5 * tone + 0.6 * hiss);
        }
        return out;
    }

    std::vector<float> hat(int rate, Random& noise)
    {
        std::vector<float> out(size_t(0.06 * rate));
        double last = 0.0;
        for (size_t i = 0; i < out.size(); ++i) {
            const double t = double(i) / rate;
            const double white = noise.between(-1.0, 1.0);
            // A first difference leaves mostly the top of the spectrum.
            out[i] = float(0.5 * (white - last) * std::exp(-t / 0.015));
            last = white;
        }
        return out;
    }

    // One bar of the style, in beats from the bar's start.
    std::vector<Hit> bar(Style style)
    {
        // Hits are grouped by drum, not sorted by time. Mixing does not need them sorted, but each
        // hit's random draws follow this order.
        std::vector<Hit> hits;
        const auto add = [&](double beat, Drum drum, float level) {
            hits.push_back({ beat, drum, level });
        };
        const auto backbeat = [&] {
            add(1.0, Snare, 0.7f);
            add(3.0, Snare, 0.7f);
        };
        switch (style) {
        case Style::EighthHats:
            add(0.0, Kick, 0.9f);
            add(2.0, Kick, 0.9f);
            backbeat();
            for (int i = 0; i < 8; ++i)
                add(0.5 * i, Hat, i % 2 ? 0.2f : 0.3f);
            break;
        case Style::SixteenthHats:
            add(0.0, Kick, 0.9f);
            add(2.0, Kick, 0.9f);
            add(2.5, Kick, 0.7f);
            backbeat();
            for (int i = 0; i < 16; ++i)
                add(0.25 * i, Hat, i % 4 ? 0.15f : 0.3f);
            break;
        case Style::Swing:
            add(0.0, Kick, 0.9f);
            add(2.0, Kick, 0.9f);
            add(2.62, Kick, 0.6f);
            backbeat();
            // The off-beat hats come at 0.62 of the beat instead of 0.5, as does the extra kick at
            // 2.62.
            for (int i = 0; i < 4; ++i) {
                add(i, Hat, 0.3f);
                add(i + 0.62, Hat, 0.2f);
            }
            break;
        case Style::NoHats:
            add(0.0, Kick, 0.9f);
            add(2.0, Kick, 0.9f);
            add(2.5, Kick, 0.6f);
            backbeat();
            break;
        case Style::SyncopatedKicks:
            add(0.0, Kick, 0.9f);
            add(0.75, Kick, 0.7f);
            add(1.5, Kick, 0.8f);
            add(2.5, Kick, 0.8f);
            backbeat();
            for (int i = 0; i < 8; ++i)
                add(0.5 * i, Hat, i % 2 ? 0.2f : 0.3f);
            break;
        }
        return hits;
    }

} // namespace

Track render(
    Style style, double bpm, double beats, int sampleRate, quint32 seed, double jitterSeconds)
{
    Random random(seed);
    // A braced list is evaluated left to right, which fixes that the snare draws its noise before
    // the hat.
    const std::vector<float> sounds[]
        = { kick(sampleRate), snare(sampleRate, random), hat(sampleRate, random) };
    // At 120 bpm and 44100 Hz a beat is 22050 frames, so 8 beats make 176400.
    const double framesPerBeat = 60.0 * sampleRate / bpm;
    const auto frames = qint64(std::llround(beats * framesPerBeat));

    Track track;
    track.sampleRate = sampleRate;
    track.left = QList<float>(frames, 0.0f);
    track.right = QList<float>(frames, 0.0f);
    float* left = track.left.data();
    float* right = track.right.data();
    const std::vector<Hit> pattern = bar(style);
    // Bars start every 4 beats and the last may be partial: with 6 beats the second bar keeps only
    // its hits before its own beat 2. Skipped hits make no random draws.
    for (int barStart = 0; barStart < beats; barStart += 4) {
        for (const Hit& hit : pattern) {
            const double beat = barStart + hit.beat;
            if (beat >= beats)
                continue;
            const double jitter = random.between(-jitterSeconds, jitterSeconds) * sampleRate;
            // The default jitter of 0.003 s is up to about 132 frames at 44100 Hz, so a hit on
            // beat 0 can start at a negative frame; its first samples are then left out below.
            const auto at = qint64(std::llround(beat * framesPerBeat + jitter));
            const float level = hit.level * float(random.between(0.85, 1.0));
            const std::vector<float>& sound = sounds[hit.drum];
            // Hats sit a little to the left, as on a kit seen from the front.
            const float pan = hit.drum == Hat ? 0.8f : 1.0f;
            for (size_t i = 0; i < sound.size(); ++i) {
                const qint64 f = at + qint64(i);
                if (f < 0)
                    continue;
                if (f >= frames)
                    break;
                // Overlapping hits add up with no clipping, so the sum is not held within 1.
                left[f] += level * sound[i];
                right[f] += level * pan * sound[i];
            }
        }
    }
    return track;
}

Track delayed(const Track& track, double seconds)
{
    Track out;
    out.sampleRate = track.sampleRate;
    // Rounded to whole frames: 0.5 s at 44100 Hz puts 22050 zeros in front of each channel.
    const auto lead = qint64(std::llround(seconds * track.sampleRate));
    out.left = QList<float>(lead, 0.0f) + track.left;
    out.right = QList<float>(lead, 0.0f) + track.right;
    return out;
}

Track joined(const Track& first, const Track& second)
{
    // The copy brings the sample rate with it; second's frames are appended as they are, without
    // resampling.
    Track out = first;
    out.left += second.left;
    out.right += second.right;
    return out;
}

} // namespace DrumLoops
