#pragma once

#include "core/audiotypes/AudioTypes.h"
#include "core/data/AudioBlock.h"

#include <QList>
#include <QString>

#include <atomic>
#include <functional>

// Reads a whole audio file with libsndfile into the loader's layout: one block per channel
// (channel 0 and channel 1, at the file's resolution; a mono file's right block is shared
// silence, never stored, not even while decoding), the min/max of every whole 512-frame bucket and
// the peak over every channel, with the conversions of AudioConversion::appendFrames (non-finite
// samples read as 0). Blocking; the loader runs it on a worker thread.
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
    // 16-bit integers for files of 16 bits or fewer per sample, floats otherwise.
    AudioBlock left;
    AudioBlock right;
    // Of the blocks' values as decoded, not divided by the peak.
    QList<MinMaxPair> leftSummary;
    QList<MinMaxPair> rightSummary;
    float maxAmplitude = 0.0f;
    // How many stretches the file was read in at once: 1 when it was read in order, also
    // after a split reading found the file different from its header.
    int stretches = 1;
};

// Called now and then, always on the calling thread, with the frames decoded so far and the
// frames the file announces.
using Progress = std::function<void(qint64 framesDone, qint64 framesTotal)>;

// How a long file may be shared out: formats whose every frame decodes the same wherever
// reading starts (uncompressed PCM and float, FLAC) and MPEG audio (each stretch decoded
// from a few frames early, and checked against the frames the stretch before it decoded
// past its end) are read in up to threads stretches at once, each at least
// minFramesPerThread long, when the file announces its length. A file that turns out
// different from what it announced, or whose stretches do not meet exactly, is read in order.
struct Split
{
    int threads = 1;
    qint64 minFramesPerThread = qint64(1) << 20;
};

// How many stretches decode reads a file of the libsndfile format (SF_INFO::format) in that
// announces its length exactly, when allocatable frames can be allocated up front.
int stretchCount(int format, qint64 announcedFrames, qint64 allocatableFrames, const Split& split);

// Decodes path; stops early (with an empty result) once stop is set. maxFrames bounds what
// is read; a longer file is an error. reserveFrames is how much to reserve up front; a split
// decoding allocates the announced length only when it is no more than that. The result is
// the same, to the bit, however the file is split.
Result decode(const QString& path, qint64 maxFrames, qint64 reserveFrames,
    const std::atomic<bool>& stop, const Progress& progress, const Split& split = {});

} // namespace SndfileDecoding
