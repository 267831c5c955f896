#pragma once

#include "export/ExportPreviewModel.h"
#include "export/FileNameTemplate.h"
#include "settings/ExportSettings.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QVariantList>

#include <memory>
#include <utility>

class AudioModel;
class ExportJob;
struct ExportMetadata;
class QThread;
class Sample;
class SampleListModel;

// Writes the regions chosen for export of one window's audio to one stereo file each,
// named by a filename template, in an export folder that follows the loaded audio. Keeps
// the window's working copy of the export settings, which starts from and follows the
// saved defaults and can be saved back as them. An export runs on a thread of its own, from
// copies of the regions taken when it starts; its progress, its marks and its outcome come
// back to the exporter's thread.
class SamplesExporter : public QObject
{
    Q_OBJECT
    Q_PROPERTY(ExportSettings::Format format READ format WRITE setFormat NOTIFY formatChanged)
    Q_PROPERTY(QString filenameTemplate READ filenameTemplate WRITE setFilenameTemplate NOTIFY
            filenameTemplateChanged)
    Q_PROPERTY(int sampleRate READ sampleRate WRITE setSampleRate NOTIFY sampleRateChanged)
    Q_PROPERTY(bool modifiedSettings READ modifiedSettings NOTIFY settingsChanged)
    Q_PROPERTY(QString exportDirectory READ exportDirectory WRITE setExportDirectory NOTIFY
            exportDirectoryChanged)
    Q_PROPERTY(QUrl exportDirectoryUrl READ exportDirectoryUrl WRITE setExportDirectoryUrl NOTIFY
            exportDirectoryChanged)
    Q_PROPERTY(bool canExport READ canExport NOTIFY canExportChanged)
    // The files the export would write, for the export window.
    Q_PROPERTY(ExportPreviewModel* preview READ preview CONSTANT)
    Q_PROPERTY(bool exporting READ exporting NOTIFY exportingChanged)
    // The part of the running (or last) export done, 0 to 1, and its regions done of all.
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(int regionsDone READ regionsDone NOTIFY progressChanged)
    Q_PROPERTY(int regionCount READ regionCount NOTIFY progressChanged)
    // The saved seam crossfade, in milliseconds, which every export uses.
    Q_PROPERTY(int seamCrossfadeMs READ seamCrossfadeMs WRITE setSeamCrossfadeMs NOTIFY
            seamCrossfadeChanged)
    // The rows of the chosen samples that start too close to the audio's start for the seam
    // crossfade and are exported without it.
    Q_PROPERTY(
        QVariantList rowsWithoutCrossfade READ rowsWithoutCrossfade NOTIFY seamCrossfadeChanged)

public:
    // Neither model is owned; both must outlive the exporter.
    SamplesExporter(SampleListModel* sampleListModel, AudioModel* audioModel, QObject* parent);
    // Stops a running export and waits for it.
    ~SamplesExporter() override;

    ExportSettings::Format format() const { return m_format; }
    void setFormat(ExportSettings::Format format);
    QString filenameTemplate() const { return m_filenameTemplate; }
    void setFilenameTemplate(const QString& filenameTemplate);
    int sampleRate() const { return m_sampleRate; }
    // Not range-checked; only the rates of ExportSettings::sampleRates() can be saved as the
    // default. ExportSettings::SourceRate exports at the audio's own rate.
    void setSampleRate(int sampleRate);
    // The rate the files are written at: the working rate, or the audio's for SourceRate.
    int outputRate() const;

    // Whether the working copy differs from the saved defaults, read afresh from the store.
    bool modifiedSettings() const;

    QString exportDirectory() const { return m_exportDirectory; }
    // Stored unchecked and announced even when unchanged.
    void setExportDirectory(const QString& path);
    QUrl exportDirectoryUrl() const;
    void setExportDirectoryUrl(const QUrl& url);

    bool canExport() const;
    ExportPreviewModel* preview() const { return m_preview; }

    // From the moment an export is asked for: its files are first checked, then written.
    bool exporting() const { return m_checking || m_thread != nullptr; }
    double progress() const { return m_progress; }
    int regionsDone() const { return m_regionsDone; }
    int regionCount() const { return m_regionCount; }

