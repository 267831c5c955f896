#pragma once

#include <QtGlobal>

// What an exported file takes on disk, as far as it can be told before writing it, and the
// largest file its format can describe.
class ExportFileSize
{
public:
    // Room for the header and the chunks written with the frames (format, cue points, loop
    // and tags), far more than they ever take.
    static constexpr qint64 HeaderAllowance = 64 * 1024;

    // Bytes of a file of frames frames of channels channels in the libsndfile format word
    // formatWord, or -1 when its size follows from the audio (FLAC, Vorbis, MP3): those are
    // not estimated.
    static qint64 estimate(int formatWord, int channels, qint64 frames);
    // The largest file the format can hold, or -1 for no limit that matters: a WAV or AIFF
    // file counts its bytes in 32 bits, RF64 and the compressed formats do not.
    static qint64 limit(int formatWord);
};
