#pragma once

#include "app/SystemColorDialog.h"
#include "app/SystemFileDialog.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

// Drives the file, folder and colour dialogs as a user does: typing into their fields,
// double-clicking in their lists and pressing their own buttons.
namespace DialogDriver {

// The dialog behind a QML dialog object, once it shows and has the keyboard.
inline QFileDialog* shownFileDialog(QObject* declared)
{
    auto* wrapper = qobject_cast<SystemFileDialog*>(declared);
    if (!wrapper)
        return nullptr;
    const bool shown = QTest::qWaitFor([wrapper] {
        QFileDialog* d = wrapper->dialog();
        return d && d->isVisible() && QApplication::activeWindow() == d;
    });
    return shown ? wrapper->dialog() : nullptr;
}

inline QLineEdit* fileNameField(QFileDialog* dialog)
{
    return dialog ? dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
}

// The button that accepts: "Save", "Open" or "Choose", whatever the language.
inline QPushButton* acceptButton(QWidget* dialog)
{
    auto* box = dialog ? dialog->findChild<QDialogButtonBox*>() : nullptr;
    if (!box)
        return nullptr;
    for (QAbstractButton* button : box->buttons()) {
        if (box->buttonRole(button) == QDialogButtonBox::AcceptRole)
            return qobject_cast<QPushButton*>(button);
    }
    return nullptr;
}

inline QString currentFolder(QFileDialog* dialog)
{
    return dialog ? QFileInfo(dialog->directory().absolutePath()).canonicalFilePath() : QString();
}

// Replaces the file-name field's text by typing; the field must be there for the user.
inline bool typeName(QFileDialog* dialog, const QString& text)
{
    QLineEdit* field = fileNameField(dialog);
    if (!field || !field->isVisible() || !field->isEnabled())
        return false;
    QTest::mouseClick(field, Qt::LeftButton);
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
    return field->text() == text;
}

// Goes to a folder as a user who knows where it is: its path typed into the name field and
// Return pressed.
inline bool goTo(QFileDialog* dialog, const QString& folder)
{
    const QString wanted = QFileInfo(folder).canonicalFilePath();
    if (currentFolder(dialog) == wanted)
        return true;
    if (!typeName(dialog, folder))
        return false;
    QTest::keyClick(fileNameField(dialog), Qt::Key_Return);
    return QTest::qWaitFor([dialog, wanted] { return currentFolder(dialog) == wanted; });
}

// The list or the detail view, whichever the dialog shows.
inline QAbstractItemView* entryView(QFileDialog* dialog)
{
    for (const char* name : { "listView", "treeView" }) {
        auto* view = dialog ? dialog->findChild<QAbstractItemView*>(QLatin1String(name)) : nullptr;
        if (view && view->isVisible())
            return view;
    }
    return nullptr;
}

// Double-clicks an entry of the dialog's list, once the list shows it.
inline bool doubleClickEntry(QFileDialog* dialog, const QString& name)
{
    QAbstractItemView* view = entryView(dialog);
    if (!view)
        return false;
    QModelIndex entry;
    const bool listed = QTest::qWaitFor([view, &name, &entry] {
        const QAbstractItemModel* model = view->model();
        const QModelIndex root = view->rootIndex();
        for (int row = 0; model && row < model->rowCount(root); ++row) {
            const QModelIndex index = model->index(row, 0, root);
            if (index.data().toString() == name) {
                entry = index;
                return true;
            }
        }
        return false;
    });
    if (!listed)
        return false;
    view->scrollTo(entry);
    const QPoint at = view->visualRect(entry).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
    return true;
}

inline bool clickAccept(QWidget* dialog)
{
    QPushButton* button = acceptButton(dialog);
    if (!button || !button->isVisible() || !button->isEnabled())
        return false;
    QTest::mouseClick(button, Qt::LeftButton);
    return true;
}

inline bool waitUntilClosed(QObject* declared)
{
    return QTest::qWaitFor([declared] { return !declared->property("visible").toBool(); });
}

// Opens the file of that name: goes to its folder, types the bare name and presses the
// accept button (or Return).
inline bool chooseFile(QObject* declared, const QString& path, bool withReturn = false)
{
    QFileDialog* dialog = shownFileDialog(declared);
    const QFileInfo info(path);
    if (!dialog || !goTo(dialog, info.absolutePath()) || !typeName(dialog, info.fileName()))
        return false;
    if (withReturn)
        QTest::keyClick(fileNameField(dialog), Qt::Key_Return);
    else if (!clickAccept(dialog))
        return false;
    return waitUntilClosed(declared);
}

// The replace question a save dialog asks, once it shows.
inline QMessageBox* replaceQuestion(QObject* declared)
{
    auto* wrapper = qobject_cast<SystemFileDialog*>(declared);
    QMessageBox* question = nullptr;
    const bool shown = QTest::qWaitFor([wrapper, &question] {
        auto* dialog = wrapper ? qobject_cast<ConfirmingFileDialog*>(wrapper->dialog()) : nullptr;
        question = dialog ? dialog->replaceQuestion() : nullptr;
        return question && question->isVisible();
    });
    return shown ? question : nullptr;
}

inline bool answer(QMessageBox* question, QMessageBox::StandardButton button)
{
    QAbstractButton* b = question ? question->button(button) : nullptr;
    if (!b || !b->isVisible())
        return false;
    QTest::mouseClick(b, Qt::LeftButton);
    return true;
}

// Chooses a folder as a user does: up with the parent folder button and down by
// double-clicking, one level at a time from where the dialog starts, then accept the folder
// the dialog shows.
inline bool chooseFolder(QObject* declared, const QString& folder)
{
    QFileDialog* dialog = shownFileDialog(declared);
    const QString wanted = QFileInfo(folder).canonicalFilePath();
    if (!dialog || wanted.isEmpty())
        return false;
    const QString steps = QDir(currentFolder(dialog)).relativeFilePath(wanted);
    for (const QString& name : steps.split(u'/', Qt::SkipEmptyParts)) {
        if (name == QLatin1String("."))
            continue;
        const QString next
            = QFileInfo(QDir(currentFolder(dialog)).filePath(name)).canonicalFilePath();
        if (name == QLatin1String("..")) {
            // Up through the dialog's own parent folder button.
            auto* up = dialog->findChild<QAbstractButton*>(QStringLiteral("toParentButton"));
            if (!up || !up->isEnabled())
                return false;
            QTest::mouseClick(up, Qt::LeftButton);
        } else if (!doubleClickEntry(dialog, name)) {
            return false;
        }
        if (!QTest::qWaitFor([dialog, next] { return currentFolder(dialog) == next; }))
            return false;
    }
    return clickAccept(dialog) && waitUntilClosed(declared);
}

// Types into the field a label names, as a user reads the label and clicks beside it; the
// field takes the text when the user moves on with Tab.
inline bool typeIntoLabelledField(QWidget* dialog, const QString& label, const QString& text)
{
    QWidget* field = nullptr;
    for (QLabel* l : dialog->findChildren<QLabel*>()) {
        if (l->isVisible() && l->text().remove(u'&') == label)
            field = l->buddy();
    }
    if (!field || !field->isVisible() || !field->isEnabled())
        return false;
    QTest::mouseClick(field, Qt::LeftButton);
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Tab);
    return true;
}

inline QColorDialog* shownColorDialog(QObject* declared)
{
    auto* wrapper = qobject_cast<SystemColorDialog*>(declared);
    if (!wrapper)
        return nullptr;
    const bool shown = QTest::qWaitFor([wrapper] {
        QColorDialog* d = wrapper->dialog();
        return d && d->isVisible() && QApplication::activeWindow() == d;
    });
    return shown ? wrapper->dialog() : nullptr;
}

} // namespace DialogDriver
