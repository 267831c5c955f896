/*
 * Gives the frames after a sample their opacity: the constructor fixes the plateau and fade bounds
 * in frames, and weight() compares a frame with them.
 */
#include "render/TrailGate.h"

#include <algorithm>
#include <limits>

// Initializers build on earlier members, so the declaration order matters. A 1000-frame sample
// ending at 5000 with factors 5 and 2 has plateauEnd 10000 and fadeEnd 12000; at maxOpacity 0.8,
// frame 11000 weighs 0.4.
TrailGate::TrailGate(qint64 frameCount, qint64 viewStart, qint64 viewEnd, qint64 sampleStart,
    qint64 sampleEnd, double framesPerPixel, double plateauFactor, double fadeFactor,
    double maxOpacity)
    : RenderGate(frameCount, viewStart, viewEnd, framesPerPixel)
    , sampleStart(sampleStart)
    , sampleEnd(sampleEnd)
    , sampleLength(sampleEnd - sampleStart > 0 ? sampleEnd - sampleStart : 1)
    , plateauLength(static_cast<qint64>(plateauFactor * sampleLength))
    , plateauEnd(sampleEnd + plateauLength)
    , fadeLength(static_cast<qint64>(sampleLength * fadeFactor))
    , fadeEnd(plateauEnd + fadeLength)
    , maxOpacity(maxOpacity)
    , fadeSlope(fadeLength != 0 ? maxOpacity / fadeLength : std::numeric_limits<double>::infinity())
{ }

qint64 TrailGate::firstFrame() const { return std::max(viewStart, sampleEnd); }

qint64 TrailGate::lastFrame() const
{
    // For a trail that ended before the view this is viewStart, whose weight is 0.
    return std::max(viewStart, std::min({ frameCount, fadeEnd, viewEnd }));
}

float TrailGate::weight(qint64 frame) const
{
    if (frame < sampleEnd)
        return 0.0f;
    if (frame < plateauEnd)
        return static_cast<float>(maxOpacity);
    if (frame < fadeEnd)
        return static_cast<float>(
            std::min(std::max((fadeEnd - frame) * fadeSlope, 0.0), maxOpacity));
    return 0.0f;
}
