/*
 * Keeps audio regions as the rows of a Qt list model and turns their individual signals into row
 * updates, selection signals and summaries of the export marks. Regions enter through an added
 * region, found loops, a duplicate, a restore or JSON, and each of these routes ends in
 * connectSample, which gives an identity where there is none and hooks up the signals. Adding,
 * duplicating and removing emit editRequested before m_samples is touched, so a directly connected
 * listener still meets the old list; reading, restoring and resetting do not announce an edit.
 * Selection and summary signals follow the end of the row change, when views and list agree again.
 */
#include "samples/SampleListModel.h"

#include "core/audiotypes/IAudioAnalysisService.h"
#include "core/audiotypes/IBarPlacement.h"
#include "samples/SampleFileKeys.h"

#include <QJsonArray>
#include <QJsonValue>

#include <algorithm>
#include <utility>

SampleListModel::SampleListModel(QObject* parent) : QAbstractListModel(parent)
{
    // Every change of the export summaries comes from a row's marks or the rows themselves,
    // which is what the status properties summarise too.
    connect(this, &SampleListModel::exportStateChanged, this, &SampleListModel::statusChanged);
}

// The regions are deleted here, while m_samples still exists; ~QObject would reach child objects
// only after this class's members are gone.
SampleListModel::~SampleListModel() { deleteAllSamples(); }

bool SampleListModel::isRow(int index) const { return index >= 0 && index < m_samples.size(); }

Sample* SampleListModel::sampleAt(int row) const
{
    return isRow(row) ? m_samples.at(row) : nullptr;
}

// Rows shift as regions come and go, so a region that must be found again later is looked up by
// its identity, in a linear search.
int SampleListModel::rowOfIdentity(quint64 identity) const
{
    const auto found = std::find_if(m_samples.cbegin(), m_samples.cend(),
        [identity](const Sample* s) { return s->identity() == identity; });
    return found == m_samples.cend() ? -1 : static_cast<int>(found - m_samples.cbegin());
}

Sample* SampleListModel::restoreSample(int row, const QJsonObject& state, quint64 identity)
{
    // The upper bound is the size, not the last row: with 3 rows, row 7 becomes 3 and the region
    // is appended.
    const auto at = std::clamp(row, 0, static_cast<int>(m_samples.size()));
    beginInsertRows(QModelIndex(), at, at);
    Sample* sample = Sample::fromJson(state, this);
    sample->restoreState(state);
    sample->setAnalysisService(m_analysisService);
    // This must come before connectSample, which would give a region whose identity is still 0 a
    // new number.
    sample->setIdentity(identity);
    m_samples.insert(at, sample);
    connectSample(sample);
    endInsertRows();
    emit exportStateChanged();
    return sample;
}

int SampleListModel::rowCount(const QModelIndex& parent) const
{
    // The list is flat: a valid parent is itself a row, and rows have no children.
    return parent.isValid() ? 0 : static_cast<int>(m_samples.size());
}

QVariant SampleListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !isRow(index.row()))
        return {};
    const Sample* sample = m_samples.at(index.row());
    switch (role) {
    case NameRole:
        return sample->name();
    case DurationRole:
        return sample->duration();
    case BpmRole:
        return sample->bpm();
    case BeatCountRole:
        return sample->beatCount();
    case SavedRole:
        return sample->saved();
    case LoopsPerMinuteRole:
        return sample->loopsPerMinute();
    case ToExportRole:
        return sample->toExport();
    case ExportedRole:
        return sample->exported();
    case DurationModeRole:
        return int(sample->durationMode());
    default:
        return {};
    }
}

bool SampleListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != ToExportRole || !index.isValid() || !isRow(index.row()))
        return false;
    // False also comes back when setToExport reports no change, so no row update is sent then. The
    // export summary is not announced here; that happens in handleSampleToExportChanged once the
    // region signals its new mark.
    if (!m_samples.at(index.row())->setToExport(value.toBool()))
        return false;
    emit dataChanged(index, index, { ToExportRole });
    return true;
}

Qt::ItemFlags SampleListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled;
}

QHash<int, QByteArray> SampleListModel::roleNames() const
{
    return {
        { NameRole, QByteArrayLiteral("name") },
        { DurationRole, QByteArrayLiteral("duration") },
        { BpmRole, QByteArrayLiteral("bpm") },
        { BeatCountRole, QByteArrayLiteral("beatCount") },
        { SavedRole, QByteArrayLiteral("saved") },
        { LoopsPerMinuteRole, QByteArrayLiteral("loopsPerMinute") },
        { ToExportRole, QByteArrayLiteral("toExport") },
        { ExportedRole, QByteArrayLiteral("exported") },
        { DurationModeRole, QByteArrayLiteral("durationMode") },
    };
}

