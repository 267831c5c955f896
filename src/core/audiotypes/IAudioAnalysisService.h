#pragma once

#include <QtGlobal>

// Keeps samples independent of the analysis code: they only ask for a tempo.
class IAudioAnalysisService
{
public:
    struct LoopTempo
    {
        double bpm = 0.0; // 0: no estimate
        int beats = 0; // > 0: the region holds exactly this many beats at bpm
    };

    virtual ~IAudioAnalysisService() = default;
    // Beats per minute of the music around startFrame, or 0 when there is no estimate.
    virtual double estimateBpm(qint64 startFrame) = 0;
    // The tempo of the frames [startFrame, endFrame) played as a loop; no estimate for a
    // region without audio or too short to hold two beats at 200 BPM.
    virtual LoopTempo estimateLoopBpm(qint64 startFrame, qint64 endFrame) = 0;
};
