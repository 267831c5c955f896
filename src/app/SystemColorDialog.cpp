#include "app/SystemColorDialog.h"

#include "app/DialogHost.h"

#include <QColorDialog>

SystemColorDialog::SystemColorDialog(QObject* parent) : QObject(parent) { }

// The widget has no parent object, so it is this object's to delete.
SystemColorDialog::~SystemColorDialog() { delete m_dialog.data(); }

void SystemColorDialog::setTitle(const QString& title)
{
    if (m_title == title)
        return;
    m_title = title;
    emit titleChanged();
}

void SystemColorDialog::setSelectedColor(const QColor& color)
{
    if (m_selectedColor == color)
        return;
    m_selectedColor = color;
    emit selectedColorChanged();
}

QColorDialog* SystemColorDialog::dialog() const { return m_dialog.data(); }

void SystemColorDialog::open()
{
    if (m_dialog) {
        m_dialog->raise();
        m_dialog->activateWindow();
        return;
    }
    auto* dialog = new QColorDialog;
    dialog->setWindowTitle(m_title);
    dialog->setOption(QColorDialog::ShowAlphaChannel);
    dialog->setCurrentColor(m_selectedColor);
    attachDialogToHost(dialog, this);
    connect(dialog, &QDialog::finished, this, &SystemColorDialog::finish);
    m_dialog = dialog;
    emit visibleChanged();
    dialog->open();
}

void SystemColorDialog::close()
{
    if (m_dialog)
        m_dialog->reject();
}

void SystemColorDialog::finish(int result)
{
    QColorDialog* dialog = m_dialog;
    if (!dialog)
        return;
    const QColor chosen = dialog->selectedColor();
    m_dialog = nullptr;
    dialog->deleteLater();
    reactivateHost(this);
    emit visibleChanged();
    if (result != QDialog::Accepted || !chosen.isValid()) {
        emit rejected();
        return;
    }
    setSelectedColor(chosen);
    emit accepted();
}
