/*
 * Cleans text in two stages: each placeholder value by itself, then the whole name, since the
 * fixed text of a template can bring in forbidden characters or complete a device name. Both
 * stages share one expression, and the device names are compared whole and without regard to case.
 */
#include "export/FileNameRules.h"

#include <QRegularExpression>
#include <QStringList>

namespace FileNameRules {

namespace {

    const QRegularExpression& forbiddenCharacters()
    {
        static const QRegularExpression expression(QStringLiteral("[\\\\/:*?\"<>|]"));
        return expression;
    }

    // Built on first use and then shared: four fixed names plus nine COM and nine LPT ones, 22 in
    // all.
    const QStringList& reservedDeviceNames()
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
        return names;
    }

} // namespace

QString sanitizePlaceholderValue(const QString& text)
{
    QString value = text;
    value.replace(u'/', u'_');
    value.replace(u'\\', u'_');
    value.replace(forbiddenCharacters(), QStringLiteral("_"));
    // Trimmed before the test for emptiness, so a value of blanks alone also becomes "_".
    value = value.trimmed();
    if (value.isEmpty())
        return QStringLiteral("_");
    return value;
}

QString sanitizeFileName(const QString& text)
{
    QString name = text;
    name.replace(forbiddenCharacters(), QStringLiteral("_"));
    // Only an exact match counts: "con" becomes "con_", while "contra" stays as it is.
    if (isReservedDeviceName(name))
        name += u'_';
    return name;
}

bool isReservedDeviceName(const QString& text)
{
    return reservedDeviceNames().contains(text, Qt::CaseInsensitive);
}

} // namespace FileNameRules
