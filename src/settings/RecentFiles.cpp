/*
 * Keeps a most-recent-first list of paths as a single entry of the settings store and shortens
 * paths for display. Each change reads the whole list, edits the copy and hands it to store(),
 * which writes before it signals.
 */
#include "settings/RecentFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QSettings>

#include <algorithm>

namespace {
const QString recentFilesKey = QStringLiteral("history/recentFiles");
} // namespace

RecentFiles::RecentFiles(QSettings* store, QObject* parent) : QObject(parent), m_store(store) { }

QStringList RecentFiles::files() const { return m_store->value(recentFilesKey).toStringList(); }

void RecentFiles::add(const QUrl& file)
{
    if (!file.isLocalFile())
        return;
    // Made absolute so that a relative and a full spelling of one path compare equal below.
    const QString path = QFileInfo(file.toLocalFile()).absoluteFilePath();
    QStringList list = files();
    if (!list.isEmpty() && list.first() == path)
        return;
    list.removeAll(path);
    list.prepend(path);
    // With ten entries a new path makes eleven and the last one drops off.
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

QString RecentFiles::displayText(const QString& path, const QFont& font, int width)
{
    const QFontMetrics metrics(font);
    if (metrics.horizontalAdvance(path) <= width)
        return path;
    const QFileInfo info(path);
    const QString name = info.fileName();
    const QString folder = QDir::toNativeSeparators(info.path());
    const QString separator = QDir::separator();
    // The name is what tells the entries apart: it stays whole even when it alone is wider.
    const int left = width - metrics.horizontalAdvance(separator + name);
    // A name of 120 pixels in a width of 100 leaves a negative rest, which counts as 0 for the
    // folder.
    return metrics.elidedText(folder, Qt::ElideMiddle, std::max(left, 0)) + separator + name;
}
