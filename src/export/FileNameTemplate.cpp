/*
 * Parses a template once into a list of parts, then builds a base name from that list for each
 * sample. Every placeholder part holds an index into one static table, and the same index picks
 * the case that produces its value. Each value is cleaned alone before it is joined to the
 * literals, and the joined name is cleaned again, because literals and the combination of parts
 * can also be unsafe. The cleaning and comparison helpers are static and keep no state between
 * calls.
 */
#include "export/FileNameTemplate.h"

#include "core/audiotypes/DurationFormat.h"
#include "samples/Sample.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>

#include <cmath>
#include <limits>

namespace {

// Backslash, slash, colon, asterisk, question mark, double quote, angle brackets, bar.
bool isForbidden(QChar c)
{
    static const QString forbidden = QStringLiteral("\\/:*?\"<>|");
    return forbidden.contains(c);
}

// A control character (NUL ends the name in the system call) or half of a surrogate pair
// without its other half (which the file system's encoding replaces, so that names differing
// only there meet in one file).
bool isUnstorable(const QString& text, qsizetype i)
{
    const QChar c = text.at(i);
    if (c.category() == QChar::Other_Control)
        return true;
    // An emoji such as U+1F600 is stored as D83D DE00: each half finds its partner here and both
    // are kept. D83D at the end of the text, or before a plain letter, is reported.
    if (c.isHighSurrogate())
        return i + 1 >= text.size() || !text.at(i + 1).isLowSurrogate();
    if (c.isLowSurrogate())
        return i == 0 || !text.at(i - 1).isHighSurrogate();
    return false;
}

// Replaces one unit by one unit, so the length never changes and index i means the same place in
// text and in result.
QString withUnsafeReplaced(const QString& text)
{
    QString result = text;
    for (qsizetype i = 0; i < result.size(); ++i) {
        if (isForbidden(result.at(i)) || isUnstorable(text, i))
            result[i] = u'_';
    }
    return result;
}

QString noTempo() { return QStringLiteral("no"); }

// Truncation toward zero, kept defined for a tempo outside the 32-bit range (a region read
// from a session file can have any length).
qint32 truncatedBpm(double bpm)
{
    // NaN fails both range comparisons below and would reach the cast, which is undefined for it.
    if (std::isnan(bpm))
        return 0;
    const double truncated = std::trunc(bpm);
    // The limits are tested before the cast because converting an out-of-range double to an
    // integer is undefined. Infinities end here too; 174.9 passes and gives 174.
    if (truncated >= static_cast<double>(std::numeric_limits<qint32>::max()))
        return std::numeric_limits<qint32>::max();
    if (truncated <= static_cast<double>(std::numeric_limits<qint32>::min()))
        return std::numeric_limits<qint32>::min();
    return static_cast<qint32>(truncated);
}

} // namespace

const QList<FileNameTemplate::Placeholder>& FileNameTemplate::placeholders()
{
    // The order matters beyond the help text: a row's position is the case number in value(), so
    // moving or inserting a row means renumbering the cases there.
    static const QList<Placeholder> table {
        { QStringLiteral("name"), QT_TRANSLATE_NOOP("SamplesExporter", "Sample name") },
        { QStringLiteral("bpm"), QT_TRANSLATE_NOOP("SamplesExporter", "BPM") },
        { QStringLiteral("ibpm"), QT_TRANSLATE_NOOP("SamplesExporter", "Integer BPM") },
        { QStringLiteral("filename"),
            QT_TRANSLATE_NOOP("SamplesExporter", "Input file name (without extension)") },
        { QStringLiteral("samplerate"), QT_TRANSLATE_NOOP("SamplesExporter", "Sample rate") },
        { QStringLiteral("duration"),
            QT_TRANSLATE_NOOP(
                "SamplesExporter", "Duration (minutes, seconds and frames within the second)") },
    };
    return table;
}

QString FileNameTemplate::description()
{
    QString text;
    for (const Placeholder& placeholder : placeholders()) {
        text += u'{' + placeholder.key + QStringLiteral("}: ")
            + QCoreApplication::translate("SamplesExporter", placeholder.description)
            + QStringLiteral(". ");
    }
    return text;
}

