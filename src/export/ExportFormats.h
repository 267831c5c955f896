#pragma once

#include "settings/ExportSettings.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>

// One export format: everything the exporter, the writer and the windows need to know of it.
struct ExportFormat
{
    // How an exported file says where it loops.
    enum class LoopMarks {
        None, // MP3 has no place for it
        SamplerChunk, // WAV's smpl chunk with its cue point, AIFF's INST and MARK chunks
        Comments, // LOOPSTART and LOOPLENGTH Xiph comments
    };

    // The number kept in the settings store.
    ExportSettings::Format value;
    // Untranslated; translated in the context "ExportFormats" when shown.
    const char* name;
    // Without the point.
    const char* extension;
    int sndfileMajor;
    int sndfileSubtype;
    // Bits of one sample as written; 0 for the lossy formats, which have none.
    int bitsPerSample;
    // Samples are integers: values must be rounded (and may be dithered) to the step of
    // bitsPerSample, and nothing may reach past full scale.
    bool isInteger;
    bool isLossy;
    LoopMarks loopMarks;
    // The largest file the format can address, in bytes; 0 when there is no limit. A WAV file
    // has none: one that would pass 4 GB is written as RF64.
    qint64 maxBytes;
    // The only rates the format can hold; empty when it takes any.
    QList<int> onlyRates;

    bool canLoop() const { return loopMarks != LoopMarks::None; }
    bool acceptsRate(int rate) const { return onlyRates.isEmpty() || onlyRates.contains(rate); }
    // Major format combined with the subtype.
    int sndfileFormat() const { return sndfileMajor | sndfileSubtype; }
    // Bytes of one sample of the audio data, for the formats that store it uncompressed; 0 for
    // the compressed ones.
    int bytesPerUncompressedSample() const;
};

// The export formats, in the order the windows list them. The windows reach the table as the
// QML singleton ExportFormats: the entry names, the rates and the mapping between a list index
// and the stored value.
class ExportFormats : public QObject
{
    Q_OBJECT
    // Index i names the format of table entry i, translated.
    Q_PROPERTY(QStringList names READ names CONSTANT)
    // The rates an export can be written at, as the export settings accept them;
    // ExportSettings::SourceRate for "Same as the source".
    Q_PROPERTY(QVariantList sampleRates READ sampleRates CONSTANT)
    // Index i names rate i of sampleRates, translated.
    Q_PROPERTY(QStringList sampleRateNames READ sampleRateNames CONSTANT)

public:
    using QObject::QObject;

    static const QList<ExportFormat>& all();
    // nullptr for a value outside the table.
    static const ExportFormat* find(ExportSettings::Format format);

    static QStringList names();
    static QVariantList sampleRates();
    static QStringList sampleRateNames();

    // The list index of a stored format, -1 for one outside the table; and the stored value
    // of a list index (Wav for an index outside the list).
    Q_INVOKABLE static int indexOf(int format);
    Q_INVOKABLE static int valueAt(int index);
    // The list index of a stored rate; a rate that is not offered shows as 48000.
    Q_INVOKABLE static int rateIndexOf(int rate);
    // "." and the extension, shown after the file name template; empty for a value outside the
    // table.
    Q_INVOKABLE static QString nameSuffix(int format);

    // "wav" for any value outside the table.
    static QString extension(ExportSettings::Format format);
    // Major format combined with the subtype; 0, which libsndfile refuses, for an unknown value.
    static int sndfileFormat(ExportSettings::Format format);
};
