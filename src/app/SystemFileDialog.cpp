/*
 * Configures a ConfirmingFileDialog from the properties each time the dialog opens, then turns the
 * accepted path into selectedUrl. Property changes made while a dialog is open wait for the next
 * one, because only createDialog() reads them. The path rests in m_chosen between readAnswer() and
 * applyAnswer().
 */
#include "app/SystemFileDialog.h"

#include "app/ConfirmingFileDialog.h"

#include <QDir>
#include <QFileInfo>

SystemFileDialog::SystemFileDialog(QObject* parent) : SystemDialog(parent) { }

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

QFileDialog* SystemFileDialog::dialog() const { return qobject_cast<QFileDialog*>(openDialog()); }

QDialog* SystemFileDialog::createDialog()
{
    auto* dialog = new ConfirmingFileDialog;
    switch (m_fileMode) {
    case OpenFile:
        dialog->setFileMode(QFileDialog::ExistingFile);
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        break;
    case SaveFile:
        dialog->setFileMode(QFileDialog::AnyFile);
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        // Set in this case alone, so the suffix has no effect when opening files or folders.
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
    // toLocalFile() gives an empty string for an unset or non-file URL, so both fall back to home,
    // as does a path to a plain file.
    dialog->setDirectory(!start.isEmpty() && QFileInfo(start).isDir() ? start : QDir::homePath());
    return dialog;
}

bool SystemFileDialog::readAnswer(QDialog* dialog)
{
    // The cast relies on createDialog() making no other type of widget.
    m_chosen = static_cast<ConfirmingFileDialog*>(dialog)->chosenPath();
    return !m_chosen.isEmpty();
}

void SystemFileDialog::applyAnswer()
{
    const QUrl url = QUrl::fromLocalFile(QFileInfo(m_chosen).absoluteFilePath());
    // Accepting the same path again emits no selectedUrlChanged(), though accepted() still follows
    // from finish().
    if (url == m_selectedUrl)
        return;
    m_selectedUrl = url;
    emit selectedUrlChanged();
}
