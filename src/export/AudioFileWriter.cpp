#include "export/AudioFileWriter.h"

#include "export/ExportMetadata.h"
#include "export/SampleQuantizer.h"
#include "export/StagedFile.h"
#include "export/WavChunks.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>

#include <sndfile.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

// Closes the libsndfile handle on every early return; close() reports whether the final
// header update reached the disk.
class SoundFileHandle
{
public:
    explicit SoundFileHandle(SNDFILE* handle) : m_handle(handle) { }
    ~SoundFileHandle()
    {
        if (m_handle)
            sf_close(m_handle);
    }
    SoundFileHandle(const SoundFileHandle&) = delete;
    SoundFileHandle& operator=(const SoundFileHandle&) = delete;

    SNDFILE* get() const { return m_handle; }
    bool close()
    {
        const int code = sf_close(m_handle);
        m_handle = nullptr;
        return code == 0;
    }

private:
    SNDFILE* m_handle = nullptr;
};

int bytesPerSample(int formatWord)
{
    switch (formatWord & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
        return 1;
    case SF_FORMAT_PCM_16:
        return 2;
    case SF_FORMAT_PCM_24:
        return 3;
    case SF_FORMAT_DOUBLE:
        return 8;
    default:
        return 4;
    }
}

// MP3 at the encoder's best: the highest constant bitrate. libsndfile's encoder also
// writes the delay and padding of a LAME info frame, so that gapless decoders give back
// exactly the frames written, as a loop needs. Ogg Vorbis at the quality asked for.
void configureEncoder(SNDFILE* file, const AudioFileWriter::Output& output)
{
    switch (output.formatWord & SF_FORMAT_TYPEMASK) {
    case SF_FORMAT_MPEG: {
        int mode = SF_BITRATE_MODE_CONSTANT;
        sf_command(file, SFC_SET_BITRATE_MODE, &mode, sizeof mode);
        double level = 0.0;
        sf_command(file, SFC_SET_COMPRESSION_LEVEL, &level, sizeof level);
        break;
    }
    case SF_FORMAT_OGG: {
        double quality = std::clamp(output.oggQuality, 0, 10) / 10.0;
        sf_command(file, SFC_SET_VBR_ENCODING_QUALITY, &quality, sizeof quality);
        break;
    }
    case SF_FORMAT_RF64:
        // A file that ends up smaller than 4 GB after all is an ordinary WAV file.
        sf_command(file, SFC_RF64_AUTO_DOWNGRADE, nullptr, SF_TRUE);
        break;
    default:
        break;
    }
}

// The float fmt chunk in the form every reader takes without a warning.
bool completeHeader(int descriptor, int formatWord)
{
    const int major = formatWord & SF_FORMAT_TYPEMASK;
    if (major != SF_FORMAT_WAV && major != SF_FORMAT_RF64)
        return true;
    QFile file;
    return file.open(descriptor, QIODevice::ReadWrite, QFileDevice::DontCloseHandle)
        && WavChunks::completeFloatFormat(file);
}

// libsndfile's own writes through the temporary file, counted. Some of its encoders (MP3)
// do not check their writes, so a full disk would otherwise pass for a finished file;
// here every short write is remembered, and the file device records the failure too, so
// that committing it fails.
class SaveFileStream
{
public:
    explicit SaveFileStream(QFile& file) : m_file(file) { }

    SF_VIRTUAL_IO* io() { return &m_io; }
    bool failed() const { return m_failed; }
    // One past the last byte handed over for writing.
    qint64 end() const { return m_end; }

private:
    static SaveFileStream& self(void* user) { return *static_cast<SaveFileStream*>(user); }

    static sf_count_t length(void* user) { return self(user).m_file.size(); }

    static sf_count_t seek(sf_count_t offset, int whence, void* user)
    {
        SaveFileStream& stream = self(user);
        QFile& file = stream.m_file;
        const qint64 base = whence == SEEK_CUR ? file.pos() : whence == SEEK_END ? file.size() : 0;
        // Seeking flushes what is buffered, which is where a full disk shows.
        if (offset < -base || !file.seek(base + offset)) {
            stream.m_failed = true;
            return -1;
        }
        return file.pos();
    }

    // The file is only written, never read back while open.
    static sf_count_t read(void*, sf_count_t, void*) { return 0; }

    static sf_count_t write(const void* data, sf_count_t count, void* user)
    {
        SaveFileStream& stream = self(user);
        const qint64 written = stream.m_file.write(static_cast<const char*>(data), count);
        if (written != count)
            stream.m_failed = true;
        if (written > 0)
            stream.m_end = std::max(stream.m_end, stream.m_file.pos());
        return std::max<qint64>(written, 0);
    }

    static sf_count_t tell(void* user) { return self(user).m_file.pos(); }

    QFile& m_file;
    SF_VIRTUAL_IO m_io { &length, &seek, &read, &write, &tell };
    bool m_failed = false;
    qint64 m_end = 0;
};

