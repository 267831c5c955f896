#include "app/SystemFileDialog.h"

#include "app/ConfirmingFileDialog.h"
#include "app/DialogHost.h"

#include <QDir>
#include <QFileInfo>

SystemFileDialog::SystemFileDialog(QObject* parent) : QObject(parent) { }

// The widget has no parent object, so it is this object's to delete.
SystemFileDialog::~SystemFileDialog() { delete m_dialog.data(); }

void SystemFileDialog::setTitle(const QString& title)
{
    if (m_title == title)
        return;
    m_title = title;
    emit titleChanged();
}

void SystemFileDialog::setFileMode(FileMode mode)
{
    if (m_fileMode == mode)
        return;
    m_fileMode = mode;
    emit fileModeChanged();
}

void SystemFileDialog::setNameFilters(const QStringList& filters)
{
    if (m_nameFilters == filters)
        return;
    m_nameFilters = filters;
    emit nameFiltersChanged();
}

void SystemFileDialog::setDefaultSuffix(const QString& suffix)
{
    if (m_defaultSuffix == suffix)
        return;
    m_defaultSuffix = suffix;
    emit defaultSuffixChanged();
}

void SystemFileDialog::setCurrentFolder(const QUrl& folder)
{
    if (m_currentFolder == folder)
        return;
    m_currentFolder = folder;
    emit currentFolderChanged();
}

QFileDialog* SystemFileDialog::dialog() const { return m_dialog.data(); }

void SystemFileDialog::open()
{
    if (m_dialog) {
        m_dialog->raise();
        m_dialog->activateWindow();
        return;
    }
    auto* dialog = new ConfirmingFileDialog;
    dialog->setWindowTitle(m_title);
    switch (m_fileMode) {
    case OpenFile:
        dialog->setFileMode(QFileDialog::ExistingFile);
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        break;
    case SaveFile:
        dialog->setFileMode(QFileDialog::AnyFile);
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setRequiredSuffix(m_defaultSuffix);
        break;
    case OpenFolder:
        dialog->setFileMode(QFileDialog::Directory);
        dialog->setOption(QFileDialog::ShowDirsOnly);
        break;
    }
    if (!m_nameFilters.isEmpty() && m_fileMode != OpenFolder)
        dialog->setNameFilters(m_nameFilters);
    // Never the working folder: it means nothing to someone who started the program from a menu.
    const QString start = m_currentFolder.toLocalFile();
    dialog->setDirectory(!start.isEmpty() && QFileInfo(start).isDir() ? start : QDir::homePath());

    attachDialogToHost(dialog, this);
    connect(dialog, &QDialog::finished, this, &SystemFileDialog::finish);
    m_dialog = dialog;
    emit visibleChanged();
    dialog->open();
}

void SystemFileDialog::close()
{
    if (m_dialog)
        m_dialog->reject();
}

void SystemFileDialog::finish(int result)
{
    ConfirmingFileDialog* dialog = m_dialog;
    if (!dialog)
        return;
    const QString chosen = dialog->chosenPath();
    m_dialog = nullptr;
    dialog->deleteLater();
    reactivateHost(this);
    emit visibleChanged();
    if (result != QDialog::Accepted || chosen.isEmpty()) {
        emit rejected();
        return;
    }
    const QUrl url = QUrl::fromLocalFile(QFileInfo(chosen).absoluteFilePath());
    if (url != m_selectedUrl) {
        m_selectedUrl = url;
        emit selectedUrlChanged();
    }
    emit accepted();
}
