#include "export/StagedFile.h"

#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

// Attempts at a name nobody else took before giving up.
constexpr int NameAttempts = 16;

// Waits until the file's data is on the disk; an empty string, or what went wrong.
QString syncData(int descriptor)
{
#ifdef Q_OS_UNIX
    if (::fdatasync(descriptor) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
#else
    Q_UNUSED(descriptor);
#endif
    return QString();
}

} // namespace

bool StagedFile::isOccupied(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

StagedFile::StagedFile(const QString& target) : m_target(target) { }

StagedFile::~StagedFile()
{
    if (m_committed || m_file.fileName().isEmpty())
        return;
    m_file.close();
    QFile::remove(m_file.fileName());
}

bool StagedFile::fail(const QString& error)
{
    m_error = error;
    return false;
}

bool StagedFile::open()
{
    const QFileInfo target(m_target);
    // A rename would fail only once the file is written.
    if (target.isDir() && !target.isSymLink())
        return fail(u"Filename refers to a directory"_qs);
    // Not named after the target, whose name may already be as long as a name can be.
    const QString stem = target.absolutePath() + u"/.ondrelle-"_qs;
    for (int attempt = 0; attempt < NameAttempts; ++attempt) {
        const QString name
            = stem + QString::number(QRandomGenerator::global()->generate(), 36) + u".part"_qs;
        m_file.setFileName(name);
        if (m_file.open(QIODevice::ReadWrite | QIODevice::NewOnly))
            break;
        if (!QFile::exists(name)) {
            const QString error = m_file.errorString();
            m_file.setFileName(QString());
            return fail(error);
        }
    }
    if (!m_file.isOpen()) {
        m_file.setFileName(QString());
        return fail(u"no free temporary name"_qs);
    }
    // A symbolic link is replaced by the rename itself, never the file it points to, which can be
    // anywhere: that file's permissions are not taken, and the link stays until the new file
    // takes its place.
    if (!target.exists() || target.isSymLink())
        return true;
    // The replaced file's permissions carry over, as a save in place would keep them.
    if (!m_file.setPermissions(target.permissions()))
        return fail(m_file.errorString());
    // Only a regular file: opening a pipe would wait for a writer. A file that cannot be read
    // is still replaced; its blocks are then freed by the rename.
    if (target.isFile()) {
        m_replaced.setFileName(m_target);
        m_replaced.open(QIODevice::ReadOnly);
    }
    return true;
}

bool StagedFile::close()
{
    if (!m_file.isOpen() || !m_file.flush())
        return fail(m_file.errorString());
    // A file that takes the place of another must be whole on the disk before the rename, or a
    // machine that stops meanwhile loses both. A new name loses nothing that way, and waiting
    // for the disk would cost as much as writing the file.
    if (isOccupied(m_target)) {
        const QString error = syncData(m_file.handle());
        if (!error.isEmpty())
            return fail(error);
        m_onDisk = true;
    }
    m_file.close();
    if (m_file.error() != QFileDevice::NoError)
        return fail(m_file.errorString());
    m_closed = true;
    return true;
}

bool StagedFile::commit()
{
    if (!m_closed || m_committed)
        return fail(u"the file is not ready"_qs);
    // Something that came to the name since is replaced as safely.
    if (!m_onDisk && isOccupied(m_target)) {
        // For writing if reading is not allowed: the file took the permissions of the one it
        // was to replace, which may be write-only.
        QFile written(m_file.fileName());
        if (!written.open(QIODevice::ReadOnly)
            && !written.open(QIODevice::WriteOnly | QIODevice::Append))
            return fail(written.errorString());
        const QString error = syncData(written.handle());
        if (!error.isEmpty())
            return fail(error);
        m_onDisk = true;
    }
    // The names as the file system stores them, encoded as every other file name here is.
    if (std::rename(QFile::encodeName(m_file.fileName()).constData(),
            QFile::encodeName(m_target).constData())
        != 0)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    m_committed = true;
    return true;
}
