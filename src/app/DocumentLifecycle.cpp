#include "app/DocumentLifecycle.h"

#include "export/SamplesExporter.h"
#include "session/SessionManager.h"

#include <utility>

DocumentLifecycle::DocumentLifecycle(
    SessionManager* session, const SamplesExporter* exporter, QObject* parent)
    : QObject(parent), m_session(session), m_exporter(exporter)
{
    connect(m_session, &SessionManager::sessionSaved, this, [this] { finishSave(true); });
    // A failed save must never close the window or quit: the work would be lost.
    connect(m_session, &SessionManager::error, this, [this] { finishSave(false); });
}

DocumentLifecycle::CloseAnswer DocumentLifecycle::requestClose() const
{
    // Even an approved close waits for the export: half a file must not be left behind.
    if (m_exporter->exporting())
        return StopExportFirst;
    if (m_closeApproved || !m_session->isDirty())
        return CloseNow;
    return AskToSave;
}

void DocumentLifecycle::closeWithoutAsking()
{
    m_closeApproved = true;
    emit closeApproved();
}

void DocumentLifecycle::saveAndClose()
{
    m_closeAfterSave = true;
    emit saveRequested();
}

void DocumentLifecycle::saveAbandoned() { finishSave(false); }

void DocumentLifecycle::saveForQuit()
{
    m_quitAfterSave = true;
    emit saveRequested();
}

void DocumentLifecycle::finishSave(bool saved)
{
    const bool close = std::exchange(m_closeAfterSave, false);
    if (std::exchange(m_quitAfterSave, false))
        emit saveForQuitFinished(saved);
    if (saved && close)
        closeWithoutAsking();
}
