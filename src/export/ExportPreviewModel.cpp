/*
 * Turns the chosen samples into preview rows in passes. restart() opens a pass, nameNextSamples()
 * collects rows in m_pending from a timer, publish() swaps them into m_rows and sends the paths to
 * a worker thread, and applyExistence() writes the answers back by position. The previous rows
 * stay visible until the swap, so a view does not see a half-built list. The worker gets its own
 * copy of the paths and touches no member, which is why nothing here is locked.
 */
#include "export/ExportPreviewModel.h"

#include "export/SamplesExporter.h"
#include "samples/Sample.h"
#include "samples/SampleListModel.h"

#include <QHash>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

ExportPreviewModel::ExportPreviewModel(
    SamplesExporter* exporter, SampleListModel* sampleListModel, QObject* parent)
    : QAbstractListModel(parent), m_exporter(exporter), m_sampleListModel(sampleListModel)
{
    // A zero interval fires once per turn of the event loop, so input and painting get their share
    // between two slices.
    m_step.setInterval(0);
    connect(&m_step, &QTimer::timeout, this, &ExportPreviewModel::nameNextSamples);
    connect(&m_existence, &QFutureWatcherBase::finished, this, &ExportPreviewModel::applyExistence);
    if (m_exporter) {
        // Announced for anything a file name is made from, the choice of samples included.
        connect(
            m_exporter, &SamplesExporter::nameConflictsChanged, this, &ExportPreviewModel::restart);
        // An export creates files, a failed one some of them.
        connect(m_exporter, &SamplesExporter::exportSuccess, this, &ExportPreviewModel::restart);
        connect(m_exporter, &SamplesExporter::exportError, this, &ExportPreviewModel::restart);
    }
}

int ExportPreviewModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ExportPreviewModel::data(const QModelIndex& index, int role) const
{
    // Rejects an invalid index, one of another model, one past the last row and one with a parent,
    // so the at() below stays in range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row& row = m_rows.at(index.row());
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

// Rows are kept while inactive. An existence check already under way is left to finish and is
// still applied, unless a restart has made it outdated meanwhile.
void ExportPreviewModel::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    emit activeChanged(active);
    if (!active) {
        // A pass cut short is taken up from the start when shown again.
        if (m_step.isActive()) {
            m_step.stop();
            m_stale = true;
        }
        return;
    }
    if (m_stale)
        restart();
}

void ExportPreviewModel::restart()
{
    // Raised even when the pass is then put off, so that a check still running for the old rows is
    // ignored when it finishes.
    ++m_pass;
    m_pending.clear();
    m_nextSample = 0;
    // Stays set while inactive too: the rows are out of date until a later pass has gone through
    // applyExistence().
    setBusy(true);
    if (!m_active || !m_exporter || !m_sampleListModel) {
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
    // With 1200 samples the slices end at 500, 1000 and 1200, and the third one publishes. An
    // empty list publishes no rows on the first turn.
    const qsizetype end = std::min(samples.size(), m_nextSample + samplesPerStep);
    for (qsizetype i = m_nextSample; i < end; ++i) {
        const Sample* sample = samples.at(i);
        if (!sample->toExport())
            continue;
        Row row;
        row.path = m_exporter->filePathForSample(*sample);
        row.fileName = row.path.mid(row.path.lastIndexOf(u'/') + 1);
        row.sampleName = sample->name();
        // The row in the full sample list. It differs from the row in this model as soon as an
        // earlier sample is not chosen.
        row.sampleRow = int(i);
        m_pending.append(std::move(row));
    }
    m_nextSample = end;
    if (end < samples.size())
        return;
    m_step.stop();
    publish();
}

void ExportPreviewModel::publish()
{
    // Until the folder has been looked at again, a name keeps the mark it had.
    QHash<QString, bool> existed;
    // Must be read before m_rows is replaced below. Without it each pass would clear the marks and
    // set them again a moment later, and they would flicker.
    for (const Row& row : std::as_const(m_rows))
        existed.insert(row.path, row.exists);
    QList<QString> paths;
    paths.reserve(m_pending.size());
    for (Row& row : m_pending) {
        row.exists = existed.value(row.path, false);
        paths.append(row.path);
    }
    QVariantList conflicts;
    // The groups hold positions in paths, which match those in m_pending because both were filled
    // in the same order.
    for (const QList<qsizetype>& group : SamplesExporter::sharedPaths(paths)) {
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
    endResetModel();
    if (m_rows.size() != previousCount)
        emit countChanged();
    // Counted after the swap and announced once for both counts. The count of existing files is
    // provisional here, as it rests on the carried-over marks.
    m_sharedCount = int(
        std::count_if(m_rows.cbegin(), m_rows.cend(), [](const Row& row) { return row.shared; }));
    m_existingCount = int(
        std::count_if(m_rows.cbegin(), m_rows.cend(), [](const Row& row) { return row.exists; }));
    emit marksChanged();
    if (conflicts != m_conflicts) {
        m_conflicts = conflicts;
        emit conflictsChanged();
    }

    // Looking at the folder can block (a network share, a sleeping disk): not on this thread.
    m_existencePass = m_pass;
    m_existence.setFuture(QtConcurrent::run([paths]() {
        QList<bool> exists;
        exists.reserve(paths.size());
        for (const QString& path : paths)
            exists.append(SamplesExporter::isPathOccupied(path));
        return exists;
    }));
}

void ExportPreviewModel::applyExistence()
{
    // A change that came after publish() has raised m_pass. The model then stays busy, and the
    // newer pass brings its own check.
    if (m_existencePass != m_pass || m_existence.isCanceled())
        return;
    const QList<bool> exists = m_existence.result();
    if (exists.size() != m_rows.size())
        return;
    // The answers carry no path, so position alone ties them to the rows. That holds because
    // m_rows is replaced only in publish(), which also starts a new check.
    for (qsizetype i = 0; i < m_rows.size(); ++i)
        m_rows[i].exists = exists.at(i);
    if (!m_rows.isEmpty())
        emit dataChanged(index(0), index(int(m_rows.size()) - 1), { ExistsRole });
    m_existingCount = int(std::count(exists.cbegin(), exists.cend(), true));
    emit marksChanged();
    setBusy(false);
}

void ExportPreviewModel::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    emit busyChanged();
}
