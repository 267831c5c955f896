#include "export/ChannelResampler.h"

#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numeric>

namespace {

// Frames read from the region per step: small enough to stay in the cache and below the size
// the allocator maps on its own, large enough that the calls cost nothing next to the
// filtering.
constexpr qint64 BlockFrames = qint64(1) << 12;

// How far the converter's filter reaches, in frames of the lower of the two rates: beyond it
// the impulse response stays below -160 dB. Measured at about 410; kept well clear of it.
constexpr double FilterReach = 640.0;

// libsoxr does not check every allocation it makes while frames go through: short of memory
// there, it would take the program down. A conversion starts only when four times what it
// comes to need can be had: about 2 MB, and 256 bytes more for each output frame one input
// frame becomes (measured: 12.7 MB from 1 Hz to 48 kHz).
size_t converterReserve(int fromRate, int toRate)
{
    const double growth = std::max(1.0, double(toRate) / double(fromRate));
    return size_t(4.0 * (double(size_t(2) << 20) + 256.0 * growth));
}

bool canAllocate(size_t bytes)
{
    // Through a volatile pointer, so that the compiler keeps the allocation it would otherwise
    // see freed unused.
    void* volatile block = std::malloc(bytes);
    const bool allocated = block != nullptr;
    std::free(block);
    return allocated;
}

struct SoxrDeleter
{
    void operator()(soxr_t resampler) const { soxr_delete(resampler); }
};
using SoxrHandle = std::unique_ptr<std::remove_pointer_t<soxr_t>, SoxrDeleter>;

bool isAllocationMessage(const char* message)
{
    return message && (std::strstr(message, "alloc") || std::strstr(message, "memory"));
}

} // namespace

struct ChannelResampler::Converter
{
    SoxrHandle handle;
    // The logical input runs from -runIn to frames + runIn, wrapping round the region.
    qint64 runIn = 0;
    qint64 inputPosition = 0;
    qint64 inputEnd = 0;
    // Output frames of the run-in, which are thrown away: a whole number, since runIn is a
    // multiple of the input frames one period of the two rates spans.
    qint64 toDiscard = 0;
    qint64 blockLength = 0;
    qint64 blockUsed = 0;
    // Where the run-in's frames go, whatever room the caller gives.
    std::vector<float> discarded;
};

qint64 ChannelResampler::outputFrames(qint64 inputFrames, int fromRate, int toRate)
{
    if (inputFrames <= 0 || fromRate <= 0 || toRate <= 0)
        return 0;
    // Rounded to the nearest frame in integers: exact for any region the audio can hold.
    return (2 * inputFrames * toRate + fromRate) / (2 * qint64(fromRate));
}

ChannelResampler::ChannelResampler(const Region& region, int fromRate, int toRate)
    : m_region(region)
    , m_fromRate(fromRate)
    , m_toRate(toRate)
    , m_total(outputFrames(region.frames, fromRate, toRate))
{
    if (region.frames <= 0)
        return;
    m_left.resize(size_t(BlockFrames));
    m_right.resize(size_t(BlockFrames));
    if (fromRate == toRate)
        return;
    if (!canAllocate(converterReserve(fromRate, toRate))) {
        fail("out of memory");
        return;
    }

    // Separate channels in, interleaved out; one thread per conversion, since the exporter
    // converts several regions at once.
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_S, SOXR_FLOAT32_I);
    soxr_quality_spec_t quality = soxr_quality_spec(SOXR_VHQ | SOXR_LINEAR_PHASE, 0);
    quality.passband_end = 0.97;
    const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
    soxr_error_t error = nullptr;
    SoxrHandle handle(soxr_create(fromRate, toRate, 2, &error, &io, &quality, &runtime));
    if (error || !handle) {
        fail(error);
        return;
    }

    // Integer input frames per whole number of output frames.
    const qint64 period = fromRate / std::gcd(fromRate, toRate);
    const qint64 outputPeriod = toRate / std::gcd(fromRate, toRate);
    const double reach = FilterReach * std::max(1.0, double(fromRate) / double(toRate));
    const qint64 periods = std::max<qint64>(1, qint64(std::ceil(reach / double(period))));
    m_converter = std::make_unique<Converter>();
    m_converter->handle = std::move(handle);
    m_converter->runIn = periods * period;
    m_converter->inputPosition = -m_converter->runIn;
    m_converter->inputEnd = region.frames + m_converter->runIn;
    m_converter->toDiscard = periods * outputPeriod;
    m_converter->discarded.resize(size_t(2 * BlockFrames));
    // The run-in goes through now, while the memory it needs is known to be there: the
    // library sets its buffers up on the first frames.
    convert(nullptr, 0);
}

ChannelResampler::~ChannelResampler() = default;

void ChannelResampler::fail(const char* message)
{
    m_error = QString::fromUtf8(message ? message : "unknown error");
    m_outOfMemory = isAllocationMessage(message);
    m_converter.reset();
}

