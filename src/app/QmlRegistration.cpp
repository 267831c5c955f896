#include "app/QmlRegistration.h"

#include "app/QmlTypes.h"

#include "core/data/AudioMetaTypes.h"

#include <QJSEngine>

// Generated from the module's declarations (QML_ELEMENT and QmlTypes.h).
void qml_register_types_Ondrelle();

OndrelleSettings* OndrelleSettingsForeign::create(QQmlEngine*, QJSEngine*)
{
    OndrelleSettings* settings = OndrelleSettings::instance();
    // The engine must never delete the process-wide object it did not create.
    QJSEngine::setObjectOwnership(settings, QJSEngine::CppOwnership);
    return settings;
}

RecentFiles* RecentFilesForeign::create(QQmlEngine*, QJSEngine*)
{
    static RecentFiles recentFiles(OndrelleSettings::instance()->store());
    QJSEngine::setObjectOwnership(&recentFiles, QJSEngine::CppOwnership);
    return &recentFiles;
}

void registerQmlTypes()
{
    registerAudioMetaTypes();
    qml_register_types_Ondrelle();
}
