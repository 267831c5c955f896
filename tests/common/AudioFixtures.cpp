/*
 * Generates test signals as interleaved floats and moves them to and from audio files through
 * libsndfile. Both generators give every channel the same values. Failures are reported through
 * return values: write gives an error text, empty on success, and read gives a default Signal if
 * the file cannot be opened.
 */
#include "AudioFixtures.h"

#include <QFile>

#include <cmath>

namespace AudioFixtures {

Signal impulses(int sampleRate, int channels, qint64 frames, qint64 period, float value)
{
    Signal s;
    s.sampleRate = sampleRate;
    s.channels = channels;
    s.interleaved.fill(0.0f, frames * channels);
    // The first impulse is at frame 0: 10 frames with period 4 give impulses at 0, 4 and 8. A
    // period of zero or less leaves silence instead of looping forever.
    for (qint64 f = 0; period > 0 && f < frames; f += period) {
        for (int c = 0; c < channels; ++c)
            s.interleaved[f * channels + c] = value;
    }
    return s;
}

Signal sine(int sampleRate, int channels, qint64 frames, double frequency, float amplitude)
{
    Signal s;
    s.sampleRate = sampleRate;
    s.channels = channels;
    s.interleaved.resize(frames * channels);
    for (qint64 f = 0; f < frames; ++f) {
        const float v
            = amplitude * float(std::sin(2.0 * M_PI * frequency * double(f) / sampleRate));
        for (int c = 0; c < channels; ++c)
            s.interleaved[f * channels + c] = v;
    }
    return s;
}

QString write(const QString& path, const Signal& signal, int format)
{
    SF_INFO info {};
    info.samplerate = signal.sampleRate;
    info.channels = signal.channels;
    info.format = format;
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    if (!file)
        return QString::fromUtf8(sf_strerror(nullptr));
    // Integer formats must clip rather than wrap a full-scale float.
    sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    // Counts are in frames, so one stereo frame covers two floats.
    const sf_count_t written
        = sf_writef_float(file, signal.interleaved.constData(), signal.frames());
    QString error;
    // The error text must be fetched before sf_close frees the handle.
    if (written != signal.frames())
        error = QString::fromUtf8(sf_strerror(file));
    sf_close(file);
    return error;
}

Signal read(const QString& path)
{
    Signal s;
    // libsndfile expects a zeroed format field when opening for reading.
    SF_INFO info {};
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    if (!file)
        return s;
    s.sampleRate = info.samplerate;
    s.channels = info.channels;
    s.interleaved.resize(info.frames * info.channels);
    const sf_count_t got = sf_readf_float(file, s.interleaved.data(), info.frames);
    // Trims to what was really decoded: 900 of 1000 stereo frames leave 1800 values.
    s.interleaved.resize(got * info.channels);
    sf_close(file);
    return s;
}

} // namespace AudioFixtures
