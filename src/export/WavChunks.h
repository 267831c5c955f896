#pragma once

#include <QByteArray>
#include <QtGlobal>

class QFile;

// Edits of a finished RIFF WAVE or RF64 file that libsndfile does not make itself. Each works
// on the open file in place: the audio data never moves and is never read.
namespace WavChunks {

// A chunk: its four-letter id, its size and its body, padded to an even length.
QByteArray chunk(const char* id, const QByteArray& body);

// The sampler chunk and the cue chunk of a loop over all frames, as libsndfile writes them in
// a WAV file: one forward loop naming cue point 0, and that cue point at the first frame.
QByteArray samplerChunks(qint64 frames, int sampleRate);

// Whether the file's header is "RF64" rather than "RIFF"; false when it is neither.
bool isRf64(QFile& file);

// Whether a chunk with this id lies anywhere in the file.
bool hasChunk(QFile& file, const char* id);

// Readers warn about a float fmt chunk without its extension size field, and libsndfile
// writes either that or the extensible form, which sox reads as the same fault. This rewrites
// it as the 18-byte form with an empty extension; the room comes from the extensible form's
// extra bytes or from the optional PEAK chunk, and what is left over becomes a JUNK chunk, so
// that the data starts where it did. A file whose format is not float is left as it is. False
// when the header cannot be read or has no room.
bool completeFloatFormat(QFile& file);

// Appends chunks (each as chunk() makes it) after everything in the file and grows the size
// in the header, the 64-bit one of an RF64 file included. False when it cannot, a RIFF file
// that would pass 4 GB among them.
bool append(QFile& file, const QByteArray& chunks);

} // namespace WavChunks