// The only writer of m_selectedIndex after construction. It checks against the current list, so
// callers change m_samples first; with 3 rows, index 3 ends as -1.
void SampleListModel::setSelectedIndex(int index)
{
    // An index that names no row, the one kept included, is no selection.
    const int selected = isRow(index) ? index : -1;
    if (selected != m_selectedIndex) {
        m_selectedIndex = selected;
        emit selectedIndexChanged();
    }
    // Always: the sample behind an unchanged index may be a different one after an edit of
    // the list.
    emit selectedSampleChanged();
}

Sample* SampleListModel::selectedSample() const { return sampleAt(m_selectedIndex); }

bool SampleListModel::hasSelectedSample() const { return isRow(m_selectedIndex); }

// False for an empty list, as any_of finds nothing.
bool SampleListModel::hasUnsavedSamples() const
{
    return std::any_of(
        m_samples.cbegin(), m_samples.cend(), [](const Sample* s) { return !s->saved(); });
}

bool SampleListModel::hasUnexportedSamples() const
{
    return std::any_of(
        m_samples.cbegin(), m_samples.cend(), [](const Sample* s) { return !s->exported(); });
}

bool SampleListModel::empty() const { return m_samples.isEmpty(); }

namespace {

// Reduces the export marks of the regions that pass the predicate to one tri-state value. With 3
// regions considered, 0 marked gives Unchecked, 2 PartiallyChecked and 3 Checked.
template <typename Predicate>
Qt::CheckState checkStateOver(const QList<Sample*>& samples, Predicate included)
{
    int considered = 0;
    int chosen = 0;
    for (const Sample* sample : samples) {
        if (!included(sample))
            continue;
        ++considered;
        if (sample->toExport())
            ++chosen;
    }
    // Tested first so that an empty selection of regions, where chosen and considered are both 0,
    // reads as Unchecked and not as Checked.
    if (chosen == 0)
        return Qt::Unchecked;
    return chosen == considered ? Qt::Checked : Qt::PartiallyChecked;
}

} // namespace

Qt::CheckState SampleListModel::exportState() const
{
    return checkStateOver(m_samples, [](const Sample*) { return true; });
}

Qt::CheckState SampleListModel::exportUnexportedState() const
{
    return checkStateOver(m_samples, [](const Sample* s) { return !s->exported(); });
}

// A partial state counts as false here; exportState tells the two apart.
bool SampleListModel::toExportAll() const { return exportState() == Qt::Checked; }

bool SampleListModel::toExportUnexported() const { return exportUnexportedState() == Qt::Checked; }

void SampleListModel::setToExportAll(bool toExport)
{
    // Sent before any mark changes, and also when no mark turns out to differ.
    emit editRequested(SampleEdit::ToggleExportAll);
    setToExportWhere(toExport, false);
}

void SampleListModel::setToExportUnexported(bool toExport)
{
    emit editRequested(SampleEdit::ToggleExportUnexported);
    setToExportWhere(toExport, true);
}

void SampleListModel::setToExportWhere(bool toExport, bool onlyUnexported)
{
    bool changed = false;
    // Each change reports its own row through handleSampleToExportChanged, and the summary
    // once for all of them: every reader of it passes over every region.
    m_batchingExport = true;
    for (Sample* sample : std::as_const(m_samples)) {
        if (onlyUnexported && sample->exported())
            continue;
        if (sample->setToExport(toExport))
            changed = true;
    }
    m_batchingExport = false;
    // Without a real change the summary is the same as before, and readers are spared another pass
    // over the list.
    if (changed)
        emit exportStateChanged();
}

