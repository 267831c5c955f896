#include "export/AudioFileWriter.h"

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

} // namespace

bool writeStereo(
    const QString& path, const QList<float>& interleaved, int sampleRate, int formatWord)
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

    const sf_count_t frames = interleaved.size() / channels;
    const sf_count_t written = sf_writef_float(file.get(), interleaved.constData(), frames);
    if (written < frames) {
        qWarning() << "Failed to write all frames to" << path;
        return false;
    }
    if (!file.close()) {
        qWarning() << "libsndfile error on file:" << path << sf_strerror(nullptr);
        return false;
    }
    if (!target.commit()) {
        qWarning() << "Failed to write all frames to" << path << target.errorString();
        return false;
    }
    return true;
}

} // namespace AudioFileWriter