void ChannelResampler::fetch(qint64 from, qint64 count, float* left, float* right) const
{
    const qint64 frames = m_region.frames;
    const qint64 fade = std::min(m_region.crossfadeFrames, frames);
    const qint64 fadeStart = frames - fade;
    const float divisor = m_region.divisor;
    qint64 position = ((from % frames) + frames) % frames;
    for (qint64 done = 0; done < count;) {
        const qint64 run = std::min(count - done, frames - position);
        float* const l = left + done;
        float* const r = right + done;
        m_region.left->read(m_region.first + position, run, l);
        m_region.right->read(m_region.first + position, run, r);
        for (qint64 i = std::max<qint64>(0, fadeStart - position); i < run; ++i) {
            // Equal power: the region fades out as the audio before its start fades in.
            const qint64 index = position + i;
            const qint64 before = m_region.first + index - frames;
            const double angle = M_PI_2 * (double(index - fadeStart) + 0.5) / double(fade);
            const double out = std::cos(angle);
            const double in = std::sin(angle);
            l[i] = float(out * l[i] + in * m_region.left->at(before));
            r[i] = float(out * r[i] + in * m_region.right->at(before));
        }
        for (qint64 i = 0; i < run; ++i) {
            l[i] /= divisor;
            r[i] /= divisor;
        }
        done += run;
        position = 0;
    }
}

qint64 ChannelResampler::read(float* out, qint64 maxFrames)
{
    if (!m_error.isEmpty())
        return -1;
    if (maxFrames <= 0 || m_delivered >= m_total)
        return 0;
    return m_fromRate == m_toRate ? copyThrough(out, maxFrames) : convert(out, maxFrames);
}

qint64 ChannelResampler::copyThrough(float* out, qint64 maxFrames)
{
    const qint64 count = std::min({ maxFrames, m_total - m_delivered, BlockFrames });
    fetch(m_delivered, count, m_left.data(), m_right.data());
    for (qint64 i = 0; i < count; ++i) {
        out[2 * i] = m_left[size_t(i)];
        out[2 * i + 1] = m_right[size_t(i)];
    }
    m_delivered += count;
    return count;
}

qint64 ChannelResampler::convert(float* out, qint64 maxFrames)
{
    Converter& c = *m_converter;
    qint64 given = 0;
    while ((given < maxFrames || c.toDiscard > 0) && m_delivered < m_total) {
        if (c.blockUsed == c.blockLength && c.inputPosition < c.inputEnd) {
            c.blockLength = std::min(BlockFrames, c.inputEnd - c.inputPosition);
            c.blockUsed = 0;
            fetch(c.inputPosition, c.blockLength, m_left.data(), m_right.data());
            c.inputPosition += c.blockLength;
        }
        // A null input tells the library that the input has ended, so it flushes its filter.
        const bool ended = c.blockUsed == c.blockLength;
        const float* channels[2] = { m_left.data() + c.blockUsed, m_right.data() + c.blockUsed };
        const bool discarding = c.toDiscard > 0;
        const qint64 room = discarding ? std::min(c.toDiscard, BlockFrames)
                                       : std::min(m_total - m_delivered, maxFrames - given);
        size_t used = 0;
        size_t made = 0;
        const soxr_error_t error = soxr_process(c.handle.get(), ended ? nullptr : channels,
            ended ? 0 : size_t(c.blockLength - c.blockUsed), &used,
            discarding ? c.discarded.data() : out + 2 * given, size_t(room), &made);
        if (error) {
            fail(error);
            return -1;
        }
        c.blockUsed += qint64(used);
        if (discarding) {
            c.toDiscard -= qint64(made);
        } else {
            given += qint64(made);
            m_delivered += qint64(made);
        }
        if (ended && made == 0) {
            // Flushed early, which the run-out makes impossible in practice: the length is
            // fixed all the same, and the rest stays silent.
            c.toDiscard = 0;
            const qint64 rest = std::min(maxFrames - given, m_total - m_delivered);
            std::fill(out + 2 * given, out + 2 * (given + rest), 0.0f);
            given += rest;
            m_delivered += rest;
        }
    }
    return given;
}

ChannelResampler::Result ChannelResampler::resample(const float* left, const float* right,
    qint64 frames, int fromRate, int toRate, const Progress& progress)
{
    Result result;
    const AudioBlock leftBlock = AudioBlock::viewOf(left, frames);
    const AudioBlock rightBlock = AudioBlock::viewOf(right, frames);
    ChannelResampler resampler({ &leftBlock, &rightBlock, 0, frames }, fromRate, toRate);
    if (!resampler.error().isEmpty()) {
        result.error = resampler.error();
        return result;
    }
    result.interleaved.resize(2 * resampler.totalFrames());
    while (resampler.framesDone() < resampler.totalFrames()) {
        const qint64 done = resampler.framesDone();
        const qint64 room = std::min(BlockFrames, resampler.totalFrames() - done);
        if (resampler.read(result.interleaved.data() + 2 * done, room) < 0) {
            result.error = resampler.error();
            result.interleaved.clear();
            return result;
        }
        const qint64 inputDone = frames * resampler.framesDone() / resampler.totalFrames();
        if (progress && !progress(inputDone)) {
            result.stopped = true;
            result.interleaved.clear();
            return result;
        }
    }
    return result;
}
