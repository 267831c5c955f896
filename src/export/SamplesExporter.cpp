#include "export/SamplesExporter.h"

#include "core/data/AudioModel.h"
#include "export/ChannelResampler.h"
#include "export/ExportFileSize.h"
#include "export/ExportFormats.h"
#include "export/ExportJob.h"
#include "export/ExportMetadata.h"
#include "samples/Sample.h"
#include "samples/SampleListModel.h"
#include "settings/OndrelleSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QPointer>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <optional>
#include <thread>
#include <vector>

namespace {

// Two channels, one of the libsndfile format word's subtypes for each.
constexpr int ExportChannels = 2;

QString sizeText(qint64 bytes)
{
    return QLocale().formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
}

} // namespace

SamplesExporter::SamplesExporter(
    SampleListModel* sampleListModel, AudioModel* audioModel, QObject* parent)
    : QObject(parent)
    , m_sampleListModel(sampleListModel)
    , m_audioModel(audioModel)
    , m_exportSettings(OndrelleSettings::instance()->exportSettings())
{
    // Saved defaults changed anywhere (preferences, another window's "Save as default")
    // replace this window's working copy.
    connect(m_exportSettings, &ExportSettings::formatChanged, this, &SamplesExporter::setFormat);
    connect(m_exportSettings, &ExportSettings::filenameTemplateChanged, this,
        &SamplesExporter::setFilenameTemplate);
    connect(m_exportSettings, &ExportSettings::sampleRateChanged, this,
        &SamplesExporter::setSampleRate);

    setSampleRate(m_exportSettings->sampleRate());
    setFormat(m_exportSettings->format());
    setFilenameTemplate(m_exportSettings->filenameTemplate());

    if (m_sampleListModel) {
        connect(m_sampleListModel, &SampleListModel::selectedSampleDataChanged, this,
            &SamplesExporter::notifyCanExport);
        connect(m_sampleListModel, &SampleListModel::selectedSampleChanged, this,
            &SamplesExporter::notifyCanExport);
        connect(m_sampleListModel, &SampleListModel::exportStateChanged, this,
            &SamplesExporter::notifyCanExport);
    }
    if (m_audioModel) {
        connect(m_audioModel, &AudioModel::metadataChanged, this,
            &SamplesExporter::initExportDirectory);
    }
    initExportDirectory();

    // Often enough for a smooth bar, seldom enough to cost nothing.
    m_progressTimer.setInterval(50);
    connect(&m_progressTimer, &QTimer::timeout, this, &SamplesExporter::updateProgress);
    m_preview = new ExportPreviewModel(m_sampleListModel, this);
    connect(m_preview, &ExportPreviewModel::checked, this, &SamplesExporter::handleFilesChecked);
    connect(this, &SamplesExporter::nameConflictsChanged, m_preview,
        [this] { m_preview->setNaming(naming()); });
    connectNameSources();
    m_preview->setNaming(naming());
}

SamplesExporter::~SamplesExporter()
{
    if (m_thread) {
        m_job->cancel();
        m_thread->wait();
    }
}

void SamplesExporter::connectNameSources()
{
    connect(this, &SamplesExporter::formatChanged, this, &SamplesExporter::nameConflictsChanged);
    connect(this, &SamplesExporter::filenameTemplateChanged, this,
        &SamplesExporter::nameConflictsChanged);
    connect(
        this, &SamplesExporter::sampleRateChanged, this, &SamplesExporter::nameConflictsChanged);
    connect(this, &SamplesExporter::exportDirectoryChanged, this,
        &SamplesExporter::nameConflictsChanged);
    if (m_audioModel) {
        // The file name and the rate feed {filename} and {duration}.
        connect(m_audioModel, &AudioModel::metadataChanged, this,
            &SamplesExporter::nameConflictsChanged);
    }
    if (!m_sampleListModel)
        return;
    connect(m_sampleListModel, &QAbstractItemModel::dataChanged, this,
        [this](const QModelIndex&, const QModelIndex&, const QList<int>& roles) {
            // Becoming exported changes no name.
            if (roles != QList<int> { SampleListModel::ExportedRole })
                emit nameConflictsChanged();
        });
    connect(m_sampleListModel, &QAbstractItemModel::rowsInserted, this,
        &SamplesExporter::nameConflictsChanged);
    connect(m_sampleListModel, &QAbstractItemModel::rowsRemoved, this,
        &SamplesExporter::nameConflictsChanged);
    connect(m_sampleListModel, &QAbstractItemModel::modelReset, this,
        &SamplesExporter::nameConflictsChanged);
}

