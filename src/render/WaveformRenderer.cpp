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
    painter.setRenderHint(QPainter::Antialiasing, true);
    drawCentreLine(painter, ctx);

    PcmView pcm;
    pcm.left = ctx.leftBlock.data();
    pcm.right = ctx.rightBlock.data();
    pcm.loopStart = 0;
    pcm.loopEnd = 0;
    pcm.looping = false;

    ZoomOptimizer optimizer;
    optimizer.pcm = &pcm;
    optimizer.leftSummary = ctx.leftSummary.data();
    optimizer.rightSummary = ctx.rightSummary.data();
    optimizer.framesPerPixel = static_cast<int>(ctx.samplesPerPixel);
    optimizer.firstFrame = static_cast<int>(ctx.viewStart);

    const FullRenderGate gate(
        ctx.rightBlock->size(), ctx.viewStart, ctx.viewEnd, ctx.samplesPerPixel);
    drawGatedWaveform(painter, pcm, optimizer, gate, ctx, ctx.waveformColor);
    return image;
}
