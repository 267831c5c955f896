/*
 * Holds the first visible frame and the zoom exponent, and converts between pixels and frames from
 * them. The single-value setters and setView emit viewChanged only on an actual change. Focusing
 * on a sample changes nothing here; it emits a range request, whose answer comes back through
 * setView.
 */
#include "viewport/ViewportModel.h"

#include "core/data/AudioModel.h"
#include "samples/Sample.h"
#include "samples/SampleListModel.h"
#include "viewport/PixelMath.h"

#include <algorithm>
#include <cmath>
#include <limits>

ViewportModel::ViewportModel(
    AudioModel* audioModel, SampleListModel* sampleListModel, QObject* parent)
    : QObject(parent), m_audioModel(audioModel), m_sampleListModel(sampleListModel)
{
    if (m_sampleListModel)
        connect(m_sampleListModel, &SampleListModel::requestFocusOnSample, this,
            &ViewportModel::focusOnSample);
}

void ViewportModel::setViewStart(qint64 start)
{
    // std::clamp needs its lower bound not above the upper one, hence the inner maximum; without
    // audio the start can only be 0.
    const qint64 clamped = std::clamp<qint64>(start, 0, std::max<qint64>(audioLength(), 0));
    if (clamped == m_viewStart)
        return;
    m_viewStart = clamped;
    emit viewChanged();
}

void ViewportModel::setFramesPerPixelExp(int exp)
{
    if (exp == m_framesPerPixelExp)
        return;
    m_framesPerPixelExp = exp;
    emit viewChanged();
}

double ViewportModel::framesPerPixelRatio() const { return std::pow(2.0, m_framesPerPixelExp); }

qint64 ViewportModel::audioLength() const { return m_audioModel ? m_audioModel->frameCount() : 0; }

void ViewportModel::setView(int exp, qint64 start)
{
    if (exp == m_framesPerPixelExp && start == m_viewStart)
        return;
    // Both values are stored before the one signal, so a listener never sees the new zoom with the
    // old start.
    m_framesPerPixelExp = exp;
    m_viewStart = start;
    emit viewChanged();
}

qint64 ViewportModel::viewLengthInFrames(int viewWidthPx) const
{
    if (viewWidthPx <= 0)
        return 0;
    const qint64 n = PixelMath::truncToInt64(framesPerPixelRatio() * viewWidthPx);
    // Deep zoom makes a narrow view hold less than one frame; it still shows that frame.
    return n <= 0 ? 1 : n;
}

qint64 ViewportModel::viewEndInFrames(int viewWidthPx) const
{
    if (viewWidthPx <= 0)
        return m_viewStart;
    const qint64 length = viewLengthInFrames(viewWidthPx);
    // Subtracting from the maximum tests for overflow without causing one, provided the view start
    // is not negative.
    const qint64 end = length > std::numeric_limits<qint64>::max() - m_viewStart
        ? std::numeric_limits<qint64>::max()
        : m_viewStart + length;
    return std::min(end, audioLength());
}

int ViewportModel::frameToPixel(qint64 frame) const
{
    return PixelMath::roundToInt(static_cast<double>(frame - m_viewStart) / framesPerPixelRatio());
}

qint64 ViewportModel::pixelsToFrames(int px) const
{
    return PixelMath::roundToInt64(framesPerPixelRatio() * px);
}

qint64 ViewportModel::pixelToFrame(int px) const { return m_viewStart + pixelsToFrames(px); }

double ViewportModel::beatWidthInPixels() const
{
    const Sample* sample = m_sampleListModel ? m_sampleListModel->selectedSample() : nullptr;
    if (!sample || audioLength() < 1)
        return 0.0;
    const double sampleRate = m_audioModel->sampleRate();
    // 44100 Hz at 120 bpm makes 22050 frames per beat, about 21.5 pixels at exponent 10. The
    // length test above also guarantees that an audio model exists.
    return sampleRate * (60.0 / sample->bpm()) / framesPerPixelRatio();
}

void ViewportModel::focusOnSample(const Sample& sample)
{
    const double start = static_cast<double>(sample.start());
    const double duration = static_cast<double>(sample.duration());
    // A sample at 10000 lasting 4000 frames asks for 8000 to 26000, cut to the audio at both ends.
    const double from = start - 0.5 * duration;
    const double to = std::min(start + 4.0 * duration, static_cast<double>(audioLength()));
    emit requestFitRange(
        from > 0.0 ? PixelMath::truncToInt64(from) : 0, PixelMath::truncToInt64(to));
}

void ViewportModel::audioChanged()
{
    m_viewStart = 0;
    m_framesPerPixelExp = 0;
    emit viewChanged();
}
