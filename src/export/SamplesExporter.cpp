#include "export/SamplesExporter.h"

#include "core/audiotypes/AudibleRange.h"
#include "core/audiotypes/DurationFormat.h"
#include "core/data/AudioModel.h"
#include "export/ExportFormats.h"
#include "export/ExportJob.h"
#include "export/ExportMetadata.h"
#include "export/FileNameRules.h"
#include "samples/Sample.h"
#include "samples/SampleListModel.h"
#include "settings/OndrelleSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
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

QString noTempo() { return QStringLiteral("no"); }

// Truncation toward zero, kept defined for a tempo outside the 32-bit range (a region
// read from a session file can have any length).
qint32 truncatedBpm(double bpm)
{
    if (std::isnan(bpm))
        return 0;
    const double truncated = std::trunc(bpm);
    if (truncated >= static_cast<double>(std::numeric_limits<qint32>::max()))
        return std::numeric_limits<qint32>::max();
    if (truncated <= static_cast<double>(std::numeric_limits<qint32>::min()))
        return std::numeric_limits<qint32>::min();
    return static_cast<qint32>(truncated);
}

} // namespace

const QList<SamplesExporter::Placeholder>& SamplesExporter::placeholders()
{
    static const QList<Placeholder> table {
        { QStringLiteral("name"), QT_TRANSLATE_NOOP("SamplesExporter", "Sample name"),
            [](const Sample& sample, const SamplesExporter&) { return sample.name(); } },
        { QStringLiteral("bpm"), QT_TRANSLATE_NOOP("SamplesExporter", "BPM"),
            [](const Sample& sample, const SamplesExporter&) {
                if (sample.durationMode() == Sample::FreeDuration)
                    return noTempo();
                return QString::number(sample.roundedBpm(3), 'g', 6);
            } },
        { QStringLiteral("ibpm"), QT_TRANSLATE_NOOP("SamplesExporter", "Integer BPM"),
            [](const Sample& sample, const SamplesExporter&) {
                if (sample.durationMode() == Sample::FreeDuration)
                    return noTempo();
                return QString::number(truncatedBpm(sample.bpm()));
            } },
        { QStringLiteral("filename"),
            QT_TRANSLATE_NOOP("SamplesExporter", "Input file name (without extension)"),
            [](const Sample&, const SamplesExporter& exporter) {
                const AudioModel* audio = exporter.audioModel();
                return audio ? audio->baseFilename() : QString();
            } },
        { QStringLiteral("samplerate"), QT_TRANSLATE_NOOP("SamplesExporter", "Sample rate"),
            [](const Sample&, const SamplesExporter& exporter) {
                return QString::number(exporter.outputRate());
            } },
        { QStringLiteral("duration"),
            QT_TRANSLATE_NOOP(
                "SamplesExporter", "Duration (minutes, seconds and frames within the second)"),
            [](const Sample& sample, const SamplesExporter& exporter) {
                const AudioModel* audio = exporter.audioModel();
                return formatDuration(sample.duration(), audio ? audio->sampleRate() : 0);
            } },
    };
    return table;
}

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
    connectNameSources();
    connect(m_exportSettings, &ExportSettings::seamCrossfadeMsChanged, this,
        &SamplesExporter::seamCrossfadeChanged);
    connect(
        this, &SamplesExporter::nameConflictsChanged, this, &SamplesExporter::seamCrossfadeChanged);
    m_preview = new ExportPreviewModel(this, m_sampleListModel, this);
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

QString SamplesExporter::filePathForSample(const Sample& sample) const
{
    QString name = m_filenameTemplate;
    for (const Placeholder& placeholder : placeholders()) {
        const QString value
            = FileNameRules::sanitizePlaceholderValue(placeholder.producer(sample, *this));
        name.replace(u'{' + placeholder.key + u'}', value);
    }
    name = FileNameRules::sanitizeFileName(name) + u'.' + ExportFormats::extension(m_format);
    return QDir::cleanPath(QDir(m_exportDirectory).absoluteFilePath(name));
}

