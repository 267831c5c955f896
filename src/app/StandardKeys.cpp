/*
 * Asks QKeySequence for the platform's bindings of a standard key and writes out the first.
 */
#include "app/StandardKeys.h"

#include <QKeySequence>

QString StandardKeys::nativeText(int key)
{
    const QList<QKeySequence> bindings
        = QKeySequence::keyBindings(static_cast<QKeySequence::StandardKey>(key));
    return bindings.isEmpty() ? QString() : bindings.first().toString(QKeySequence::NativeText);
}
