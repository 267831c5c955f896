#pragma once

#include "app/DocumentLifecycle.h"
#include "core/audiotypes/TimeFormat.h"
#include "core/data/AudioAnalyzer.h"
#include "core/data/AudioLoader.h"
#include "core/data/AudioModel.h"
#include "export/SamplesExporter.h"
#include "playback/PlayerModel.h"
#include "samples/SampleHistory.h"
#include "samples/SampleListModel.h"
#include "session/SessionManager.h"
#include "viewport/MusicGrid.h"
#include "viewport/SampleController.h"
#include "viewport/ViewportController.h"
#include "viewport/ViewportModel.h"

#include <QObject>
#include <QUndoStack>
#include <QtQml/qqmlregistration.h>

class QUrl;

// Owns one window's native objects and wires them together. The members are declared in
// dependency order, so each is built after the siblings it points to and destroyed before them.
// The window's document is given it as its required property "project" and reaches every
// object through its properties.
class ProjectContext : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the window manager, one per window")
    Q_PROPERTY(AudioLoader* audioLoader READ audioLoader CONSTANT)
    Q_PROPERTY(AudioModel* audioModel READ audioModel CONSTANT)
    Q_PROPERTY(PlayerModel* playerModel READ playerModel CONSTANT)
    Q_PROPERTY(SampleListModel* sampleListModel READ sampleListModel CONSTANT)
    Q_PROPERTY(SampleHistory* sampleHistory READ sampleHistory CONSTANT)
    Q_PROPERTY(ViewportModel* viewportModel READ viewportModel CONSTANT)
    Q_PROPERTY(ViewportController* viewportController READ viewportController CONSTANT)
    Q_PROPERTY(SampleController* sampleController READ sampleController CONSTANT)
    Q_PROPERTY(MusicGrid* musicGrid READ musicGrid CONSTANT)
    Q_PROPERTY(SamplesExporter* samplesExporter READ samplesExporter CONSTANT)
    Q_PROPERTY(SessionManager* sessionManager READ sessionManager CONSTANT)
    Q_PROPERTY(DocumentLifecycle* documentLifecycle READ documentLifecycle CONSTANT)
    Q_PROPERTY(TimeFormat* timeFormat READ timeFormat CONSTANT)

public:
    explicit ProjectContext(QObject* parent = nullptr);
    ~ProjectContext() override;

    // Hands a session file to the session manager and anything else to the audio loader.
    void openUrl(const QUrl& url);
    // Unsaved regions, or an edit history away from the step the session was saved at.
    bool hasUnsavedSamples() const;

    SampleListModel* sampleListModel() { return &m_sampleListModel; }
    QUndoStack* undoStack() { return &m_undoStack; }
    SampleHistory* sampleHistory() { return &m_sampleHistory; }
    AudioModel* audioModel() { return &m_audioModel; }
    PlayerModel* playerModel() { return &m_playerModel; }
    ViewportModel* viewportModel() { return &m_viewportModel; }
    AudioLoader* audioLoader() { return &m_audioLoader; }
    SamplesExporter* samplesExporter() { return &m_samplesExporter; }
    AudioAnalyzer* audioAnalyzer() { return &m_audioAnalyzer; }
    MusicGrid* musicGrid() { return &m_musicGrid; }
    ViewportController* viewportController() { return &m_viewportController; }
    SampleController* sampleController() { return &m_sampleController; }
    SessionManager* sessionManager() { return &m_sessionManager; }
    DocumentLifecycle* documentLifecycle() { return &m_documentLifecycle; }
    TimeFormat* timeFormat() { return &m_timeFormat; }

private:
    SampleListModel m_sampleListModel;
    QUndoStack m_undoStack;
    SampleHistory m_sampleHistory;
    AudioModel m_audioModel;
    PlayerModel m_playerModel;
    ViewportModel m_viewportModel;
    AudioLoader m_audioLoader;
    SamplesExporter m_samplesExporter;
    AudioAnalyzer m_audioAnalyzer;
    MusicGrid m_musicGrid;
    ViewportController m_viewportController;
    SampleController m_sampleController;
    SessionManager m_sessionManager;
    DocumentLifecycle m_documentLifecycle;
    TimeFormat m_timeFormat;
    int m_dragGesture = 0;
};
