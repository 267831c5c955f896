#pragma once

#include <QList>

// Drum patterns rendered from synthetic hits, with a known tempo: test material for the
// tempo estimate that no one tuned by ear.
namespace DrumLoops {

enum class Style { EighthHats, SixteenthHats, Swing, NoHats, SyncopatedKicks };

struct Track
{
    int sampleRate = 44100;
    QList<float> left;
    QList<float> right;
};

// beats beats of the style at bpm from frame 0 (hits before the end of the last beat only,
// their decays cut there). Every hit is moved by up to jitterSeconds either way and gets a
// slightly varied level, both drawn from seed, so equal seeds give equal tracks.
Track render(Style style, double bpm, double beats, int sampleRate, quint32 seed,
    double jitterSeconds = 0.003);

// The track behind seconds of silence (a lead-in, so that its bars do not start at frame 0).
Track delayed(const Track& track, double seconds);
// first, then second straight after it; both at first's rate.
Track joined(const Track& first, const Track& second);

} // namespace DrumLoops
