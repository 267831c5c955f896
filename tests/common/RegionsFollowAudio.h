#pragma once

#include "core/data/AudioModel.h"
#include "samples/SampleListModel.h"

#include <QObject>

// What a window's project context connects, for a test that builds the two models alone: new
// audio empties the regions, and its length bounds them. A member after the two models, or a
// local after them.
struct RegionsFollowAudio
{
    RegionsFollowAudio(const AudioModel& audio, SampleListModel& list)
    {
        QObject::connect(
            &audio, &AudioModel::audioReplaced, &list, &SampleListModel::resetForAudio);
        QObject::connect(
            &audio, &AudioModel::frameCountKnown, &list, &SampleListModel::setAudioFrameCount);
    }
};
