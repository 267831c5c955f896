#include "app/QmlRegistration.h"

#include "app/DocumentLifecycle.h"
#include "app/StandardKeys.h"
#include "app/SystemColorDialog.h"
#include "app/SystemFileDialog.h"

#include "core/audiotypes/TimeFormat.h"
#include "core/data/AudioMetaTypes.h"
#include "export/ExportFormats.h"
#include "export/SamplesExporter.h"
#include "settings/OndrelleSettings.h"
#include "settings/RecentFiles.h"
#include "viewport/SampleController.h"
#include "viewport/ViewportController.h"
#include "views/AudioView.h"
#include "views/GraduationsView.h"
#include "views/TimelineView.h"

#include <QJSEngine>
#include <QtQml>

void registerQmlTypes()
{
    registerAudioMetaTypes();

    const char* uri = "Ondrelle";
    const QString notCreatable = QStringLiteral("Reached through the window's context properties");
    qmlRegisterType<AudioView>(uri, 1, 0, "AudioView");
    qmlRegisterUncreatableType<ViewportController>(uri, 1, 0, "ViewportController", notCreatable);
    qmlRegisterType<GraduationsView>(uri, 1, 0, "GraduationsView");
    qmlRegisterType<TimelineView>(uri, 1, 0, "TimelineView");
    qmlRegisterUncreatableType<SampleController>(uri, 1, 0, "SampleController", notCreatable);
    qmlRegisterUncreatableType<SamplesExporter>(uri, 1, 0, "SamplesExporter", notCreatable);
    qmlRegisterUncreatableType<DocumentLifecycle>(uri, 1, 0, "DocumentLifecycle", notCreatable);
    qmlRegisterUncreatableType<TimeFormat>(uri, 1, 0, "TimeFormat", notCreatable);
    qmlRegisterType<SystemFileDialog>(uri, 1, 0, "SystemFileDialog");
    qmlRegisterType<SystemColorDialog>(uri, 1, 0, "SystemColorDialog");
    qmlRegisterSingletonType<ExportFormats>(uri, 1, 0, "ExportFormats",
        [](QQmlEngine*, QJSEngine*) -> QObject* { return new ExportFormats; });
    qmlRegisterSingletonType<StandardKeys>(uri, 1, 0, "StandardKeys",
        [](QQmlEngine*, QJSEngine*) -> QObject* { return new StandardKeys; });

    OndrelleSettings* settings = OndrelleSettings::instance();
    // The engine must never delete the process-wide object it did not create.
    QJSEngine::setObjectOwnership(settings, QJSEngine::CppOwnership);
    qmlRegisterSingletonInstance(uri, 1, 0, "OndrelleSettings", settings);
    // One list for every window, in the same store.
    static RecentFiles recentFiles(settings->store());
    QJSEngine::setObjectOwnership(&recentFiles, QJSEngine::CppOwnership);
    qmlRegisterSingletonInstance(uri, 1, 0, "RecentFiles", &recentFiles);
}
