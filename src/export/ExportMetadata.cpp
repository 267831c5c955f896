#include "export/ExportMetadata.h"

#include "export/AiffChunks.h"
#include "export/CheckedTagStream.h"
#include "export/ChunkBytes.h"
#include "export/WavChunks.h"

#include <QFile>
#include <QtEndian>

#include <taglib/aifffile.h>
#include <taglib/flacfile.h>
#include <taglib/id3v2framefactory.h>
#include <taglib/mpegfile.h>
#include <taglib/tpropertymap.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>

namespace {

int majorFormat(int formatWord) { return formatWord & SF_FORMAT_TYPEMASK; }

TagLib::String tagText(const QString& text)
{
    return TagLib::String(text.toUtf8().constData(), TagLib::String::UTF8);
}

void append16(QByteArray& bytes, quint16 value)
{
    ChunkBytes::append<ChunkBytes::Order::Little>(bytes, value);
}

void append32(QByteArray& bytes, quint32 value)
{
    ChunkBytes::append<ChunkBytes::Order::Little>(bytes, value);
}

// The chunk loop libraries carry: flags, root note, two fields every writer leaves at
// these values, the beat count, the meter (denominator first) and the tempo.
QByteArray acidChunk(double bpm, double beatCount)
{
    constexpr quint32 stretchFlag = 0x04; // one-shot (0x01) clear: the file loops
    constexpr quint16 middleC = 60;
    const double beats = std::round(beatCount);
    const quint32 wholeBeats = beats >= double(std::numeric_limits<quint32>::max())
        ? std::numeric_limits<quint32>::max()
        : quint32(std::max(beats, 1.0));

    QByteArray body;
    append32(body, stretchFlag);
    append16(body, middleC);
    append16(body, 0x8000);
    append32(body, 0); // a float 0.0
    append32(body, wholeBeats);
    append16(body, 4);
    append16(body, 4);
    const float tempo = float(bpm);
    quint32 tempoBits;
    std::memcpy(&tempoBits, &tempo, sizeof tempoBits);
    append32(body, tempoBits);
    return WavChunks::chunk("acid", body);
}

// The chunks libsndfile leaves to us, appended after everything it wrote: the acid chunk, and
// in an RF64 file (where libsndfile writes no loop) the sampler and cue chunks. The chunks
// before them, the audio data among them, stay where they are.
bool appendWavChunks(
    int descriptor, const ExportMetadata& metadata, sf_count_t frames, int sampleRate)
{
    QFile file;
    if (!file.open(descriptor, QIODevice::ReadWrite, QFileDevice::DontCloseHandle))
        return false;
    QByteArray chunks;
    if (!WavChunks::hasChunk(file, "smpl"))
        chunks += WavChunks::samplerChunks(frames, sampleRate);
    if (metadata.hasTempo())
        chunks += acidChunk(metadata.bpm, metadata.beatCount);
    return chunks.isEmpty() || WavChunks::append(file, chunks);
}

// Tempo as text: ID3's TBPM holds an integer, Xiph comments hold the decimal value.
TagLib::String bpmText(double bpm, bool integerOnly)
{
    if (integerOnly)
        return tagText(QString::number(qint64(std::llround(bpm))));
    return tagText(QString::number(bpm, 'g', 9));
}

TagLib::PropertyMap tagsFor(const ExportMetadata& metadata, int formatWord, sf_count_t frames)
{
    const bool xiph
        = majorFormat(formatWord) == SF_FORMAT_FLAC || majorFormat(formatWord) == SF_FORMAT_OGG;
    TagLib::PropertyMap tags;
    tags.replace("TITLE", TagLib::StringList(tagText(metadata.title)));
    if (!metadata.comment.isEmpty())
        tags.replace("COMMENT", TagLib::StringList(tagText(metadata.comment)));
    if (metadata.hasTempo())
        tags.replace("BPM", TagLib::StringList(bpmText(metadata.bpm, !xiph)));
    if (xiph) {
        tags.replace("LOOPSTART", TagLib::StringList(TagLib::String("0")));
        tags.replace("LOOPLENGTH", TagLib::StringList(tagText(QString::number(frames))));
    }
    return tags;
}

// Tags the file held in stream; false when TagLib cannot parse or save it. TagLib fills some
// of its tables of tag names the first time they are asked for, with no lock (seen crashing
// when several exported files were tagged at once), so files are tagged one at a time.
bool saveTags(TagLib::IOStream& stream, int formatWord, const TagLib::PropertyMap& tags)
{
    static std::mutex tagging;
    const std::lock_guard<std::mutex> lock(tagging);
    switch (majorFormat(formatWord)) {
    case SF_FORMAT_AIFF: {
        TagLib::RIFF::AIFF::File file(&stream, false);
        if (!file.isValid())
            return false;
        file.setProperties(tags);
        return file.save(TagLib::ID3v2::v4);
    }
    case SF_FORMAT_WAV: {
        TagLib::RIFF::WAV::File file(&stream, false);
        if (!file.isValid())
            return false;
        file.setProperties(tags);
        // ID3 only: readers that find RIFF INFO as well take that and drop the ID3 tag, with a
        // warning, and INFO holds no tempo.
        return file.save(
            TagLib::RIFF::WAV::File::ID3v2, TagLib::File::StripOthers, TagLib::ID3v2::v4);
    }
    case SF_FORMAT_MPEG: {
        TagLib::MPEG::File file(&stream, TagLib::ID3v2::FrameFactory::instance(), false);
        if (!file.isValid())
            return false;
        file.setProperties(tags);
        return file.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripOthers, TagLib::ID3v2::v4);
    }
    case SF_FORMAT_FLAC: {
        TagLib::FLAC::File file(&stream, TagLib::ID3v2::FrameFactory::instance(), false);
        if (!file.isValid())
            return false;
        file.setProperties(tags);
        return file.save();
    }
    case SF_FORMAT_OGG: {
        TagLib::Ogg::Vorbis::File file(&stream, false);
        if (!file.isValid())
            return false;
        file.setProperties(tags);
        return file.save();
    }
    default:
        return true; // a format without tags
    }
}

