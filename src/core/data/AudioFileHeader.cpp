#include "core/data/AudioFileHeader.h"

#include <QFile>

#include <sndfile.h>

#include <algorithm>
#include <array>
#include <limits>
#include <memory>
#include <optional>

namespace {

// MPEG-4 audio sampling frequency index table (ISO/IEC 14496-3), shared by MP4 and ADTS.
constexpr std::array<int, 13> Mpeg4Rates { 96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050,
    16000, 12000, 11025, 8000, 7350 };

// The most of an esds box that is read; real ones hold a few dozen bytes.
constexpr qint64 MaxDescriptorBytes = 4096;

int mpeg4Rate(unsigned index) { return index < Mpeg4Rates.size() ? Mpeg4Rates[index] : 0; }

// Channel configuration to channel count; 0 means "given elsewhere".
int mpeg4Channels(unsigned config)
{
    constexpr std::array<int, 15> counts { 0, 1, 2, 3, 4, 5, 6, 8, 0, 0, 0, 7, 8, 24, 8 };
    return config < counts.size() ? counts[config] : 0;
}

quint32 be32(const uchar* p)
{
    return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
}

quint16 be16(const uchar* p) { return quint16((p[0] << 8) | p[1]); }

quint32 le32(const uchar* p)
{
    return quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24);
}

quint16 le16(const uchar* p) { return quint16(p[0] | (p[1] << 8)); }

// Reads exactly size bytes at pos, or nothing.
QByteArray readAt(QFile& file, qint64 pos, qint64 size)
{
    if (pos < 0 || size < 0 || !file.seek(pos))
        return {};
    QByteArray bytes = file.read(size);
    return bytes.size() == size ? bytes : QByteArray();
}

class BitReader
{
public:
    explicit BitReader(const QByteArray& bytes) : m_bytes(bytes) { }

    // Next count bits, most significant first; reading past the end yields zeros and
    // marks the reader as overrun.
    quint32 take(int count)
    {
        quint32 value = 0;
        for (int i = 0; i < count; ++i) {
            const qsizetype byte = m_bit / 8;
            int bit = 0;
            if (byte < m_bytes.size())
                bit = (uchar(m_bytes[byte]) >> (7 - m_bit % 8)) & 1;
            else
                m_overrun = true;
            value = (value << 1) | quint32(bit);
            ++m_bit;
        }
        return value;
    }
    bool overrun() const { return m_overrun; }

private:
    const QByteArray& m_bytes;
    qsizetype m_bit = 0;
    bool m_overrun = false;
};

struct RateAndChannels
{
    int sampleRate = 0;
    int channelCount = 0;
};

// AudioSpecificConfig: the rate and channel count the decoder will put out.
RateAndChannels parseAudioSpecificConfig(const QByteArray& config)
{
    BitReader bits(config);
    const auto objectType = [&bits] {
        quint32 type = bits.take(5);
        return type == 31 ? 32 + bits.take(6) : type;
    };
    const auto rate = [&bits] {
        const quint32 index = bits.take(4);
        return index == 15 ? int(bits.take(24)) : mpeg4Rate(index);
    };
    RateAndChannels result;
    const quint32 type = objectType();
    result.sampleRate = rate();
    result.channelCount = mpeg4Channels(bits.take(4));
    // Explicitly signalled HE-AAC: the decoder puts out the extension rate, and with
    // parametric stereo two channels from a mono core.
    if (type == 5 || type == 29) {
        result.sampleRate = rate();
        if (type == 29 && result.channelCount == 1)
            result.channelCount = 2;
    }
    if (bits.overrun())
        return {};
    return result;
}

// One ISO base media box: its type and where its payload lies in the file.
struct Box
{
    QByteArray type;
    qint64 payload = 0;
    qint64 end = 0;
};

