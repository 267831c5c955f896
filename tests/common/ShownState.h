#pragma once

#include <QAbstractItemModel>
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariant>

// What a window's QML shows of an object: its properties, and for a list model its rows in
// the roles the views read, kept up to date only through the notifications QML listens to. A
// property is read again when its notify signal arrives, rows when the model announces them
// inserted, removed, reset or changed in the roles it names. Held against the object as it is
// now, a missing notification, one for the wrong row or role, or one sent before the change
// shows as a stale value, whatever order the notifications came in.
class ShownState : public QObject
{
    Q_OBJECT

public:
    // The named properties, each with a notify signal, and for a list model the named roles.
    ShownState(
        QObject* object, const QList<QByteArray>& properties, const QList<QByteArray>& roles = {});

    // What a binding on the property shows now.
    QVariant property(const char* name) const { return m_properties.value(name); }
    int rowCount() const { return int(m_rows.size()); }
    // What a view's delegate for row shows in role.
    QVariant data(int row, const QByteArray& role) const;
    // Every shown value that differs from the object now, as "name: shown ≠ actual"; empty
    // when the window shows the object as it is.
    QStringList stale() const;

private slots:
    void notified();

private:
    QHash<int, QVariant> readRow(int row) const;
    void readRows(int first, int last);

    QPointer<QObject> m_object;
    QAbstractItemModel* m_model = nullptr;
    QHash<QByteArray, QVariant> m_properties;
    // Notify signal's method index -> the properties it announces.
    QHash<int, QList<QByteArray>> m_notified;
    QHash<int, QByteArray> m_roles;
    QList<QHash<int, QVariant>> m_rows;
};