    int seamCrossfadeMs() const;
    void setSeamCrossfadeMs(int milliseconds);
    QVariantList rowsWithoutCrossfade() const;

    const AudioModel* audioModel() const { return m_audioModel; }

    // The absolute, cleaned path a sample is exported to under the working template, format
    // and export folder; empty when the template gives it no name.
    QString filePathForSample(const Sample& sample) const;

    Q_INVOKABLE void resetSettings();
    Q_INVOKABLE void saveSettings();
    Q_INVOKABLE QString templatePlaceholdersDescription() const;
    // Starts an export and returns; exportSuccess, exportError or exportCancelled ends it.
    // Ignored while one runs. The files are first checked on a pass of the preview: names the
    // template leaves empty, several samples meeting in one file, files that would not fit in
    // the folder's free space or past the format's size limit refuse the whole export before
    // anything is written.
    Q_INVOKABLE void exportSamples(bool overwriteExisting = false);
    // Stops the running export at the end of the block it is converting or writing; the
    // files already written stay, the one being written is dropped.
    Q_INVOKABLE void cancelExport();
    // Whether a chosen file is already there, as the preview's last pass saw the folder; false
    // while a pass is under way (the window waits for its checked signal).
    Q_INVOKABLE bool hasFileConflicts() const;

signals:
    void exportError(const QString& message);
    void exportSuccess(int fileCount);
    // The export was cancelled after fileCount files were written.
    void exportCancelled(int fileCount);
    void exportingChanged(bool exporting);
    void progressChanged();
    void settingsChanged(bool changed);
    void exportDirectoryChanged(const QString& path);
    void canExportChanged(bool canExport);
    // Anything a file name is made from may have changed.
    void nameConflictsChanged();
    // The crossfade's length, or a region's start, may have changed.
    void seamCrossfadeChanged();
    void formatChanged(ExportSettings::Format format);
    void filenameTemplateChanged(const QString& filenameTemplate);
    void sampleRateChanged(int sampleRate);

private slots:
    void initExportDirectory();

private:
    void notifyCanExport();
    void connectNameSources();
    ExportPreviewModel::Naming naming() const;
    FileNameTemplate::Source nameSource() const;
    // The preview's pass asked for by exportSamples is complete: refuses or starts the job.
    void handleFilesChecked();
    // The reason the checked files cannot be written, or an empty string.
    QString refusal() const;
    void startJob();
    qint64 audioFrames() const;
    // A mono source is written mono.
    int outputChannels() const;
    // What the exported frames are divided by: the audio's peak, which brings the blocks to
    // full scale, or 1 when the source level is kept.
    float levelDivisor() const;
    // The frames of the audio the seam crossfade spans, 0 when off.
    qint64 crossfadeFrames() const;
    // The title, source and tempo a sample's file carries.
    ExportMetadata metadataFor(const Sample& sample) const;
    void updateProgress();
    void handleRegionWritten(int index);
    void handleExportFinished();

    // A sample being exported as it was when the export started.
    struct ExportedSample
    {
        QPointer<Sample> sample;
        QString name;
        qint64 start = 0;
        qint64 duration = 0;
        double bpm = 0.0;
    };

    SampleListModel* m_sampleListModel;
    AudioModel* m_audioModel;
    QString m_exportDirectory;
    ExportSettings* m_exportSettings;
    ExportSettings::Format m_format = ExportSettings::Wav;
    QString m_filenameTemplate;
    FileNameTemplate m_template;
    int m_sampleRate = 48000;
    ExportPreviewModel* m_preview = nullptr;

    // Waiting for the preview's pass before an export.
    bool m_checking = false;
    bool m_overwriteExisting = false;
    bool m_seamCrossfadeQueued = false;
    // The running export, if any.
    std::unique_ptr<ExportJob> m_job;
    std::unique_ptr<QThread> m_thread;
    QList<ExportedSample> m_exportedSamples;
    QTimer m_progressTimer;
    double m_progress = 0.0;
    int m_regionsDone = 0;
    int m_regionCount = 0;
};
