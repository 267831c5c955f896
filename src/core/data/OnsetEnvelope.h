#pragma once

#include "core/data/TempoEstimator.h"

#include <QtGlobal>

#include <atomic>
#include <vector>

class RealFft;

// The short-time spectrum of a stretch of audio reduced to what the tempo, beat and loop
// analyses time: the spectral flux (how much the log magnitudes rise from one window to the
// next), the same for the lowest bins alone (kicks, bass), and the level of a few bands.
class OnsetEnvelope
{
public:
    struct Options
    {
        qint64 from = 0;
        qint64 to = 0;
        // Frames past either end of the stretch wrap into it, as when it plays as a loop.
        bool circular = false;
        // Frames between successive values, fractional so that a loop holds a whole number.
        double hop = 256.0;
        // The bins below this frequency make the low band's flux; 0 for none.
        double lowBandHz = 0.0;
        // The same for the bins below this frequency: the body of kicks and snares without
        // most of the hats; 0 for none.
        double midBandHz = 0.0;
        // Log-spaced band levels per value; 0 for none.
        int bands = 0;
    };

    struct Result
    {
        qint64 frames = 0; // values per series
        double hopSeconds = 0.0;
        std::vector<double> flux;
        std::vector<double> lowFlux; // empty without a low band
        std::vector<double> midFlux; // empty without a middle band
        std::vector<float> bands; // frames x bands, one value's bands together
    };

    // The transform size for a hop: the power of two nearest four hops, as other sizes
    // transform several times slower.
    static int windowSizeFor(double hop);
    static std::vector<float> hannWindow(int size);

    // Fills result over [options.from, options.to) with a transform of the window's size.
    // False when stop was raised or no arrays could be had; result is then incomplete.
    static bool compute(const TempoEstimator::Audio& audio, const RealFft& fft, const float* window,
        const Options& options, Result& result, const std::atomic<bool>* stop = nullptr);

    // Subtracts from each value the mean of the 2 half + 1 values around it (wrapping round
    // when circular) and keeps what rises above it.
    static void keepRises(std::vector<double>& values, qint64 half, bool circular);
};
