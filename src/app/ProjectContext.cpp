#include "app/ProjectContext.h"

#include "settings/OndrelleSettings.h"

#include <QUrl>

ProjectContext::ProjectContext(QObject* parent)
    : QObject(parent)
    , m_sampleListModel(this)
    , m_undoStack(this)
    , m_sampleHistory(&m_sampleListModel, &m_undoStack, this)
    , m_audioModel(this)
    , m_playerModel(&m_audioModel, &m_sampleListModel, this)
    , m_viewportModel(&m_audioModel, &m_sampleListModel, this)
    , m_audioLoader(this)
    , m_samplesExporter(&m_sampleListModel, &m_audioModel, this)
    , m_audioAnalyzer(&m_audioModel, this)
    , m_musicGrid(&m_audioModel, &m_sampleListModel, &m_sampleHistory, this)
    , m_viewportController(
          &m_viewportModel, &m_playerModel, &m_audioModel, &m_sampleListModel, this)
    , m_sampleController(&m_viewportModel, &m_sampleListModel, &m_audioModel, this)
    , m_sessionManager(&m_audioModel, &m_sampleListModel, &m_audioLoader, this)
    , m_documentLifecycle(&m_sessionManager, &m_samplesExporter, this)
    , m_timeFormat(this)
{
    m_sampleListModel.setAnalysisService(&m_audioAnalyzer);
    m_sampleListModel.setBarPlacement(&m_musicGrid);
    m_sampleController.setMusicGrid(&m_musicGrid);
    // The audio model announces these before anyone else hears of the new audio, so the
    // regions are gone (and clipped to the new length) before the views and the player look.
    connect(&m_audioModel, &AudioModel::audioReplaced, &m_sampleListModel,
        &SampleListModel::resetForAudio);
    connect(&m_audioModel, &AudioModel::frameCountKnown, &m_sampleListModel,
        &SampleListModel::setAudioFrameCount);

    connect(&m_audioLoader, &AudioLoader::waveformReady, &m_audioModel, &AudioModel::setWaveForm);
    connect(&m_audioLoader, &AudioLoader::summaryReady, &m_audioModel, &AudioModel::setSummary);
    connect(&m_audioLoader, &AudioLoader::metadataReady, &m_audioModel, &AudioModel::setMetadata);
    connect(
        &m_audioLoader, &AudioLoader::loadingFinished, &m_audioModel, &AudioModel::loadingFinished);
    // After the model has taken the audio: the grid is searched in what it holds.
    connect(
        &m_audioLoader, &AudioLoader::loadingFinished, &m_musicGrid, &MusicGrid::handleAudioLoaded);
    connect(&m_audioLoader, &AudioLoader::metadataReady, &m_musicGrid, &MusicGrid::reset);
    connect(&m_sessionManager, &SessionManager::sessionSaved, &m_sampleListModel,
        &SampleListModel::handleSavedSession);

    connect(&m_sessionManager, &SessionManager::sessionSaved, &m_sampleHistory,
        &SampleHistory::handleSavedSession);
    m_sessionManager.setUndoStack(&m_undoStack);
    // A whole drag, from its first change to the release, is one step.
    connect(&m_sampleController, &SampleController::dragStarted, &m_sampleHistory,
        [this] { m_dragGesture = m_sampleHistory.beginGesture(); });
    connect(&m_sampleController, &SampleController::dragFinished, &m_sampleHistory,
        [this] { m_sampleHistory.endGesture(m_dragGesture); });

    DisplaySettings* display = OndrelleSettings::instance()->display();
    m_timeFormat.setStyle(display->timeFormat());
    connect(display, &DisplaySettings::timeFormatChanged, &m_timeFormat, &TimeFormat::setStyle);
    // Bars and beats count on the window's grid, from the moment it is found.
    connect(&m_musicGrid, &MusicGrid::gridChanged, &m_timeFormat,
        [this] { m_timeFormat.setGrid(m_musicGrid.grid()); });
}

// The members are also QObject children of this object. Their destructors run before QObject's own
// and take them off its child list, so nothing is deleted twice.
ProjectContext::~ProjectContext() = default;

void ProjectContext::openUrl(const QUrl& url) { m_sessionManager.processImport(url); }

bool ProjectContext::hasUnsavedSamples() const { return m_sessionManager.isDirty(); }
