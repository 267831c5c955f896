/*
 * Holds one step's recorded changes and leaves the work in both directions to
 * SampleHistory::apply, using m_applied to ignore the redo that QUndoStack::push runs for an edit
 * already made.
 */
#include "samples/SampleEditCommand.h"

#include "samples/SampleHistory.h"

#include <utility>

SampleEditCommand::SampleEditCommand(SampleHistory* history, const QString& text,
    QList<RegionChange> changes, quint64 selectedBefore, quint64 selectedAfter)
    : QUndoCommand(text)
    , m_history(history)
    , m_changes(std::move(changes))
    , m_selectedBefore(selectedBefore)
    , m_selectedAfter(selectedAfter)
{ }

void SampleEditCommand::undo()
{
    m_history->apply(*this, false);
    m_applied = false;
}

void SampleEditCommand::redo()
{
    if (m_applied)
        return;
    m_history->apply(*this, true);
    m_applied = true;
}
