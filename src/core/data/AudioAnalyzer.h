#pragma once

#include "core/audiotypes/IAudioAnalysisService.h"
#include "core/data/TempoEstimator.h"

#include <QObject>

class AudioModel;

// The window's tempo estimates, from the onsets of its audio. Synchronous: each runs inside
// the caller's request, on the thread that owns the analyzer.
class AudioAnalyzer : public QObject, public IAudioAnalysisService
{
    Q_OBJECT

public:
    // model is not owned.
    AudioAnalyzer(AudioModel* model, QObject* parent = nullptr);

    // The tempo of the 20 seconds around startFrame (shifted into the file at its start),
    // rounded to two decimals; 0 when there is no estimate.
    double estimateBpm(qint64 startFrame) override;
    LoopTempo estimateLoopBpm(qint64 startFrame, qint64 endFrame) override;

private:
    AudioModel* m_model;
    TempoEstimator m_estimator;
};
