/*
 * Paints the waveform image from back to front: region tints, centre line, audio, then region
 * edges and names. All input comes from the context, whose blocks are dereferenced without a test,
 * so canRender() must have accepted it first.
 */
#include "render/WaveformRenderer.h"

#include "core/data/ZoomOptimizer.h"
#include "render/FullRenderGate.h"

#include <QPainter>

bool WaveformRenderer::canRender(const WaveformRenderingContext& ctx)
{
    return ctx.leftBlock && ctx.rightBlock && !ctx.leftBlock->isEmpty()
        && !ctx.rightBlock->isEmpty();
}

QImage WaveformRenderer::render(const WaveformRenderingContext& ctx)
{
    QImage image(ctx.rect.size(), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return image;
    image.fill(ctx.baseColor);

    QPainter painter(&image);
    // Under the waveform, the names over it, where loud audio cannot hide them.
    drawRegionTints(painter, ctx);
    painter.setRenderHint(QPainter::Antialiasing, true);
    drawCentreLine(painter, ctx);

    const PcmView pcm = pcmViewOf(ctx);
    // Holds the address of pcm, which must therefore outlive it.
    const ZoomOptimizer optimizer = optimizerOf(pcm, ctx);

    const FullRenderGate gate(
        ctx.rightBlock->size(), ctx.viewStart, ctx.viewEnd, ctx.framesPerPixel);
    drawGatedWaveform(painter, pcm, optimizer, gate, ctx, ctx.waveformColor);
    // Comes last and turns antialiasing off for its own drawing.
    drawRegionMarks(painter, ctx);
    return image;
}
