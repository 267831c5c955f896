#pragma once

#include <QtGlobal>

class QFile;

// The loop of an AIFF file, which libsndfile does not write: it writes the header when the
// file is opened, before the loop can be given. Appended after the sound data of the finished
// file: a MARK chunk with the markers at the first frame and after the last, and an INST chunk
// whose sustain loop runs forward between them. The sound data never moves.
namespace AiffChunks {

// False when the file is not AIFF, cannot be written, or would pass the 4 GB of its sizes.
bool appendLoop(QFile& file, qint64 frames);

} // namespace AiffChunks
