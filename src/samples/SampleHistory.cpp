/*
 * Turns changes to the sample list into undo steps by comparing the live samples with a recorded
 * baseline. Signals from the list and its samples only note that something changed and start a
 * zero-length timer. When the timer fires, a new press arrives or a gesture closes, record() works
 * out the differences, pushes them as one command and moves the baseline forward. Undo and redo
 * come back through apply(), which edits the list with m_applying set so that its own signals are
 * not taken for new edits. Pending changes have to be recorded before the stack is stepped or
 * marked clean.
 */
#include "samples/SampleHistory.h"

#include "samples/Sample.h"
#include "samples/SampleListModel.h"

#include <QCoreApplication>
#include <QEvent>
#include <QUndoStack>

#include <algorithm>
#include <memory>

namespace {

// Reads the name through a temporary Sample, so the layout of the state stays the business of
// fromJson. The sample has no parent, so the unique_ptr is its owner.
QString nameIn(const QJsonObject& state)
{
    const std::unique_ptr<Sample> sample(Sample::fromJson(state, nullptr));
    return sample->name();
}

} // namespace

SampleHistory::SampleHistory(
    SampleListModel* sampleListModel, QUndoStack* undoStack, QObject* parent)
    : QObject(parent), m_sampleListModel(sampleListModel), m_undoStack(undoStack)
{
    // QUndoStack accepts a limit only while it is empty, so this comes before any step can be
    // pushed.
    m_undoStack->setUndoLimit(StepLimit);
    m_commitTimer.setSingleShot(true);
    // A zero interval fires once control is back in the event loop, so all the changes made while
    // handling one event end up in one step.
    m_commitTimer.setInterval(0);
    connect(&m_commitTimer, &QTimer::timeout, this, &SampleHistory::commit);

    connect(m_sampleListModel, &SampleListModel::editRequested, this,
        &SampleHistory::handleEditRequested);
    connect(m_sampleListModel, &SampleListModel::selectedSampleChanged, this,
        &SampleHistory::handleSelectionChanged);
    connect(m_sampleListModel, &QAbstractItemModel::rowsInserted, this,
        [this](const QModelIndex&, int first, int last) { handleRowsInserted(first, last); });
    connect(m_sampleListModel, &QAbstractItemModel::rowsAboutToBeRemoved, this,
        [this](
            const QModelIndex&, int first, int last) { handleRowsAboutToBeRemoved(first, last); });
    connect(m_sampleListModel, &QAbstractItemModel::modelReset, this, &SampleHistory::restart);

    // The stack reports a new index after the command has run, so the check sees the regions
    // already put back.
    connect(m_undoStack, &QUndoStack::indexChanged, this, &SampleHistory::markSavedWhenClean);
    // Two loops are needed because these signals carry a bool and the text signals a string, and
    // one initializer list cannot hold both pointer types.
    for (auto signal : { &QUndoStack::canUndoChanged, &QUndoStack::canRedoChanged })
        connect(m_undoStack, signal, this, &SampleHistory::historyChanged);
    for (auto signal : { &QUndoStack::undoTextChanged, &QUndoStack::redoTextChanged })
        connect(m_undoStack, signal, this, &SampleHistory::historyChanged);

    // Each press of a key or a button begins a new gesture, also when several arrive within
    // one turn of the event loop. Shortcuts reach the focused item, not the window, so only
    // the application sees them all.
    if (QCoreApplication* application = QCoreApplication::instance())
        application->installEventFilter(this);

    // Samples already in the list send no rowsInserted, so they are tracked and recorded here.
    restart();
}

SampleHistory::~SampleHistory() = default;

bool SampleHistory::canUndo() const { return m_undoStack->canUndo(); }

bool SampleHistory::canRedo() const { return m_undoStack->canRedo(); }

QString SampleHistory::undoText() const
{
    return canUndo() ? tr("Undo %1").arg(m_undoStack->undoText()) : tr("Undo");
}

QString SampleHistory::redoText() const
{
    return canRedo() ? tr("Redo %1").arg(m_undoStack->redoText()) : tr("Redo");
}

// Closes the open gesture and records it first, so an edit still in progress becomes a step of its
// own and is the one undone.
void SampleHistory::undo()
{
    m_openGesture = 0;
    record();
    m_undoStack->undo();
}

