/*
 * Draws the selected sample's overlay in a fixed order: marker lines at both edges, shading beside
 * them and, while looping, a fading repeat of the sample with a line at each repeat. The marker
 * calls come first because the shading is laid out from the columns they return. Everything is
 * read from the context, and nothing is kept between calls.
 */
#include "render/SampleWaveformRenderer.h"

#include "core/data/ZoomOptimizer.h"
#include "render/TrailGate.h"

#include <QPainter>

namespace {

constexpr double PreviewOpacity = 0.8;

} // namespace

bool SampleWaveformRenderer::canRender(const SampleRenderingContext& ctx)
{
    return ctx.leftBlock && ctx.rightBlock && !ctx.leftBlock->isEmpty()
        && !ctx.rightBlock->isEmpty();
}

// The two factors add up to a positive tailLength, with at most two lengths of fade: 1 gives (0,
// 1), 2 gives (1, 1) and 7 gives (5, 2).
std::pair<double, double> SampleWaveformRenderer::trailFactors(int tailLength)
{
    if (tailLength <= 0)
        return { 0.0, 0.0 };
    if (tailLength <= 2)
        return { tailLength - 1.0, 1.0 };
    return { tailLength - 2.0, 2.0 };
}

QImage SampleWaveformRenderer::render(const SampleRenderingContext& ctx)
{
    QImage image(ctx.rect.size(), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return image;
    image.fill(Qt::transparent);
    if (ctx.sampleStart >= ctx.sampleEnd)
        return image;

    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.save();

    QColor shade = ctx.baseColor;
    // Dimmer while looping, so that the preview after the sample stands out less than the sample.
    shade.setAlpha(ctx.isLooping ? 128 : 64);

    const int a = drawMarkerLine(painter, ctx.sampleStart, ctx, ctx.textColor);
    const int b = drawMarkerLine(painter, ctx.sampleEnd, ctx, ctx.textColor);

    const QRect& r = ctx.rect;
    const int l = a - 1;
    const int rr = b + 1;
    const bool leftInside = isInsideX(l, ctx);
    const bool rightInside = isInsideX(rr, ctx);
    painter.setPen(Qt::NoPen);
    painter.setBrush(shade);
    if (leftInside)
        painter.drawRect(QRect(r.left(), r.top(), l, r.bottom()));
    if (rightInside)
        painter.drawRect(QRect(rr, r.top(), r.right(), r.bottom()));
    if (!leftInside && !rightInside)
        painter.drawRect(QRect(r.left(), r.top(), r.right(), r.bottom()));

    if (ctx.isLooping) {
        const PcmView pcm = pcmViewOf(ctx, true, ctx.sampleStart, ctx.sampleEnd);
        // The optimizer points at pcm, so pcm has to stay alive until the drawing is done.
        const ZoomOptimizer optimizer = optimizerOf(pcm, ctx);

        const int n = ctx.tailLength;
        const auto [plateauFactor, fadeFactor] = trailFactors(n);
        const TrailGate gate(ctx.rightBlock->size(), ctx.viewStart, ctx.viewEnd, ctx.sampleStart,
            ctx.sampleEnd, ctx.framesPerPixel, plateauFactor, fadeFactor, PreviewOpacity);
        drawGatedWaveform(painter, pcm, optimizer, gate, ctx, ctx.tailColor);

        const qint64 length = ctx.sampleEnd - ctx.sampleStart;
        // Lines past the view's end are invisible; stopping there also bounds the work when
        // the stored tail length is far beyond what the preferences offer.
        for (qint64 j = 1; j < n; ++j) {
            // The edge at sampleEnd already has its line, so j starts at 1. A sample from 1000 to
            // 1500 with a tail of 3 gets lines at 2000 and 2500, and none at 3000, where the fade
            // ends.
            const qint64 frame = ctx.sampleEnd + j * length;
            if (frame > ctx.viewEnd)
                break;
            drawMarkerLine(painter, frame, ctx, ctx.textColor);
        }
    }

    painter.restore();
    return image;
}
