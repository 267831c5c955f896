/*
 * Copies an object's properties and, when the object is a list model, its rows, then refreshes the
 * copies only from signals. The constructor takes the first copy and makes the connections; after
 * that properties are refreshed by notified() and rows by the lambdas on the model's signals.
 * stale() reads the object directly and compares it with the copies, so a difference points to a
 * signal that was missing, early or wrong. Only top-level rows and column 0 are read.
 */
#include "ShownState.h"

#include <QDebug>
#include <QMetaMethod>
#include <QMetaProperty>

#include <cmath>

namespace {

// Equal as a view shows them: a NaN is shown as a NaN, whatever == says of it.
bool sameShown(const QVariant& a, const QVariant& b)
{
    if (a.typeId() == QMetaType::Double && b.typeId() == QMetaType::Double
        && std::isnan(a.toDouble()) && std::isnan(b.toDouble()))
        return true;
    return a == b;
}

QString textOf(const QVariant& value)
{
    QString text;
    QDebug(&text).nospace() << value;
    return text;
}

} // namespace

ShownState::ShownState(
    QObject* object, const QList<QByteArray>& properties, const QList<QByteArray>& roles)
    : m_object(object), m_model(qobject_cast<QAbstractItemModel*>(object))
{
    const QMetaObject* meta = object->metaObject();
    // connect() with a QMetaMethod signal needs the slot as one too. It is found by its signature
    // as text, so renaming notified() means changing this string.
    const QMetaMethod slot = metaObject()->method(metaObject()->indexOfSlot("notified()"));
    for (const QByteArray& name : properties) {
        const QMetaProperty property = meta->property(meta->indexOfProperty(name.constData()));
        if (!property.isValid() || !property.hasNotifySignal())
            qFatal(
                "ShownState: %s has no notified property %s", meta->className(), name.constData());
        m_properties.insert(name, property.read(object));
        const QMetaMethod signal = property.notifySignal();
        // Properties may share a notify signal. Two names on one signal get one connection and a
        // list of two; a second connection would run the slot twice for each emission.
        if (!m_notified.contains(signal.methodIndex()))
            connect(object, signal, this, slot);
        m_notified[signal.methodIndex()].append(name);
    }
    if (!m_model)
        return;
    const QHash<int, QByteArray> names = m_model->roleNames();
    for (const QByteArray& role : roles) {
        const int key = names.key(role, -1);
        if (key < 0)
            qFatal("ShownState: %s has no role %s", meta->className(), role.constData());
        m_roles.insert(key, role);
    }
    // m_roles must be filled by now, since readRow() reads just those roles. An empty model gives
    // last = -1, and the loop does not run.
    readRows(0, m_model->rowCount() - 1);
    connect(m_model, &QAbstractItemModel::rowsInserted, this,
        [this](const QModelIndex& parent, int first, int last) {
            if (parent.isValid())
                return;
            // Ascending order puts each row at its final index: for rows 2 to 4 in a list of two,
            // every insert is an append.
            for (int row = first; row <= last; ++row)
                m_rows.insert(row, readRow(row));
        });
    connect(m_model, &QAbstractItemModel::rowsRemoved, this,
        [this](const QModelIndex& parent, int first, int last) {
            if (!parent.isValid())
                m_rows.remove(first, last - first + 1);
        });
    connect(m_model, &QAbstractItemModel::dataChanged, this,
        [this](const QModelIndex& from, const QModelIndex& to, const QList<int>& changed) {
            for (int row = from.row(); row <= to.row() && row < m_rows.size(); ++row) {
                for (auto role = m_roles.cbegin(); role != m_roles.cend(); ++role) {
                    // An empty list means that all roles may have changed. A role the model leaves
                    // out keeps its old copy, for stale() to find.
                    if (changed.isEmpty() || changed.contains(role.key()))
                        m_rows[row][role.key()] = m_model->index(row, 0).data(role.key());
                }
            }
        });
    const auto readAll = [this] {
        m_rows.clear();
        readRows(0, m_model->rowCount() - 1);
    };
    connect(m_model, &QAbstractItemModel::modelReset, this, readAll);
    connect(m_model, &QAbstractItemModel::layoutChanged, this, readAll);
    connect(m_model, &QAbstractItemModel::rowsMoved, this, readAll);
}

QVariant ShownState::data(int row, const QByteArray& role) const
{
    const int key = m_roles.key(role, -1);
    return row >= 0 && row < m_rows.size() ? m_rows.at(row).value(key) : QVariant();
}

QStringList ShownState::stale() const
{
    QStringList lines;
    // This comes first: m_model is a plain pointer to the same object and, unlike the QPointer,
    // does not turn null when that object is destroyed.
    if (!m_object)
        return { QStringLiteral("the object is gone") };
    for (auto shown = m_properties.cbegin(); shown != m_properties.cend(); ++shown) {
        const QVariant actual = m_object->property(shown.key().constData());
        if (!sameShown(shown.value(), actual)) {
            lines << QStringLiteral("%1: %2 ≠ %3")
                         .arg(QString::fromLatin1(shown.key()), textOf(shown.value()),
                             textOf(actual));
        }
    }
    if (!m_model)
        return lines;
    // With different counts the rows no longer pair up, so one line stands for all of them.
    if (m_rows.size() != m_model->rowCount()) {
        lines << QStringLiteral("rows: %1 ≠ %2").arg(m_rows.size()).arg(m_model->rowCount());
        return lines;
    }
    for (int row = 0; row < m_rows.size(); ++row) {
        for (auto role = m_roles.cbegin(); role != m_roles.cend(); ++role) {
            const QVariant shown = m_rows.at(row).value(role.key());
            const QVariant actual = m_model->index(row, 0).data(role.key());
            if (!sameShown(shown, actual)) {
                // arg(row) fills %1, and the second call fills %2 to %4 in one pass, so a percent
                // sign in a value stays text.
                lines << QStringLiteral("row %1 %2: %3 ≠ %4")
                             .arg(row)
                             .arg(QString::fromLatin1(role.value()), textOf(shown), textOf(actual));
            }
        }
    }
    return lines;
}

void ShownState::notified()
{
    // senderSignalIndex() is valid only inside a slot run by a signal; it lets one slot serve
    // every property.
    const QList<QByteArray> names = m_notified.value(senderSignalIndex());
    for (const QByteArray& name : names)
        m_properties[name] = m_object->property(name.constData());
}

QHash<int, QVariant> ShownState::readRow(int row) const
{
    QHash<int, QVariant> values;
    for (auto role = m_roles.cbegin(); role != m_roles.cend(); ++role)
        values.insert(role.key(), m_model->index(row, 0).data(role.key()));
    return values;
}

void ShownState::readRows(int first, int last)
{
    for (int row = first; row <= last; ++row)
        m_rows.insert(row, readRow(row));
}
