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
    // Decoder milliseconds until the load has finished, frames afterwards.
    qint64 duration = 0;
    // The decoded audio's largest finite magnitude: every reader divides the channel blocks by
    // it to see the audio at full scale; 1 for silence. The blocks keep the decoded level.
    float peak = 1.0f;
};

Q_DECLARE_METATYPE(AudioMetadata)