// Pending changes are recorded first here too. If they make a step, pushing it discards the steps
// that could be redone, and the redo then does nothing.
void SampleHistory::redo()
{
    m_openGesture = 0;
    record();
    m_undoStack->redo();
}

// Numbers start at 1, leaving 0 to mean "no gesture". For example, beginGesture(0) returns 1,
// beginGesture(1) while that one is open returns 1 again, and another beginGesture(0) records
// gesture 1 and returns 2.
int SampleHistory::beginGesture(int gesture)
{
    if (gesture != 0 && gesture == m_openGesture)
        return gesture;
    m_openGesture = 0;
    record();
    m_openGesture = ++m_lastGesture;
    return m_openGesture;
}

void SampleHistory::endGesture(int gesture)
{
    // A late call is ignored: ending gesture 1 after gesture 2 has opened leaves 2 open.
    if (gesture == 0 || gesture != m_openGesture)
        return;
    m_openGesture = 0;
    record();
}

void SampleHistory::commit()
{
    // While a gesture is open the changes simply stay pending. The timer need not be started
    // again, because closing the gesture calls record() directly.
    if (m_openGesture == 0)
        record();
}

// Records before marking the stack clean, so that pending edits, which the saved state includes,
// lie below the clean mark. Recorded afterwards, they would make the stack look modified.
void SampleHistory::handleSavedSession()
{
    m_openGesture = 0;
    record();
    m_undoStack->setClean();
}

// Runs before the receiver handles the press, so what the previous gesture left pending is
// recorded before this press can change anything. The event itself is passed on.
bool SampleHistory::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    // A key used by a shortcut may not arrive as a KeyPress, but Qt announces it with
    // ShortcutOverride first.
    case QEvent::ShortcutOverride:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::TouchBegin:
    case QEvent::TabletPress:
        if (hasPendingChanges())
            commit();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

bool SampleHistory::hasPendingChanges() const
{
    // An announced edit counts even when nothing has changed yet. Otherwise its name would linger
    // and be given to the next, unrelated step.
    return m_structureChanged || !m_changed.isEmpty() || m_edit.has_value();
}

void SampleHistory::scheduleCommit()
{
    if (!m_commitTimer.isActive())
        m_commitTimer.start();
}

quint64 SampleHistory::selectedIdentity() const
{
    const Sample* selected = m_sampleListModel->selectedSample();
    return selected ? selected->identity() : 0;
}

QList<quint64> SampleHistory::currentOrder() const
{
    QList<quint64> order;
    order.reserve(m_sampleListModel->samples().size());
    for (const Sample* sample : m_sampleListModel->samples())
        order.append(sample->identity());
    return order;
}

// Which property changed is not kept, since record() compares whole states. Every connection has
// this object as receiver, which lets handleRowsAboutToBeRemoved drop them all with one
// disconnect.
void SampleHistory::track(Sample* sample)
{
    const auto changed = [this, sample] { handleSampleChanged(sample); };
    connect(sample, &Sample::sampleDataChanged, this, changed);
    connect(sample, &Sample::sampleLockChanged, this, changed);
    connect(sample, &Sample::sampleDurationModeChanged, this, changed);
    connect(sample, &Sample::sampleOnlyIntegerChanged, this, changed);
    connect(sample, &Sample::sampleToExportChanged, this, changed);
    connect(
        sample, &Sample::exportedChanged, this, [this, sample] { handleExportedChanged(sample); });
    connect(sample, &Sample::editRequested, this, &SampleHistory::handleEditRequested);
}

// Makes the current list the new baseline and forgets everything pending. The stack is cleared
// last, so that handlers of its signals find the baseline complete.
void SampleHistory::restart()
{
    m_commitTimer.stop();
    m_openGesture = 0;
    m_changed.clear();
    m_structureChanged = false;
    m_edit.reset();
    m_recorded.clear();
    // The samples of the old list are gone, and with them their connections.
    for (Sample* sample : m_sampleListModel->samples()) {
        track(sample);
        m_recorded.insert(sample->identity(), sample->toJson());
    }
    m_recordedOrder = currentOrder();
    m_selectedBefore = selectedIdentity();
    m_undoStack->clear();
}

// Only the identity is noted, so a drag that emits a hundred signals leaves one entry, and the
// state is read once when the step is recorded.
void SampleHistory::handleSampleChanged(Sample* sample)
{
    if (m_applying)
        return;
    m_changed.insert(sample->identity());
    scheduleCommit();
}

