/*
 * Holds the one table of export formats and answers lookups on it, by stored value or by list
 * position. The table is built on first use and never changes, so the names, indices and pointers
 * handed out all refer to the same entries. Lookups by value go through a linear search, and each
 * caller chooses its own fallback for a value that is not found. The rates come from
 * ExportSettings instead, and their names and indices follow the order of that list.
 */
#include "export/ExportFormats.h"

#include <QCoreApplication>

#include <sndfile.h>

#include <algorithm>

namespace {

using Marks = ExportFormat::LoopMarks;

// A chunk size is 32 bits wide.
constexpr qint64 Chunk32Limit = (qint64(1) << 32) - 1;

} // namespace

int ExportFormat::bytesPerUncompressedSample() const
{
    const int major = sndfileMajor;
    // The container decides, not bitsPerSample: FLAC entries carry 16 or 24 bits too, yet their
    // size on disk depends on the audio. A 24-bit WAV gives 24 / 8 = 3.
    if (major != SF_FORMAT_WAV && major != SF_FORMAT_AIFF)
        return 0;
    return bitsPerSample / 8;
}

const QList<ExportFormat>& ExportFormats::all()
{
    // An entry's position is its list index, so reordering changes what indexOf and valueAt
    // return, while the stored values stay as they are. Fields are filled by position and must
    // follow the order of the struct's members.
    static const QList<ExportFormat> table {
        { ExportSettings::Wav, QT_TRANSLATE_NOOP("ExportFormats", "WAV (32-bit float)"), "wav",
            SF_FORMAT_WAV, SF_FORMAT_FLOAT, 32, false, false, Marks::SamplerChunk, 0, {} },
        { ExportSettings::Wav24, QT_TRANSLATE_NOOP("ExportFormats", "WAV (24-bit)"), "wav",
            SF_FORMAT_WAV, SF_FORMAT_PCM_24, 24, true, false, Marks::SamplerChunk, 0, {} },
        { ExportSettings::Wav16, QT_TRANSLATE_NOOP("ExportFormats", "WAV (16-bit)"), "wav",
            SF_FORMAT_WAV, SF_FORMAT_PCM_16, 16, true, false, Marks::SamplerChunk, 0, {} },
        { ExportSettings::Flac24, QT_TRANSLATE_NOOP("ExportFormats", "FLAC (24-bit)"), "flac",
            SF_FORMAT_FLAC, SF_FORMAT_PCM_24, 24, true, false, Marks::Comments, 0, {} },
        { ExportSettings::Flac, QT_TRANSLATE_NOOP("ExportFormats", "FLAC (16-bit)"), "flac",
            SF_FORMAT_FLAC, SF_FORMAT_PCM_16, 16, true, false, Marks::Comments, 0, {} },
        { ExportSettings::Aiff24, QT_TRANSLATE_NOOP("ExportFormats", "AIFF (24-bit)"), "aiff",
            SF_FORMAT_AIFF, SF_FORMAT_PCM_24, 24, true, false, Marks::SamplerChunk, Chunk32Limit,
            {} },
        { ExportSettings::Aiff16, QT_TRANSLATE_NOOP("ExportFormats", "AIFF (16-bit)"), "aiff",
            SF_FORMAT_AIFF, SF_FORMAT_PCM_16, 16, true, false, Marks::SamplerChunk, Chunk32Limit,
            {} },
        { ExportSettings::Mp3, QT_TRANSLATE_NOOP("ExportFormats", "MP3"), "mp3", SF_FORMAT_MPEG,
            SF_FORMAT_MPEG_LAYER_III, 0, false, true, Marks::None, 0,
            { 8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000 } },
        { ExportSettings::Ogg, QT_TRANSLATE_NOOP("ExportFormats", "OGG"), "ogg", SF_FORMAT_OGG,
            SF_FORMAT_VORBIS, 0, false, true, Marks::Comments, 0, {} },
    };
    return table;
}

const ExportFormat* ExportFormats::find(ExportSettings::Format format)
{
    const QList<ExportFormat>& table = all();
    const auto found = std::find_if(table.cbegin(), table.cend(),
        [format](const ExportFormat& entry) { return entry.value == format; });
    // Points into the static table, so the result stays valid after the call and must not be
    // deleted.
    return found == table.cend() ? nullptr : &*found;
}

QStringList ExportFormats::names()
{
    QStringList result;
    // The table keeps the untranslated text; translation happens on each call, in the same context
    // the entries were marked with.
    for (const ExportFormat& entry : all())
        result << QCoreApplication::translate("ExportFormats", entry.name);
    return result;
}

QVariantList ExportFormats::sampleRates()
{
    QVariantList rates;
    for (const int rate : ExportSettings::sampleRates())
        rates.append(rate);
    return rates;
}

QStringList ExportFormats::sampleRateNames()
{
    QStringList result;
    for (const int rate : ExportSettings::sampleRates()) {
        // SourceRate is a marker rather than a rate to show as a number, so it gets words instead.
        result << (rate == ExportSettings::SourceRate
                ? QCoreApplication::translate("ExportFormats", "Same as the source")
                : QString::number(rate));
    }
    return result;
}

int ExportFormats::indexOf(int format)
{
    const QList<ExportFormat>& table = all();
    for (qsizetype i = 0; i < table.size(); ++i) {
        // Compared as integers, so a stored number that matches no enumerator simply finds
        // nothing.
        if (int(table.at(i).value) == format)
            return int(i);
    }
    return -1;
}

int ExportFormats::valueAt(int index)
{
    const QList<ExportFormat>& table = all();
    return index >= 0 && index < table.size() ? int(table.at(index).value)
                                              : int(ExportSettings::Wav);
}

int ExportFormats::rateIndexOf(int rate)
{
    const QList<int> rates = ExportSettings::sampleRates();
    const qsizetype index = rates.indexOf(rate);
    // The fallback is searched for in the same list, so it holds only while 48000 is among the
    // offered rates; otherwise this gives -1.
    return int(index >= 0 ? index : rates.indexOf(48000));
}

QString ExportFormats::nameSuffix(int format)
{
    // The cast may yield a value that no entry has; find only compares it and returns nullptr
    // then.
    const ExportFormat* entry = find(ExportSettings::Format(format));
    return entry ? u'.' + QLatin1String(entry->extension) : QString();
}

QString ExportFormats::extension(ExportSettings::Format format)
{
    const ExportFormat* entry = find(format);
    return QLatin1String(entry ? entry->extension : "wav");
}

int ExportFormats::sndfileFormat(ExportSettings::Format format)
{
    const ExportFormat* entry = find(format);
    return entry ? entry->sndfileFormat() : 0;
}