bool writeTags(int descriptor, int formatWord, const TagLib::PropertyMap& tags)
{
    // Unbuffered, so that a failed write shows at the very call that made it.
    QFile file;
    if (!file.open(
            descriptor, QIODevice::ReadWrite | QIODevice::Unbuffered, QFileDevice::DontCloseHandle)
        || !file.seek(0))
        return false;
    CheckedTagStream stream(file);
    return saveTags(stream, formatWord, tags) && !stream.failed() && file.flush();
}

} // namespace

bool ExportMetadata::prepare(SNDFILE* file, int formatWord, sf_count_t frames) const
{
    // libsndfile writes no loop into an RF64 or AIFF file; finish() adds it.
    if (majorFormat(formatWord) != SF_FORMAT_WAV || frames <= 0)
        return true;
    SF_INSTRUMENT instrument {};
    instrument.basenote = 60;
    instrument.velocity_lo = 1;
    instrument.velocity_hi = 127;
    instrument.key_lo = 0;
    instrument.key_hi = 127;
    instrument.loop_count = 1;
    instrument.loops[0].mode = SF_LOOP_FORWARD;
    instrument.loops[0].start = 0;
    instrument.loops[0].end = static_cast<unsigned int>(
        std::min<sf_count_t>(frames, std::numeric_limits<unsigned int>::max()));
    instrument.loops[0].count = 0; // endless
    if (sf_command(file, SFC_SET_INSTRUMENT, &instrument, sizeof instrument) != SF_TRUE)
        return false;
    // The smpl loop names cue point 0: the cue chunk must hold it, or readers find a loop
    // that points nowhere.
    SF_CUES cues {};
    cues.cue_count = 1;
    SF_CUE_POINT& point = cues.cue_points[0];
    point.indx = 0;
    point.position = 0;
    std::memcpy(&point.fcc_chunk, "data", 4);
    point.sample_offset = 0;
    return sf_command(file, SFC_SET_CUE, &cues, sizeof cues) == SF_TRUE;
}

bool ExportMetadata::finish(int descriptor, int formatWord, sf_count_t frames, int sampleRate) const
{
    const int major = majorFormat(formatWord);
    if (major == SF_FORMAT_WAV || major == SF_FORMAT_RF64) {
        if (!appendWavChunks(descriptor, *this, frames, sampleRate))
            return false;
        // TagLib reads the 32-bit sizes of a RIFF file only; an RF64 file keeps its loop and
        // tempo chunks and goes without tags rather than be damaged.
        QFile file;
        if (!file.open(descriptor, QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
            return false;
        if (WavChunks::isRf64(file))
            return true;
    }
    if (major == SF_FORMAT_AIFF && frames > 0) {
        QFile file;
        if (!file.open(descriptor, QIODevice::ReadWrite, QFileDevice::DontCloseHandle)
            || !AiffChunks::appendLoop(file, frames))
            return false;
    }
    return writeTags(descriptor, formatWord, tagsFor(*this, formatWord, frames));
}
