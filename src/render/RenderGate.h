#pragma once

#include <QtGlobal>

// Tells a drawing routine which frames of the view to draw and with which opacity.
class RenderGate
{
public:
    RenderGate(qint64 frameCount, qint64 viewStart, qint64 viewEnd, double framesPerPixel);
    virtual ~RenderGate() = default;

    virtual qint64 firstFrame() const = 0;
    virtual qint64 lastFrame() const = 0;
    virtual float weight(qint64 frame) const = 0;

    // Columns whose whole span lies inside firstFrame()..lastFrame(); none (lastPixel below
    // firstPixel) when framesPerPixel is not positive.
    int firstPixel() const;
    int lastPixel() const;
    // The weight of the frame at the centre of column x.
    float weightAtPixel(int x) const;

    qint64 frameCount;
    qint64 viewStart;
    qint64 viewEnd;
    double framesPerPixel;
};
