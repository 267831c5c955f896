#pragma once

#include <QAbstractListModel>
#include <QFutureWatcher>
#include <QList>
#include <QString>
#include <QTimer>
#include <QVariantList>

class SampleListModel;
class SamplesExporter;

// The files an export would write, one row per sample chosen for export in list order, each
// marked when a file of that name is already in the export folder or when another chosen
// sample would write the same file. Recomputed whenever anything a name is made from
// changes, while active: the names a slice of samples per event-loop turn, the existing files
// on a worker thread, so the window stays responsive with thousands of regions.
class ExportPreviewModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(int existingCount READ existingCount NOTIFY marksChanged)
    Q_PROPERTY(int sharedCount READ sharedCount NOTIFY marksChanged)
    // The exporter's name conflicts as of the last pass, in the form of its nameConflicts.
    Q_PROPERTY(QVariantList conflicts READ conflicts NOTIFY conflictsChanged)

public:
    enum Role {
        FileNameRole = Qt::UserRole + 1,
        SampleNameRole,
        ExistsRole,
        SharedRole,
        // The sample's row in the sample list.
        SampleRowRole,
    };
    Q_ENUM(Role)

    // Samples named per event-loop turn.
    static constexpr int samplesPerStep = 500;

    // Neither object is owned; both must outlive the model.
    ExportPreviewModel(
        SamplesExporter* exporter, SampleListModel* sampleListModel, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Inactive, nothing is computed; becoming active brings the rows up to date.
    bool active() const { return m_active; }
    void setActive(bool active);
    // The rows or their marks are still being computed.
    bool busy() const { return m_busy; }
    int count() const { return int(m_rows.size()); }
    int existingCount() const { return m_existingCount; }
    int sharedCount() const { return m_sharedCount; }
    QVariantList conflicts() const { return m_conflicts; }

signals:
    void activeChanged(bool active);
    void busyChanged();
    void countChanged();
    void marksChanged();
    void conflictsChanged();

private:
    struct Row
    {
        QString path;
        QString fileName;
        QString sampleName;
        int sampleRow = 0;
        bool exists = false;
        bool shared = false;
    };

    void restart();
    void nameNextSamples();
    void publish();
    void applyExistence();
    void setBusy(bool busy);

    SamplesExporter* m_exporter;
    SampleListModel* m_sampleListModel;
    bool m_active = false;
    // Something changed while inactive: the rows are out of date until it becomes active.
    bool m_stale = true;
    bool m_busy = true;
    QTimer m_step;
    qsizetype m_nextSample = 0;
    QList<Row> m_pending;
    QList<Row> m_rows;
    int m_existingCount = 0;
    int m_sharedCount = 0;
    QVariantList m_conflicts;
    // Each pass is numbered; an existence check finishing for an older one is ignored.
    quint64 m_pass = 0;
    quint64 m_existencePass = 0;
    QFutureWatcher<QList<bool>> m_existence;
};
