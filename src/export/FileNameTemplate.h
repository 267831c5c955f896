#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

class Sample;

// A filename template as typed ("{name}_{bpm}bpm"), read once into its literal text and its
// placeholders, and the rules that make a name safe on every desktop file system. Values are
// put in in one pass: text that comes from a region or a file is never read as a placeholder.
class FileNameTemplate
{
public:
    // One {key}. The description is kept untranslated and is translated in the context of
    // SamplesExporter when shown.
    struct Placeholder
    {
        QString key;
        const char* description;
    };

    // What the placeholders take from outside the sample.
    struct Source
    {
        // The loaded audio file's name without its folder and last extension.
        QString audioBaseName;
        int outputRate = 0;
        int audioRate = 0;
    };

    // The six placeholders, in the order they are described.
    static const QList<Placeholder>& placeholders();
    // One line of help: "{key}: description. " for each placeholder, translated.
    static QString description();

    FileNameTemplate() = default;
    explicit FileNameTemplate(const QString& text);

    const QString& text() const { return m_text; }

    // The cleaned base name (no extension) that sample gets, or an empty string when the
    // template gives it none: such a file would be hidden and the same for every sample.
    QString baseName(const Sample& sample, const Source& source) const;
    // The raw value of placeholder index for sample.
    static QString value(int index, const Sample& sample, const Source& source);

    // For the value of one placeholder: surrounding white space goes, path separators,
    // forbidden and control characters become "_", and an empty value becomes "_" so that no
    // placeholder silently vanishes from a name.
    static QString cleanValue(const QString& text);
    // For the whole name: forbidden and control characters become "_", and a reserved device
    // name gets a trailing "_". Neither trimmed nor filled in when empty.
    static QString cleanName(const QString& text);
    // CON, PRN, AUX, NUL, COM1-COM9 and LPT1-LPT9, in any case.
    static bool isReservedDeviceName(const QString& text);
    // What the file system is given for path, folded to one case for a folder that does
    // not tell cases apart: two paths with the same stored name are one file.
    static QByteArray storedName(const QString& path, bool caseInsensitive);

private:
    struct Part
    {
        QString literal;
        // Index in placeholders(), or -1 for literal text.
        int placeholder = -1;
    };

    QString m_text;
    QList<Part> m_parts;
};
