#include "export/AudioFileWriter.h"

#include "export/ExportMetadata.h"

#include <QDebug>
#include <QSaveFile>

#include <sndfile.h>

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

    // MP3 at the encoder's best: the highest constant bitrate. libsndfile's encoder also
    // writes the delay and padding of a LAME info frame, so that gapless decoders give back
    // exactly the frames written, as a loop needs.
    void configureEncoder(SNDFILE* file, int formatWord)
    {
        if ((formatWord & SF_FORMAT_TYPEMASK) != SF_FORMAT_MPEG)
            return;
        int mode = SF_BITRATE_MODE_CONSTANT;
        sf_command(file, SFC_SET_BITRATE_MODE, &mode, sizeof mode);
        double level = 0.0;
        sf_command(file, SFC_SET_COMPRESSION_LEVEL, &level, sizeof level);
    }

} // namespace

bool writeStereo(const QString& path, const QList<float>& interleaved, int sampleRate,
    int formatWord, const ExportMetadata* metadata)
{
    constexpr int channels = 2;

    // Without commit() the temporary file is removed when this object goes.
    QSaveFile target(path);
    if (!target.open(QIODevice::WriteOnly)) {
        qWarning() << "Cannot open file for writing:" << path;
        return false;
    }

    SF_INFO info {};
    info.samplerate = sampleRate;
    info.channels = channels;
    info.format = formatWord;

    SoundFileHandle file(sf_open_fd(target.handle(), SFM_WRITE, &info, SF_FALSE));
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
    configureEncoder(file.get(), formatWord);

    const sf_count_t frames = interleaved.size() / channels;
    if (metadata && !metadata->prepare(file.get(), formatWord, frames)) {
        qWarning() << "Cannot write the loop points of" << path;
        return false;
    }
    const sf_count_t written = sf_writef_float(file.get(), interleaved.constData(), frames);
    if (written < frames) {
        qWarning() << "Failed to write all frames to" << path;
        return false;
    }
    if (!file.close()) {
        qWarning() << "libsndfile error on file:" << path << sf_strerror(nullptr);
        return false;
    }
    if (metadata && !metadata->finish(target.handle(), formatWord, frames)) {
        qWarning() << "Cannot write the loop points and tags of" << path;
        return false;
    }
    if (!target.commit()) {
        qWarning() << "Failed to write all frames to" << path << target.errorString();
        return false;
    }
    return true;
}

} // namespace AudioFileWriter
