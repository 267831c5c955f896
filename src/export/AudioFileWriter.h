#pragma once

#include <QList>
#include <QString>

struct ExportMetadata;

// Writes one stereo file of interleaved float frames with libsndfile. The frames go to a
// temporary file in the target's folder that replaces the target only once every frame
// and the header are written, so a failure part-way (a full disk, a removed folder) leaves
// an earlier file at the target untouched instead of truncated.
namespace AudioFileWriter {

// formatWord is a libsndfile major format combined with its subtype; 0 is refused.
// metadata, when given, goes into the temporary file too, before it replaces the target.
// Failures are logged with the path and reported as false.
bool writeStereo(const QString& path, const QList<float>& interleaved, int sampleRate,
    int formatWord, const ExportMetadata* metadata = nullptr);

} // namespace AudioFileWriter