void SampleHistory::handleExportedChanged(Sample* sample)
{
    // Only an export sets the mark outside a step; an edit clears it as part of that edit.
    if (m_applying || !sample->exported() || m_changed.contains(sample->identity()))
        return;
    // Moves the baseline along so that the mark does not show up as an edit in the next step. This
    // is right only because the region has no other pending change: toJson would carry that into
    // the baseline too, and the step would lose it.
    m_recorded.insert(sample->identity(), sample->toJson());
    // The marks are part of the session file: no step leads back to the saved state now.
    m_undoStack->resetClean();
}

void SampleHistory::handleEditRequested(SampleEdit edit)
{
    if (m_applying)
        return;
    if (!m_edit)
        m_edit = edit;
    // Scheduled even if no change follows, so that record() discards the name at the end of this
    // event.
    scheduleCommit();
}

// Once an edit has touched the list, later selection changes are part of it. If a region is
// inserted and then selected, undo still returns to the region selected before. A change of
// selection alone makes no step.
void SampleHistory::handleSelectionChanged()
{
    // The selection a step puts back is the one its edit started from.
    if (!m_applying && m_changed.isEmpty() && !m_structureChanged)
        m_selectedBefore = selectedIdentity();
}

void SampleHistory::handleRowsInserted(int first, int last)
{
    // Tracking comes before the m_applying check because samples put back by undo or redo need
    // their connections as well.
    for (int row = first; row <= last; ++row)
        track(m_sampleListModel->sampleAt(row));
    if (m_applying)
        return;
    // A session read in steps: its samples are where the history starts, as after a reset.
    if (m_sampleListModel->insertingReadSamples()) {
        for (int row = first; row <= last; ++row) {
            const Sample* sample = m_sampleListModel->sampleAt(row);
            m_recorded.insert(sample->identity(), sample->toJson());
            // Going up through the rows keeps each position valid: with two regions recorded and
            // rows 2 to 4 inserted, the identities go in at 2, 3 and 4, each time at the end.
            m_recordedOrder.insert(row, sample->identity());
        }
        return;
    }
    m_structureChanged = true;
    scheduleCommit();
}

// The samples are still at their rows at this point, so they can be disconnected. Their last state
// need not be read, because the baseline already holds the one to restore.
void SampleHistory::handleRowsAboutToBeRemoved(int first, int last)
{
    for (int row = first; row <= last; ++row)
        disconnect(m_sampleListModel->sampleAt(row), nullptr, this, nullptr);
    if (m_applying)
        return;
    m_structureChanged = true;
    scheduleCommit();
}

// Builds one step from the differences between the baseline and the live list, first regions that
// went or came, then regions changed in place. It does not look at m_openGesture; callers decide
// whether the step may be closed.
void SampleHistory::record()
{
    m_commitTimer.stop();
    QList<RegionChange> changes;

    // With recorded order 5, 7 and current order 5, 9, region 7 is stored with rows 1 and -1 and
    // region 9 with rows -1 and 1. A region both added and removed since the last step is in
    // neither list and leaves no trace.
    if (m_structureChanged) {
        const QList<quint64> order = currentOrder();
        const QSet<quint64> present(order.cbegin(), order.cend());
        for (int row = 0; row < m_recordedOrder.size(); ++row) {
            const quint64 identity = m_recordedOrder.at(row);
            if (!present.contains(identity))
                changes.append({ identity, row, -1, m_recorded.value(identity), {} });
        }
        for (int row = 0; row < order.size(); ++row) {
            const quint64 identity = order.at(row);
            if (!m_recorded.contains(identity))
                changes.append(
                    { identity, -1, row, {}, m_sampleListModel->sampleAt(row)->toJson() });
        }
        m_recordedOrder = order;
    }

    // In list order, so that a step's name and contents do not depend on hashing.
    QList<int> changedRows;
    for (const quint64 identity : std::as_const(m_changed)) {
        const int row = m_sampleListModel->rowOfIdentity(identity);
        // Regions that came or went are recorded whole above.
        if (row >= 0 && m_recorded.contains(identity))
            changedRows.append(row);
    }
    std::sort(changedRows.begin(), changedRows.end());
    for (const int row : std::as_const(changedRows)) {
        const Sample* sample = m_sampleListModel->sampleAt(row);
        const QJsonObject after = sample->toJson();
        const QJsonObject before = m_recorded.value(sample->identity());
        // Comparing states drops changes that cancelled out, such as a region dragged away and
        // back to where it began.
        if (after != before)
            changes.append({ sample->identity(), row, row, before, after });
    }

    for (const RegionChange& change : std::as_const(changes)) {
        if (change.rowAfter < 0)
            m_recorded.remove(change.identity);
        else
            m_recorded.insert(change.identity, change.after);
    }

    const quint64 selectedAfter = selectedIdentity();
    if (!changes.isEmpty()) {
        // The text is made before the changes are moved into the command, and while m_edit still
        // holds the edit's name.
        const QString text = stepText(changes);
        m_undoStack->push(
            new SampleEditCommand(this, text, std::move(changes), m_selectedBefore, selectedAfter));
    }
    // Cleared even when no step was pushed, so nothing carries over into the next one.
    m_changed.clear();
    m_structureChanged = false;
    m_edit.reset();
    m_selectedBefore = selectedAfter;
}

