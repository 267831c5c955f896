#pragma once

#include <QFile>
#include <QString>

// A new file written under a temporary name in its target's folder and put in place of the
// target by a single rename. Unlike QSaveFile, putting it in place waits for nothing: a file
// that replaces another reaches the disk in close(), on the thread that wrote it, so that files
// committed one after another in a given order cost a rename each. A staged file dropped before
// commit() leaves nothing behind. Freeing a replaced file's blocks is left to its destructor, so
// that whoever commits files in turn can hand that cost to other threads.
class StagedFile
{
public:
    // Whether something is in the way of a file at path. A symbolic link counts even when what
    // it names is missing: it stands where the file would go.
    static bool isOccupied(const QString& path);

    explicit StagedFile(const QString& target);
    ~StagedFile();
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    // Creates the temporary file, readable and writable, with the permissions of the file it
    // will replace (or those a new file gets).
    bool open();
    QFile& device() { return m_file; }
    // Writes what is buffered and closes the file, once its data is on the disk when the target
    // names a file already; nothing may write to it afterwards.
    bool close();
    // Renames the closed file over the target.
    bool commit();
    QString errorString() const { return m_error; }

private:
    bool fail(const QString& error);

    const QString m_target;
    QFile m_file;
    // The file the target names when this one is opened, held open so that the rename, which
    // drops its last name, does not also free its blocks: that happens when this object goes.
    QFile m_replaced;
    QString m_error;
    bool m_closed = false;
    bool m_onDisk = false;
    bool m_committed = false;
};
