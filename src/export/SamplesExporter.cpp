#include "export/SamplesExporter.h"

#include "core/audiotypes/AudibleRange.h"
#include "core/data/AudioModel.h"
#include "export/ChannelResampler.h"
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

// Room for the header and the chunks written with the frames (format, cue points, loop and
// tags), far more than they ever take.
constexpr qint64 HeaderAllowance = 64 * 1024;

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
    connect(m_exportSettings, &ExportSettings::seamCrossfadeMsChanged, this,
        &SamplesExporter::seamCrossfadeChanged);
    // Once a turn however many rows changed in it: each reader passes over every region.
    connect(this, &SamplesExporter::nameConflictsChanged, this, [this] {
        if (m_seamCrossfadeQueued)
            return;
        m_seamCrossfadeQueued = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_seamCrossfadeQueued = false;
                emit seamCrossfadeChanged();
            },
            Qt::QueuedConnection);
    });
    m_preview->setNaming(naming());
}

// The thread runs a job owned by this object, so it must have ended before the members go. Waiting
// is short because the job stops at the end of its current block.
SamplesExporter::~SamplesExporter()
{
    if (m_thread) {
        m_job->cancel();
        m_thread->wait();
    }
}

// Gathers whatever can change a file name, or the choice of samples, into the single signal
// nameConflictsChanged, which the preview listens to. A new placeholder that reads from another
// source needs its change signal connected here as well, or the preview keeps old names.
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
    // An empty role list, which in Qt means that anything may have changed, differs from the list
    // tested here and is therefore announced.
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

// The early return also ends the round trip when saveSettings() stores a value and the saved
// settings announce it back. Listeners of settingsChanged learn whether the working copy still
// differs from the saved defaults.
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

int SamplesExporter::outputRate() const
{
    if (m_sampleRate != ExportSettings::SourceRate)
        return m_sampleRate;
    return m_audioModel ? m_audioModel->sampleRate() : 0;
}

bool SamplesExporter::modifiedSettings() const
{
    return m_exportSettings->sampleRate() != m_sampleRate || m_exportSettings->format() != m_format
        || m_exportSettings->filenameTemplate() != m_filenameTemplate;
}

// Announced even when the path is the same, which makes an active preview look at the folder
// again.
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
    source.outputRate = outputRate();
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

// Each setter announces for itself, so listeners can hear that the settings are modified until the
// last differing value is back.
void SamplesExporter::resetSettings()
{
    setSampleRate(m_exportSettings->sampleRate());
    setFormat(m_exportSettings->format());
    setFilenameTemplate(m_exportSettings->filenameTemplate());
}

