/*
 * Passes the model's two channels, their common length, the rate and the peak to one estimator,
 * and returns zero or a default result when no audio is loaded.
 */
#include "core/data/AudioAnalyzer.h"

#include "core/data/AudioModel.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int WindowLeadSeconds = 10;
constexpr int WindowLengthSeconds = 20;

} // namespace

AudioAnalyzer::AudioAnalyzer(AudioModel* model, QObject* parent) : QObject(parent), m_model(model)
{ }

double AudioAnalyzer::estimateBpm(qint64 startFrame)
{
    if (!m_model || !m_model->isAudioLoaded())
        return 0.0;
    const int sr = m_model->sampleRate();
    // The shared pointers keep both blocks alive while the estimator reads through the raw ones.
    const QSharedPointer<const AudioBlock> left = m_model->leftWaveform();
    const QSharedPointer<const AudioBlock> right = m_model->rightWaveform();
    const qint64 n = std::min(left->size(), right->size());

    // A start at 4 s gives 0 to 20 s, one at 60 s gives 50 to 70 s; only the file's end shortens
    // the window.
    const qint64 w0 = std::max<qint64>(startFrame - qint64(WindowLeadSeconds) * sr, 0);
    const qint64 w1 = std::min<qint64>(w0 + qint64(WindowLengthSeconds) * sr, n);
    const double bpm
        = m_estimator.freeTempo({ left.data(), right.data(), n, sr, m_model->peak() }, w0, w1);
    return std::round(bpm * 100.0) / 100.0;
}

IAudioAnalysisService::LoopTempo AudioAnalyzer::estimateLoopBpm(qint64 startFrame, qint64 endFrame)
{
    if (!m_model || !m_model->isAudioLoaded())
        return {};
    const QSharedPointer<const AudioBlock> left = m_model->leftWaveform();
    const QSharedPointer<const AudioBlock> right = m_model->rightWaveform();
    const qint64 n = std::min(left->size(), right->size());
    // Unlike the window above, the loop's bounds are passed on as given.
    const TempoEstimator::Estimate estimate = m_estimator.loopTempo(
        { left.data(), right.data(), n, m_model->sampleRate(), m_model->peak() }, startFrame,
        endFrame);
    return { estimate.bpm, estimate.beats };
}
