#include "app/ConfirmingFileDialog.h"

#include <QFileInfo>
#include <QMessageBox>

ConfirmingFileDialog::ConfirmingFileDialog(QWidget* parent) : QFileDialog(parent)
{
    // The dialog's own check would look at the name as typed, not at the file written.
    setOption(QFileDialog::DontConfirmOverwrite);
}

QString ConfirmingFileDialog::completedPath(const QString& path, const QString& suffix)
{
    if (suffix.isEmpty() || path.endsWith(QLatin1Char('.') + suffix, Qt::CaseInsensitive))
        return path;
    return path + QLatin1Char('.') + suffix;
}

void ConfirmingFileDialog::accept()
{
    const QStringList files = selectedFiles();
    if (acceptMode() != QFileDialog::AcceptSave || files.size() != 1) {
        m_chosenPath = files.value(0);
        QFileDialog::accept();
        return;
    }
    const QString typed = files.first();
    // A typed folder name is entered, as the dialog itself does.
    if (typed.isEmpty() || QFileInfo(typed).isDir()) {
        QFileDialog::accept();
        return;
    }
    const QString path = completedPath(typed, m_requiredSuffix);
    if (QFileInfo::exists(path) && path != m_confirmedPath) {
        confirmReplacing(path);
        return;
    }
    m_chosenPath = path;
    m_confirmedPath.clear();
    QFileDialog::accept();
}

void ConfirmingFileDialog::confirmReplacing(const QString& path)
{
    if (m_question)
        return;
    auto* question = new QMessageBox(QMessageBox::Warning, windowTitle(),
        tr("%1 already exists.\nDo you want to replace it?").arg(QFileInfo(path).fileName()),
        QMessageBox::Yes | QMessageBox::No, this);
    question->setDefaultButton(QMessageBox::No);
    question->setAttribute(Qt::WA_DeleteOnClose);
    m_question = question;
    connect(question, &QMessageBox::finished, this, [this, path](int answer) {
        if (answer == QMessageBox::Yes) {
            m_confirmedPath = path;
            accept();
        } else if (!isVisible()) {
            // A native dialog has already gone; saying no ends the choice.
            reject();
        }
    });
    question->open();
}
