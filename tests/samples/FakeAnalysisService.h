#pragma once

#include "core/data/IAudioAnalysisService.h"

#include <QList>

// Answers a fixed tempo and remembers every frame it was asked about.
class FakeAnalysisService : public IAudioAnalysisService
{
public:
    explicit FakeAnalysisService(double answer = 0.0) : answer(answer) { }

    double estimateBpm(qint64 startFrame) override
    {
        askedFrames.append(startFrame);
        return answer;
    }

    double answer;
    QList<qint64> askedFrames;
};
