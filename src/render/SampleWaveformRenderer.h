#pragma once

#include "render/RenderingContexts.h"
#include "render/WaveformRendererBase.h"

#include <QObject>

// The selected sample's overlay on a transparent image: the dimming outside the sample, its edge
// lines and, while the player loops, the loop preview after its end.
class SampleWaveformRenderer : public QObject, public WaveformRendererBase<SampleRenderingContext>
{
    Q_OBJECT

public:
    using QObject::QObject;

    QImage render(const SampleRenderingContext& ctx) override;
    // Both blocks present and non-empty.
    bool canRender(const SampleRenderingContext& ctx) override;

    // (plateauFactor, fadeFactor) of the loop preview for a tail of tailLength sample lengths.
    static std::pair<double, double> trailFactors(int tailLength);
};