// Must run once per region, since a second call would connect the handlers twice. The handlers
// look the row up when a signal arrives, because inserts and removals shift rows; a region no
// longer in the list gives -1 and is ignored.
void SampleListModel::connectSample(Sample* sample)
{
    // 0 means that no identity was given yet. The counter is raised before use, so the first
    // number is 1, and resetting or reloading the list does not set it back, so it hands out no
    // number twice.
    if (sample->identity() == 0)
        sample->setIdentity(++m_lastIdentity);
    connect(sample, &Sample::sampleDataChanged, this,
        [this, sample] { handleSampleDataChanged(sample); });
    connect(sample, &Sample::exportedChanged, this, [this, sample]() {
        const auto row = static_cast<int>(m_samples.indexOf(sample));
        if (row < 0)
            return;
        const QModelIndex changed = index(row);
        emit dataChanged(changed, changed, { ExportedRole });
        // The summary over the unexported samples and hasUnexportedSamples follow this mark.
        emit exportStateChanged();
    });
    connect(sample, &Sample::sampleToExportChanged, this,
        [this, sample] { handleSampleToExportChanged(sample); });
    connect(sample, &Sample::sampleDurationModeChanged, this, [this, sample]() {
        const auto row = static_cast<int>(m_samples.indexOf(sample));
        if (row >= 0)
            emit dataChanged(index(row), index(row), { DurationModeRole });
    });
}

void SampleListModel::handleSampleDataChanged(Sample* sample)
{
    const auto row = static_cast<int>(m_samples.indexOf(sample));
    if (row < 0)
        return;
    const QModelIndex changed = index(row);
    // An empty role list tells views that any role of the row may have changed, as one edit of a
    // region can move several of its figures.
    emit dataChanged(changed, changed, {});
    // The selection itself is unchanged, so followers of the selected region get the data signal
    // and not selectedSampleChanged.
    if (row == m_selectedIndex)
        emit selectedSampleDataChanged();
}

void SampleListModel::handleSampleToExportChanged(Sample* sample)
{
    const auto row = static_cast<int>(m_samples.indexOf(sample));
    if (row < 0)
        return;
    const QModelIndex changed = index(row);
    emit dataChanged(changed, changed, { ToExportRole });
    // While setToExportWhere runs, the summary is held back and sent there once.
    if (!m_batchingExport)
        emit exportStateChanged();
}

void SampleListModel::addSample(qint64 pos)
{
    emit editRequested(SampleEdit::Add);
    // The size before the insertion is the new row: with 3 regions the new one gets row 3 and the
    // name "Sample 4".
    const auto n = static_cast<int>(m_samples.size());
    // Without a bar placement, or when it finds no bar, the region starts at pos itself and takes
    // the second branch below.
    const std::optional<IBarPlacement::Bar> bar
        = m_barPlacement ? m_barPlacement->barForNewRegion(pos) : std::nullopt;
    beginInsertRows(QModelIndex(), n, n);

    Sample* sample = nullptr;
    if (bar) {
        // The bar already carries the music's tempo; estimating it again could only differ.
        sample = makeTempoRegion(bar->start, bar->length, bar->beats);
        sample->setName(tr("Sample %1").arg(n + 1));
        sample->setAnalysisService(m_analysisService);
    } else {
        const Sample* selected = selectedSample();
        // A selected region serves as the template; its name and start are then replaced and its
        // mode is set to the beat count.
        sample = selected ? selected->clone() : new Sample(m_metadata.sampleRate, this);
        sample->setName(tr("Sample %1").arg(n + 1));
        sample->setStart(pos, true);
        sample->setDurationMode(Sample::DurationByBeatCount);
        // The tempo can be estimated only with a service, and the region must hold it before
        // adjustBPMToSurroundings is called. Without one, the region keeps the tempo it began
        // with.
        if (m_analysisService) {
            sample->setAnalysisService(m_analysisService);
            sample->adjustBPMToSurroundings();
        }
    }
    m_samples.append(sample);
    // Fitting comes before connectSample, so the changes it makes reach none of this list's
    // handlers while the row insertion is still open.
    fitIntoAudio(sample);
    connectSample(sample);

    endInsertRows();
    setSelectedIndex(n);
    emit exportStateChanged();
}

void SampleListModel::addLoops(const QList<LoopProposal>& loops)
{
    // Returns before editRequested, so an empty result does not announce an edit; it would also
    // give a last row before the first.
    if (loops.isEmpty())
        return;
    emit editRequested(SampleEdit::FindLoops);
    const auto first = static_cast<int>(m_samples.size());
    // Qt takes an inclusive range: 3 loops added to 2 regions fill rows 2 to 4.
    const auto last = first + static_cast<int>(loops.size()) - 1;
    beginInsertRows(QModelIndex(), first, last);
    for (qsizetype i = 0; i < loops.size(); ++i) {
        const LoopProposal& loop = loops.at(i);
        Sample* sample = makeTempoRegion(loop.startFrame, loop.lengthFrames, loop.beats);
        sample->setName(tr("Loop %1").arg(i + 1));
        sample->setAnalysisService(m_analysisService);
        m_samples.append(sample);
        fitIntoAudio(sample);
        connectSample(sample);
    }
    endInsertRows();
    setSelectedIndex(first);
    emit exportStateChanged();
}

