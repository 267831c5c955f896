#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QLatin1String>
#include <QString>

#include <optional>

// The session file format: its keys (those inside the sample list are SampleFileKeys), its
// file name rule, where it says the audio file is, and its text form. A session file is a UTF-8
// JSON document whose root object holds the format version, the location of the audio file and the
// sample list.
class SessionFile
{
public:
    static constexpr QLatin1String Suffix { ".odr" };
    static constexpr QLatin1String FormatVersion { "1.0" };
    // The major version of FormatVersion: a file of a higher one may mean anything by its
    // members.
    static constexpr int FormatMajorVersion = 1;

    static constexpr QLatin1String FormatVersionKey { "formatVersion" };
    static constexpr QLatin1String AudioDataKey { "audioData" };
    static constexpr QLatin1String SampleDataKey { "sampleData" };
    static constexpr QLatin1String RelativePathKey { "relativePath" };
    static constexpr QLatin1String AbsolutePathKey { "absolutePath" };

    // The largest session file read. A session of 100,000 regions takes about 20 MB; anything
    // far beyond that is not a session, and reading it whole (a link to /dev/zero never ends)
    // would eat all memory.
    static constexpr qint64 MaxBytes = qint64(64) * 1024 * 1024;

    // Whether path already ends with the session suffix, in any letter case.
    static bool hasSessionSuffix(const QString& path);
    // path with the session suffix appended unless it already ends with it.
    static QString withSessionSuffix(const QString& path);

    // Where the audio file at audioPath is, seen from a session file at sessionPath: relative
    // to the session file's folder, so that both can move together, and as given.
    static QJsonObject audioData(const QString& audioPath, const QString& sessionPath);
    // The audio file named by an audio data object of the session file at sessionPath: the
    // relative path when something other than a folder exists there, else the absolute path
    // under the same condition, else an empty string. A relative absolute path is taken
    // from the session file's folder too.
    static QString resolveAudioPath(const QJsonObject& audioData, const QString& sessionPath);

    // The major version of the root's "formatVersion" ("1.0" gives 1), or -1 when it is
    // missing or not of that form: such a file is read as this version.
    static int formatMajorVersion(const QJsonObject& root);

    static QJsonObject document(const QJsonObject& audioData, const QJsonObject& sampleData);
    // Four-space indentation, keys in ascending order, whole numbers without a fraction and
    // other numbers as the shortest text that reads back to the same double.
    static QByteArray serialize(const QJsonObject& root);
    // The root object, or nothing when text is not JSON or its root is not an object.
    static std::optional<QJsonObject> parse(const QByteArray& text);
};
