#pragma once

#include <QString>

// What a file's own header says about its audio, read before decoding starts.
//
// The platform decoder cannot deliver some kinds of file in their own sample format
// (8- and 24-bit PCM, MP3, AAC); for those the loader asks it for floats, and that request
// must name the file's own rate and channel count, or the decoder resamples or remixes.
// libsndfile reads most headers; MP4 and ADTS (AAC) headers are read here.
class AudioFileHeader
{
public:
    // Frame count unknown.
    static constexpr qint64 UnknownFrames = -1;

    // Reads the header of the file at path. Never fails: an unreadable or unknown file gives
    // a header whose isKnown() is false.
    static AudioFileHeader read(const QString& path);

    // Rate and channel count were found.
    bool isKnown() const { return sampleRate > 0 && channelCount > 0; }

    // Frames per byte of file that room is set aside for at most. PCM holds at most one frame
    // per byte and low-rate lossy codecs about fifteen; a file beyond it (FLAC of silence)
    // merely grows its blocks while it decodes.
    static constexpr qint64 MaxFramesPerByte = 64;

    // How many frames a loader may set room aside for before decoding: the frames claimed,
    // but never more than a file of fileBytes can plausibly hold, since a header can claim
    // anything (a 4 KB file claiming two billion frames). 0 when the frames are unknown.
    static qint64 reservableFrames(qint64 frames, qint64 fileBytes);
    qint64 framesToReserve() const { return reservableFrames(frames, fileBytes); }

    int sampleRate = 0;
    int channelCount = 0;
    // The frames the file claims to hold, or UnknownFrames. For a lossy codec this is only
    // an estimate unless exactFrames is set.
    qint64 frames = UnknownFrames;
    // frames is the container's own count, so a decoding that ends well short of it means
    // the file was cut off.
    bool exactFrames = false;
    // Frames a faithful decoder may legitimately deliver fewer than frames (codec padding).
    qint64 frameTolerance = 0;
    // The decoder delivers this kind of file in its own sample format when no output format
    // is requested (measured: WAV 16/32-bit integer and float, FLAC 16-bit, Ogg Vorbis).
    bool nativeDecodes = false;
    // The size of the file the header was read from, in bytes.
    qint64 fileBytes = 0;
};
