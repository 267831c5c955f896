#pragma once

#include "render/RenderGate.h"

// The whole visible stretch of the waveform, fully opaque.
class FullRenderGate : public RenderGate
{
public:
    using RenderGate::RenderGate;

    qint64 firstSample() const override;
    qint64 lastSample() const override;
    float weight(qint64 frame) const override;
};
