#pragma once

#include "render/RenderingContexts.h"
#include "render/WaveformRendererBase.h"

#include <QObject>

// The full stereo waveform of the visible stretch, on an opaque background.
class WaveformRenderer : public QObject, public WaveformRendererBase<WaveformRenderingContext>
{
    Q_OBJECT

public:
    using QObject::QObject;

    QImage render(const WaveformRenderingContext& ctx) override;
    // Both blocks present and non-empty.
    bool canRender(const WaveformRenderingContext& ctx) override;
};
