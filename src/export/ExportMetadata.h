#pragma once

#include <QString>

#include <sndfile.h>

// What an exported loop says about itself besides its audio, so that samplers and DAWs
// know it loops, at which tempo and under which name: a sampler loop and an acid chunk in
// WAV files, a sampler loop in AIFF files, tags in every format. The audio frames are the
// same with it as without.
struct ExportMetadata
{
    QString title;
    // Names the source audio file.
    QString comment;
    // Zero or less when the region has no tempo: no acid chunk and no BPM tag then.
    double bpm = 0.0;
    double beatCount = 0.0;

    bool hasTempo() const { return bpm > 0.0 && beatCount > 0.0; }

    // Before the first frame is written: the loop over the whole file that libsndfile keeps
    // in a WAV file's smpl and cue chunks. Other formats need nothing here. False when
    // refused.
    bool prepare(SNDFILE* file, int formatWord, sf_count_t frames) const;

    // Once libsndfile has closed the file open at descriptor (readable and writable, left
    // open): the acid chunk of a WAV file, the loop of an RF64 or AIFF file (which libsndfile
    // does not write), then the tags. False on any failure, a full disk included; the file is then
    // to be thrown away.
    bool finish(int descriptor, int formatWord, sf_count_t frames, int sampleRate) const;
};
