/*
 * Keeps one boolean directly in the settings store, with no cached copy.
 */
#include "settings/PlaybackSettings.h"

#include <QSettings>

namespace {
const QString followKey = QStringLiteral("playback/followPlayhead");
}

PlaybackSettings::PlaybackSettings(QSettings* store) : m_store(store) { }

// True until a value has been stored.
bool PlaybackSettings::followPlayhead() const { return m_store->value(followKey, true).toBool(); }

void PlaybackSettings::setFollowPlayhead(bool follow)
{
    // While the key is absent, setting true counts as no change and writes nothing.
    if (follow == followPlayhead())
        return;
    m_store->setValue(followKey, follow);
    emit followPlayheadChanged(follow);
}
