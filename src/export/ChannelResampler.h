#pragma once

#include <QList>
#include <QString>

#include <functional>

// Sample rate conversion of a stereo region with libsoxr at its very-high quality, passband
// widened to 97 % of the lower Nyquist frequency and linear phase: the output keeps every
// audible frequency at its level and in time with the other channel and the source.
namespace ChannelResampler {

struct Result
{
    // Left and right alternating, left first, as the writer takes them.
    QList<float> interleaved;
    // Empty on success; otherwise the library's own message.
    QString error;
    // The conversion was stopped by the progress callback; the frames are incomplete.
    bool stopped = false;

    bool ok() const { return error.isEmpty() && !stopped; }
};

// The output length of a region of inputFrames at fromRate converted to toRate:
// round(inputFrames × toRate ÷ fromRate). 0 for an empty region or a rate that is not positive.
qint64 outputFrames(qint64 inputFrames, int fromRate, int toRate);

// Called between blocks with the number of input frames consumed so far; returning false stops
// the conversion there.
using Progress = std::function<bool(qint64 inputFramesDone)>;

// Converts frames frames of the two channels, read in place. Equal rates interleave without
// calling the library; an empty region gives an empty result.
Result resample(const float* left, const float* right, qint64 frames, int fromRate, int toRate,
    const Progress& progress = {});

} // namespace ChannelResampler
