#pragma once

#include <QList>
#include <QString>

#include <functional>

struct ExportMetadata;

// Writes one stereo file of interleaved float frames with libsndfile. The frames go to a
// temporary file in the target's folder that replaces the target only once every frame
// and the header are written, so a failure part-way (a full disk, a removed folder) leaves
// an earlier file at the target untouched instead of truncated.
namespace AudioFileWriter {

// formatWord is a libsndfile major format combined with its subtype; 0 is refused.
// metadata, when given, goes into the temporary file too, before it replaces the target.
// Failures are logged with the path and reported as false. progress, when given, is called
// between blocks with the frames written so far; when it returns false the writing stops there
// and false is returned without a warning, the target untouched and no temporary file left.
using WriteProgress = std::function<bool(qint64 framesWritten)>;
bool writeStereo(const QString& path, const QList<float>& interleaved, int sampleRate,
    int formatWord, const ExportMetadata* metadata = nullptr, const WriteProgress& progress = {});

} // namespace AudioFileWriter
