#pragma once

#include "render/RenderGate.h"

// The whole visible stretch of the waveform, fully opaque.
class FullRenderGate : public RenderGate
{
public:
    using RenderGate::RenderGate;

    qint64 firstFrame() const override;
    qint64 lastFrame() const override;
    float weight(qint64 frame) const override;
};