// Moves the list to one side of a step: after is true for redo and false for undo. A row of -1 on
// the target side means the region must go, and -1 on the source side means it must be created.
void SampleHistory::apply(const SampleEditCommand& command, bool after)
{
    m_applying = true;
    const auto targetRow
        = [after](const RegionChange& c) { return after ? c.rowAfter : c.rowBefore; };
    const auto sourceRow
        = [after](const RegionChange& c) { return after ? c.rowBefore : c.rowAfter; };
    bool structureChanged = false;

    // Regions absent on the target side leave first; those that return are inserted in
    // ascending target rows, which rebuilds the target order around the regions that stayed.
    QList<const RegionChange*> returning;
    for (const RegionChange& change : command.changes()) {
        if (targetRow(change) < 0) {
            // The row is looked up by identity each time, since earlier removals shift the rows
            // below them.
            m_sampleListModel->removeSample(m_sampleListModel->rowOfIdentity(change.identity));
            structureChanged = true;
        } else if (sourceRow(change) < 0) {
            returning.append(&change);
        }
    }
    // Say regions at rows 1 and 3 of four were removed. Undo inserts at 1, giving three regions,
    // and then at 3, giving four in the old order. The other way round, row 3 would lie beyond the
    // end of the two that stayed.
    std::sort(returning.begin(), returning.end(),
        [&targetRow](const RegionChange* a, const RegionChange* b) {
            return targetRow(*a) < targetRow(*b);
        });
    for (const RegionChange* change : std::as_const(returning)) {
        m_sampleListModel->restoreSample(
            targetRow(*change), after ? change->after : change->before, change->identity);
        structureChanged = true;
    }
    for (const RegionChange& change : command.changes()) {
        if (targetRow(change) >= 0 && sourceRow(change) >= 0) {
            if (Sample* sample
                = m_sampleListModel->sampleAt(m_sampleListModel->rowOfIdentity(change.identity)))
                sample->restoreState(after ? change.after : change.before);
        }
    }
    // Selected only now, because the region to select may be one that was just re-created.
    m_sampleListModel->setSelectedIndex(m_sampleListModel->rowOfIdentity(
        after ? command.selectedAfter() : command.selectedBefore()));

    // The baseline is read back from the samples rather than copied from the step, so the next
    // comparison starts from exactly what toJson returns for them.
    for (const RegionChange& change : command.changes()) {
        const Sample* sample
            = m_sampleListModel->sampleAt(m_sampleListModel->rowOfIdentity(change.identity));
        if (sample)
            m_recorded.insert(change.identity, sample->toJson());
        else
            m_recorded.remove(change.identity);
    }
    if (structureChanged)
        m_recordedOrder = currentOrder();
    m_changed.clear();
    m_structureChanged = false;
    m_edit.reset();
    m_selectedBefore = selectedIdentity();
    m_applying = false;
}

// Runs on every index change. Restored regions count as unsaved even when they match the session
// file, so reaching the clean index has to mark them saved again.
void SampleHistory::markSavedWhenClean()
{
    // Back at the saved state: nothing the session file lacks is left.
    if (m_undoStack->isClean() && m_sampleListModel->hasUnsavedSamples())
        m_sampleListModel->handleSavedSession();
}