void SamplesExporter::saveSettings()
{
    // The group's setters write and announce only real changes, and refuse rates they do
    // not offer; their signals bring every window's working copy along.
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
    // libsndfile would refuse each file in turn with a message that names none of this.
    const ExportFormat* format = ExportFormats::find(m_format);
    if (format && !format->acceptsRate(outputRate())) {
        emit exportError(tr("%1 files cannot be written at %2 Hz: choose another sample rate.")
                             .arg(QCoreApplication::translate("ExportFormats", format->name))
                             .arg(outputRate()));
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
    if (folder.unknown && !files.isEmpty())
        return tr("Not enough memory to export %1").arg(files.first().sampleName);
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

    const ExportFormat* format = ExportFormats::find(m_format);
    // The compressed formats' sizes follow from the audio: they are not estimated, and a disk
    // that fills up meanwhile is the writer's error, earlier files kept.
    const qint64 bytesPerFrame
        = format ? qint64(format->bytesPerUncompressedSample()) * outputChannels() : 0;
    if (bytesPerFrame <= 0)
        return QString();

    // Sizes in frames of the output, so a low-rate source exported at a high rate counts what
    // is written, not what is read.
    const qint64 available = audioFrames();
    const int audioRate = m_audioModel ? m_audioModel->sampleRate() : 0;
    qint64 needed = 0;
    for (const ExportPreviewModel::File& file : files) {
        if (file.exists && !m_overwriteExisting)
            continue;
        const Sample* sample = samples.value(file.sampleRow);
        if (!sample)
            continue;
        const AudibleRange audible = audibleRange(sample->start(), sample->duration(), available);
        if (audible.isEmpty())
            continue;
        const qint64 frames = audioRate == outputRate()
            ? audible.last - audible.first
            : ChannelResampler::outputFrames(audible.last - audible.first, audioRate, outputRate());
        const qint64 bytes
            = frames > (std::numeric_limits<qint64>::max() - HeaderAllowance) / bytesPerFrame
            ? std::numeric_limits<qint64>::max()
            : frames * bytesPerFrame + HeaderAllowance;
        if (format->maxBytes > 0 && bytes > format->maxBytes) {
            return tr("%1 cannot be exported in this format: its file would take %2, more than "
                      "the %3 the format can hold.")
                .arg(file.sampleName, sizeText(bytes), sizeText(format->maxBytes));
        }
        // A file replaced gives its room back only once the new one is written and in place,
        // and several are written at once: its room is not counted on.
        needed = needed > std::numeric_limits<qint64>::max() - bytes
            ? std::numeric_limits<qint64>::max()
            : needed + bytes;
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
    const QSharedPointer<const AudioBlock> left
        = m_audioModel ? m_audioModel->leftWaveform() : nullptr;
    const QSharedPointer<const AudioBlock> right
        = m_audioModel ? m_audioModel->rightWaveform() : nullptr;
    const qint64 available = (left && right) ? std::min(left->size(), right->size()) : 0;
    ExportJob::Settings settings;
    settings.audioRate = m_audioModel ? m_audioModel->sampleRate() : 0;
    settings.outputRate = outputRate();
    settings.formatWord = ExportFormats::sndfileFormat(m_format);
    settings.channels = outputChannels();
    settings.oggQuality = m_exportSettings->oggQuality();
    settings.overwriteExisting = m_overwriteExisting;
    const bool withMetadata = m_exportSettings->writeLoopMetadata();
    settings.divisor = levelDivisor();
    settings.dither16 = m_exportSettings->dither16();
    const qint64 crossfade = crossfadeFrames();

    // Copies of the regions, so that edits made during the export change no file; the paths
    // are the ones the preview showed and checked.
    QList<ExportJob::Region> regions;
    m_exportedSamples.clear();
    const QList<Sample*>& samples = m_sampleListModel->samples();
    for (const ExportPreviewModel::File& file : m_preview->files()) {
        Sample* sample = samples.value(file.sampleRow);
        if (!sample || (file.exists && !m_overwriteExisting))
            continue;
        // The tempo rules can stretch a region past the last frame; only the frames that
        // exist are exported, and a region entirely outside the audio is skipped.
        const AudibleRange audible = audibleRange(sample->start(), sample->duration(), available);
        if (audible.isEmpty())
            continue;
        // A region too near the start has no audio before it to cross-fade with.
        regions.append({ file.path, audible.first, audible.last,
            withMetadata ? std::make_optional(metadataFor(*sample)) : std::nullopt, sample->name(),
            audible.first >= crossfade ? crossfade : 0 });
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
    // A thread that cannot be started (memory is short) never finishes either.
    if (!m_thread->isRunning() && !m_thread->isFinished()) {
        const QString name = m_job->regionCount() > 0 ? m_exportedSamples.first().name : QString();
        m_progressTimer.stop();
        m_job.reset();
        m_thread.reset();
        m_exportedSamples.clear();
        emit exportingChanged(false);
        emit exportError(tr("Not enough memory to export %1").arg(name));
    }
}

int SamplesExporter::outputChannels() const
{
    return m_audioModel && m_audioModel->metadata().channelCount == 1 ? 1 : 2;
}

qint64 SamplesExporter::audioFrames() const
{
    if (!m_audioModel)
        return 0;
    const QSharedPointer<const AudioBlock> left = m_audioModel->leftWaveform();
    const QSharedPointer<const AudioBlock> right = m_audioModel->rightWaveform();
    return (left && right) ? std::min(left->size(), right->size()) : 0;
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
    // The job's figures often stand still between two ticks, and listeners are then left alone.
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
    // The tempo is compared exactly, as it was copied unchanged. Any edit to these four values
    // leaves the sample unmarked although its file was written.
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
    case ExportJob::OutOfMemory:
        emit exportError(tr("Not enough memory to export %1").arg(job->failure()));
        break;
    }
}

// A divisor of 1 leaves the source level alone. Otherwise, with a peak of 0.5, a value of 0.25 is
// written as 0.5 and the loudest one as 1.0.
float SamplesExporter::levelDivisor() const
{
    if (!m_audioModel || m_exportSettings->keepSourceLevel())
        return 1.0f;
    return m_audioModel->peak();
}

qint64 SamplesExporter::crossfadeFrames() const
{
    const int rate = m_audioModel ? m_audioModel->sampleRate() : 0;
    return (qint64(m_exportSettings->seamCrossfadeMs()) * rate + 500) / 1000;
}

int SamplesExporter::seamCrossfadeMs() const { return m_exportSettings->seamCrossfadeMs(); }

void SamplesExporter::setSeamCrossfadeMs(int milliseconds)
{
    m_exportSettings->setSeamCrossfadeMs(milliseconds);
}

QVariantList SamplesExporter::rowsWithoutCrossfade() const
{
    QVariantList rows;
    const qint64 crossfade = crossfadeFrames();
    if (!m_sampleListModel || crossfade <= 0)
        return rows;
    const QList<Sample*>& samples = m_sampleListModel->samples();
    for (qsizetype row = 0; row < samples.size(); ++row) {
        if (samples.at(row)->toExport() && samples.at(row)->start() < crossfade)
            rows << int(row);
    }
    return rows;
}

ExportMetadata SamplesExporter::metadataFor(const Sample& sample) const
{
    ExportMetadata metadata;
    // The name as typed, not sanitized as for a file name, since a tag may hold characters that a
    // path may not.
    metadata.title = sample.name();
    if (m_audioModel)
        metadata.comment = QFileInfo(m_audioModel->filename()).fileName();
    // With free duration both values stay 0, so hasTempo() is false and neither a tempo tag nor an
    // acid chunk is written.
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

// Runs at each metadataChanged of the audio model, so a folder chosen by hand lasts until the next
// one. Without a loaded file the home folder is used.
void SamplesExporter::initExportDirectory()
{
    const QString filename = m_audioModel ? m_audioModel->filename() : QString();
    if (!filename.isEmpty())
        setExportDirectory(QFileInfo(filename).absolutePath());
    else
        setExportDirectory(QStandardPaths::writableLocation(QStandardPaths::HomeLocation));
}

// Emitted with the current answer even when it has not changed, as the connected signals do not
// tell whether the choice of samples did.
void SamplesExporter::notifyCanExport() { emit canExportChanged(canExport()); }