// "{name}_{bpm}bpm" becomes placeholder 0, literal "_", placeholder 1, literal "bpm". A brace that
// opens no known key stays as literal text and the scan resumes one character later, so "{x{name}"
// still yields "{x" followed by placeholder 0. Keys match case-sensitively.
FileNameTemplate::FileNameTemplate(const QString& text) : m_text(text)
{
    const QList<Placeholder>& table = placeholders();
    QString literal;
    qsizetype i = 0;
    while (i < text.size()) {
        int found = -1;
        if (text.at(i) == u'{') {
            const qsizetype close = text.indexOf(u'}', i + 1);
            if (close > i) {
                const QStringView key = QStringView(text).mid(i + 1, close - i - 1);
                for (int p = 0; p < table.size() && found < 0; ++p) {
                    if (key == table.at(p).key)
                        found = p;
                }
                if (found >= 0) {
                    // Pending literal text goes in before the placeholder to keep the template's
                    // order, and is emptied for the next run.
                    if (!literal.isEmpty())
                        m_parts.append({ std::exchange(literal, {}), -1 });
                    m_parts.append({ {}, found });
                    i = close + 1;
                    continue;
                }
            }
        }
        literal += text.at(i);
        ++i;
    }
    if (!literal.isEmpty())
        m_parts.append({ literal, -1 });
}

QString FileNameTemplate::value(int index, const Sample& sample, const Source& source)
{
    switch (index) {
    case 0:
        return sample.name();
    case 1:
        // Without a tempo, "{bpm}bpm" reads "nobpm".
        if (sample.durationMode() == Sample::FreeDuration)
            return noTempo();
        // The 'g' format drops trailing zeros: 120.0 gives "120" and 127.5 gives "127.5".
        return QString::number(sample.roundedBpm(3), 'g', 6);
    case 2:
        if (sample.durationMode() == Sample::FreeDuration)
            return noTempo();
        return QString::number(truncatedBpm(sample.bpm()));
    case 3:
        return source.audioBaseName;
    case 4:
        return QString::number(source.outputRate);
    case 5:
        // The duration is counted in frames of the loaded audio, so it needs that rate and not the
        // output rate.
        return formatDuration(sample.duration(), source.audioRate);
    default:
        return QString();
    }
}

QString FileNameTemplate::baseName(const Sample& sample, const Source& source) const
{
    QString name;
    for (const Part& part : m_parts)
        name += part.placeholder < 0 ? part.literal
                                     : cleanValue(value(part.placeholder, sample, source));
    // Literals are first cleaned here, so a slash typed in the template becomes "_" and cannot
    // lead into another folder. A device name can also appear only once parts are joined, as "CO"
    // and "N" do.
    name = cleanName(name);
    // Trimming serves this test only; the returned name keeps its outer spaces. A placeholder
    // always yields something visible, so only a template of blanks or nothing ends here.
    if (name.trimmed().isEmpty())
        return QString();
    return name;
}

QString FileNameTemplate::cleanValue(const QString& text)
{
    // Trimming comes first, so a trailing line break vanishes instead of turning into "_".
    const QString value = withUnsafeReplaced(text.trimmed());
    if (value.isEmpty())
        return QStringLiteral("_");
    return value;
}

QString FileNameTemplate::cleanName(const QString& text)
{
    QString name = withUnsafeReplaced(text);
    if (isReservedDeviceName(name))
        name += u'_';
    return name;
}

bool FileNameTemplate::isReservedDeviceName(const QString& text)
{
    static const QStringList names = [] {
        QStringList list { QStringLiteral("CON"), QStringLiteral("PRN"), QStringLiteral("AUX"),
            QStringLiteral("NUL") };
        for (int i = 1; i <= 9; ++i) {
            list << QStringLiteral("COM%1").arg(i);
            list << QStringLiteral("LPT%1").arg(i);
        }
        return list;
    }();
    // The whole text is compared, so "con" matches and "Console" does not.
    return names.contains(text, Qt::CaseInsensitive);
}

QByteArray FileNameTemplate::storedName(const QString& path, bool caseInsensitive)
{
    // Folding works on characters, so it has to precede the encoding to bytes. "Kick.wav" and
    // "kick.wav" then give equal results.
    return QFile::encodeName(caseInsensitive ? path.toCaseFolded() : path);
}
