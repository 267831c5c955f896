/*
 * Translates an export format into its display name, file extension and libsndfile word. The names
 * are found by position and the other two by switch, so a new format needs an entry in names() at
 * its enumeration value and a case in both switches.
 */
#include "export/ExportFormats.h"

#include <sndfile.h>

QStringList ExportFormats::names()
{
    return { QStringLiteral("WAV (32 bits)"), QStringLiteral("WAV (16 bits)"),
        QStringLiteral("MP3"), QStringLiteral("FLAC"), QStringLiteral("OGG") };
}

QVariantList ExportFormats::sampleRates()
{
    QVariantList rates;
    for (const int rate : ExportSettings::sampleRates())
        rates.append(rate);
    return rates;
}

QString ExportFormats::nameSuffix(int format) const
{
    const QStringList all = names();
    // Built from the display name, not from extension(): format 0 gives ".wav (32 bits)", while
    // its file ends in "wav".
    return format >= 0 && format < all.size() ? u'.' + all.at(format).toLower() : QString();
}

QString ExportFormats::extension(ExportSettings::Format format)
{
    switch (format) {
    case ExportSettings::Flac:
        return QStringLiteral("flac");
    case ExportSettings::Ogg:
        return QStringLiteral("ogg");
    case ExportSettings::Mp3:
        return QStringLiteral("mp3");
    case ExportSettings::Wav:
    case ExportSettings::Wav16:
        break;
    }
    return QStringLiteral("wav");
}

int ExportFormats::sndfileFormat(ExportSettings::Format format)
{
    switch (format) {
    case ExportSettings::Wav:
        return SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    case ExportSettings::Wav16:
        return SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    case ExportSettings::Mp3:
        return SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
    case ExportSettings::Flac:
        // FLAC stores integer samples only, so float frames are converted to 16 bits, as for
        // Wav16.
        return SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    case ExportSettings::Ogg:
        return SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    }
    return 0;
}
