/*
 * Keeps the list of paths in the settings store alone: each change reads the list, edits it and
 * hands it to store(), which writes and signals.
 */
#include "settings/RecentFiles.h"

#include <QFileInfo>
#include <QSettings>

namespace {
const QString recentFilesKey = QStringLiteral("history/recentFiles");
} // namespace

RecentFiles::RecentFiles(QSettings* store, QObject* parent) : QObject(parent), m_store(store) { }

QStringList RecentFiles::files() const { return m_store->value(recentFilesKey).toStringList(); }

void RecentFiles::add(const QUrl& file)
{
    if (!file.isLocalFile())
        return;
    // Duplicates are found by plain string comparison, so every local file is listed under its
    // absolute path.
    const QString path = QFileInfo(file.toLocalFile()).absoluteFilePath();
    QStringList list = files();
    if (!list.isEmpty() && list.first() == path)
        return;
    list.removeAll(path);
    list.prepend(path);
    // A new path added to ten entries makes eleven, and the last one is cut.
    store(list.mid(0, Limit));
}

void RecentFiles::remove(const QString& path)
{
    QStringList list = files();
    if (list.removeAll(path) > 0)
        store(list);
}

bool RecentFiles::exists(const QString& path) const { return QFileInfo(path).isFile(); }

void RecentFiles::store(const QStringList& files)
{
    m_store->setValue(recentFilesKey, files);
    emit filesChanged();
}