// The tempo follows from length and beats: 96000 frames at 48000 Hz last 2 seconds, so 4 beats
// make 120 beats per minute. The caller still has to name the region, add it to the list and
// connect it.
Sample* SampleListModel::makeTempoRegion(qint64 start, qint64 length, double beats)
{
    auto* sample = new Sample(m_metadata.sampleRate, this);
    // Beats first, at the fresh tempo, then the exact length with the beats kept: the free
    // mode changes nothing else.
    sample->setBeatCount(beats);
    sample->setDuration(length);
    sample->setStart(start, true);
    sample->setDurationMode(Sample::DurationByBeatCount);
    // A whole number of samples per minute would round the length away from the music.
    sample->setSpmOnlyInteger(false);
    sample->setBpmOnlyInteger(false);
    return sample;
}

// A region reaching past the audio would be one length in the editor, another in the loop and
// shorter still in the export. It is shortened to what remains, as far as its tempo rules and
// locks allow, and what still sticks out moves its start back.
void SampleListModel::fitIntoAudio(Sample* sample) const
{
    // Without a known audio length nothing is fitted, and a region ending exactly at the last
    // frame's end is left alone.
    if (m_audioFrames <= 0 || sample->end() <= m_audioFrames)
        return;
    sample->setDuration(m_audioFrames - sample->start());
    // Needed when the region's own rules kept it longer than asked. With 1000 frames of audio, a
    // region at 900 is asked for 100 frames; if it stays at 300, its start moves to 700. A region
    // longer than the audio starts at 0.
    if (sample->end() > m_audioFrames)
        sample->setStart(std::max<qint64>(0, m_audioFrames - sample->duration()), true);
}

void SampleListModel::duplicateSample(int index)
{
    if (!isRow(index))
        return;
    emit editRequested(SampleEdit::Duplicate);
    Sample* copy = m_samples.at(index)->clone();
    copy->setName(m_samples.at(index)->name() + tr(" (copy)"));
    // The copy's tempo button must work too; its tempo is the copied one, not re-estimated.
    copy->setAnalysisService(m_analysisService);

    beginInsertRows(QModelIndex(), index + 1, index + 1);
    m_samples.insert(index + 1, copy);
    connectSample(copy);
    endInsertRows();

    setSelectedIndex(index + 1);
    emit exportStateChanged();
}

void SampleListModel::removeSample(int index)
{
    if (!isRow(index))
        return;
    emit editRequested(SampleEdit::Remove);
    beginRemoveRows(QModelIndex(), index, index);
    Sample* sample = m_samples.takeAt(index);
    // The region lives on until the event loop deletes it, so its connections to this list are cut
    // now.
    disconnect(sample, nullptr, this, nullptr);
    // Deferred: the removal may be requested from a slot of the sample's own signal chain.
    sample->deleteLater();
    endRemoveRows();

    // A selection above the removed row still names the same region and stays untouched. Removing
    // the selected row 2 of 5 selects row 1, and removing a selected row 0 keeps 0, which now
    // names the next region.
    const auto count = static_cast<int>(m_samples.size());
    if (count == 0)
        setSelectedIndex(-1);
    else if (m_selectedIndex >= index)
        setSelectedIndex(std::max(0, std::min(index - 1, count - 1)));
    emit exportStateChanged();
}

void SampleListModel::focusOnSample(int index, bool select)
{
    if (!isRow(index))
        return;
    // The selection moves first, so directly connected listeners to the focus request already see
    // the new selected region.
    if (select)
        setSelectedIndex(index);
    emit requestFocusOnSample(*m_samples.at(index));
}

void SampleListModel::focusOnSelectedSample()
{
    if (hasSelectedSample())
        focusOnSample(m_selectedIndex, true);
}

void SampleListModel::handleSavedSession()
{
    if (m_samples.isEmpty())
        return;
    for (Sample* sample : std::as_const(m_samples))
        sample->markSaved();
    // Saving leaves the export marks alone, so the status signal is sent directly and
    // exportStateChanged is not.
    emit statusChanged();
}

