#include "export/SampleQuantizer.h"

#include <algorithm>
#include <cmath>

SampleQuantizer::SampleQuantizer(int bits, double gain, bool dither)
    : m_shift(32 - bits)
    , m_scale(gain * std::ldexp(1.0, bits - 1))
    , m_lowest(-std::ldexp(1.0, bits - 1))
    , m_highest(std::ldexp(1.0, bits - 1) - 1.0)
    , m_dither(dither)
{ }

double SampleQuantizer::headroomLimit(int bits, bool dither)
{
    // Rounded, with the dither's full width added, the largest value still stays a step
    // short of the range's end: a file whose peak sits at the last code reads as clipped.
    const double codes = std::ldexp(1.0, bits - 1);
    return (codes - 2.0 - (dither ? 1.0 : 0.0)) / codes;
}

double SampleQuantizer::nextDither()
{
    // xorshift64*: fast, and its two halves are two independent uniform values, whose
    // difference is triangular between -1 and 1.
    m_state ^= m_state >> 12;
    m_state ^= m_state << 25;
    m_state ^= m_state >> 27;
    const quint64 bits = m_state * 0x2545F4914F6CDD1Dull;
    constexpr double unit = 1.0 / 4294967296.0;
    return double(bits >> 32) * unit - double(bits & 0xFFFFFFFFull) * unit;
}

void SampleQuantizer::quantize(const float* in, int* out, qint64 count)
{
    for (qint64 i = 0; i < count; ++i) {
        double value = double(in[i]) * m_scale;
        if (m_dither)
            value += nextDither();
        // A non-finite value comes out as silence rather than as a full-scale click.
        value
            = std::isfinite(value) ? std::clamp(std::floor(value + 0.5), m_lowest, m_highest) : 0.0;
        out[i] = int(quint32(qint32(value)) << m_shift);
    }
}
