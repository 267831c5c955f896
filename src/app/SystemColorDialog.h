#pragma once

#include <QColor>
#include <QColorDialog>
#include <QObject>
#include <QPointer>

// The colour dialog of the QML documents: the desktop's where the platform offers one, else
// Qt Widgets' own, with its hexadecimal entry and alpha channel. Opens over the window it is
// declared in without blocking the event loop.
class SystemColorDialog : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY titleChanged)
    Q_PROPERTY(
        QColor selectedColor READ selectedColor WRITE setSelectedColor NOTIFY selectedColorChanged)
    Q_PROPERTY(bool visible READ isVisible NOTIFY visibleChanged)

public:
    explicit SystemColorDialog(QObject* parent = nullptr);
    ~SystemColorDialog() override;

    QString title() const { return m_title; }
    void setTitle(const QString& title);
    QColor selectedColor() const { return m_selectedColor; }
    void setSelectedColor(const QColor& color);
    bool isVisible() const { return m_dialog != nullptr; }

    // The dialog while it is open, for whoever drives it.
    QColorDialog* dialog() const;

    Q_INVOKABLE void open();
    Q_INVOKABLE void close();

signals:
    void titleChanged();
    void selectedColorChanged();
    void visibleChanged();
    void accepted();
    void rejected();

private:
    void finish(int result);

    QString m_title;
    QColor m_selectedColor;
    QPointer<QColorDialog> m_dialog;
};
