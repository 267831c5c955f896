#pragma once

#include "core/data/IAudioAnalysisService.h"

#include <QObject>

class AudioModel;

// Estimates a tempo from the autocorrelation of an amplitude envelope over a 20-second
// window around the asked frame. Synchronous: it runs inside the caller's request.
class AudioAnalyzer : public QObject, public IAudioAnalysisService
{
    Q_OBJECT

public:
    // model is not owned.
    AudioAnalyzer(AudioModel* model, QObject* parent = nullptr);

    // Beats per minute rounded to two decimals, or 0 when there is no estimate.
    double estimateBpm(qint64 startFrame) override;

private:
    AudioModel* m_model;
};
