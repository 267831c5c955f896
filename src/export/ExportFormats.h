#pragma once

#include "settings/ExportSettings.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>

// What each export format means: its name in the windows, its file extension and its
// libsndfile format word. The windows read the names and the export rates from here, as the
// QML singleton ExportFormats.
class ExportFormats : public QObject
{
    Q_OBJECT
    // Index i names format i.
    Q_PROPERTY(QStringList names READ names CONSTANT)
    // The rates an export can be written at, as the export settings accept them.
    Q_PROPERTY(QVariantList sampleRates READ sampleRates CONSTANT)

public:
    using QObject::QObject;

    static QStringList names();
    static QVariantList sampleRates();
    // "." and the lower-case name, shown after the file name template; empty for a value
    // outside the enumeration.
    Q_INVOKABLE QString nameSuffix(int format) const;

    // "wav" for both WAV formats and for any value outside the enumeration.
    static QString extension(ExportSettings::Format format);
    // Major format combined with the subtype; 0, which libsndfile refuses, for an unknown value.
    static int sndfileFormat(ExportSettings::Format format);
};
