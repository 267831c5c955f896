/*
 * Walks the chunk headers of a finished WAVE or RF64 file and edits its header and tail around the
 * audio data. Every lookup rests on one walk from byte 12, which takes the data size from the ds64
 * chunk where an RF64 file marks the 32-bit one as unknown. The sampler and cue chunks are built
 * in memory, and appending them also updates the RIFF size. Rewriting the float format repacks the
 * chunks before the data into exactly the bytes they held, so no offset from the data on changes.
 */
#include "export/WavChunks.h"

#include "export/ChunkBytes.h"

#include <QFile>
#include <QList>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace WavChunks {

namespace {

    constexpr quint16 FloatTag = 3;
    constexpr quint16 ExtensibleTag = 0xFFFE;
    // Both the marker for a size kept in ds64 and the largest size a 32-bit field can hold.
    constexpr quint32 Unknown32 = std::numeric_limits<quint32>::max();
    // Offset of the 64-bit RIFF size in an RF64 file: after "RF64", its size, "WAVE", "ds64"
    // and the ds64 size.
    constexpr qint64 Rf64RiffSizeOffset = 20;
    // The 64-bit data size follows the 8-byte RIFF size: 20 + 8.
    constexpr qint64 Rf64DataSizeOffset = 28;

    struct ChunkPlace
    {
        QByteArray id;
        qint64 offset = 0; // of the chunk's id
        // For the data chunk of an RF64 file this is the ds64 size once the 32-bit field holds the
        // marker.
        qint64 size = 0; // of its body, without the padding
    };

    void append16(QByteArray& bytes, quint16 value)
    {
        ChunkBytes::append<ChunkBytes::Order::Little>(bytes, value);
    }

    void append32(QByteArray& bytes, quint32 value)
    {
        ChunkBytes::append<ChunkBytes::Order::Little>(bytes, value);
    }

    // A short read counts as failure, so callers can decode fixed offsets of out without checking
    // its length.
    bool readAt(QFile& file, qint64 offset, qint64 size, QByteArray& out)
    {
        if (!file.seek(offset))
            return false;
        out = file.read(size);
        return out.size() == size;
    }

    bool writeAt(QFile& file, qint64 offset, const QByteArray& bytes)
    {
        return file.seek(offset) && file.write(bytes) == bytes.size();
    }

    quint64 rf64DataSize(QFile& file)
    {
        QByteArray raw;
        if (!readAt(file, Rf64DataSizeOffset, 8, raw))
            return 0;
        return qFromLittleEndian<quint64>(raw.constData());
    }

    // Every chunk of the file, in order; empty when the header is not WAVE.
    QList<ChunkPlace> chunksOf(QFile& file)
    {
        QList<ChunkPlace> chunks;
        QByteArray header;
        if (!readAt(file, 0, 12, header) || header.mid(8, 4) != "WAVE")
            return chunks;
        const bool rf64 = header.startsWith("RF64");
        if (!rf64 && !header.startsWith("RIFF"))
            return chunks;
        const qint64 end = file.size();
        // Bodies are skipped by their size plus the pad byte: a 5-byte body at offset 12 puts the
        // next chunk at 12 + 8 + 6 = 26. Fewer than 8 bytes at the end cannot hold a header and
        // stop the walk.
        for (qint64 offset = 12; offset + 8 <= end;) {
            QByteArray raw;
            if (!readAt(file, offset, 8, raw))
                return {};
            ChunkPlace place { raw.left(4), offset,
                qFromLittleEndian<quint32>(raw.constData() + 4) };
            if (rf64 && place.id == "data" && place.size == Unknown32)
                place.size = qint64(rf64DataSize(file));
            chunks.append(place);
            offset += 8 + place.size + (place.size % 2);
        }
        return chunks;
    }

    // Chunks that only reserve space, which the rewritten header may reclaim.
    bool isFiller(const QByteArray& id) { return id == "JUNK" || id == "PAD " || id == "FLLR"; }

} // namespace

QByteArray chunk(const char* id, const QByteArray& body)
{
    return ChunkBytes::chunk<ChunkBytes::Order::Little>(id, body);
}

QByteArray samplerChunks(qint64 frames, int sampleRate)
{
    // The loop's end is inclusive: 48000 frames give 47999. No frames give 0 rather than a wrapped
    // negative.
    const quint32 lastFrame = quint32(std::clamp<qint64>(frames - 1, 0, Unknown32));

    QByteArray cue;
    append32(cue, 1); // one point
    append32(cue, 0); // its name, which the loop gives
    append32(cue, 0); // play order position
    cue.append("data", 4);
    append32(cue, 0); // chunk start
    append32(cue, 0); // block start
    append32(cue, 0); // sample offset: the first frame

    QByteArray sampler;
    append32(sampler, 0); // manufacturer
    append32(sampler, 0); // product
    // Sample period in nanoseconds: 48000 Hz gives 20833.
    append32(sampler, sampleRate > 0 ? quint32(std::lround(1e9 / sampleRate)) : 0);
    append32(sampler, 60); // unity note: middle C
    append32(sampler, 0); // pitch fraction
    append32(sampler, 0); // SMPTE format
    append32(sampler, 0); // SMPTE offset
    append32(sampler, 1); // one loop
    append32(sampler, 0); // no sampler data
    append32(sampler, 0); // the cue point above
    append32(sampler, 0); // forward
    append32(sampler, 0); // first frame
    append32(sampler, lastFrame); // last frame, included
    append32(sampler, 0); // fraction
    append32(sampler, 0); // endless
    return chunk("cue ", cue) + chunk("smpl", sampler);
}

