#pragma once

class QObject;
class QWidget;
class QWindow;

// The window a dialog declared in a QML document belongs to: the nearest window among its
// object parents, or the window of the nearest item.
QWindow* dialogHostWindow(const QObject* declaredIn);

// Makes a top-level dialog widget stay over that window and block it while open.
void attachDialogToHost(QWidget* dialog, const QObject* declaredIn);

// Gives the keyboard back to that window once its dialog has gone: the dialog widget has no
// parent widget for Qt to return it to, and the window's shortcuts only answer while it is
// active.
void reactivateHost(const QObject* declaredIn);