// Reads the finished temporary file's header again: a file that does not open, or does
// not hold every frame in the layout asked for, must not replace the target.
bool readsBackWhole(QFile& file, const SF_INFO& expected)
{
#ifdef Q_OS_UNIX
    const int descriptor = ::dup(file.handle());
    if (descriptor < 0 || ::lseek(descriptor, 0, SEEK_SET) != 0) {
        if (descriptor >= 0)
            ::close(descriptor);
        return false;
    }
    SF_INFO info {};
    SoundFileHandle reopened(sf_open_fd(descriptor, SFM_READ, &info, SF_TRUE));
    if (!reopened.get()) {
        ::close(descriptor);
        return false;
    }
    return info.frames == expected.frames && info.channels == expected.channels
        && info.samplerate == expected.samplerate;
#else
    Q_UNUSED(file);
    Q_UNUSED(expected);
    return true;
#endif
}

bool isAllocationMessage(const char* message) { return message && std::strstr(message, "malloc"); }

// Frames converted to integers per libsndfile call.
constexpr qint64 QuantizedBlockFrames = 4096;

} // namespace

struct AudioFileWriter::Private
{
    Private(const QString& path, Options options)
        : path(path)
        , options(std::move(options))
        , channels(this->options.output.channels == 1 ? 1 : 2)
        , target(path)
        , stream(target.device())
    { }

    // Logs the failure; a libsndfile message naming an allocation marks the writer as out of
    // memory.
    bool failed(const char* what, const char* libraryMessage = nullptr)
    {
        if (libraryMessage) {
            qWarning() << what << path << libraryMessage;
            outOfMemory = outOfMemory || isAllocationMessage(libraryMessage);
        } else {
            qWarning() << what << path;
        }
        file.reset();
        return false;
    }

    const QString path;
    const Options options;
    const int channels;
    // The format the file is opened with: RF64 in place of a WAV too large.
    int formatWord = 0;
    StagedFile target;
    SaveFileStream stream;
    SF_INFO info {};
    std::unique_ptr<SoundFileHandle> file;
    std::unique_ptr<SampleQuantizer> quantizer;
    std::vector<int> codes;
    std::vector<float> values;
    qint64 frames = 0;
    qint64 written = 0;
    bool finished = false;
    bool outOfMemory = false;
};

AudioFileWriter::AudioFileWriter(const QString& path, Options options)
    : d(std::make_unique<Private>(path, std::move(options)))
{ }

AudioFileWriter::~AudioFileWriter() = default;

int AudioFileWriter::integerBits(int formatWord)
{
    const int major = formatWord & SF_FORMAT_TYPEMASK;
    if (major == SF_FORMAT_MPEG || major == SF_FORMAT_OGG)
        return 0;
    switch (formatWord & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
        return 8;
    case SF_FORMAT_PCM_16:
        return 16;
    case SF_FORMAT_PCM_24:
        return 24;
    case SF_FORMAT_PCM_32:
        return 32;
    default:
        return 0;
    }
}

int AudioFileWriter::fileFormatFor(int formatWord, qint64 frames, int channels)
{
    if ((formatWord & SF_FORMAT_TYPEMASK) != SF_FORMAT_WAV)
        return formatWord;
    // Room for the header and the tags besides the data.
    constexpr qint64 headerRoom = qint64(1) << 20;
    constexpr qint64 riffLimit = (qint64(1) << 32) - 1;
    const qint64 dataBytes = frames * channels * bytesPerSample(formatWord);
    if (dataBytes + headerRoom <= riffLimit)
        return formatWord;
    return (formatWord & ~SF_FORMAT_TYPEMASK) | SF_FORMAT_RF64;
}

bool AudioFileWriter::outOfMemory() const { return d->outOfMemory; }

