#include "core/data/AudioConversion.h"

#include "core/data/AudioBlock.h"

#include <QAudioBuffer>
#include <QMutex>

#include <sys/mman.h>

#include <algorithm>
#include <cmath>

namespace AudioConversion {

namespace {

    // The largest |value| of values[0 .. count - 1], or peak when that is larger. A loop of
    // its own so that the compiler can vectorise it.
    float peakOf(const float* values, qsizetype count, float peak)
    {
        for (qsizetype i = 0; i < count; ++i)
            peak = std::max(peak, std::fabs(values[i]));
        return peak;
    }

    template <typename Sample, typename Convert>
    void convertTyped(const Sample* in, qsizetype frames, int channels, float* l, float* r,
        float& maxAmplitude, Convert convert)
    {
        float peak = maxAmplitude;
        if (channels == 1) {
            for (qsizetype f = 0; f < frames; ++f)
                l[f] = convert(in[f]);
            if (r)
                std::fill(r, r + frames, 0.0f);
            peak = peakOf(l, frames, peak);
        } else if (channels == 2) {
            for (qsizetype f = 0; f < frames; ++f) {
                l[f] = convert(in[2 * f]);
                r[f] = convert(in[2 * f + 1]);
            }
            peak = peakOf(r, frames, peakOf(l, frames, peak));
        } else {
            for (qsizetype f = 0; f < frames; ++f) {
                const Sample* frame = in + f * channels;
                for (int c = 0; c < channels; ++c)
                    peak = std::max(peak, std::fabs(convert(frame[c])));
                l[f] = channels > 0 ? convert(frame[0]) : 0.0f;
                r[f] = channels > 1 ? convert(frame[1]) : 0.0f;
            }
        }
        maxAmplitude = peak;
    }

    template <typename Sample, typename Convert>
    void appendTyped(const Sample* in, qsizetype frames, int channels, QList<float>& left,
        QList<float>& right, float& maxAmplitude, Convert convert)
    {
        const qsizetype base = left.size();
        // resize grows the blocks geometrically in place (realloc), without a copy.
        left.resize(base + frames);
        right.resize(base + frames);
        convertTyped(
            in, frames, channels, left.data() + base, right.data() + base, maxAmplitude, convert);
    }

    float finiteOrZero(float s) { return std::isfinite(s) ? s : 0.0f; }

