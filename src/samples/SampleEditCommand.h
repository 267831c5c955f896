#pragma once

#include <QJsonObject>
#include <QList>
#include <QUndoCommand>

class SampleHistory;

// One step of the edit history: the regions one gesture touched, each as it was before and
// after (its toJson state and row, or absent), with the selection on either side. Regions are
// named by identity, never by pointer or row, so a step still applies after earlier steps
// removed and re-created them.
class SampleEditCommand : public QUndoCommand
{
public:
    struct RegionChange
    {
        quint64 identity = 0;
        // -1 when the region did not exist on that side.
        int rowBefore = -1;
        int rowAfter = -1;
        QJsonObject before;
        QJsonObject after;
    };

    // The edit has already been made when the command is built: the stack's first redo is
    // not applied again.
    SampleEditCommand(SampleHistory* history, const QString& text, QList<RegionChange> changes,
        quint64 selectedBefore, quint64 selectedAfter);

    void undo() override;
    void redo() override;

    const QList<RegionChange>& changes() const { return m_changes; }
    quint64 selectedBefore() const { return m_selectedBefore; }
    quint64 selectedAfter() const { return m_selectedAfter; }

private:
    SampleHistory* m_history;
    QList<RegionChange> m_changes;
    quint64 m_selectedBefore;
    quint64 m_selectedAfter;
    bool m_applied = true;
};
