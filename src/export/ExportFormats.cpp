#include "export/ExportFormats.h"

#include <sndfile.h>

namespace ExportFormats {

QString extension(ExportSettings::Format format)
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

int sndfileFormat(ExportSettings::Format format)
{
    switch (format) {
    case ExportSettings::Wav:
        return SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    case ExportSettings::Wav16:
        return SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    case ExportSettings::Mp3:
        return SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
    case ExportSettings::Flac:
        return SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    case ExportSettings::Ogg:
        return SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    }
    return 0;
}

} // namespace ExportFormats
