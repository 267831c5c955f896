/*
 * Bundles the four groups of preferences with the one store they work on. Callers reach a group
 * through instance() and its accessor; the pointers stay the same for the life of the object,
 * which is why the properties are constant.
 */
#pragma once

#include "settings/DisplaySettings.h"
#include "settings/ExportSettings.h"
#include "settings/InteractionSettings.h"
#include "settings/PlaybackSettings.h"

#include <QObject>
#include <QSettings>

// The process-wide preferences, shared by every window; every read and write goes to the store.
class OndrelleSettings : public QObject
{
    Q_OBJECT
    Q_PROPERTY(InteractionSettings* interaction READ interaction CONSTANT)
    Q_PROPERTY(PlaybackSettings* playback READ playback CONSTANT)
    Q_PROPERTY(DisplaySettings* display READ display CONSTANT)
    Q_PROPERTY(ExportSettings* exportSettings READ exportSettings CONSTANT)

public:
    static OndrelleSettings* instance();

    InteractionSettings* interaction() { return &m_interaction; }
    PlaybackSettings* playback() { return &m_playback; }
    DisplaySettings* display() { return &m_display; }
    ExportSettings* exportSettings() { return &m_export; }
    QSettings* store() { return &m_store; }

    Q_INVOKABLE void resetToDefaults();

private:
    // Private, so that instance() is the only way to get an object.
    OndrelleSettings();

    // Must stay declared before the groups: members are built in this order and destroyed in
    // reverse, and each group holds a pointer to the store.
    QSettings m_store;
    InteractionSettings m_interaction;
    PlaybackSettings m_playback;
    DisplaySettings m_display;
    ExportSettings m_export;
};
