#pragma once

#include "app/SystemDialog.h"

#include <QColor>
#include <QColorDialog>

// The colour dialog of the QML documents: the desktop's where the platform offers one, else
// Qt Widgets' own, with its hexadecimal entry and alpha channel.
class SystemColorDialog : public SystemDialog
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(
        QColor selectedColor READ selectedColor WRITE setSelectedColor NOTIFY selectedColorChanged)

public:
    explicit SystemColorDialog(QObject* parent = nullptr);

    QColor selectedColor() const { return m_selectedColor; }
    void setSelectedColor(const QColor& color);

    // The dialog while it is open, for whoever drives it.
    QColorDialog* dialog() const;

signals:
    void selectedColorChanged();

protected:
    QDialog* createDialog() override;
    bool readAnswer(QDialog* dialog) override;
    void applyAnswer() override;

private:
    QColor m_selectedColor;
    QColor m_chosen;
};
