/*
 * Turns the frame range and weight supplied by subclasses into whole pixel columns and one opacity
 * per column.
 */
#include "render/RenderGate.h"

#include <cmath>

RenderGate::RenderGate(qint64 frameCount, qint64 viewStart, qint64 viewEnd, double framesPerPixel)
    : frameCount(frameCount), viewStart(viewStart), viewEnd(viewEnd), framesPerPixel(framesPerPixel)
{ }

int RenderGate::firstPixel() const
{
    if (!(framesPerPixel > 0.0))
        return 0;
    return static_cast<int>(
        std::ceil(static_cast<double>(firstFrame() - viewStart) / framesPerPixel));
}

int RenderGate::lastPixel() const
{
    if (!(framesPerPixel > 0.0))
        return -1;
    // Adding 1 counts the last frame in full: with viewStart 0, 10 frames per pixel and
    // lastFrame() 98, 99 / 10 floors to 9, so column 8 is the last.
    return static_cast<int>(
               std::floor(static_cast<double>(lastFrame() + 1 - viewStart) / framesPerPixel))
        - 1;
}

float RenderGate::weightAtPixel(int x) const
{
    const double centre = static_cast<double>(viewStart) + x * framesPerPixel + framesPerPixel / 2;
    return weight(static_cast<qint64>(centre));
}
