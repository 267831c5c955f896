/*
 * Runs one widget at a time from open() to finish(), which either publishes the answer and emits
 * accepted() or emits rejected(); close() takes the same path through the widget's finished
 * signal.
 */
#include "app/SystemDialog.h"

#include "app/DialogHost.h"

#include <QDialog>

SystemDialog::SystemDialog(QObject* parent) : QObject(parent) { }

// The widget has no parent object, so it is this object's to delete.
SystemDialog::~SystemDialog() { delete m_dialog.data(); }

void SystemDialog::setTitle(const QString& title)
{
    if (m_title == title)
        return;
    m_title = title;
    emit titleChanged();
}

void SystemDialog::open()
{
    if (m_dialog) {
        m_dialog->raise();
        m_dialog->activateWindow();
        return;
    }
    QDialog* dialog = createDialog();
    dialog->setWindowTitle(m_title);
    attachDialogToHost(dialog, this);
    connect(dialog, &QDialog::finished, this, &SystemDialog::finish);
    m_dialog = dialog;
    emit visibleChanged();
    dialog->open();
}

void SystemDialog::close()
{
    if (m_dialog)
        m_dialog->reject();
}

void SystemDialog::finish(int result)
{
    QDialog* dialog = m_dialog;
    if (!dialog)
        return;
    // Short-circuits on a rejected result, so readAnswer() runs only for an accepted widget.
    const bool answered = result == QDialog::Accepted && readAnswer(dialog);
    // Cleared before the signals, so a handler sees visible as false and can call open() again.
    m_dialog = nullptr;
    // Deferred because this runs inside the widget's own finished signal.
    dialog->deleteLater();
    reactivateHost(this);
    emit visibleChanged();
    if (!answered) {
        emit rejected();
        return;
    }
    applyAnswer();
    emit accepted();
}
