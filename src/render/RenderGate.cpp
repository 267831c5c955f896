/*
 * Turns the frame range a subclass reports into the pixel columns it covers completely, rounding
 * inwards at both ends.
 */
#include "render/RenderGate.h"

#include <cmath>

RenderGate::RenderGate(qint64 frameCount, qint64 viewStart, qint64 viewEnd, double samplesPerPixel)
    : frameCount(frameCount)
    , viewStart(viewStart)
    , viewEnd(viewEnd)
    , samplesPerPixel(samplesPerPixel)
{ }

int RenderGate::firstPixel() const
{
    if (!(samplesPerPixel > 0.0))
        return 0;
    return static_cast<int>(
        std::ceil(static_cast<double>(firstSample() - viewStart) / samplesPerPixel));
}

int RenderGate::lastPixel() const
{
    if (!(samplesPerPixel > 0.0))
        return -1;
    // At 100 samples per pixel from viewStart 0, a last sample of 950 gives 8, because column 9
    // would need frames up to 999.
    return static_cast<int>(
               std::floor(static_cast<double>(lastSample() + 1 - viewStart) / samplesPerPixel))
        - 1;
}

float RenderGate::weightAtPixel(int x) const
{
    const double centre
        = static_cast<double>(viewStart) + x * samplesPerPixel + samplesPerPixel / 2;
    return weight(static_cast<qint64>(centre));
}
