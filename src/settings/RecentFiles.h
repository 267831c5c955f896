#pragma once

#include <QFont>
#include <QObject>
#include <QStringList>
#include <QUrl>

class QSettings;

// The audio files and sessions last opened or saved, newest first, shared by every window and
// kept in the settings store.
class RecentFiles : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QStringList files READ files NOTIFY filesChanged)

public:
    static constexpr int Limit = 10;

    explicit RecentFiles(QSettings* store, QObject* parent = nullptr);

    QStringList files() const;
    // Puts a local file first; a file already listed moves up, the oldest beyond the limit go.
    Q_INVOKABLE void add(const QUrl& file);
    Q_INVOKABLE void remove(const QString& path);
    Q_INVOKABLE bool exists(const QString& path) const;
    Q_INVOKABLE QUrl urlOf(const QString& path) const { return QUrl::fromLocalFile(path); }
    // The path as a menu shows it within width pixels of font: the file name whole, the
    // folders cut in the middle when they do not fit.
    Q_INVOKABLE static QString displayText(const QString& path, const QFont& font, int width);

signals:
    void filesChanged();

private:
    void store(const QStringList& files);

    QSettings* m_store;
};
