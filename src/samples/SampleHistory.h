#pragma once

#include "samples/SampleEdit.h"
#include "samples/SampleEditCommand.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSet>
#include <QTimer>

#include <optional>

class QUndoStack;
class Sample;
class SampleListModel;

// Records every edit of a window's regions as undoable steps on its undo stack and puts them
// back exactly. It keeps the last recorded state of every region; whatever changed since then
// becomes one step when the user's gesture ends: at the next key or button press, once the
// event being handled has finished, or for gestures spanning several events (a drag, typing a
// name) when they are closed. Steps that change nothing are not recorded. Replacing the whole
// list (new audio, a loaded session) ends the history.
class SampleHistory : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool canUndo READ canUndo NOTIFY historyChanged)
    Q_PROPERTY(bool canRedo READ canRedo NOTIFY historyChanged)
    Q_PROPERTY(QString undoText READ undoText NOTIFY historyChanged)
    Q_PROPERTY(QString redoText READ redoText NOTIFY historyChanged)

public:
    // Older steps are dropped beyond this many.
    static constexpr int StepLimit = 3000;

    // Neither is owned; the stack must be empty.
    SampleHistory(SampleListModel* sampleListModel, QUndoStack* undoStack, QObject* parent);
    ~SampleHistory() override;

    bool canUndo() const;
    bool canRedo() const;
    // The menu texts: "Undo Move Sample 2", or "Undo" alone when there is nothing to undo.
    QString undoText() const;
    QString redoText() const;

    Q_INVOKABLE void undo();
    Q_INVOKABLE void redo();

    // Opens a gesture that lasts over several events: everything until endGesture is one step.
    // Passing the number of a gesture that is still open continues it; any other closes the
    // open gesture first. Returns the gesture's number.
    Q_INVOKABLE int beginGesture(int gesture = 0);
    // Closes the gesture when it is the open one, recording its step.
    Q_INVOKABLE void endGesture(int gesture);
    // Records what changed since the last step, unless a gesture is open.
    void commit();

public slots:
    // The regions as they are now are those of the session file.
    void handleSavedSession();

signals:
    void historyChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class SampleEditCommand;
    using RegionChange = SampleEditCommand::RegionChange;

    // Puts the regions of a step back as they were before it, or as they were after it.
    void apply(const SampleEditCommand& command, bool after);
    void record();
    void restart();
    void track(Sample* sample);
    void scheduleCommit();
    bool hasPendingChanges() const;
    quint64 selectedIdentity() const;
    QList<quint64> currentOrder() const;
    QString stepText(const QList<RegionChange>& changes) const;
    void markSavedWhenClean();

    void handleSampleChanged(Sample* sample);
    void handleExportedChanged(Sample* sample);
    void handleEditRequested(SampleEdit edit);
    void handleSelectionChanged();
    void handleRowsInserted(int first, int last);
    void handleRowsAboutToBeRemoved(int first, int last);

    SampleListModel* m_sampleListModel;
    QUndoStack* m_undoStack;
    // Every region as the last step left it, and their order then.
    QHash<quint64, QJsonObject> m_recorded;
    QList<quint64> m_recordedOrder;
    // What happened since the last step.
    QSet<quint64> m_changed;
    bool m_structureChanged = false;
    std::optional<SampleEdit> m_edit;
    quint64 m_selectedBefore = 0;
    int m_openGesture = 0;
    int m_lastGesture = 0;
    bool m_applying = false;
    QTimer m_commitTimer;
};