bool isRf64(QFile& file)
{
    QByteArray header;
    return readAt(file, 0, 12, header) && header.startsWith("RF64") && header.mid(8, 4) == "WAVE";
}

bool hasChunk(QFile& file, const char* id)
{
    // The id must have four characters, trailing space included, as in "cue ".
    const QList<ChunkPlace> chunks = chunksOf(file);
    return std::any_of(chunks.cbegin(), chunks.cend(),
        [id](const ChunkPlace& place) { return place.id == QByteArray(id, 4); });
}

bool completeFloatFormat(QFile& file)
{
    // Works in three steps: find the data chunk, collect the chunks before it with fmt replaced,
    // then fit them into the same space. Nothing is written until they fit, so a false return
    // before the final write leaves the file as it was.
    const QList<ChunkPlace> chunks = chunksOf(file);
    qsizetype dataIndex = -1;
    for (qsizetype i = 0; i < chunks.size() && dataIndex < 0; ++i) {
        if (chunks.at(i).id == "data")
            dataIndex = i;
    }
    if (dataIndex < 0)
        return false;
    const qint64 dataOffset = chunks.at(dataIndex).offset;

    // The header before the data: small, read whole.
    struct Piece
    {
        QByteArray id;
        QByteArray bytes; // the whole chunk
    };
    QList<Piece> pieces;
    bool isFloat = false;
    for (qsizetype i = 0; i < dataIndex; ++i) {
        const ChunkPlace& place = chunks.at(i);
        QByteArray bytes;
        if (!readAt(file, place.offset, 8 + place.size + (place.size % 2), bytes))
            return false;
        if (place.id == "fmt " && place.size >= 16) {
            const quint16 tag = qFromLittleEndian<quint16>(bytes.constData() + 8);
            // The extensible form keeps the real format tag in the first two bytes of its
            // subformat, 24 bytes into the body.
            const bool extensibleFloat = tag == ExtensibleTag && place.size >= 40
                && qFromLittleEndian<quint16>(bytes.constData() + 8 + 24) == FloatTag;
            // A plain float fmt of 18 bytes is already complete and does not match, so a second
            // run changes nothing.
            isFloat = (tag == FloatTag && place.size == 16) || extensibleFloat;
            if (isFloat) {
                // The first 16 bytes of the body mean the same in both forms; only the tag has to
                // be put back to plain float.
                QByteArray body = bytes.mid(8, 16);
                qToLittleEndian(FloatTag, body.data());
                append16(body, 0); // no extension
                bytes = chunk("fmt ", body);
            }
        }
        // Old filler is dropped here and its space counted as room. The other chunks keep their
        // order, so a leading ds64 stays at the fixed offsets used above.
        if (!isFiller(place.id))
            pieces.append({ place.id, bytes });
    }
    if (!isFloat)
        return true;

    const auto sizeOf = [&pieces] {
        qint64 size = 12;
        for (const Piece& piece : pieces)
            size += piece.bytes.size();
        return size;
    };
    // A 40-byte extensible body shrinks to 18 and leaves 22 bytes of room; a 16-byte one grows to
    // 18 and is 2 short unless filler made up for it.
    qint64 room = dataOffset - sizeOf();
    // A gap of 1 to 7 bytes is as bad as none, as a filler chunk needs 8 for its own header.
    if (room < 0 || (room > 0 && room < 8)) {
        pieces.removeIf([](const Piece& piece) { return piece.id == "PEAK"; });
        room = dataOffset - sizeOf();
    }
    if (room < 0 || (room > 0 && room < 8))
        return false;
    QByteArray header;
    for (const Piece& piece : pieces)
        header += piece.bytes;
    // The filler's header takes 8 bytes of the room: 22 become a 14-byte body. Room of exactly 8
    // gives an empty chunk.
    if (room > 0)
        header += chunk("JUNK", QByteArray(room - 8, '\0'));
    // Starts after the 12 bytes of RIFF id, size and "WAVE", which stay valid because the file's
    // length does not change.
    return writeAt(file, 12, header) && file.flush();
}

bool append(QFile& file, const QByteArray& chunks)
{
    const bool rf64 = isRf64(file);
    const qint64 end = file.size();
    QByteArray bytes;
    if (end % 2 != 0) // chunks start on even offsets
        bytes.append('\0');
    bytes += chunks;
    // The RIFF size leaves out the first 8 bytes: 104 bytes added to a file of 1001 need a pad
    // byte, making 1106 in all and a size of 1098.
    const qint64 riffSize = end + bytes.size() - 8;
    if (!rf64 && riffSize > qint64(Unknown32))
        return false;
    // The chunks go in before the size that covers them, so if this write fails the header still
    // gives the old size.
    if (!writeAt(file, end, bytes))
        return false;
    // Only the ds64 size is updated; the 32-bit field at offset 4 is left alone.
    if (rf64) {
        char size[8];
        qToLittleEndian(quint64(riffSize), size);
        return writeAt(file, Rf64RiffSizeOffset, QByteArray(size, 8)) && file.flush();
    }
    char size[4];
    qToLittleEndian(quint32(riffSize), size);
    return writeAt(file, 4, QByteArray(size, 4)) && file.flush();
}

} // namespace WavChunks