std::optional<Box> readBox(QFile& file, qint64 pos, qint64 limit)
{
    // Every size below is checked against what remains before it is added to a position:
    // a crafted size can be anything up to 2^64 - 1.
    if (pos < 0 || limit - pos < 8)
        return std::nullopt;
    const QByteArray head = readAt(file, pos, 8);
    if (head.isEmpty())
        return std::nullopt;
    const auto* p = reinterpret_cast<const uchar*>(head.constData());
    const quint64 room = quint64(limit - pos);
    Box box;
    box.type = head.mid(4, 4);
    quint64 size = be32(p);
    quint64 headerSize = 8;
    if (size == 1) {
        const QByteArray large = readAt(file, pos + 8, 8);
        if (large.isEmpty())
            return std::nullopt;
        const auto* q = reinterpret_cast<const uchar*>(large.constData());
        size = (quint64(be32(q)) << 32) | be32(q + 4);
        headerSize = 16;
    } else if (size == 0) {
        size = room;
    }
    if (size < headerSize || size > room)
        return std::nullopt;
    box.payload = pos + qint64(headerSize);
    box.end = pos + qint64(size);
    return box;
}

// The first child of the given type inside [from, to).
std::optional<Box> findChild(QFile& file, qint64 from, qint64 to, const char* type)
{
    qint64 pos = from;
    for (int guard = 0; pos + 8 <= to && guard < 4096; ++guard) {
        const auto box = readBox(file, pos, to);
        if (!box)
            return std::nullopt;
        if (box->type == type)
            return box;
        pos = box->end;
    }
    return std::nullopt;
}

// An MPEG-4 descriptor's tag and payload, with its variable-length size.
bool readDescriptor(const QByteArray& bytes, qsizetype& pos, int& tag, qsizetype& length)
{
    if (pos >= bytes.size())
        return false;
    tag = uchar(bytes[pos++]);
    length = 0;
    for (int i = 0; i < 4; ++i) {
        if (pos >= bytes.size())
            return false;
        const uchar b = uchar(bytes[pos++]);
        length = (length << 7) | (b & 0x7f);
        if (!(b & 0x80))
            break;
    }
    return pos + length <= bytes.size();
}

// The AudioSpecificConfig inside an esds payload (after its version and flags).
QByteArray audioSpecificConfig(const QByteArray& esds)
{
    qsizetype pos = 4;
    int tag = 0;
    qsizetype length = 0;
    if (!readDescriptor(esds, pos, tag, length) || tag != 3)
        return {};
    pos += 2; // ES_ID
    if (pos >= esds.size())
        return {};
    const uchar flags = uchar(esds[pos++]);
    if (flags & 0x80)
        pos += 2;
    if (flags & 0x40 && pos < esds.size())
        pos += 1 + uchar(esds[pos]);
    if (flags & 0x20)
        pos += 2;
    if (!readDescriptor(esds, pos, tag, length) || tag != 4)
        return {};
    pos += 13; // object type, stream type, buffer size, bit rates
    if (!readDescriptor(esds, pos, tag, length) || tag != 5)
        return {};
    return esds.mid(pos, length);
}

