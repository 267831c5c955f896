#pragma once

#include <QtGlobal>

// Keeps samples independent of the analysis code: they only ask for a tempo.
class IAudioAnalysisService
{
public:
    virtual ~IAudioAnalysisService() = default;
    // Beats per minute around startFrame, or 0 when there is no estimate.
    virtual double estimateBpm(qint64 startFrame) = 0;
};
