#include "export/ChannelResampler.h"

#include <soxr.h>

#include <algorithm>
#include <memory>

namespace ChannelResampler {

namespace {

    // Input frames handed to the library per call: small enough to stop soon when asked,
    // large enough that the calls cost nothing next to the filtering.
    constexpr qint64 BlockFrames = qint64(1) << 16;

    struct SoxrDeleter
    {
        void operator()(soxr_t resampler) const { soxr_delete(resampler); }
    };
    using SoxrHandle = std::unique_ptr<std::remove_pointer_t<soxr_t>, SoxrDeleter>;

} // namespace

qint64 outputFrames(qint64 inputFrames, int fromRate, int toRate)
{
    if (inputFrames <= 0 || fromRate <= 0 || toRate <= 0)
        return 0;
    // Rounded to the nearest frame in integers: exact for any region the audio can hold.
    return (2 * inputFrames * toRate + fromRate) / (2 * qint64(fromRate));
}

Result resample(const float* left, const float* right, qint64 frames, int fromRate, int toRate,
    const Progress& progress)
{
    Result result;
    if (frames <= 0)
        return result;

    if (fromRate == toRate) {
        result.interleaved.resize(2 * frames);
        float* out = result.interleaved.data();
        for (qint64 i = 0; i < frames; ++i) {
            out[2 * i] = left[i];
            out[2 * i + 1] = right[i];
        }
        return result;
    }

    // Separate channels in, interleaved out; one thread per conversion, since the exporter
    // converts several regions at once.
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_S, SOXR_FLOAT32_I);
    soxr_quality_spec_t quality = soxr_quality_spec(SOXR_VHQ | SOXR_LINEAR_PHASE, 0);
    quality.passband_end = 0.97;
    const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
    soxr_error_t error = nullptr;
    const SoxrHandle resampler(soxr_create(fromRate, toRate, 2, &error, &io, &quality, &runtime));
    if (error || !resampler) {
        result.error = QString::fromUtf8(soxr_strerror(error));
        return result;
    }

    // The length is fixed rather than whatever the library flushes: the region then lasts as
    // long at the new rate as at the old one to within half a frame, so a loop cut to a tempo
    // keeps its tempo, and every file's length is known before it is converted.
    const qint64 total = outputFrames(frames, fromRate, toRate);
    result.interleaved.resize(2 * total);
    float* const out = result.interleaved.data();

    qint64 consumed = 0;
    qint64 produced = 0;
    while (produced < total) {
        const bool endOfInput = consumed >= frames;
        const float* channels[2] = { left + consumed, right + consumed };
        const size_t offered = endOfInput ? 0 : size_t(std::min(BlockFrames, frames - consumed));
        size_t used = 0;
        size_t made = 0;
        // A null input tells the library that the input has ended, so it flushes its filter.
        error = soxr_process(resampler.get(), endOfInput ? nullptr : channels, offered, &used,
            out + 2 * produced, size_t(total - produced), &made);
        if (error) {
            result.error = QString::fromUtf8(soxr_strerror(error));
            result.interleaved.clear();
            return result;
        }
        consumed += qint64(used);
        produced += qint64(made);
        if (endOfInput && made == 0)
            break; // Flushed: the rest of the fixed length stays silent.
        if (progress && !progress(consumed)) {
            result.stopped = true;
            result.interleaved.clear();
            return result;
        }
    }
    return result;
}

} // namespace ChannelResampler
