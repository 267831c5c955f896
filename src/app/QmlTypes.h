#pragma once

// The native types of the lower libraries as the QML module "Ondrelle" knows them. The
// libraries stay free of QML; these declarations give the documents (and qmllint) their
// names, properties and methods.

#include "core/audiotypes/TimeFormat.h"
#include "core/data/AudioLoader.h"
#include "core/data/AudioModel.h"
#include "export/ExportFormats.h"
#include "export/ExportPreviewModel.h"
#include "export/SamplesExporter.h"
#include "playback/PlayerModel.h"
#include "samples/Sample.h"
#include "samples/SampleHistory.h"
#include "samples/SampleListModel.h"
#include "session/SessionManager.h"
#include "settings/DisplaySettings.h"
#include "settings/ExportSettings.h"
#include "settings/InteractionSettings.h"
#include "settings/OndrelleSettings.h"
#include "settings/PlaybackSettings.h"
#include "settings/RecentFiles.h"
#include "viewport/MusicGrid.h"
#include "viewport/SampleController.h"
#include "viewport/ViewportController.h"
#include "viewport/ViewportModel.h"
#include "views/AudioView.h"
#include "views/GraduationsView.h"
#include "views/TimelineView.h"

#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

// Drawn by the main window, which creates them.

struct AudioViewForeign
{
    Q_GADGET
    QML_FOREIGN(AudioView)
    QML_NAMED_ELEMENT(AudioView)
};

struct GraduationsViewForeign
{
    Q_GADGET
    QML_FOREIGN(GraduationsView)
    QML_NAMED_ELEMENT(GraduationsView)
};

struct TimelineViewForeign
{
    Q_GADGET
    QML_FOREIGN(TimelineView)
    QML_NAMED_ELEMENT(TimelineView)
};

// One of each per window, reached through the window's ProjectContext: named where a document
// declares a property of the type, only described otherwise.

struct AudioModelForeign
{
    Q_GADGET
    QML_FOREIGN(AudioModel)
    QML_NAMED_ELEMENT(AudioModel)
    QML_UNCREATABLE("Owned by the window's ProjectContext")
};

struct AudioLoaderForeign
{
    Q_GADGET
    QML_FOREIGN(AudioLoader)
    QML_ANONYMOUS
};

struct PlayerModelForeign
{
    Q_GADGET
    QML_FOREIGN(PlayerModel)
    QML_NAMED_ELEMENT(PlayerModel)
    QML_UNCREATABLE("Owned by the window's ProjectContext")
};

struct SampleForeign
{
    Q_GADGET
    QML_FOREIGN(Sample)
    QML_NAMED_ELEMENT(Sample)
    QML_UNCREATABLE("A region of the window's list")
};

struct SampleListModelForeign
{
    Q_GADGET
    QML_FOREIGN(SampleListModel)
    QML_NAMED_ELEMENT(SampleListModel)
    QML_UNCREATABLE("Owned by the window's ProjectContext")
};

struct SampleHistoryForeign
{
    Q_GADGET
    QML_FOREIGN(SampleHistory)
    QML_NAMED_ELEMENT(SampleHistory)
    QML_UNCREATABLE("Owned by the window's ProjectContext")
};

struct ViewportModelForeign
{
    Q_GADGET
    QML_FOREIGN(ViewportModel)
    QML_ANONYMOUS
};

struct ViewportControllerForeign
{
    Q_GADGET
    QML_FOREIGN(ViewportController)
    QML_ANONYMOUS
};

struct SampleControllerForeign
{
    Q_GADGET
    QML_FOREIGN(SampleController)
    QML_NAMED_ELEMENT(SampleController)
    QML_UNCREATABLE("Owned by the window's ProjectContext")
};

struct MusicGridForeign
{
    Q_GADGET
    QML_FOREIGN(MusicGrid)
    QML_ANONYMOUS
};

struct SessionManagerForeign
{
    Q_GADGET
    QML_FOREIGN(SessionManager)
    QML_ANONYMOUS
};

struct SamplesExporterForeign
{
    Q_GADGET
    QML_FOREIGN(SamplesExporter)
    QML_NAMED_ELEMENT(SamplesExporter)
    QML_UNCREATABLE("Owned by the window's ProjectContext")
};

struct ExportPreviewModelForeign
{
    Q_GADGET
    QML_FOREIGN(ExportPreviewModel)
    QML_NAMED_ELEMENT(ExportPreviewModel)
    QML_UNCREATABLE("Owned by the window's exporter")
};

struct TimeFormatForeign
{
    Q_GADGET
    QML_FOREIGN(TimeFormat)
    QML_NAMED_ELEMENT(TimeFormat)
    QML_UNCREATABLE("Owned by the window's ProjectContext")
};

// Reached through OndrelleSettings only; named where a document declares a property of the type.

struct DisplaySettingsForeign
{
    Q_GADGET
    QML_FOREIGN(DisplaySettings)
    QML_NAMED_ELEMENT(DisplaySettings)
    QML_UNCREATABLE("Reached through OndrelleSettings")
};

struct ExportSettingsForeign
{
    Q_GADGET
    QML_FOREIGN(ExportSettings)
    QML_NAMED_ELEMENT(ExportSettings)
    QML_UNCREATABLE("Reached through OndrelleSettings")
};

struct InteractionSettingsForeign
{
    Q_GADGET
    QML_FOREIGN(InteractionSettings)
    QML_NAMED_ELEMENT(InteractionSettings)
    QML_UNCREATABLE("Reached through OndrelleSettings")
};

struct PlaybackSettingsForeign
{
    Q_GADGET
    QML_FOREIGN(PlaybackSettings)
    QML_ANONYMOUS
};

// Shared by every window.

struct ExportFormatsForeign
{
    Q_GADGET
    QML_FOREIGN(ExportFormats)
    QML_NAMED_ELEMENT(ExportFormats)
    QML_SINGLETON
};

// The process-wide settings, which the engine must never delete.

struct OndrelleSettingsForeign
{
    Q_GADGET
    QML_FOREIGN(OndrelleSettings)
    QML_NAMED_ELEMENT(OndrelleSettings)
    QML_SINGLETON

public:
    static OndrelleSettings* create(QQmlEngine*, QJSEngine*);
};

// One list for every window, in the settings' store.

struct RecentFilesForeign
{
    Q_GADGET
    QML_FOREIGN(RecentFiles)
    QML_NAMED_ELEMENT(RecentFiles)
    QML_SINGLETON

public:
    static RecentFiles* create(QQmlEngine*, QJSEngine*);
};