void SamplesExporter::setFormat(ExportSettings::Format format)
{
    if (format == m_format)
        return;
    m_format = format;
    emit formatChanged(format);
    emit settingsChanged(modifiedSettings());
}

void SamplesExporter::setFilenameTemplate(const QString& filenameTemplate)
{
    if (filenameTemplate == m_filenameTemplate)
        return;
    m_filenameTemplate = filenameTemplate;
    m_template = FileNameTemplate(filenameTemplate);
    emit filenameTemplateChanged(filenameTemplate);
    emit settingsChanged(modifiedSettings());
}

void SamplesExporter::setSampleRate(int sampleRate)
{
    if (sampleRate == m_sampleRate)
        return;
    m_sampleRate = sampleRate;
    emit sampleRateChanged(sampleRate);
    emit settingsChanged(modifiedSettings());
}

bool SamplesExporter::modifiedSettings() const
{
    return m_exportSettings->sampleRate() != m_sampleRate || m_exportSettings->format() != m_format
        || m_exportSettings->filenameTemplate() != m_filenameTemplate;
}

void SamplesExporter::setExportDirectory(const QString& path)
{
    m_exportDirectory = path;
    emit exportDirectoryChanged(path);
}

QUrl SamplesExporter::exportDirectoryUrl() const { return QUrl::fromLocalFile(m_exportDirectory); }

void SamplesExporter::setExportDirectoryUrl(const QUrl& url)
{
    setExportDirectory(url.toLocalFile());
}

bool SamplesExporter::canExport() const
{
    if (!m_sampleListModel)
        return false;
    const QList<Sample*>& samples = m_sampleListModel->samples();
    return std::any_of(
        samples.cbegin(), samples.cend(), [](const Sample* sample) { return sample->toExport(); });
}

FileNameTemplate::Source SamplesExporter::nameSource() const
{
    FileNameTemplate::Source source;
    source.outputRate = m_sampleRate;
    if (m_audioModel) {
        source.audioBaseName = m_audioModel->baseFilename();
        source.audioRate = m_audioModel->sampleRate();
    }
    return source;
}

ExportPreviewModel::Naming SamplesExporter::naming() const
{
    return { m_template, nameSource(), m_exportDirectory, ExportFormats::extension(m_format) };
}

QString SamplesExporter::filePathForSample(const Sample& sample) const
{
    const QString baseName = m_template.baseName(sample, nameSource());
    if (baseName.isEmpty())
        return QString();
    return QDir::cleanPath(
        QDir(m_exportDirectory)
            .absoluteFilePath(baseName + u'.' + ExportFormats::extension(m_format)));
}

void SamplesExporter::resetSettings()
{
    setSampleRate(m_exportSettings->sampleRate());
    setFormat(m_exportSettings->format());
    setFilenameTemplate(m_exportSettings->filenameTemplate());
}

void SamplesExporter::saveSettings()
{
    // The group's setters write and announce only real changes, and refuse rates other
    // than 44100 and 48000; their signals bring every window's working copy along.
    m_exportSettings->setSampleRate(m_sampleRate);
    m_exportSettings->setFormat(m_format);
    m_exportSettings->setFilenameTemplate(m_filenameTemplate);
    // A rate that cannot be saved keeps the working copy modified; say so rather than
    // claim it matches the defaults.
    emit settingsChanged(modifiedSettings());
}

QString SamplesExporter::templatePlaceholdersDescription() const
{
    return FileNameTemplate::description();
}

void SamplesExporter::exportSamples(bool overwriteExisting)
{
    if (exporting())
        return;
    if (!canExport()) {
        emit exportError(tr("No sample selected"));
        return;
    }
    // The names, the folder and its free space as they are now, not as the window last
    // showed them: a pass of the preview, which looks at the folder off this thread.
    m_checking = true;
    m_overwriteExisting = overwriteExisting;
    emit exportingChanged(true);
    m_preview->refresh();
}

void SamplesExporter::handleFilesChecked()
{
    if (!m_checking)
        return;
    m_checking = false;
    const QString refused = refusal();
    if (!refused.isEmpty()) {
        emit exportingChanged(false);
        emit exportError(refused);
        return;
    }
    startJob();
}

