/*
 * Supplies the colour-specific steps of SystemDialog: the widget starts at the current property
 * value, and an accepted colour waits in m_chosen until applyAnswer() publishes it.
 */
#include "app/SystemColorDialog.h"

#include <QColorDialog>

SystemColorDialog::SystemColorDialog(QObject* parent) : SystemDialog(parent) { }

void SystemColorDialog::setSelectedColor(const QColor& color)
{
    if (m_selectedColor == color)
        return;
    m_selectedColor = color;
    emit selectedColorChanged();
}

QColorDialog* SystemColorDialog::dialog() const
{
    return qobject_cast<QColorDialog*>(openDialog());
}

QDialog* SystemColorDialog::createDialog()
{
    auto* dialog = new QColorDialog;
    dialog->setOption(QColorDialog::ShowAlphaChannel);
    dialog->setCurrentColor(m_selectedColor);
    return dialog;
}

bool SystemColorDialog::readAnswer(QDialog* dialog)
{
    m_chosen = static_cast<QColorDialog*>(dialog)->selectedColor();
    // An invalid colour makes finish() emit rejected() even though the widget was accepted.
    return m_chosen.isValid();
}

void SystemColorDialog::applyAnswer() { setSelectedColor(m_chosen); }
