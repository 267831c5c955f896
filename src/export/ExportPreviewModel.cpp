/*
 * Builds the export preview in numbered passes, each ending in one swap of the visible rows. A
 * zero-interval timer names a slice of samples per turn into a pending list, then the paths go to
 * a worker thread, and its answer comes back to the model's thread as a queued call. Pass state
 * changes on the model's thread alone; the worker gets copies, so no lock is needed. Whatever
 * restarts or abandons a pass raises the pass number, and that is how a late answer is recognised
 * and dropped. Until a pass completes, views keep showing the previous rows.
 */
#include "export/ExportPreviewModel.h"

#include "export/StagedFile.h"
#include "samples/Sample.h"
#include "samples/SampleListModel.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QStorageInfo>
#include <QTemporaryFile>

#include <algorithm>

namespace {

// Characters without case stay as they are: "Kick-a1" becomes "kICK-A1".
QString swappedCase(const QString& text)
{
    QString swapped = text;
    for (QChar& c : swapped)
        c = c.isUpper() ? c.toLower() : c.toUpper();
    return swapped;
}

} // namespace

ExportPreviewModel::ExportPreviewModel(SampleListModel* sampleListModel, QObject* parent)
    : QAbstractListModel(parent), m_sampleListModel(sampleListModel)
{
    // Zero interval: the next slice is named as soon as the event loop has handled what is
    // waiting.
    m_step.setInterval(0);
    connect(&m_step, &QTimer::timeout, this, &ExportPreviewModel::nameNextSamples);
    m_lookThread.setObjectName(QStringLiteral("export folder"));
    m_looker.moveToThread(&m_lookThread);
    m_lookThread.start();
}

ExportPreviewModel::~ExportPreviewModel()
{
    // A look in progress finishes first; its answer, posted to this object, goes with it.
    m_lookThread.quit();
    // The thread must have ended before the members go: destroying a running QThread aborts the
    // program, and the looker must not be destroyed while its thread may still be using it.
    m_lookThread.wait();
}

int ExportPreviewModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ExportPreviewModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const File& row = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case FileNameRole:
        return row.fileName;
    case SampleNameRole:
        return row.sampleName;
    case ExistsRole:
        return row.exists;
    case SharedRole:
        return row.shared;
    case SampleRowRole:
        return row.sampleRow;
    default:
        return {};
    }
}

QHash<int, QByteArray> ExportPreviewModel::roleNames() const
{
    return { { FileNameRole, "fileName" }, { SampleNameRole, "sampleName" },
        { ExistsRole, "exists" }, { SharedRole, "shared" }, { SampleRowRole, "sampleRow" } };
}

void ExportPreviewModel::setNaming(const Naming& naming)
{
    m_naming = naming;
    restart();
}

// The forced mark outlives restarts: if the naming changes before the pass completes, the
// replacement pass is forced too, and only a published result clears it.
void ExportPreviewModel::refresh()
{
    m_forced = true;
    restart();
}

void ExportPreviewModel::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    emit activeChanged(active);
    // A forced pass goes on while inactive, since someone is waiting for its result. For any
    // other, raising the pass number makes publish() ignore a folder look already under way, which
    // cannot be called back.
    if (!active) {
        // A pass cut short is taken up from the start when shown again.
        if (!m_forced && (m_step.isActive() || m_looksInFlight > 0)) {
            m_step.stop();
            ++m_pass;
            m_stale = true;
        }
        return;
    }
    if (m_stale)
        restart();
}

// Can be called at any moment, also in the middle of a pass. While inactive and not forced it only
// marks the rows stale, and the model stays busy until a later pass completes.
void ExportPreviewModel::restart()
{
    ++m_pass;
    m_pending.clear();
    m_nextSample = 0;
    setBusy(true);
    if ((!m_active && !m_forced) || !m_sampleListModel) {
        m_step.stop();
        m_stale = true;
        return;
    }
    m_stale = false;
    m_step.start();
}

void ExportPreviewModel::nameNextSamples()
{
    // Every change of the list restarts the pass, so the list is the same from step to step.
    const QList<Sample*>& samples = m_sampleListModel->samples();
    // The slice counts samples looked at, not rows made: with 1200 samples, the turns cover 0 to
    // 499, 500 to 999 and 1000 to 1199. An empty list goes on to the folder in its first turn.
    const qsizetype end = std::min(samples.size(), m_nextSample + samplesPerStep);
    const QDir folder(m_naming.folder);
    for (qsizetype i = m_nextSample; i < end; ++i) {
        const Sample* sample = samples.at(i);
        if (!sample->toExport())
            continue;
        File row;
        const QString baseName = m_naming.fileNameTemplate.baseName(*sample, m_naming.source);
        // A sample without a name still gets a row, with an empty path, so that it shows in the
        // preview and the indices of rows and paths stay the same.
        if (!baseName.isEmpty()) {
            row.path
                = QDir::cleanPath(folder.absoluteFilePath(baseName + u'.' + m_naming.extension));
            row.fileName = row.path.mid(row.path.lastIndexOf(u'/') + 1);
        }
        row.sampleName = sample->name();
        row.sampleRow = int(i);
        m_pending.append(std::move(row));
    }
    m_nextSample = end;
    if (end < samples.size())
        return;
    m_step.stop();
    lookAtFolder();
}