QString SamplesExporter::refusal() const
{
    const QList<ExportPreviewModel::File>& files = m_preview->files();
    const ExportPreviewModel::Folder& folder = m_preview->folder();
    const QList<Sample*>& samples = m_sampleListModel->samples();
    for (const ExportPreviewModel::File& file : files) {
        if (file.path.isEmpty()) {
            return tr("The filename template \"%1\" gives %2 an empty file name.")
                .arg(m_filenameTemplate, file.sampleName);
        }
    }
    // Writing both would keep only the last one's file while every one of them counted as
    // exported.
    if (!folder.sharedGroups.isEmpty()) {
        const QList<qsizetype>& first = folder.sharedGroups.first();
        QStringList names;
        for (const qsizetype index : first)
            names << files.at(index).sampleName;
        return tr("Several samples would be written to the same file %1: %2")
            .arg(files.at(first.first()).path, names.join(QStringLiteral(", ")));
    }

    // Sizes in frames of the output, so a low-rate source exported at a high rate counts what
    // is written, not what is read.
    const int formatWord = ExportFormats::sndfileFormat(m_format);
    const qint64 available = audioFrames();
    const int audioRate = m_audioModel ? m_audioModel->sampleRate() : 0;
    qint64 needed = 0;
    for (const ExportPreviewModel::File& file : files) {
        if (file.exists && !m_overwriteExisting)
            continue;
        const Sample* sample = samples.value(file.sampleRow);
        if (!sample)
            continue;
        const auto [first, last] = audibleFrames(*sample, available);
        if (first >= last)
            continue;
        const qint64 frames = audioRate == m_sampleRate
            ? last - first
            : ChannelResampler::outputFrames(last - first, audioRate, m_sampleRate);
        const qint64 bytes = ExportFileSize::estimate(formatWord, ExportChannels, frames);
        if (bytes < 0)
            continue;
        const qint64 limit = ExportFileSize::limit(formatWord);
        if (limit >= 0 && bytes > limit) {
            return tr("%1 cannot be exported in this format: its file would take %2, more than "
                      "the %3 the format can hold.")
                .arg(file.sampleName, sizeText(bytes), sizeText(limit));
        }
        // A file replaced gives back its room.
        needed += bytes - (file.exists ? file.existingBytes : 0);
        if (folder.bytesAvailable >= 0 && needed > folder.bytesAvailable) {
            return tr("Not enough free space to export %1: the files up to it take %2, and the "
                      "export folder has %3 free.")
                .arg(file.sampleName, sizeText(needed), sizeText(folder.bytesAvailable));
        }
    }
    return QString();
}

void SamplesExporter::startJob()
{
    // The audio blocks are immutable and shared: the job holds them as they are now, whatever
    // the model does meanwhile.
    const QSharedPointer<const QList<float>> left
        = m_audioModel ? m_audioModel->leftWaveform() : nullptr;
    const QSharedPointer<const QList<float>> right
        = m_audioModel ? m_audioModel->rightWaveform() : nullptr;
    const qint64 available = (left && right) ? std::min(left->size(), right->size()) : 0;
    ExportJob::Settings settings;
    settings.audioRate = m_audioModel ? m_audioModel->sampleRate() : 0;
    settings.outputRate = m_sampleRate;
    settings.formatWord = ExportFormats::sndfileFormat(m_format);
    settings.overwriteExisting = m_overwriteExisting;
    const bool withMetadata = m_exportSettings->writeLoopMetadata();
    settings.divisor = levelDivisor();

    // Copies of the regions, so that edits made during the export change no file; the paths
    // are the ones the preview showed and checked.
    QList<ExportJob::Region> regions;
    m_exportedSamples.clear();
    const QList<Sample*>& samples = m_sampleListModel->samples();
    for (const ExportPreviewModel::File& file : m_preview->files()) {
        Sample* sample = samples.value(file.sampleRow);
        if (!sample || (file.exists && !m_overwriteExisting))
            continue;
        // A region entirely outside the audio is skipped.
        const auto [first, last] = audibleFrames(*sample, available);
        if (first >= last)
            continue;
        regions.append({ file.path, first, last,
            withMetadata ? std::make_optional(metadataFor(*sample)) : std::nullopt });
        m_exportedSamples.append(
            { sample, sample->name(), sample->start(), sample->duration(), sample->bpm() });
    }

    m_job = std::make_unique<ExportJob>(std::move(regions), left, right, settings);
    connect(m_job.get(), &ExportJob::regionWritten, this, &SamplesExporter::handleRegionWritten,
        Qt::QueuedConnection);
    m_thread.reset(QThread::create([job = m_job.get()] { job->run(); }));
    m_thread->setObjectName(QStringLiteral("export"));
    // Queued after every regionWritten of the job, so the marks are set before the outcome.
    connect(m_thread.get(), &QThread::finished, this, &SamplesExporter::handleExportFinished,
        Qt::QueuedConnection);
    m_progress = 0.0;
    m_regionsDone = 0;
    m_regionCount = m_job->regionCount();
    emit progressChanged();
    m_progressTimer.start();
    m_thread->start();
}

