/*
 * Climbs an object's parents to the QML window it sits in, then makes that window a dialog's
 * transient parent or activates it again; when no window is found, both do nothing.
 */
#include "app/DialogHost.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QWidget>
#include <QWindow>

QWindow* dialogHostWindow(const QObject* declaredIn)
{
    for (const QObject* o = declaredIn; o; o = o->parent()) {
        if (auto* item = qobject_cast<const QQuickItem*>(o))
            return item->window();
        if (auto* window = qobject_cast<const QWindow*>(o))
            return const_cast<QWindow*>(window);
    }
    return nullptr;
}

void attachDialogToHost(QWidget* dialog, const QObject* declaredIn)
{
    QWindow* host = dialogHostWindow(declaredIn);
    if (!host)
        return;
    // A widget cannot have a Qt Quick window as its parent; its native window can.
    dialog->winId();
    // winId() has just created the native window; without that call windowHandle() could be null
    // and no parent would be set.
    if (QWindow* handle = dialog->windowHandle())
        handle->setTransientParent(host);
}

void reactivateHost(const QObject* declaredIn)
{
    if (QWindow* host = dialogHostWindow(declaredIn); host && host->isVisible())
        host->requestActivate();
}
