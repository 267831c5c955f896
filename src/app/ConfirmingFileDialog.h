#pragma once

#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>

// A save dialog whose chosen name always ends with the required suffix, added when the user
// typed none of it, and which asks before replacing the file that name completes to. The
// question is asked without a nested event loop, so the dialog stays drivable while it shows.
class ConfirmingFileDialog : public QFileDialog
{
    Q_OBJECT

public:
    explicit ConfirmingFileDialog(QWidget* parent = nullptr);

    // Without a leading dot; empty means the name is taken as typed.
    void setRequiredSuffix(const QString& suffix) { m_requiredSuffix = suffix; }
    // The local path the user settled on, complete with its suffix; empty until accepted.
    QString chosenPath() const { return m_chosenPath; }
    // The replace question while it is showing.
    QMessageBox* replaceQuestion() const { return m_question; }

    // The path a typed name stands for: the name with the suffix when it does not end with it.
    static QString completedPath(const QString& path, const QString& suffix);

public slots:
    void accept() override;

private:
    void confirmReplacing(const QString& path);

    QString m_requiredSuffix;
    QString m_chosenPath;
    QString m_confirmedPath;
    QPointer<QMessageBox> m_question;
};