void ExportPreviewModel::lookAtFolder()
{
    QList<QString> paths;
    paths.reserve(m_pending.size());
    for (const File& row : std::as_const(m_pending))
        paths.append(row.path);
    // The case rule is probed (a file created and removed) once per folder shown and once per
    // export, not at every keystroke of the template.
    std::optional<bool> caseInsensitive;
    if (!m_forced && m_probedFolder == m_naming.folder)
        caseInsensitive = m_folder.caseInsensitive;
    // Counted here and taken back at the start of publish(), for outdated answers as well, so
    // every look started must end in exactly one publish() call.
    ++m_looksInFlight;
    // A thread that could not be started (memory is short) looks at nothing; the pass still
    // ends, saying so, or whoever waits on it would wait forever.
    if (!m_lookThread.isRunning()) {
        Folder unknown;
        unknown.unknown = true;
        unknown.exists.fill(false, paths.size());
        // Queued like the worker's answer, so publish() never runs inside this call.
        QMetaObject::invokeMethod(
            this, [this, pass = m_pass, unknown] { publish(pass, unknown); }, Qt::QueuedConnection);
        return;
    }
    // The looker lives on the worker thread, so the call is queued there. Everything the look
    // needs is copied into it, as the members may change meanwhile.
    QMetaObject::invokeMethod(
        &m_looker, [this, pass = m_pass, folder = m_naming.folder, paths, caseInsensitive] {
            Folder result = lookAt(folder, paths, caseInsensitive);
            QMetaObject::invokeMethod(
                this, [this, pass, result = std::move(result)] { publish(pass, result); },
                Qt::QueuedConnection);
        });
}

ExportPreviewModel::Folder ExportPreviewModel::lookAt(
    const QString& folder, const QList<QString>& paths, std::optional<bool> caseInsensitive)
{
    Folder result;
    result.caseInsensitive = caseInsensitive ? *caseInsensitive : isCaseInsensitive(folder);
    // Holds positions in groups, which stay valid as the list grows. For stored names x, y, x the
    // groups are {0, 2} and {1}, and dropping the single ones leaves {0, 2}.
    QHash<QByteArray, qsizetype> groupOfName;
    QList<QList<qsizetype>> groups;
    result.exists.reserve(paths.size());
    for (qsizetype index = 0; index < paths.size(); ++index) {
        const QString& path = paths.at(index);
        // Unnamed files get an entry too, as publish() matches these marks to the rows by index,
        // but they join no group: two samples without a name do not share a file.
        const bool exists = !path.isEmpty() && StagedFile::isOccupied(path);
        result.exists.append(exists);
        if (path.isEmpty())
            continue;
        const QByteArray name = FileNameTemplate::storedName(path, result.caseInsensitive);
        const auto found = groupOfName.constFind(name);
        if (found == groupOfName.cend()) {
            groupOfName.insert(name, groups.size());
            groups.append(QList<qsizetype> { index });
        } else {
            groups[*found].append(index);
        }
    }
    groups.removeIf([](const QList<qsizetype>& group) { return group.size() < 2; });
    result.sharedGroups = std::move(groups);
    const QStorageInfo storage(folder);
    if (QFileInfo(folder).isDir() && storage.isValid() && storage.isReady())
        result.bytesAvailable = storage.bytesAvailable();
    return result;
}

bool ExportPreviewModel::isCaseInsensitive(const QString& folder)
{
    if (folder.isEmpty())
        return false;
    // Letters of both cases, so that the swapped name differs whatever the random part is.
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".Ondrelle-case-XXXXXX")));
    if (!probe.open())
        return false;
    // The probe must still exist here: finding it under the swapped name is what shows that the
    // folder ignores case.
    const QFileInfo info(probe.fileName());
    const QFileInfo swapped(info.dir().filePath(swappedCase(info.fileName())));
    return swapped.exists();
}

void ExportPreviewModel::publish(quint64 pass, Folder folder)
{
    --m_looksInFlight;
    if (pass != m_pass)
        return;
    if (folder.exists.size() != m_pending.size())
        return;
    // Marks and conflicts are made on the pending rows, before these are moved into the model,
    // because the group indices refer to them.
    QVariantList conflicts;
    for (qsizetype i = 0; i < m_pending.size(); ++i) {
        m_pending[i].exists = folder.exists.at(i);
    }
    for (const QList<qsizetype>& group : std::as_const(folder.sharedGroups)) {
        QStringList names;
        QVariantList rows;
        for (const qsizetype index : group) {
            m_pending[index].shared = true;
            names << m_pending.at(index).sampleName;
            rows << m_pending.at(index).sampleRow;
        }
        conflicts << QVariantMap { { QStringLiteral("fileName"),
                                       m_pending.at(group.first()).fileName },
            { QStringLiteral("names"), names }, { QStringLiteral("rows"), rows } };
    }

    const qsizetype previousCount = m_rows.size();
    beginResetModel();
    m_rows = std::exchange(m_pending, {});
    m_folder = std::move(folder);
    m_probedFolder = m_naming.folder;
    endResetModel();
    if (m_rows.size() != previousCount)
        emit countChanged();
    m_sharedCount = int(
        std::count_if(m_rows.cbegin(), m_rows.cend(), [](const File& row) { return row.shared; }));
    m_existingCount = int(
        std::count_if(m_rows.cbegin(), m_rows.cend(), [](const File& row) { return row.exists; }));
    emit marksChanged();
    if (conflicts != m_conflicts) {
        m_conflicts = conflicts;
        emit conflictsChanged();
    }
    // Cleared before the signal, so that a refresh() called from a handler of checked keeps its
    // own forced mark.
    m_forced = false;
    setBusy(false);
    emit checked();
}

void ExportPreviewModel::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    emit busyChanged();
}
