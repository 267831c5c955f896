#pragma once

#include "app/ConfirmingFileDialog.h"
#include "app/SystemDialog.h"

#include <QStringList>
#include <QUrl>

// The file and folder dialog of the QML documents: the desktop's native dialog where the
// platform offers one, else Qt Widgets' own.
class SystemFileDialog : public SystemDialog
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(FileMode fileMode READ fileMode WRITE setFileMode NOTIFY fileModeChanged)
    Q_PROPERTY(
        QStringList nameFilters READ nameFilters WRITE setNameFilters NOTIFY nameFiltersChanged)
    Q_PROPERTY(
        QString defaultSuffix READ defaultSuffix WRITE setDefaultSuffix NOTIFY defaultSuffixChanged)
    Q_PROPERTY(
        QUrl currentFolder READ currentFolder WRITE setCurrentFolder NOTIFY currentFolderChanged)
    Q_PROPERTY(QUrl selectedUrl READ selectedUrl NOTIFY selectedUrlChanged)

public:
    enum FileMode { OpenFile, SaveFile, OpenFolder };
    Q_ENUM(FileMode)

    explicit SystemFileDialog(QObject* parent = nullptr);

    FileMode fileMode() const { return m_fileMode; }
    void setFileMode(FileMode mode);
    QStringList nameFilters() const { return m_nameFilters; }
    void setNameFilters(const QStringList& filters);
    // In save mode, added to a chosen name that does not already end with it.
    QString defaultSuffix() const { return m_defaultSuffix; }
    void setDefaultSuffix(const QString& suffix);
    // Where the dialog starts; a folder that does not exist starts it in the home folder.
    QUrl currentFolder() const { return m_currentFolder; }
    void setCurrentFolder(const QUrl& folder);
    // The file or folder last accepted, as a local-file URL.
    QUrl selectedUrl() const { return m_selectedUrl; }

    // The dialog while it is open, for whoever drives it.
    QFileDialog* dialog() const;

signals:
    void fileModeChanged();
    void nameFiltersChanged();
    void defaultSuffixChanged();
    void currentFolderChanged();
    void selectedUrlChanged();

protected:
    QDialog* createDialog() override;
    bool readAnswer(QDialog* dialog) override;
    void applyAnswer() override;

private:
    FileMode m_fileMode = OpenFile;
    QStringList m_nameFilters;
    QString m_defaultSuffix;
    QUrl m_currentFolder;
    QUrl m_selectedUrl;
    QString m_chosen;
};