std::optional<AudioFileHeader> readMp4(QFile& file)
{
    const qint64 fileSize = file.size();
    const auto moov = findChild(file, 0, fileSize, "moov");
    if (!moov)
        return std::nullopt;
    qint64 pos = moov->payload;
    for (int guard = 0; pos + 8 <= moov->end && guard < 4096; ++guard) {
        const auto trak = readBox(file, pos, moov->end);
        if (!trak)
            return std::nullopt;
        pos = trak->end;
        if (trak->type != "trak")
            continue;
        const auto mdia = findChild(file, trak->payload, trak->end, "mdia");
        if (!mdia)
            continue;
        const auto hdlr = findChild(file, mdia->payload, mdia->end, "hdlr");
        if (!hdlr || readAt(file, hdlr->payload + 8, 4) != "soun")
            continue;
        const auto minf = findChild(file, mdia->payload, mdia->end, "minf");
        const auto stbl = minf ? findChild(file, minf->payload, minf->end, "stbl") : std::nullopt;
        const auto stsd = stbl ? findChild(file, stbl->payload, stbl->end, "stsd") : std::nullopt;
        if (!stsd)
            continue;
        const auto entry = readBox(file, stsd->payload + 8, stsd->end);
        if (!entry || entry->type != "mp4a")
            continue;
        const QByteArray fields = readAt(file, entry->payload, 28);
        if (fields.isEmpty())
            continue;
        const auto* f = reinterpret_cast<const uchar*>(fields.constData());
        const int version = be16(f + 8);
        RateAndChannels rc { int(be32(f + 24) >> 16), be16(f + 16) };
        qint64 children = entry->payload + 28;
        if (version == 1)
            children += 16;
        else if (version == 2)
            children += 36;

        std::optional<Box> esds = findChild(file, children, entry->end, "esds");
        if (!esds) {
            // QuickTime files wrap the descriptor in a 'wave' box.
            if (const auto wave = findChild(file, children, entry->end, "wave"))
                esds = findChild(file, wave->payload, wave->end, "esds");
        }
        // A descriptor is a few dozen bytes; a box claiming more is not read into memory.
        if (esds && esds->end - esds->payload <= MaxDescriptorBytes) {
            const RateAndChannels config = parseAudioSpecificConfig(
                audioSpecificConfig(readAt(file, esds->payload, esds->end - esds->payload)));
            if (config.sampleRate > 0)
                rc.sampleRate = config.sampleRate;
            if (config.channelCount > 0)
                rc.channelCount = config.channelCount;
        }
        if (rc.sampleRate <= 0 || rc.channelCount <= 0)
            continue;

        AudioFileHeader header;
        header.sampleRate = rc.sampleRate;
        header.channelCount = rc.channelCount;
        if (const auto mdhd = findChild(file, mdia->payload, mdia->end, "mdhd")) {
            const QByteArray m = readAt(file, mdhd->payload, 32);
            if (!m.isEmpty()) {
                const auto* d = reinterpret_cast<const uchar*>(m.constData());
                const bool wide = d[0] == 1;
                const quint32 timescale = wide ? be32(d + 20) : be32(d + 12);
                const quint64 duration
                    = wide ? (quint64(be32(d + 24)) << 32) | be32(d + 28) : be32(d + 16);
                // The product of a 40-bit duration and a rate of up to 24 bits could wrap.
                const quint64 rate = quint64(rc.sampleRate);
                if (timescale > 0 && duration < (quint64(1) << 40)
                    && duration <= quint64(std::numeric_limits<qint64>::max()) / rate)
                    header.frames = qint64(duration * rate / timescale);
            }
        }
        return header;
    }
    return std::nullopt;
}

// Size of an ID3v2 tag at the start of the file, 0 when there is none.
qint64 id3v2Size(QFile& file)
{
    const QByteArray tag = readAt(file, 0, 10);
    if (tag.size() < 10 || !tag.startsWith("ID3"))
        return 0;
    const auto* p = reinterpret_cast<const uchar*>(tag.constData());
    const qint64 size = (qint64(p[6] & 0x7f) << 21) | (qint64(p[7] & 0x7f) << 14)
        | (qint64(p[8] & 0x7f) << 7) | qint64(p[9] & 0x7f);
    return 10 + size + ((p[5] & 0x10) ? 10 : 0);
}

std::optional<AudioFileHeader> readAdts(QFile& file)
{
    const qint64 start = id3v2Size(file);
    const QByteArray first = readAt(file, start, 7);
    if (first.isEmpty())
        return std::nullopt;
    const auto* p = reinterpret_cast<const uchar*>(first.constData());
    if (p[0] != 0xff || (p[1] & 0xf6) != 0xf0)
        return std::nullopt;
    const qint64 frameLength = (qint64(p[3] & 0x03) << 11) | (qint64(p[4]) << 3) | (p[5] >> 5);
    // A second frame header where the first frame ends rules out a chance match.
    const QByteArray second = readAt(file, start + frameLength, 2);
    const bool single = start + frameLength == file.size();
    if (frameLength < 7
        || (!single
            && (second.isEmpty() || uchar(second[0]) != 0xff || (uchar(second[1]) & 0xf6) != 0xf0)))
        return std::nullopt;
    AudioFileHeader header;
    header.sampleRate = mpeg4Rate((p[2] >> 2) & 0x0f);
    header.channelCount = mpeg4Channels(unsigned((p[2] & 0x01) << 2) | (p[3] >> 6));
    if (!header.isKnown())
        return std::nullopt;
    return header;
}

