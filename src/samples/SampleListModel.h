#pragma once

#include "core/audiotypes/AudioTypes.h"
#include "core/audiotypes/BeatGrid.h"
#include "samples/Sample.h"

#include <QAbstractListModel>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>

class IAudioAnalysisService;
class IBarPlacement;

// The regions of one window's audio, in display order, with the single selection that the
// editor and the player follow and the export choice summarised over all regions.
class SampleListModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(
        int selectedIndex READ selectedIndex WRITE setSelectedIndex NOTIFY selectedIndexChanged)
    Q_PROPERTY(Sample* selectedSample READ selectedSample NOTIFY selectedSampleChanged)
    Q_PROPERTY(bool hasSelectedSample READ hasSelectedSample NOTIFY selectedSampleChanged)
    Q_PROPERTY(bool hasUnsavedSamples READ hasUnsavedSamples NOTIFY statusChanged)
    Q_PROPERTY(bool hasUnexportedSamples READ hasUnexportedSamples NOTIFY statusChanged)
    Q_PROPERTY(bool empty READ empty NOTIFY statusChanged)
    Q_PROPERTY(bool toExportAll READ toExportAll WRITE setToExportAll NOTIFY exportStateChanged)
    Q_PROPERTY(Qt::CheckState exportState READ exportState NOTIFY exportStateChanged)
    Q_PROPERTY(bool toExportUnexported READ toExportUnexported WRITE setToExportUnexported NOTIFY
            exportStateChanged)
    Q_PROPERTY(
        Qt::CheckState exportUnexportedState READ exportUnexportedState NOTIFY exportStateChanged)

public:
    enum Roles {
        NameRole = Qt::UserRole + 1,
        DurationRole,
        BpmRole,
        BeatCountRole,
        SavedRole,
        LoopsPerMinuteRole,
        ToExportRole,
        ExportedRole,
        // The row's Sample::DurationMode: a free length has no tempo figures to show.
        DurationModeRole,
    };
    Q_ENUM(Roles)

    explicit SampleListModel(QObject* parent = nullptr);
    ~SampleListModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QHash<int, QByteArray> roleNames() const override;

    int selectedIndex() const { return m_selectedIndex; }
    void setSelectedIndex(int index);
    Sample* selectedSample() const;
    bool hasSelectedSample() const;

    Q_INVOKABLE bool hasUnsavedSamples() const;
    Q_INVOKABLE bool hasUnexportedSamples() const;
    Q_INVOKABLE bool empty() const;
    // A row's beat count as the region editor shows it.
    Q_INVOKABLE QString formatBeatCount(double beats) const;
    // The same with its unit, as the list's rows show it (Sample::beatsText).
    Q_INVOKABLE QString formatBeats(double beats) const { return Sample::beatsText(beats); }

    bool toExportAll() const;
    void setToExportAll(bool toExport);
    Qt::CheckState exportState() const;
    bool toExportUnexported() const;
    void setToExportUnexported(bool toExport);
    Qt::CheckState exportUnexportedState() const;

    // On the bar nearest pos when the bar placement gives one, otherwise at pos.
    Q_INVOKABLE void addSample(qint64 pos);
    // Appends the loops in their order, named "Loop 1", "Loop 2", ..., each at its own tempo,
    // and selects the first; one edit for the history.
    void addLoops(const QList<LoopProposal>& loops);
    Q_INVOKABLE void duplicateSample(int index);
    Q_INVOKABLE void removeSample(int index);
    Q_INVOKABLE void focusOnSample(int index, bool select = true);
    Q_INVOKABLE void focusOnSelectedSample();

    // The rows in display order; the model keeps ownership.
    const QList<Sample*>& samples() const { return m_samples; }
    // The sample at row, or null when row is not a row.
    Sample* sampleAt(int row) const;
    // The row of the sample with this identity (Sample::identity), or -1.
    int rowOfIdentity(quint64 identity) const;
    // Puts a region back at row (clamped to the list) from its toJson state, under the
    // identity it had, for the edit history; it is unsaved and not selected.
    Sample* restoreSample(int row, const QJsonObject& state, quint64 identity);

    const AudioMetadata& audioMetadata() const { return m_metadata; }
    // Empties the list for newly arrived audio whose sample rate new samples take.
    void resetForAudio(const AudioMetadata& metadata);
    // The decoded length once the load has finished: new regions stay inside it.
    void setAudioFrameCount(qint64 frames) { m_audioFrames = frames; }

    QJsonObject toJson() const;
    void fromJson(const QJsonObject& object);
    // The same in steps, so that a large list never holds the event loop: fromJson of an object
    // without samples empties the list, each appendFromJson adds count of the sample objects
    // from first as one insertion, and selectFromJson then applies the selected index.
    void appendFromJson(const QJsonArray& samples, qsizetype first, qsizetype count);
    void selectFromJson(const QJsonObject& object);
    // Rows being inserted by appendFromJson: samples as the session file holds them, not an
    // edit.
    bool insertingReadSamples() const { return m_insertingReadSamples; }

    IAudioAnalysisService* analysisService() const { return m_analysisService; }
    // Not owned. Given to every region the model creates or reads.
    void setAnalysisService(IAudioAnalysisService* service) { m_analysisService = service; }
    // Not owned; may be null.
    void setBarPlacement(const IBarPlacement* placement) { m_barPlacement = placement; }

public slots:
    void handleSavedSession();

signals:
    void selectedIndexChanged();
    void selectedSampleChanged();
    void selectedSampleDataChanged();
    void requestFocusOnSample(const Sample& sample);
    void exportStateChanged();
    // The list's status (unsaved, unexported, empty) may have changed. Kept apart from the
    // selection's signal: an export tick or a save is no new selection to play or redraw.
    void statusChanged();
    // Announced before an edit of the list itself, see SampleEdit.
    void editRequested(SampleEdit edit);

private:
    // Called with the region that changed: looking it up through sender() walks every
    // connection to this list, four per region.
    void handleSampleDataChanged(Sample* sample);
    void handleSampleToExportChanged(Sample* sample);
    bool isRow(int index) const;
    void connectSample(Sample* sample);
    void deleteAllSamples();
    void appendSamples(const QJsonArray& samples, qsizetype first, qsizetype count);
    // The row the object's "selectedSampleIndex" names, or -1 for none.
    int selectionIn(const QJsonObject& object) const;
    // Sets toExport on every sample (or only the unexported ones) whose choice differs.
    void setToExportWhere(bool toExport, bool onlyUnexported);
    void fitIntoAudio(Sample* sample) const;
    // A fresh region in the beat-count mode holding exactly length frames and beats beats.
    Sample* makeTempoRegion(qint64 start, qint64 length, double beats);

    QList<Sample*> m_samples;
    bool m_insertingReadSamples = false;
    bool m_batchingExport = false;
    int m_selectedIndex = -1;
    AudioMetadata m_metadata;
    // 0 while unknown: nothing is fitted then.
    qint64 m_audioFrames = 0;
    IAudioAnalysisService* m_analysisService = nullptr;
    const IBarPlacement* m_barPlacement = nullptr;
    quint64 m_lastIdentity = 0;
};
