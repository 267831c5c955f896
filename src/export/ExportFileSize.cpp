/*
 * Predicts an export's size from its libsndfile format word by arithmetic alone, and gives the
 * 32-bit ceiling of WAV and AIFF. An estimate needs both halves of the word, encoding and
 * container, to be uncompressed.
 */
#include "export/ExportFileSize.h"

#include <sndfile.h>

#include <limits>

namespace {

// Bytes of one channel of one frame, 0 when the encoding compresses.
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
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT:
        return 4;
    case SF_FORMAT_DOUBLE:
        return 8;
    default:
        return 0;
    }
}

bool isUncompressedContainer(int formatWord)
{
    switch (formatWord & SF_FORMAT_TYPEMASK) {
    case SF_FORMAT_WAV:
    case SF_FORMAT_WAVEX:
    case SF_FORMAT_RF64:
    case SF_FORMAT_W64:
    case SF_FORMAT_AIFF:
    case SF_FORMAT_CAF:
        return true;
    default:
        return false;
    }
}

} // namespace

qint64 ExportFileSize::estimate(int formatWord, int channels, qint64 frames)
{
    const int bytes = bytesPerSample(formatWord);
    // Refusing zero bytes and channels also keeps perFrame above zero for the division below.
    if (bytes == 0 || !isUncompressedContainer(formatWord) || channels <= 0 || frames < 0)
        return -1;
    const qint64 perFrame = qint64(bytes) * channels;
    // Dividing the bound keeps the product from overflowing; larger counts saturate. 48000 frames
    // of 16-bit stereo give 48000 × 4 + 65536 = 257536 bytes.
    if (frames > (std::numeric_limits<qint64>::max() - HeaderAllowance) / perFrame)
        return std::numeric_limits<qint64>::max();
    return frames * perFrame + HeaderAllowance;
}

qint64 ExportFileSize::limit(int formatWord)
{
    switch (formatWord & SF_FORMAT_TYPEMASK) {
    case SF_FORMAT_WAV:
    case SF_FORMAT_WAVEX:
    case SF_FORMAT_AIFF:
        return qint64(0xFFFFFFFF);
    default:
        return -1;
    }
}