// Needs at least one change, and must run before record() resets m_edit. The step is named after
// its first change unless the kind of edit points to a better one.
QString SampleHistory::stepText(const QList<RegionChange>& changes) const
{
    const RegionChange* subject = &changes.first();
    const auto find = [&changes](auto predicate) {
        const auto found = std::find_if(changes.cbegin(), changes.cend(), predicate);
        return found == changes.cend() ? &changes.first() : &*found;
    };
    // An added region can be listed after regions that went, so the first change with no earlier
    // row is sought. If there is none, find falls back to the first change.
    if (m_edit == SampleEdit::Add || m_edit == SampleEdit::Duplicate)
        subject = find([](const RegionChange& c) { return c.rowBefore < 0; });
    else if (m_edit == SampleEdit::Remove)
        subject = find([](const RegionChange& c) { return c.rowAfter < 0; });
    // A copy is named after its original, the row it was inserted after.
    const Sample* original = m_edit == SampleEdit::Duplicate
        ? m_sampleListModel->sampleAt(subject->rowAfter - 1)
        : nullptr;
    // The state before the edit is preferred, so a rename is described by the old name. A region
    // that was just added has only its later state.
    const QString name = original
        ? original->name()
        : nameIn(subject->rowBefore >= 0 ? subject->before : subject->after);
    const Sample* now = m_sampleListModel->sampleAt(
        subject->rowAfter >= 0 ? m_sampleListModel->rowOfIdentity(subject->identity) : -1);
    // The flag is read after the toggle, so its present value tells which way it went: a start
    // that is locked now gives "Lock Start of", an unlocked one "Unlock Start of".
    const auto either = [now](bool (Sample::*flag)() const, const QString& on, const QString& off) {
        return now && (now->*flag)() ? on : off;
    };

    if (!m_edit)
        return changes.size() == 1 ? tr("Edit %1").arg(name) : tr("Edit Samples");
    switch (*m_edit) {
    case SampleEdit::Add:
        return tr("Add %1").arg(name);
    case SampleEdit::Duplicate:
        return tr("Duplicate %1").arg(name);
    case SampleEdit::Remove:
        return tr("Remove %1").arg(name);
    case SampleEdit::Rename:
        return tr("Rename %1").arg(name);
    case SampleEdit::Move:
        return tr("Move %1").arg(name);
    case SampleEdit::Resize:
        return tr("Resize %1").arg(name);
    case SampleEdit::ChangeBeatCount:
        return tr("Change Beats of %1").arg(name);
    case SampleEdit::ChangeBpm:
        return tr("Change BPM of %1").arg(name);
    case SampleEdit::ChangeLoopsPerMinute:
        return tr("Change Samples per Minute of %1").arg(name);
    case SampleEdit::ChangeDurationMode:
        return tr("Change Duration Mode of %1").arg(name);
    case SampleEdit::ToggleIntegerBpm:
        return either(&Sample::bpmOnlyInteger, tr("Integer BPM for %1"), tr("Decimal BPM for %1"))
            .arg(name);
    case SampleEdit::ToggleIntegerLoopsPerMinute:
        return either(&Sample::spmOnlyInteger, tr("Integer Samples per Minute for %1"),
            tr("Decimal Samples per Minute for %1"))
            .arg(name);
    case SampleEdit::ToggleStartLock:
        return either(&Sample::startLocked, tr("Lock Start of %1"), tr("Unlock Start of %1"))
            .arg(name);
    case SampleEdit::ToggleEndLock:
        return either(&Sample::endLocked, tr("Lock End of %1"), tr("Unlock End of %1")).arg(name);
    case SampleEdit::ToggleDurationLock:
        return either(
            &Sample::durationLocked, tr("Lock Duration of %1"), tr("Unlock Duration of %1"))
            .arg(name);
    case SampleEdit::ToggleExport:
        return either(&Sample::toExport, tr("Tick %1 for Export"), tr("Untick %1 for Export"))
            .arg(name);
    case SampleEdit::ToggleExportAll:
        // One region speaks for all those changed, as the text names none of them.
        return either(&Sample::toExport, tr("Tick All for Export"), tr("Untick All for Export"));
    case SampleEdit::ToggleExportUnexported:
        return either(&Sample::toExport, tr("Tick Unexported for Export"),
            tr("Untick Unexported for Export"));
    case SampleEdit::EstimateTempo:
        return tr("Estimate Tempo of %1").arg(name);
    case SampleEdit::FindLoops:
        return tr("Find Loops");
    }
    // Reached only by a value outside the enumerators. With no default case, compilers that check
    // enum switches can point out a newly added edit without a text.
    return tr("Edit %1").arg(name);
}