bool AudioFileWriter::open(qint64 frames)
{
    Private& p = *d;
    p.frames = frames;
    p.formatWord = fileFormatFor(p.options.output.formatWord, frames, p.channels);
    if (!p.target.open())
        return p.failed("Cannot open file for writing:", qPrintable(p.target.errorString()));

    p.info.samplerate = p.options.output.sampleRate;
    p.info.channels = p.channels;
    p.info.format = p.formatWord;
    SNDFILE* handle = sf_open_virtual(p.stream.io(), SFM_WRITE, &p.info, &p.stream);
    if (!handle) {
        p.outOfMemory = isAllocationMessage(sf_strerror(nullptr));
        return p.failed("Cannot open file for writing:");
    }
    p.file = std::make_unique<SoundFileHandle>(handle);
    if (sf_error(handle) != SF_ERR_NO_ERROR)
        return p.failed("libsndfile error on file:", sf_strerror(handle));

    const int bits = integerBits(p.formatWord);
    if (bits > 0) {
        p.quantizer = std::make_unique<SampleQuantizer>(bits, p.options.gain, p.options.dither);
        p.codes.resize(size_t(QuantizedBlockFrames * p.channels));
    } else {
        // Encoders get the values as they are; a value past full scale is theirs to handle.
        sf_command(handle, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    }
    p.values.resize(size_t(QuantizedBlockFrames * p.channels));
    Output opened = p.options.output;
    opened.formatWord = p.formatWord;
    configureEncoder(handle, opened);
    if (p.options.metadata && !p.options.metadata->prepare(handle, p.formatWord, frames))
        return p.failed("Cannot write the loop points of");
    return true;
}

bool AudioFileWriter::writeFrames(const float* interleaved, qint64 frames)
{
    Private& p = *d;
    if (!p.file || p.written + frames > p.frames)
        return false;
    constexpr int stereo = 2;
    const bool mono = p.channels == 1;
    const bool scaled = !p.quantizer && p.options.gain != 1.0;
    for (qint64 done = 0; done < frames;) {
        const qint64 block = std::min(QuantizedBlockFrames, frames - done);
        const float* values = interleaved + stereo * done;
        if (mono || scaled) {
            const float gain = scaled ? float(p.options.gain) : 1.0f;
            for (qint64 i = 0; i < block * p.channels; ++i)
                p.values[size_t(i)] = values[mono ? stereo * i : i] * gain;
            values = p.values.data();
        }
        sf_count_t stored = 0;
        if (p.quantizer) {
            p.quantizer->quantize(values, p.codes.data(), block * p.channels);
            stored = sf_writef_int(p.file->get(), p.codes.data(), block);
        } else {
            stored = sf_writef_float(p.file->get(), values, block);
        }
        if (stored < block || p.stream.failed() || sf_error(p.file->get()) != SF_ERR_NO_ERROR)
            return p.failed("Failed to write all frames to", sf_strerror(p.file->get()));
        done += block;
    }
    p.written += frames;
    return true;
}

bool AudioFileWriter::finish()
{
    Private& p = *d;
    if (!p.file || p.written != p.frames)
        return false;
    const bool closed = p.file->close();
    p.file.reset();
    if (!closed)
        return p.failed("libsndfile error on file:", sf_strerror(nullptr));
    // Everything the encoder handed over must be on the disk, byte for byte, before anything
    // else writes to the file behind the stream's back.
    QFile& file = p.target.device();
    if (p.stream.failed() || !file.flush() || file.size() != p.stream.end()) {
        qWarning() << "Failed to write all frames to" << p.path << file.errorString();
        return false;
    }
    if (!completeHeader(file.handle(), p.formatWord)) {
        qWarning() << "Cannot complete the header of" << p.path;
        return false;
    }
    if (p.options.metadata
        && !p.options.metadata->finish(
            file.handle(), p.formatWord, p.frames, p.options.output.sampleRate)) {
        qWarning() << "Cannot write the loop points and tags of" << p.path;
        return false;
    }
    SF_INFO expected = p.info;
    expected.frames = p.frames;
    if (!readsBackWhole(file, expected)) {
        qWarning() << "The written file does not read back whole:" << p.path;
        return false;
    }
    // Closed here, on the thread that wrote it: committing, which files take in turn, then has
    // nothing left to wait for.
    if (!p.target.close()) {
        qWarning() << "Failed to write all frames to" << p.path << p.target.errorString();
        return false;
    }
    p.finished = true;
    return true;
}

bool AudioFileWriter::commit()
{
    Private& p = *d;
    if (!p.finished)
        return false;
    p.finished = false;
    if (!p.target.commit()) {
        qWarning() << "Failed to write all frames to" << p.path << p.target.errorString();
        return false;
    }
    return true;
}

bool AudioFileWriter::writeStereo(const QString& path, const QList<float>& interleaved,
    int sampleRate, int formatWord, const ExportMetadata* metadata, const WriteProgress& progress)
{
    Output output;
    output.sampleRate = sampleRate;
    output.formatWord = formatWord;
    return write(path, interleaved, output, metadata, progress);
}

bool AudioFileWriter::write(const QString& path, const QList<float>& interleaved,
    const Output& output, const ExportMetadata* metadata, const WriteProgress& progress)
{
    Options options;
    options.output = output;
    if (metadata)
        options.metadata = *metadata;
    AudioFileWriter writer(path, std::move(options));
    const qint64 frames = interleaved.size() / 2;
    if (!writer.open(frames))
        return false;
    // In blocks, so that a long region can be stopped part-way.
    constexpr qint64 blockFrames = qint64(1) << 16;
    for (qint64 done = 0; done < frames;) {
        const qint64 block = std::min(blockFrames, frames - done);
        if (!writer.writeFrames(interleaved.constData() + 2 * done, block))
            return false;
        done += block;
        if (progress && !progress(done))
            return false;
    }
    return writer.finish() && writer.commit();
}
