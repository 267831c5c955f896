/*
 * Test double whose two queries log their arguments before returning; answers and logs are public,
 * so a test sets the first beforehand and reads the second afterwards, and the logs grow until the
 * object is destroyed.
 */
#pragma once

#include "core/audiotypes/IAudioAnalysisService.h"

#include <QList>
#include <QPair>

// Answers fixed tempi and remembers every frame and region it was asked about.
class FakeAnalysisService : public IAudioAnalysisService
{
public:
    explicit FakeAnalysisService(double answer = 0.0) : answer(answer) { }

    double estimateBpm(qint64 startFrame) override
    {
        askedFrames.append(startFrame);
        return answer;
    }

    LoopTempo estimateLoopBpm(qint64 startFrame, qint64 endFrame) override
    {
        askedRegions.append({ startFrame, endFrame });
        return loopAnswer;
    }

    double answer;
    LoopTempo loopAnswer;
    QList<qint64> askedFrames;
    QList<QPair<qint64, qint64>> askedRegions;
};
