#pragma once

#include "core/data/AudioLoader.h"
#include "core/data/AudioModel.h"
#include "export/SamplesExporter.h"
#include "samples/SampleListModel.h"

#include "LoadedAudio.h"
#include "RegionsFollowAudio.h"

// One window's data objects from loading to export, connected as the project context connects
// them: the loader's results reach the audio model, new audio reaches the regions.
struct ExportingWindow
{
    SampleListModel list;
    AudioModel audio;
    RegionsFollowAudio follow { audio, list };
    AudioLoader loader;
    SamplesExporter exporter { &list, &audio, nullptr };

    ExportingWindow() { LoadedAudio::connectLoader(loader, audio); }
};
