#pragma once

#include "core/data/AudioBlock.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

// Sample rate conversion of a stereo region with libsoxr at its very-high quality, passband
// widened to 97 % of the lower Nyquist frequency and linear phase: the output keeps every
// audible frequency at its level and in time with the other channel and the source.
//
// A region is converted as one period of a loop: the converter is run in on the region's own
// end and run out on its own start, so that the frames at both edges are those of the repeated
// loop converted whole, and the file wraps without a click at the new rate. The frames come
// out a block at a time, interleaved, so no buffer the size of the region is ever held.
class ChannelResampler
{
public:
    // The frames [first, first + frames) of left and right, divided by divisor as they are
    // read. With crossfadeFrames, the region's last frames cross-fade (equal power) with the
    // frames just before its start, [first - crossfadeFrames, first), which must exist: the
    // wrap then flows on as the source did into the start.
    struct Region
    {
        const AudioBlock* left = nullptr;
        const AudioBlock* right = nullptr;
        qint64 first = 0;
        qint64 frames = 0;
        float divisor = 1.0f;
        qint64 crossfadeFrames = 0;
    };

    // round(inputFrames × toRate ÷ fromRate). 0 for an empty region or a rate that is not
    // positive.
    static qint64 outputFrames(qint64 inputFrames, int fromRate, int toRate);

    ChannelResampler(const Region& region, int fromRate, int toRate);
    ~ChannelResampler();
    ChannelResampler(const ChannelResampler&) = delete;
    ChannelResampler& operator=(const ChannelResampler&) = delete;

    // Empty while nothing went wrong; otherwise the library's own message.
    QString error() const { return m_error; }
    // The library reported that it could not allocate its memory.
    bool outOfMemory() const { return m_outOfMemory; }

    qint64 totalFrames() const { return m_total; }
    qint64 framesDone() const { return m_delivered; }

    // Up to maxFrames next frames, interleaved, into out; the number given, 0 once every frame
    // has come out, -1 on an error.
    qint64 read(float* out, qint64 maxFrames);

    // The whole region converted, for callers that want it at once; empty on an error.
    struct Result
    {
        QList<float> interleaved;
        QString error;
        // The conversion was stopped by the progress callback; the frames are incomplete.
        bool stopped = false;

        bool ok() const { return error.isEmpty() && !stopped; }
    };
    // Called between blocks with the input frames' share done so far; returning false stops.
    using Progress = std::function<bool(qint64 inputFramesDone)>;
    static Result resample(const float* left, const float* right, qint64 frames, int fromRate,
        int toRate, const Progress& progress = {});

private:
    struct Converter;

    // count frames of the region from logical position from on, wrapping round its length,
    // divided and cross-faded, one channel to each buffer.
    void fetch(qint64 from, qint64 count, float* left, float* right) const;
    qint64 copyThrough(float* out, qint64 maxFrames);
    qint64 convert(float* out, qint64 maxFrames);
    void fail(const char* message);

    const Region m_region;
    const int m_fromRate;
    const int m_toRate;
    const qint64 m_total;
    qint64 m_delivered = 0;
    QString m_error;
    bool m_outOfMemory = false;

    // One block of the region as read, a channel in each.
    std::vector<float> m_left;
    std::vector<float> m_right;
    std::unique_ptr<Converter> m_converter;
};