QList<SamplesExporter::NameConflict> SamplesExporter::findNameConflicts() const
{
    QList<NameConflict> groups;
    if (!m_sampleListModel)
        return groups;
    QList<QString> paths;
    QList<const Sample*> chosen;
    QList<int> rows;
    const QList<Sample*>& samples = m_sampleListModel->samples();
    for (qsizetype row = 0; row < samples.size(); ++row) {
        const Sample* sample = samples.at(row);
        if (!sample->toExport())
            continue;
        paths.append(filePathForSample(*sample));
        chosen.append(sample);
        rows.append(int(row));
    }
    for (const QList<qsizetype>& group : sharedPaths(paths)) {
        NameConflict conflict { paths.at(group.first()), {}, {} };
        for (const qsizetype index : group) {
            conflict.samples.append(chosen.at(index));
            conflict.rows.append(rows.at(index));
        }
        groups.append(conflict);
    }
    return groups;
}

bool SamplesExporter::isPathOccupied(const QString& path) { return ExportJob::isOccupied(path); }

QList<QList<qsizetype>> SamplesExporter::sharedPaths(const QList<QString>& paths)
{
    QList<QList<qsizetype>> groups;
    QHash<QString, qsizetype> groupOfPath;
    for (qsizetype index = 0; index < paths.size(); ++index) {
        const auto found = groupOfPath.constFind(paths.at(index));
        if (found == groupOfPath.cend()) {
            groupOfPath.insert(paths.at(index), groups.size());
            groups.append(QList<qsizetype> { index });
        } else {
            groups[*found].append(index);
        }
    }
    groups.removeIf([](const QList<qsizetype>& group) { return group.size() < 2; });
    return groups;
}

QVariantList SamplesExporter::nameConflicts() const
{
    QVariantList list;
    for (const NameConflict& conflict : findNameConflicts()) {
        QStringList names;
        QVariantList rows;
        for (qsizetype i = 0; i < conflict.samples.size(); ++i) {
            names << conflict.samples.at(i)->name();
            rows << conflict.rows.at(i);
        }
        list << QVariantMap { { QStringLiteral("fileName"), QFileInfo(conflict.path).fileName() },
            { QStringLiteral("names"), names }, { QStringLiteral("rows"), rows } };
    }
    return list;
}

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
    QString text;
    for (const Placeholder& placeholder : placeholders()) {
        text += u'{' + placeholder.key + QStringLiteral("}: ")
            + QCoreApplication::translate("SamplesExporter", placeholder.description)
            + QStringLiteral(". ");
    }
    return text;
}

void SamplesExporter::exportSamples(bool overwriteExisting)
{
    if (exporting())
        return;
    if (!canExport()) {
        emit exportError(tr("No sample selected"));
        return;
    }
    // Refused before anything is written: writing both would keep only the last one's file
    // while every one of them counted as exported.
    const QList<NameConflict> conflicts = findNameConflicts();
    if (!conflicts.isEmpty()) {
        const NameConflict& first = conflicts.first();
        QStringList names;
        for (const Sample* sample : first.samples)
            names << sample->name();
        emit exportError(tr("Several samples would be written to the same file %1: %2")
                             .arg(first.path, names.join(QStringLiteral(", "))));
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
    settings.channels = m_audioModel && m_audioModel->metadata().channelCount == 1 ? 1 : 2;
    settings.oggQuality = m_exportSettings->oggQuality();
    settings.overwriteExisting = overwriteExisting;
    const bool withMetadata = m_exportSettings->writeLoopMetadata();
    settings.divisor = levelDivisor();
    settings.dither16 = m_exportSettings->dither16();
    const qint64 crossfade = crossfadeFrames();

    // Copies of the regions, so that edits made during the export change no file. Whether a
    // file exists is asked on the export's thread: a folder can be slow to answer.
    QList<ExportJob::Region> regions;
    m_exportedSamples.clear();
    for (Sample* sample : m_sampleListModel->samples()) {
        if (!sample->toExport() || sample->duration() <= 0)
            continue;
        // The tempo rules can stretch a region past the last frame; only the frames that
        // exist are exported, and a region entirely outside the audio is skipped.
        const AudibleRange audible = audibleRange(sample->start(), sample->duration(), available);
        if (audible.isEmpty())
            continue;
        // A region too near the start has no audio before it to cross-fade with.
        regions.append({ filePathForSample(*sample), audible.first, audible.last,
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
    emit exportingChanged(true);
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

void SamplesExporter::cancelExport()
{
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
    if (!m_sampleListModel)
        return false;
    const QList<Sample*>& samples = m_sampleListModel->samples();
    return std::any_of(samples.cbegin(), samples.cend(), [this](const Sample* sample) {
        return sample->toExport() && ExportJob::isOccupied(filePathForSample(*sample));
    });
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
