/*
 * Reads and writes three interaction preferences straight through the settings store. Nothing is
 * cached, so a getter returns what the store holds at that moment. The setters compare with their
 * own getter, then write, then signal, so a slot that reads back already sees the new value.
 */
#include "settings/InteractionSettings.h"

#include <QSettings>

namespace {
const QString zoomModeKey = QStringLiteral("interaction/zoomMode");
const QString focusKey = QStringLiteral("interaction/focusOnSelectedSample");
const QString snapKey = QStringLiteral("interaction/snapToGrid");
} // namespace

InteractionSettings::InteractionSettings(QSettings* store) : m_store(store) { }

InteractionSettings::ZoomMode InteractionSettings::zoomMode() const
{
    // Case-sensitive on purpose: only the exact stored texts select an anchor.
    const QString text = m_store->value(zoomModeKey, QStringLiteral("mouse")).toString();
    if (text == QLatin1String("center"))
        return Center;
    if (text == QLatin1String("head"))
        return Head;
    // Missing text takes the default, and unknown text such as "Center" ends here too.
    return Mouse;
}

void InteractionSettings::setZoomMode(ZoomMode mode)
{
    if (mode == zoomMode())
        return;
    // A number outside the enum matches no case and leaves this empty, which zoomMode() reads back
    // as Mouse.
    QString text;
    switch (mode) {
    case Mouse:
        text = QStringLiteral("mouse");
        break;
    case Center:
        text = QStringLiteral("center");
        break;
    case Head:
        text = QStringLiteral("head");
        break;
    }
    m_store->setValue(zoomModeKey, text);
    emit zoomModeChanged(mode);
}

bool InteractionSettings::focusOnSelectedSample() const
{
    return m_store->value(focusKey, true).toBool();
}

void InteractionSettings::setFocusOnSelectedSample(bool focus)
{
    if (focus == focusOnSelectedSample())
        return;
    m_store->setValue(focusKey, focus);
    emit focusOnSelectedSampleChanged(focus);
}

bool InteractionSettings::snapToGrid() const { return m_store->value(snapKey, true).toBool(); }

void InteractionSettings::setSnapToGrid(bool snap)
{
    if (snap == snapToGrid())
        return;
    m_store->setValue(snapKey, snap);
    emit snapToGridChanged(snap);
}