    template <typename Value> std::pair<Value, Value> rangeOf(const Value* values, qsizetype count)
    {
        Value lo = values[0];
        Value hi = values[0];
        for (qsizetype i = 1; i < count; ++i) {
            lo = std::min(lo, values[i]);
            hi = std::max(hi, values[i]);
        }
        return { lo, hi };
    }

} // namespace

void appendFrames(
    const QAudioBuffer& buffer, QList<float>& left, QList<float>& right, float& maxAmplitude)
{
    const QAudioFormat format = buffer.format();
    const qsizetype frames = buffer.frameCount();
    const int channels = format.channelCount();
    if (frames <= 0)
        return;
    // Dividing by a power of two is exact in float as in double, so the 16- and 32-bit
    // conversions give the same values as the double arithmetic, only faster.
    switch (format.sampleFormat()) {
    case QAudioFormat::UInt8:
        // 255, not 128: the scale cancels out in the peak normalisation anyway.
        appendTyped<quint8>(buffer.constData<quint8>(), frames, channels, left, right, maxAmplitude,
            [](quint8 s) { return float((double(s) - 128.0) / 255.0); });
        break;
    case QAudioFormat::Int16:
        appendTyped<qint16>(buffer.constData<qint16>(), frames, channels, left, right, maxAmplitude,
            [](qint16 s) { return float(s) * (1.0f / 32768.0f); });
        break;
    case QAudioFormat::Int32:
        appendTyped<qint32>(buffer.constData<qint32>(), frames, channels, left, right, maxAmplitude,
            [](qint32 s) { return float(s) * (1.0f / 2147483648.0f); });
        break;
    case QAudioFormat::Float:
        appendFloatFrames(buffer.constData<float>(), frames, channels, left, right, maxAmplitude);
        break;
    default:
        left.resize(left.size() + frames);
        right.resize(right.size() + frames);
        break;
    }
}

void appendFloatFrames(const float* in, qsizetype frames, int channels, QList<float>& left,
    QList<float>& right, float& maxAmplitude)
{
    if (frames <= 0)
        return;
    appendTyped<float>(in, frames, channels, left, right, maxAmplitude, finiteOrZero);
}

void convertFloatFrames(
    const float* in, qsizetype frames, int channels, float* left, float* right, float& maxAmplitude)
{
    if (frames <= 0)
        return;
    convertTyped<float>(in, frames, channels, left, right, maxAmplitude, finiteOrZero);
}

void convertInt16Frames(const qint16* in, qsizetype frames, int channels, qint16* left,
    qint16* right, float& maxAmplitude)
{
    if (frames <= 0)
        return;
    // The largest |x| as an integer: the conversion to float is monotonic and exact, so it
    // gives the very peak the converted values would.
    int largest = 0;
    const auto magnitude = [](qint16 x) { return x < 0 ? -int(x) : int(x); };
    if (channels == 1) {
        std::copy(in, in + frames, left);
        if (right)
            std::fill(right, right + frames, qint16(0));
        for (qsizetype f = 0; f < frames; ++f)
            largest = std::max(largest, magnitude(left[f]));
    } else if (channels == 2) {
        for (qsizetype f = 0; f < frames; ++f) {
            left[f] = in[2 * f];
            right[f] = in[2 * f + 1];
            largest = std::max(largest, std::max(magnitude(left[f]), magnitude(right[f])));
        }
    } else {
        for (qsizetype f = 0; f < frames; ++f) {
            const qint16* frame = in + f * channels;
            for (int c = 0; c < channels; ++c)
                largest = std::max(largest, magnitude(frame[c]));
            left[f] = frame[0];
            right[f] = frame[1];
        }
    }
    maxAmplitude = std::max(maxAmplitude, float(largest) * AudioBlock::Int16Scale);
}

float normalisationPeak(float maxAmplitude)
{
    constexpr float SilencePeak = 0.000001f;
    return maxAmplitude > SilencePeak ? maxAmplitude : 1.0f;
}

void divideSummary(QList<MinMaxPair>& summary, float peak)
{
    if (peak == 1.0f)
        return;
    for (MinMaxPair& pair : summary)
        pair = { pair.first / peak, pair.second / peak };
}

MinMaxPair computeMinMax(const QList<float>& list, qsizetype start, qsizetype end)
{
    end = std::min(end, list.size());
    if (start >= list.size())
        return { 0.0f, 0.0f };
    if (start >= end)
        return { list[start], list[start] };
    return computeMinMax(list.constData() + start, end - start);
}

MinMaxPair computeMinMax(const float* values, qsizetype count) { return rangeOf(values, count); }

MinMaxPair computeMinMax(const qint16* values, qsizetype count)
{
    // The conversion is monotonic and exact: the range of the floats.
    const auto [lo, hi] = rangeOf(values, count);
    return { AudioBlock::toFloat(lo), AudioBlock::toFloat(hi) };
}

namespace {

    // At least bytes zero bytes, read-only, for the life of the process; null when they
    // cannot be mapped.
    const void* zeroPages(qsizetype bytes)
    {
        // Private anonymous pages that are only ever read all map the kernel's one zero page:
        // they take address space, not memory. A larger request maps a larger range (doubling,
        // so all ranges together stay under twice the largest); the smaller ones stay mapped,
        // since lists handed out earlier may still read them.
        static QMutex mutex;
        static const void* zeros = nullptr;
        static qsizetype zeroBytes = 0;
        const QMutexLocker lock(&mutex);
        if (bytes > zeroBytes) {
            qsizetype size = std::max<qsizetype>(zeroBytes * 2, qsizetype(1) << 22);
            while (size < bytes)
                size *= 2;
            void* pages = mmap(nullptr, size_t(size), PROT_READ,
                MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
            if (pages == MAP_FAILED)
                return nullptr;
            zeros = pages;
            zeroBytes = size;
        }
        return zeros;
    }

    template <typename Value> QList<Value> silentValues(qsizetype frames)
    {
        if (frames <= 0)
            return {};
        const auto* zeros = static_cast<const Value*>(zeroPages(frames * qsizetype(sizeof(Value))));
        if (!zeros)
            return {};
        // A list over data it does not own (as a list literal is): copies share the pointer,
        // and anything that would write to one detaches it into a list of its own first.
        return QList<Value>(QArrayDataPointer<Value>::fromRawData(zeros, frames));
    }

} // namespace

QList<float> silentBlock(qsizetype frames) { return silentValues<float>(frames); }

QList<qint16> silentInt16Block(qsizetype frames) { return silentValues<qint16>(frames); }

} // namespace AudioConversion
