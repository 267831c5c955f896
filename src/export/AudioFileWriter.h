#pragma once

#include "export/ExportMetadata.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// Writes one audio file with libsndfile from interleaved stereo float frames, a block at a
// time, in stereo or mono. The frames go to a temporary file in the target's folder, which
// replaces the target only on commit(), once every frame, the header and the tags are written
// and the file reads back whole: a failure part-way (a full disk, a removed folder) leaves an
// earlier file at the target untouched instead of truncated, and a writer dropped before
// commit() leaves nothing. Integer formats are rounded (and, when asked, dithered) here rather
// than by libsndfile, which truncates.
class AudioFileWriter
{
public:
    struct Output
    {
        int sampleRate = 0;
        // A libsndfile major format combined with its subtype; 0 is refused. A WAV file that
        // would pass 4 GB is written as RF64.
        int formatWord = 0;
        // 1 writes the left values of the stereo frames alone: a mono source's right values
        // are silence, not a channel.
        int channels = 2;
        // Ogg Vorbis only: 0 (smallest) to 10 (best).
        int oggQuality = 6;
    };

    struct Options
    {
        Output output;
        // Every value is multiplied by it on its way into the file.
        double gain = 1.0;
        // Triangular dither before rounding; integer formats only.
        bool dither = false;
        // Loop points and tags, written into the temporary file before it replaces the target.
        std::optional<ExportMetadata> metadata;
    };

    AudioFileWriter(const QString& path, Options options);
    ~AudioFileWriter();
    AudioFileWriter(const AudioFileWriter&) = delete;
    AudioFileWriter& operator=(const AudioFileWriter&) = delete;

    // The depth of the integer codes formatWord stores, 0 for float formats and encoders.
    static int integerBits(int formatWord);
    // The format word a file of frames in this layout is opened with: formatWord itself, or
    // RF64 in place of WAV when the data alone would take 4 GB or more.
    static int fileFormatFor(int formatWord, qint64 frames, int channels);

    // Each step returns false on a failure, which is logged with the path; the writer is then
    // of no further use. open() takes the number of frames the file will hold.
    bool open(qint64 frames);
    bool writeFrames(const float* interleaved, qint64 frames);
    // Closes the audio, completes the header, adds the tags and checks the file reads back
    // whole.
    bool finish();
    // Puts the finished file in place of the target.
    bool commit();

    // A library reported that it could not allocate its memory.
    bool outOfMemory() const;

    // The whole file at once: open, write, finish and commit. metadata, when given, goes into
    // the file too. progress, when given, is called between blocks with the frames written so
    // far; when it returns false the writing stops there and false is returned without a
    // warning, the target untouched.
    using WriteProgress = std::function<bool(qint64 framesWritten)>;
    static bool write(const QString& path, const QList<float>& interleaved, const Output& output,
        const ExportMetadata* metadata = nullptr, const WriteProgress& progress = {});
    // Both channels, Ogg Vorbis at the default quality.
    static bool writeStereo(const QString& path, const QList<float>& interleaved, int sampleRate,
        int formatWord, const ExportMetadata* metadata = nullptr,
        const WriteProgress& progress = {});

private:
    struct Private;
    std::unique_ptr<Private> d;
};
