#pragma once

#include "export/FileNameTemplate.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QThread>
#include <QTimer>
#include <QVariantList>

#include <optional>

class SampleListModel;

// The files an export would write, one row per sample chosen for export in list order, each
// marked when a file of that name is already in the export folder or when another chosen
// sample would write the same file. This is the one place where both are found out; the
// exporter decides from a pass it asks for. Recomputed whenever anything a name is made from
// changes, while active: the names a slice of samples per event-loop turn, then the folder
// (its case rule, the names as stored, what exists, the free space) on a worker thread, so the
// window stays responsive with thousands of regions and a slow folder.
class ExportPreviewModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(int existingCount READ existingCount NOTIFY marksChanged)
    Q_PROPERTY(int sharedCount READ sharedCount NOTIFY marksChanged)
    // Files that several chosen samples would be written to, one map per file with "fileName"
    // (without the folder), "names" and "rows" of the samples, in list order.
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

    // What every name of a pass is made from, besides the samples.
    struct Naming
    {
        FileNameTemplate fileNameTemplate;
        FileNameTemplate::Source source;
        QString folder;
        QString extension;
    };

    // One file of the export.
    struct File
    {
        // Empty when the template gives this sample no name.
        QString path;
        QString fileName;
        QString sampleName;
        int sampleRow = 0;
        bool exists = false;
        bool shared = false;
    };

    // What the folder said in a pass.
    struct Folder
    {
        bool caseInsensitive = false;
        // -1 when unknown (a folder that does not exist, a file system that does not say).
        qint64 bytesAvailable = -1;
        // Indices in files of the files given two or more times, one group per stored name, in
        // the order of its first file.
        QList<QList<qsizetype>> sharedGroups;
        QList<bool> exists;
        // The folder could not be looked at: its thread could not be had (memory is short).
        bool unknown = false;
    };

    // Samples named per event-loop turn.
    static constexpr int samplesPerStep = 500;

    // Not owned; must outlive the model.
    explicit ExportPreviewModel(SampleListModel* sampleListModel, QObject* parent = nullptr);
    ~ExportPreviewModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Replaces what names are made from and starts a new pass.
    void setNaming(const Naming& naming);
    // Starts a new pass now, active or not, that looks at the folder again; checked follows
    // when it is complete.
    Q_INVOKABLE void refresh();

    // Inactive, nothing is computed (unless asked by refresh); becoming active brings the rows
    // up to date.
    bool active() const { return m_active; }
    void setActive(bool active);
    // The rows or their marks are still being computed.
    bool busy() const { return m_busy; }
    int count() const { return int(m_rows.size()); }
    int existingCount() const { return m_existingCount; }
    int sharedCount() const { return m_sharedCount; }
    QVariantList conflicts() const { return m_conflicts; }
    // As of the last complete pass.
    const QList<File>& files() const { return m_rows; }
    const Folder& folder() const { return m_folder; }

    // What the folder says about the files at paths, its case rule probed unless given: done
    // on a worker, as it can block.
    static Folder lookAt(const QString& folder, const QList<QString>& paths,
        std::optional<bool> caseInsensitive = std::nullopt);
    // Whether the folder at path takes two names that differ only in case for one file;
    // false when it cannot be told (a folder that cannot be written to).
    static bool isCaseInsensitive(const QString& folder);

signals:
    void activeChanged(bool active);
    void busyChanged();
    void countChanged();
    void marksChanged();
    void conflictsChanged();
    // A pass is complete: the rows and the folder's state match the samples as they are.
    void checked();

private:
    void restart();
    void nameNextSamples();
    void lookAtFolder();
    void publish(quint64 pass, Folder folder);
    void setBusy(bool busy);

    SampleListModel* m_sampleListModel;
    Naming m_naming;
    bool m_active = false;
    // Asked for by refresh: computed even while inactive.
    bool m_forced = false;
    // Something changed while inactive: the rows are out of date until it becomes active.
    bool m_stale = true;
    bool m_busy = true;
    QTimer m_step;
    qsizetype m_nextSample = 0;
    QList<File> m_pending;
    QList<File> m_rows;
    Folder m_folder;
    // The folder whose case rule m_folder holds.
    QString m_probedFolder;
    int m_existingCount = 0;
    int m_sharedCount = 0;
    QVariantList m_conflicts;
    // Each pass is numbered; a folder look finishing for an older one is ignored.
    quint64 m_pass = 0;
    // A folder can take long to answer (a network share, a sleeping disk), so it is looked at
    // on a thread of its own, which lives as long as the model.
    QThread m_lookThread;
    QObject m_looker;
    int m_looksInFlight = 0;
};
