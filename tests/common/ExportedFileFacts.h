#pragma once

#include <QFile>
#include <QList>
#include <QString>

#include <sndfile.h>
#include <taglib/fileref.h>
#include <taglib/tpropertymap.h>

// What readers other than the exporter's writer find in an exported file: libsndfile's view
// of the frames and of the sampler and acid chunks, TagLib's view of the tags. Header-only:
// only the programs that link the export library, and with it TagLib, include it.
struct ExportedFileFacts
{
    // -1 when libsndfile cannot open the file.
    sf_count_t frames = -1;
    QList<float> interleaved;
    bool hasInstrument = false;
    SF_INSTRUMENT instrument {};
    bool hasLoopInfo = false;
    SF_LOOP_INFO loopInfo {};
    TagLib::PropertyMap tags;

    // The first value of a tag, empty when there is none.
    QString tag(const char* key) const
    {
        const TagLib::StringList values = tags[key];
        return values.isEmpty() ? QString() : QString::fromStdString(values.front().to8Bit(true));
    }
};

inline ExportedFileFacts readExportedFile(const QString& path)
{
    ExportedFileFacts result;
    SF_INFO info {};
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    if (!file)
        return result;
    result.hasInstrument
        = sf_command(file, SFC_GET_INSTRUMENT, &result.instrument, sizeof result.instrument)
        == SF_TRUE;
    result.hasLoopInfo
        = sf_command(file, SFC_GET_LOOP_INFO, &result.loopInfo, sizeof result.loopInfo) == SF_TRUE;
    // Counted by decoding, not from the header, so that a decoder's padding shows.
    const int channels = info.channels;
    QList<float> buffer(channels * 4096);
    sf_count_t got = 0;
    result.frames = 0;
    while ((got = sf_readf_float(file, buffer.data(), 4096)) > 0) {
        result.interleaved.append(QList<float>(buffer.cbegin(), buffer.cbegin() + channels * got));
        result.frames += got;
    }
    sf_close(file);

    const TagLib::FileRef ref(QFile::encodeName(path).constData(), false);
    if (!ref.isNull())
        result.tags = ref.file()->properties();
    return result;
}
