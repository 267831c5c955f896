#pragma once

#include <QList>
#include <QString>

#include <functional>

struct ExportMetadata;

// Writes one file of interleaved stereo float frames with libsndfile, in stereo or mono. The frames
// go to a temporary file in the target's folder that replaces the target only once every frame and
// the header are written, so a failure part-way (a full disk, a removed folder) leaves an earlier
// file at the target untouched instead of truncated.
namespace AudioFileWriter {

// formatWord is a libsndfile major format combined with its subtype; 0 is refused.
// metadata, when given, goes into the temporary file too, before it replaces the target.
// Failures are logged with the path and reported as false. progress, when given, is called
// between blocks with the frames written so far; when it returns false the writing stops there
// and false is returned without a warning, the target untouched and no temporary file left.
using WriteProgress = std::function<bool(qint64 framesWritten)>;

struct Output
{
    int sampleRate = 0;
    // A WAV file that would pass 4 GB is written as RF64.
    int formatWord = 0;
    // 1 writes the left values of the stereo frames alone: a mono source's right values are
    // silence, not a channel.
    int channels = 2;
    // Ogg Vorbis only: 0 (smallest) to 10 (best).
    int oggQuality = 6;
};

bool write(const QString& path, const QList<float>& interleaved, const Output& output,
    const ExportMetadata* metadata = nullptr, const WriteProgress& progress = {});

// Both channels, Ogg Vorbis at the default quality.
bool writeStereo(const QString& path, const QList<float>& interleaved, int sampleRate,
    int formatWord, const ExportMetadata* metadata = nullptr, const WriteProgress& progress = {});

// The format word a file of frames in this layout is opened with: formatWord itself, or
// RF64 in place of WAV when the data alone would take 4 GB or more.
int fileFormatFor(int formatWord, qint64 frames, int channels);

} // namespace AudioFileWriter