qint64 SamplesExporter::audioFrames() const
{
    if (!m_audioModel)
        return 0;
    const QSharedPointer<const QList<float>> left = m_audioModel->leftWaveform();
    const QSharedPointer<const QList<float>> right = m_audioModel->rightWaveform();
    return (left && right) ? std::min(left->size(), right->size()) : 0;
}

std::pair<qint64, qint64> SamplesExporter::audibleFrames(const Sample& sample, qint64 audioFrames)
{
    // The tempo rules can stretch a region past the last frame; only the frames that exist
    // are exported.
    if (sample.duration() <= 0)
        return { 0, 0 };
    const qint64 first = std::max<qint64>(sample.start(), 0);
    const qint64 last = sample.start() > audioFrames - sample.duration()
        ? audioFrames
        : sample.start() + sample.duration();
    return { first, last };
}

void SamplesExporter::cancelExport()
{
    if (m_checking) {
        m_checking = false;
        emit exportingChanged(false);
        emit exportCancelled(0);
        return;
    }
    if (m_job)
        m_job->cancel();
}

void SamplesExporter::updateProgress()
{
    if (!m_job)
        return;
    const double progress = m_job->progress();
    const int regionsDone = m_job->regionsDone();
    if (progress == m_progress && regionsDone == m_regionsDone)
        return;
    m_progress = progress;
    m_regionsDone = regionsDone;
    emit progressChanged();
}

void SamplesExporter::handleRegionWritten(int index)
{
    if (index < 0 || index >= m_exportedSamples.size())
        return;
    // A sample removed meanwhile has nothing to mark; one edited meanwhile no longer matches
    // the file, which was cut from it as it was.
    const ExportedSample& copy = m_exportedSamples.at(index);
    Sample* sample = copy.sample;
    if (!sample || sample->name() != copy.name || sample->start() != copy.start
        || sample->duration() != copy.duration || sample->bpm() != copy.bpm)
        return;
    sample->setExported(true);
}

void SamplesExporter::handleExportFinished()
{
    if (!m_thread)
        return;
    m_thread->wait();
    m_progressTimer.stop();
    const std::unique_ptr<ExportJob> job = std::move(m_job);
    m_thread.reset();
    m_exportedSamples.clear();

    if (job->outcome() == ExportJob::Completed) {
        m_progress = 1.0;
        m_regionsDone = job->regionCount();
    } else {
        m_progress = job->progress();
        m_regionsDone = job->regionsDone();
    }
    emit progressChanged();
    emit exportingChanged(false);
    // An export creates files, a failed one some of them.
    m_preview->setNaming(naming());

    switch (job->outcome()) {
    case ExportJob::Completed:
        emit exportSuccess(job->writtenCount());
        break;
    case ExportJob::Cancelled:
        emit exportCancelled(job->writtenCount());
        break;
    case ExportJob::WriteFailed:
        emit exportError(tr("Failed to write file: %1").arg(job->failure()));
        break;
    case ExportJob::ResamplingFailed:
        emit exportError(tr("Resampling failed: %1").arg(job->failure()));
        break;
    }
}

float SamplesExporter::levelDivisor() const
{
    if (!m_audioModel || m_exportSettings->keepSourceLevel())
        return 1.0f;
    return m_audioModel->peak();
}

ExportMetadata SamplesExporter::metadataFor(const Sample& sample) const
{
    ExportMetadata metadata;
    metadata.title = sample.name();
    if (m_audioModel)
        metadata.comment = QFileInfo(m_audioModel->filename()).fileName();
    if (sample.durationMode() != Sample::FreeDuration) {
        metadata.bpm = sample.bpm();
        metadata.beatCount = sample.beatCount();
    }
    return metadata;
}

bool SamplesExporter::hasFileConflicts() const
{
    return !m_preview->busy() && m_preview->existingCount() > 0;
}

void SamplesExporter::initExportDirectory()
{
    const QString filename = m_audioModel ? m_audioModel->filename() : QString();
    if (!filename.isEmpty())
        setExportDirectory(QFileInfo(filename).absolutePath());
    else
        setExportDirectory(QStandardPaths::writableLocation(QStandardPaths::HomeLocation));
}

void SamplesExporter::notifyCanExport() { emit canExportChanged(canExport()); }
