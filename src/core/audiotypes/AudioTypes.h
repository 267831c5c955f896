#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

#include <utility>

// (minimum, maximum) of a range of sample values.
using MinMaxPair = std::pair<float, float>;

struct StereoMinMaxPair
{
    MinMaxPair left;
    MinMaxPair right;
};

// Frames summarised by one summary bucket, shared by the loader and the readers.
constexpr int SummaryBucketFrames = 512;

struct AudioMetadata
{
    QString filename;
    int sampleRate = 0;
    int channelCount = 0;
    // The length the decoder announced before decoding, 0 when it announced none.
    qint64 decoderDurationMs = 0;
    // The frames decoded, known once the load has finished; 0 until then.
    qint64 frameCount = 0;
    // The decoded audio's largest finite magnitude: every reader divides the channel blocks by
    // it to see the audio at full scale; 1 for silence. The blocks keep the decoded level.
    float peak = 1.0f;
};

Q_DECLARE_METATYPE(AudioMetadata)
