#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The platform's own text for a standard key (New, Open, Quit, Undo...), which a QML
// Shortcut cannot give: a standard key may stand for several sequences.
class StandardKeys : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    // The first sequence the platform binds to `key` (a QKeySequence::StandardKey), as
    // the platform writes it in menus; empty when the platform binds none.
    Q_INVOKABLE static QString nativeText(int key);
};
