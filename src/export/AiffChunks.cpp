/*
 * Builds both loop chunks in memory, adds them at the end of an already open, readable and
 * writable file, then corrects the size in the FORM header. The header is checked and the new size
 * computed before the first write, so a file refused on either ground stays unchanged. All numbers
 * are big-endian, as AIFF requires.
 */
#include "export/AiffChunks.h"

#include "export/ChunkBytes.h"

#include <QByteArray>
#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <limits>

namespace AiffChunks {

namespace {

    // INST names its loop ends by these ids, so they must match the ones written into MARK.
    constexpr quint16 LoopStartMarker = 1;
    constexpr quint16 LoopEndMarker = 2;

    void append16(QByteArray& bytes, quint16 value)
    {
        ChunkBytes::append<ChunkBytes::Order::Big>(bytes, value);
    }

    void append32(QByteArray& bytes, quint32 value)
    {
        ChunkBytes::append<ChunkBytes::Order::Big>(bytes, value);
    }

    // A count byte, the text, and a pad byte that makes the whole even.
    void appendPascalString(QByteArray& bytes, const QByteArray& text)
    {
        // "beg loop" gives the count 8 and 8 characters, 9 bytes in all, so one pad byte follows.
        // A single count byte limits the text to 255 bytes.
        bytes.append(char(text.size()));
        bytes += text;
        if ((1 + text.size()) % 2 != 0)
            bytes.append('\0');
    }

    QByteArray loopChunks(qint64 frames)
    {
        // Marker positions lie between frames: for 1000 frames the loop runs from 0 to 1000. A
        // negative count becomes 0.
        const quint32 end
            = quint32(std::clamp<qint64>(frames, 0, std::numeric_limits<quint32>::max()));
        QByteArray markers;
        append16(markers, 2);
        append16(markers, LoopStartMarker);
        append32(markers, 0);
        appendPascalString(markers, "beg loop");
        append16(markers, LoopEndMarker);
        append32(markers, end);
        appendPascalString(markers, "end loop");

        QByteArray instrument;
        instrument.append(char(60)); // base note: middle C
        instrument.append(char(0)); // detune
        instrument.append(char(0)); // lowest note
        instrument.append(char(127)); // highest note
        instrument.append(char(1)); // lowest velocity
        instrument.append(char(127)); // highest velocity
        append16(instrument, 0); // gain
        append16(instrument, 1); // sustain loop: forward
        append16(instrument, LoopStartMarker);
        append16(instrument, LoopEndMarker);
        // Each loop takes three words: play mode, begin marker, end marker.
        append16(instrument, 0); // release loop: none
        append16(instrument, 0);
        append16(instrument, 0);
        return ChunkBytes::chunk<ChunkBytes::Order::Big>("MARK", markers)
            + ChunkBytes::chunk<ChunkBytes::Order::Big>("INST", instrument);
    }

} // namespace

bool appendLoop(QFile& file, qint64 frames)
{
    if (!file.seek(0))
        return false;
    const QByteArray header = file.read(12);
    if (header.size() != 12 || !header.startsWith("FORM")
        || (header.mid(8, 4) != "AIFF" && header.mid(8, 4) != "AIFC"))
        return false;
    const qint64 end = file.size();
    QByteArray bytes;
    if (end % 2 != 0) // chunks start on even offsets
        bytes.append('\0');
    bytes += loopChunks(frames);
    // The FORM size leaves out its own 8-byte id and size: 1001 bytes on disk plus 71 appended
    // give 1064.
    const qint64 formSize = end + bytes.size() - 8;
    if (formSize > qint64(std::numeric_limits<quint32>::max()))
        return false;
    if (!file.seek(end) || file.write(bytes) != bytes.size())
        return false;
    // Written last, so a failed append leaves the old size in the header.
    char size[4];
    qToBigEndian(quint32(formSize), size);
    return file.seek(4) && file.write(size, 4) == 4 && file.flush();
}

} // namespace AiffChunks
