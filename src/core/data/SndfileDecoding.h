#pragma once

#include "core/audiotypes/AudioTypes.h"

#include <QList>
#include <QString>

#include <atomic>
#include <functional>

// Reads a whole audio file with libsndfile into the loader's layout: one block per channel
// (channel 0 and channel 1, a mono file's right block silent), the min/max of every whole
// 512-frame bucket and the peak over every channel, with the conversions of
// AudioConversion::appendFrames (non-finite samples read as 0). Blocking; the loader runs it
// on a worker thread.
namespace SndfileDecoding {

enum class Failure { None, TooLong, OutOfMemory, ReadError };

struct Result
{
    // libsndfile recognised the file; when false, nothing else is set and another decoder
    // may still read it.
    bool opened = false;
    Failure failure = Failure::None;
    // libsndfile's own message for a ReadError.
    QString message;
    int sampleRate = 0;
    int channelCount = 0;
    QList<float> left;
    QList<float> right;
    // Of the blocks' values as decoded, not divided by the peak.
    QList<MinMaxPair> leftSummary;
    QList<MinMaxPair> rightSummary;
    float maxAmplitude = 0.0f;
};

// Called now and then with the frames decoded so far and the frames the file announces.
using Progress = std::function<void(qint64 framesDone, qint64 framesTotal)>;

// Decodes path; stops early (with an empty result) once stop is set. maxFrames bounds what
// is read; a longer file is an error. reserveFrames is how much to reserve up front.
Result decode(const QString& path, qint64 maxFrames, qint64 reserveFrames,
    const std::atomic<bool>& stop, const Progress& progress);

} // namespace SndfileDecoding
