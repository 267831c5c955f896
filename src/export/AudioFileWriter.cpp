#include "export/AudioFileWriter.h"

#include "export/ExportMetadata.h"
#include "export/WavChunks.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <sndfile.h>

#include <algorithm>
#include <cstdio>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace AudioFileWriter {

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
    void configureEncoder(SNDFILE* file, const Output& output)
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
        explicit SaveFileStream(QSaveFile& file) : m_file(file) { }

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
            QSaveFile& file = stream.m_file;
            const qint64 base = whence == SEEK_CUR ? file.pos()
                : whence == SEEK_END               ? file.size()
                                                   : 0;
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

        QSaveFile& m_file;
        SF_VIRTUAL_IO m_io { &length, &seek, &read, &write, &tell };
        bool m_failed = false;
        qint64 m_end = 0;
    };

    // Reads the finished temporary file's header again: a file that does not open, or does
    // not hold every frame in the layout asked for, must not replace the target.
    bool readsBackWhole(QSaveFile& file, const SF_INFO& expected)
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

    // QSaveFile writes through a symbolic link to the file it points to, which can be
    // anywhere; the export replaces the link itself with a regular file instead.
    bool removeSymbolicLink(const QString& path)
    {
        if (!QFileInfo(path).isSymLink())
            return true;
        if (QFile::remove(path))
            return true;
        qWarning() << "Cannot replace the symbolic link" << path;
        return false;
    }

} // namespace

int fileFormatFor(int formatWord, qint64 frames, int channels)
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

bool writeStereo(const QString& path, const QList<float>& interleaved, int sampleRate,
    int formatWord, const ExportMetadata* metadata, const WriteProgress& progress)
{
    Output output;
    output.sampleRate = sampleRate;
    output.formatWord = formatWord;
    return write(path, interleaved, output, metadata, progress);
}

bool write(const QString& path, const QList<float>& interleaved, const Output& output,
    const ExportMetadata* metadata, const WriteProgress& progress)
{
    constexpr int stereo = 2;
    const int channels = output.channels == 1 ? 1 : stereo;
    const sf_count_t frames = interleaved.size() / stereo;
    Output opened = output;
    opened.formatWord = fileFormatFor(output.formatWord, frames, channels);
    const int formatWord = opened.formatWord;

    if (!removeSymbolicLink(path))
        return false;

    // Without commit() the temporary file is removed when this object goes.
    QSaveFile target(path);
    if (!target.open(QIODevice::WriteOnly)) {
        qWarning() << "Cannot open file for writing:" << path;
        return false;
    }

    SF_INFO info {};
    info.samplerate = output.sampleRate;
    info.channels = channels;
    info.format = formatWord;

    SaveFileStream stream(target);
    SoundFileHandle file(sf_open_virtual(stream.io(), SFM_WRITE, &info, &stream));
    if (!file.get()) {
        qWarning() << "Cannot open file for writing:" << path;
        return false;
    }
    if (sf_error(file.get()) != SF_ERR_NO_ERROR) {
        qWarning() << "libsndfile error on file:" << path << sf_strerror(file.get());
        return false;
    }

    // Resampling can overshoot full scale slightly; integer formats must clip such values
    // rather than wrap them round to the opposite sign, which would be heard as a click.
    sf_command(file.get(), SFC_SET_CLIPPING, nullptr, SF_TRUE);
    configureEncoder(file.get(), opened);

    if (metadata && !metadata->prepare(file.get(), formatWord, frames)) {
        qWarning() << "Cannot write the loop points of" << path;
        return false;
    }
    // In blocks, so that a long region can be stopped part-way.
    constexpr sf_count_t blockFrames = sf_count_t(1) << 16;
    QList<float> monoBlock(channels == 1 ? blockFrames : 0);
    for (sf_count_t done = 0; done < frames;) {
        const sf_count_t block = std::min(blockFrames, frames - done);
        const float* values = interleaved.constData() + stereo * done;
        if (channels == 1) {
            for (sf_count_t i = 0; i < block; ++i)
                monoBlock[i] = values[stereo * i];
            values = monoBlock.constData();
        }
        const sf_count_t written = sf_writef_float(file.get(), values, block);
        if (written < block || stream.failed() || sf_error(file.get()) != SF_ERR_NO_ERROR) {
            qWarning() << "Failed to write all frames to" << path;
            return false;
        }
        done += written;
        if (progress && !progress(done))
            return false;
    }
    if (!file.close()) {
        qWarning() << "libsndfile error on file:" << path << sf_strerror(nullptr);
        return false;
    }
    // Everything the encoder handed over must be on the disk, byte for byte, before anything
    // else writes to the file behind the stream's back.
    if (stream.failed() || !target.flush() || target.size() != stream.end()) {
        qWarning() << "Failed to write all frames to" << path << target.errorString();
        return false;
    }
    if (!completeHeader(target.handle(), formatWord)) {
        qWarning() << "Cannot complete the header of" << path;
        return false;
    }
    if (metadata && !metadata->finish(target.handle(), formatWord, frames, output.sampleRate)) {
        qWarning() << "Cannot write the loop points and tags of" << path;
        return false;
    }
    SF_INFO expected = info;
    expected.frames = frames;
    if (!readsBackWhole(target, expected)) {
        qWarning() << "The written file does not read back whole:" << path;
        return false;
    }
    if (!target.commit()) {
        qWarning() << "Failed to write all frames to" << path << target.errorString();
        return false;
    }
    return true;
}

} // namespace AudioFileWriter
