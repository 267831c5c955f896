#include "app/QmlRegistration.h"

#include "settings/OndrelleSettings.h"

#include <QJSEngine>
#include <QtQml>

void registerQmlTypes()
{
    const char* uri = "Ondrelle";
    OndrelleSettings* settings = OndrelleSettings::instance();
    // The engine must never delete the process-wide object it did not create.
    QJSEngine::setObjectOwnership(settings, QJSEngine::CppOwnership);
    qmlRegisterSingletonInstance(uri, 1, 0, "OndrelleSettings", settings);
}