// Sends no row signals: callers that keep the model alive wrap it in a model reset.
void SampleListModel::deleteAllSamples()
{
    // The list is emptied before the regions are deleted, so code that runs during their
    // destruction finds no rows instead of dangling pointers.
    const QList<Sample*> samples = std::exchange(m_samples, {});
    qDeleteAll(samples);
}

void SampleListModel::resetForAudio(const AudioMetadata& metadata)
{
    const bool hadSamples = !m_samples.isEmpty();
    beginResetModel();
    deleteAllSamples();
    m_metadata = metadata;
    // The new audio's length is not known yet; 0 switches fitIntoAudio off until
    // setAudioFrameCount is called.
    m_audioFrames = 0;
    endResetModel();
    setSelectedIndex(-1);
    // Emptying the list changes the export summaries and the status flags, even when no
    // sample was selected.
    if (hadSamples)
        emit exportStateChanged();
}

QString SampleListModel::formatBeatCount(double beats) const
{
    return Sample::beatCountText(beats);
}

QJsonObject SampleListModel::toJson() const
{
    QJsonArray samples;
    for (const Sample* sample : m_samples)
        samples.append(sample->toJson());
    QJsonObject object;
    object.insert(SampleFileKeys::Samples, samples);
    // Without a selection this writes -1, which selectionIn reads back as no row.
    object.insert(SampleFileKeys::SelectedSampleIndex, m_selectedIndex);
    return object;
}

void SampleListModel::fromJson(const QJsonObject& object)
{
    beginResetModel();
    deleteAllSamples();
    const QJsonArray samples = object.value(SampleFileKeys::Samples).toArray();
    appendSamples(samples, 0, samples.size());
    // Read only after the regions are appended, because selectionIn checks the index against the
    // current number of rows.
    const int index = selectionIn(object);
    endResetModel();
    // The rows are new: whatever the kept index names now is another region, or none.
    setSelectedIndex(isRow(index) ? index : m_selectedIndex);
    // New rows: the export summaries and the status (empty, unexported) are theirs now.
    emit exportStateChanged();
}

void SampleListModel::appendFromJson(const QJsonArray& samples, qsizetype first, qsizetype count)
{
    // Cuts the step to what the array still holds: of 10 objects, first 8 and count 5 give 2. A
    // first at or past the end leaves 0 or less, and the call returns without a signal.
    count = std::min(count, samples.size() - first);
    if (first < 0 || count <= 0)
        return;
    const auto row = static_cast<int>(m_samples.size());
    // Set before beginInsertRows and cleared after endInsertRows, so directly connected listeners
    // to either row signal can tell this insertion from an edit.
    m_insertingReadSamples = true;
    beginInsertRows(QModelIndex(), row, row + static_cast<int>(count) - 1);
    appendSamples(samples, first, count);
    endInsertRows();
    m_insertingReadSamples = false;
    emit exportStateChanged();
}

void SampleListModel::selectFromJson(const QJsonObject& object)
{
    const int index = selectionIn(object);
    // An index that names no row leaves the present selection as it is, unlike setSelectedIndex,
    // which would clear it.
    if (isRow(index))
        setSelectedIndex(index);
}

// The caller opens and closes the reset or row insertion around this and keeps first and count
// within the array. Regions are taken as read, without fitting them into the audio.
void SampleListModel::appendSamples(const QJsonArray& samples, qsizetype first, qsizetype count)
{
    m_samples.reserve(m_samples.size() + count);
    for (qsizetype i = first; i < first + count; ++i) {
        Sample* sample = Sample::fromJson(samples.at(i).toObject(), this);
        // Read regions keep their saved tempo but can be re-estimated on request.
        sample->setAnalysisService(m_analysisService);
        m_samples.append(sample);
        connectSample(sample);
    }
}

int SampleListModel::selectionIn(const QJsonObject& object) const
{
    const QJsonValue selected = object.value(SampleFileKeys::SelectedSampleIndex);
    if (selected.isUndefined())
        return -1;
    // A number outside the int range is no row either; only a non-number reads as 0.
    const double number = selected.isDouble() ? selected.toDouble() : 0.0;
    // The range is checked on the double, since casting a value outside the int range is
    // undefined. With 3 rows, 2.7 is cut to row 2, while 3 and -1 give no row.
    return (number >= 0.0 && number < static_cast<double>(m_samples.size()))
        ? static_cast<int>(number)
        : -1;
}
