#include "session/SessionFile.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>

namespace {

// An empty member or one naming a folder would otherwise "find" the session's own folder.
bool namesAudioCandidate(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    return info.exists() && !info.isDir();
}

} // namespace

bool SessionFile::hasSessionSuffix(const QString& path)
{
    return path.endsWith(Suffix, Qt::CaseInsensitive);
}

QString SessionFile::withSessionSuffix(const QString& path)
{
    return hasSessionSuffix(path) ? path : path + Suffix;
}

QJsonObject SessionFile::audioData(const QString& audioPath, const QString& sessionPath)
{
    const QDir sessionFolder = QFileInfo(sessionPath).absoluteDir();
    QJsonObject object;
    // With the session at /music/set/a.odr and the audio at /music/loops/b.wav this stores
    // ../loops/b.wav, which still resolves after the whole music folder has moved.
    object.insert(RelativePathKey, sessionFolder.relativeFilePath(audioPath));
    object.insert(AbsolutePathKey, audioPath);
    return object;
}

QString SessionFile::resolveAudioPath(const QJsonObject& audioData, const QString& sessionPath)
{
    const QString relativePath = audioData.value(RelativePathKey).toString();
    if (!relativePath.isEmpty()) {
        const QString candidate = QFileInfo(sessionPath).absoluteDir().filePath(relativePath);
        if (namesAudioCandidate(candidate))
            return candidate;
    }
    // Written absolute; a relative one (edited by hand, or by another tool) means the session's
    // folder, never the working folder of whoever opened it.
    QString absolutePath = audioData.value(AbsolutePathKey).toString();
    if (!absolutePath.isEmpty() && QDir::isRelativePath(absolutePath))
        absolutePath = QDir::cleanPath(QFileInfo(sessionPath).absoluteDir().filePath(absolutePath));
    if (namesAudioCandidate(absolutePath))
        return absolutePath;
    return QString();
}

int SessionFile::formatMajorVersion(const QJsonObject& root)
{
    const QString version = root.value(FormatVersionKey).toString();
    bool isNumber = false;
    const int major = version.section(u'.', 0, 0).toInt(&isNumber);
    return isNumber && major >= 0 ? major : -1;
}

QJsonObject SessionFile::document(const QJsonObject& audioData, const QJsonObject& sampleData)
{
    QJsonObject root;
    root.insert(FormatVersionKey, FormatVersion);
    root.insert(AudioDataKey, audioData);
    root.insert(SampleDataKey, sampleData);
    return root;
}

QByteArray SessionFile::serialize(const QJsonObject& root)
{
    // QJsonObject keeps its keys sorted and QJsonDocument writes integers stored as such
    // without a fraction and doubles in their shortest round-tripping form.
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

std::optional<QJsonObject> SessionFile::parse(const QByteArray& text)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(text, &parseError);
    // A root array such as [1, 2] parses without an error, so the object test is needed as well.
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}