// The frame count a RIFF WAVE header declares for its data chunk, before libsndfile
// silently shortens it to what the file holds; UnknownFrames for a streamed header.
qint64 wavDeclaredFrames(QFile& file)
{
    const QByteArray riff = readAt(file, 0, 12);
    if (riff.size() < 12 || !riff.startsWith("RIFF") || riff.mid(8, 4) != "WAVE")
        return AudioFileHeader::UnknownFrames;
    int blockAlign = 0;
    qint64 pos = 12;
    for (int guard = 0; guard < 1024; ++guard) {
        const QByteArray head = readAt(file, pos, 8);
        if (head.isEmpty())
            break;
        const auto* p = reinterpret_cast<const uchar*>(head.constData());
        const quint32 size = le32(p + 4);
        if (head.startsWith("fmt ")) {
            const QByteArray fmt = readAt(file, pos + 8, 16);
            if (!fmt.isEmpty())
                blockAlign = le16(reinterpret_cast<const uchar*>(fmt.constData()) + 12);
        } else if (head.startsWith("data")) {
            // Writers that could not seek back leave 0 or a placeholder of all ones.
            if (blockAlign <= 0 || size == 0 || size == 0xffffffffu)
                return AudioFileHeader::UnknownFrames;
            return qint64(size) / blockAlign;
        }
        pos += 8 + qint64(size) + (size & 1);
    }
    return AudioFileHeader::UnknownFrames;
}

// A Xing, Info or VBRI tag in the first MPEG frame gives the exact frame count.
bool hasMp3LengthTag(QFile& file)
{
    const QByteArray head = readAt(file, id3v2Size(file), 256);
    return head.contains("Xing") || head.contains("Info") || head.contains("VBRI");
}

struct SndfileCloser
{
    void operator()(SNDFILE* file) const { sf_close(file); }
};

std::optional<AudioFileHeader> readWithSndfile(const QString& path, QFile& file)
{
    SF_INFO info {};
    std::unique_ptr<SNDFILE, SndfileCloser> sf(
        sf_open(QFile::encodeName(path).constData(), SFM_READ, &info));
    if (!sf || info.samplerate <= 0 || info.channels <= 0)
        return std::nullopt;
    AudioFileHeader header;
    header.sampleRate = info.samplerate;
    header.channelCount = info.channels;
    if (info.frames > 0 && info.frames < SF_COUNT_MAX)
        header.frames = info.frames;

    const int major = info.format & SF_FORMAT_TYPEMASK;
    const int minor = info.format & SF_FORMAT_SUBMASK;
    switch (major) {
    case SF_FORMAT_WAV:
        header.nativeDecodes
            = minor == SF_FORMAT_PCM_16 || minor == SF_FORMAT_PCM_32 || minor == SF_FORMAT_FLOAT;
        break;
    case SF_FORMAT_FLAC:
        header.nativeDecodes = minor == SF_FORMAT_PCM_16;
        header.exactFrames = header.frames > 0;
        break;
    case SF_FORMAT_OGG:
        header.nativeDecodes = minor == SF_FORMAT_VORBIS;
        break;
    case SF_FORMAT_MPEG:
        if (header.frames > 0 && hasMp3LengthTag(file)) {
            header.exactFrames = true;
            // Encoder delay and padding (up to a few MPEG frames), which decoders trim
            // differently.
            header.frameTolerance = 4 * 1152;
        }
        break;
    default:
        break;
    }
    sf.reset();
    if (major == SF_FORMAT_WAV || major == SF_FORMAT_WAVEX) {
        const qint64 declared = wavDeclaredFrames(file);
        if (declared != AudioFileHeader::UnknownFrames) {
            header.frames = declared;
            header.exactFrames = true;
        }
    }
    return header;
}

} // namespace

AudioFileHeader AudioFileHeader::read(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    std::optional<AudioFileHeader> header = readWithSndfile(path, file);
    if (!header)
        header = readMp4(file);
    if (!header)
        header = readAdts(file);
    if (!header)
        return {};
    header->fileBytes = file.size();
    return *header;
}

qint64 AudioFileHeader::reservableFrames(qint64 frames, qint64 fileBytes)
{
    if (frames <= 0 || fileBytes <= 0)
        return 0;
    if (fileBytes > std::numeric_limits<qint64>::max() / MaxFramesPerByte)
        return frames;
    return std::min(frames, fileBytes * MaxFramesPerByte);
}
