#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QDialog;

// What the dialogs of the QML documents share: a Widgets dialog opened over the window the
// dialog is declared in, blocking that window but not the event loop, answering through
// accepted() or rejected(). Subclasses build the widget and take its answer.
class SystemDialog : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY titleChanged)
    Q_PROPERTY(bool visible READ isVisible NOTIFY visibleChanged)

public:
    ~SystemDialog() override;

    QString title() const { return m_title; }
    void setTitle(const QString& title);
    bool isVisible() const { return m_dialog != nullptr; }

    Q_INVOKABLE void open();
    Q_INVOKABLE void close();

signals:
    void titleChanged();
    void visibleChanged();
    void accepted();
    void rejected();

protected:
    explicit SystemDialog(QObject* parent);

    QDialog* openDialog() const { return m_dialog.data(); }

    // A new widget set up from the properties; the title is set by the caller.
    virtual QDialog* createDialog() = 0;
    // Reads the accepted widget's answer before it goes; false when it holds none.
    virtual bool readAnswer(QDialog* dialog) = 0;
    // Publishes the answer read last, once the dialog has gone and before accepted().
    virtual void applyAnswer() = 0;

private:
    void finish(int result);

    QString m_title;
    QPointer<QDialog> m_dialog;
};
