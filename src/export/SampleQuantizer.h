#pragma once

#include <QtGlobal>

// Turns float samples into the integer codes of a bit depth: scaled by a gain, dithered with
// triangular noise of two least significant bits' width when asked, rounded to the nearest
// code and held within the depth's range. Rounding rather than truncating keeps the level
// centred; the dither makes the quantisation error a steady noise instead of harmonics that
// follow the music.
class SampleQuantizer
{
public:
    // bits from 8 to 32.
    SampleQuantizer(int bits, double gain, bool dither);

    // The largest magnitude that comes out below the range's last code, with or without
    // dither, full scale being 1.
    static double headroomLimit(int bits, bool dither);

    // count values from in to out, left-justified in 32 bits as libsndfile's int writers take
    // them whatever the depth of the file.
    void quantize(const float* in, int* out, qint64 count);

private:
    double nextDither();

    const int m_shift;
    const double m_scale;
    const double m_lowest;
    const double m_highest;
    const bool m_dither;
    quint64 m_state = 0x9E3779B97F4A7C15ull;
};
