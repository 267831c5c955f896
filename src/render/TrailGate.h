#pragma once

#include "render/RenderGate.h"

// The stretch after a sample's end: maxOpacity over a plateau of plateauFactor sample lengths,
// then a linear fade to zero over fadeFactor sample lengths.
class TrailGate : public RenderGate
{
public:
    TrailGate(qint64 frameCount, qint64 viewStart, qint64 viewEnd, qint64 sampleStart,
        qint64 sampleEnd, double framesPerPixel, double plateauFactor, double fadeFactor,
        double maxOpacity);

    qint64 firstFrame() const override;
    qint64 lastFrame() const override;
    float weight(qint64 frame) const override;

    qint64 sampleStart;
    qint64 sampleEnd;
    qint64 sampleLength;
    qint64 plateauLength;
    qint64 plateauEnd;
    qint64 fadeLength;
    qint64 fadeEnd;
    double maxOpacity;
    double fadeSlope;
};
