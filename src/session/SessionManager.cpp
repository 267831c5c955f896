#include "session/SessionManager.h"

#include "core/data/AudioLoader.h"
#include "core/data/AudioModel.h"
#include "core/data/PoolJob.h"
#include "core/data/SpecialFile.h"
#include "samples/SampleFileKeys.h"
#include "samples/SampleListModel.h"
#include "session/SessionDataSanitizer.h"
#include "session/SessionFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QThreadPool>
#include <QUndoStack>

#include <algorithm>

Q_LOGGING_CATEGORY(lcSession, "ondrelle.session")

SessionManager::SessionManager(AudioModel* audioModel, SampleListModel* sampleListModel,
    AudioLoader* audioLoader, QObject* parent)
    : QObject(parent)
    , m_audioModel(audioModel)
    , m_sampleListModel(sampleListModel)
    , m_audioLoader(audioLoader)
{
    connect(m_sampleListModel, &SampleListModel::statusChanged, this,
        &SessionManager::updateDirtyState);
    connect(m_sampleListModel, &SampleListModel::selectedSampleDataChanged, this,
        &SessionManager::updateDirtyState);
    connect(m_audioModel, &AudioModel::metadataChanged, this, &SessionManager::updateDirtyState);
    connect(m_sampleListModel, &SampleListModel::selectedSampleDataChanged, this,
        &SessionManager::sessionStructureChanged);
    connect(m_sampleListModel, &SampleListModel::statusChanged, this,
        &SessionManager::sessionStructureChanged);
    connect(
        m_audioModel, &AudioModel::metadataChanged, this, &SessionManager::sessionStructureChanged);
    connect(m_audioModel, &AudioModel::metadataChanged, this, &SessionManager::filenameChanged);
    connect(
        this, &SessionManager::currentSessionPathChanged, this, &SessionManager::filenameChanged);
    m_restoreTimer.setInterval(0);
    connect(&m_restoreTimer, &QTimer::timeout, this, &SessionManager::restoreNextSamples);
    updateDirtyState();
}

SessionManager::~SessionManager()
{
    stopJob(m_reading);
    stopJob(m_sanitizing);
}

// A read replaced by a later one, or a manager going away, takes nothing more from its jobs.
void SessionManager::stopJob(std::shared_ptr<Job>& job)
{
    if (job)
        job->abandon();
    job.reset();
}

bool SessionManager::isEmpty() const
{
    return !m_audioModel->isAudioLoaded() && m_sampleListModel->empty();
}

QString SessionManager::displayFilename() const
{
    if (!m_currentSessionPath.isEmpty())
        return QFileInfo(m_currentSessionPath).fileName();
    const QString audioPath = m_audioModel->filename();
    if (!audioPath.isEmpty())
        return QFileInfo(audioPath).fileName();
    return tr("New Session");
}

QUrl SessionManager::defaultFolder() const
{
    if (!m_currentSessionPath.isEmpty())
        return QUrl::fromLocalFile(QFileInfo(m_currentSessionPath).absolutePath());
    const QString audioPath = m_audioModel->filename();
    if (!audioPath.isEmpty())
        return QUrl::fromLocalFile(QFileInfo(audioPath).absolutePath());
    return QUrl::fromLocalFile(QDir::homePath());
}

void SessionManager::saveSession(const QUrl& fileUrl)
{
    // Saving without a URL reuses the current path; before the first save or load that path is
    // empty and the call ends in the error below. A URL that is not a local file gives an empty
    // path too.
    QString path = fileUrl.isEmpty() ? m_currentSessionPath : fileUrl.toLocalFile();
    if (path.isEmpty()) {
        emit error(tr("Invalid save path."));
        return;
    }
    // Tested before the suffix is appended, so that choosing a folder named takes is refused
    // instead of writing takes.odr beside it.
    if (QFileInfo(path).isDir()) {
        emit error(tr("The selected path is a directory."));
        return;
    }
    path = SessionFile::withSessionSuffix(path);

    const QJsonObject root = SessionFile::document(
        SessionFile::audioData(m_audioModel->filename(), path), m_sampleListModel->toJson());
    const QByteArray text = SessionFile::serialize(root);

    // The data goes to a temporary file that takes the target's place only in commit(), so an
    // early return leaves the previous session as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        emit error(file.errorString());
        return;
    }
    // QSaveFile commits a file whose data was only partly written (a full disk, a file size
    // limit) as if nothing had happened; checking the write and the flush first keeps such a
    // truncated file from replacing the previous session.
    if (file.write(text) != text.size() || !file.flush()) {
        file.cancelWriting();
        emit error(tr("Failed to commit file to disk."));
        return;
    }
    if (!file.commit()) {
        emit error(tr("Failed to commit file to disk."));
        return;
    }

    // The path changes only after a successful commit. Saving over the same file skips the path
    // signal, but sessionSaved is emitted either way.
    if (path != m_currentSessionPath) {
        m_currentSessionPath = path;
        emit currentSessionPathChanged();
    }
    emit sessionSaved();
}

void SessionManager::loadSession(const QUrl& fileUrl)
{
    const QString path = fileUrl.toLocalFile();
    const QString name = QFileInfo(path).fileName();
    // Opening a named pipe would block the window until someone writes to it.
    if (SpecialFile::isSpecial(path)) {
        emit error(tr("%1 cannot be opened: it is a folder, a pipe, a socket or a device, not a "
                      "file.")
                       .arg(name));
        return;
    }
    // Half a session's samples must not stay behind, clean, in a window where another load
    // could then fail: a load waits until the window takes requests again.
    if (m_restoring)
        return;
    // A later load replaces one still being read.
    abandonRead();
    m_readUrl = fileUrl;
    m_readGeneration = ++m_generation;
    // Whatever the window starts to load meanwhile wins over this session.
    m_readAbandoned = connect(m_audioLoader, &AudioLoader::loadingStarted, this,
        &SessionManager::abandonRead, Qt::SingleShotConnection);
    stopJob(m_reading);
    m_reading = std::make_shared<Job>(this);
    QThreadPool::globalInstance()->start([job = m_reading, path] {
        job->deliver([read = readSession(path)](
                         SessionManager* manager) { manager->handleSessionRead(read); });
    });
}

SessionManager::ReadSession SessionManager::readSession(const QString& path)
{
    ReadSession result;
    const QString name = QFileInfo(path).fileName();
    const QString tooLarge = tr("%1 is too large to be a session file: at most %2 MB can be read.")
                                 .arg(name)
                                 .arg(SessionFile::MaxBytes / (1024 * 1024));
    if (QFileInfo(path).size() > SessionFile::MaxBytes) {
        result.error = tooLarge;
        return result;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.error = tr("Failed to open file.");
        return result;
    }
    // The file may have grown since its size was read; never more than the bound is read.
    const QByteArray text = file.read(SessionFile::MaxBytes + 1);
    file.close();
    if (text.size() > SessionFile::MaxBytes) {
        result.error = tooLarge;
        return result;
    }

    const std::optional<QJsonObject> root = SessionFile::parse(text);
    if (!root) {
        result.error = tr("Invalid session file.");
        return result;
    }
    // Read as this version, a newer file would lose what it means by members this one
    // ignores, and the next save would write that loss back.
    if (SessionFile::formatMajorVersion(*root) > SessionFile::FormatMajorVersion) {
        result.error = tr("%1 was saved by a newer version of Ondrelle (format %2)")
                           .arg(name, root->value(SessionFile::FormatVersionKey).toString());
        return result;
    }

    result.audioPath
        = SessionFile::resolveAudioPath(root->value(SessionFile::AudioDataKey).toObject(), path);
    if (result.audioPath.isEmpty()) {
        result.error = tr("Audio file not found.");
        return result;
    }
    result.root = *root;
    return result;
}

void SessionManager::handleSessionRead(const ReadSession& read)
{
    m_reading.reset();
    if (m_readGeneration != m_generation)
        return;
    disconnect(m_readAbandoned);
    m_readGeneration = 0;
    const QUrl fileUrl = m_readUrl;
    if (!read.error.isEmpty()) {
        emit error(read.error);
        return;
    }
    armContinuation(read.root, fileUrl);
    m_audioLoader->loadFile(QUrl::fromLocalFile(read.audioPath));
    // Any later start abandons the session's audio: its samples must not land on that file.
    // Watched only from here on, because the load just requested announces itself too.
    if (!m_continuation.isEmpty()) {
        m_continuation.append(connect(m_audioLoader, &AudioLoader::loadingStarted, this,
            &SessionManager::disarmContinuation, Qt::SingleShotConnection));
    }
}

void SessionManager::abandonRead()
{
    disconnect(m_readAbandoned);
    if (m_readGeneration == m_generation)
        ++m_generation;
    m_readGeneration = 0;
}

void SessionManager::processImport(const QUrl& url)
{
    const QString path = url.toLocalFile();
    qCDebug(lcSession) << "Importing" << path;
    if (isSessionUrl(url))
        loadSession(url);
    else
        m_audioLoader->loadFile(url);
}

bool SessionManager::isSessionUrl(const QUrl& url) const
{
    // A URL that is not a local file has an empty local path and therefore counts as audio.
    return SessionFile::hasSessionSuffix(url.toLocalFile());
}

void SessionManager::setUndoStack(const QUndoStack* undoStack)
{
    // Drops every connection from the old stack to this object, so that its later changes no
    // longer count. Passing null detaches the history, after which only the samples decide.
    if (m_undoStack)
        disconnect(m_undoStack, nullptr, this, nullptr);
    m_undoStack = undoStack;
    if (m_undoStack)
        connect(m_undoStack, &QUndoStack::cleanChanged, this, &SessionManager::updateDirtyState);
    updateDirtyState();
}

bool SessionManager::isDirty() const
{
    return m_sampleListModel->hasUnsavedSamples() || (m_undoStack && !m_undoStack->isClean());
}

// Announced on every change that may touch it; readers read isDirty() itself.
void SessionManager::updateDirtyState() { emit isDirtyChanged(); }

void SessionManager::armContinuation(const QJsonObject& root, const QUrl& fileUrl)
{
    // A second session load replaces the first one's continuation instead of running both.
    disarmContinuation();
    m_continuation.append(connect(
        m_audioLoader, &AudioLoader::loadingFinished, this,
        [this, root, fileUrl] {
            // Disarming destroys this functor's captures; keep copies for the restore.
            const QJsonObject sessionRoot = root;
            const QUrl sessionUrl = fileUrl;
            disarmContinuation();
            finishSessionLoad(sessionRoot, sessionUrl);
        },
        Qt::SingleShotConnection));
    // A failed or canceled load never finishes; left armed, the continuation would put this
    // session's samples and path on whatever file the window loads next.
    m_continuation.append(connect(m_audioLoader, &AudioLoader::errorOccurred, this,
        &SessionManager::disarmContinuation, Qt::SingleShotConnection));
    m_continuation.append(connect(m_audioLoader, &AudioLoader::loadingCanceled, this,
        &SessionManager::disarmContinuation, Qt::SingleShotConnection));
}

void SessionManager::disarmContinuation()
{
    // Whichever connection fires first takes the others down with it. One already broken by its
    // single shot does no harm here, since disconnect() then just returns false.
    for (const QMetaObject::Connection& connection : std::as_const(m_continuation))
        disconnect(connection);
    m_continuation.clear();
}

void SessionManager::finishSessionLoad(const QJsonObject& root, const QUrl& fileUrl)
{
    if (!root.contains(SessionFile::SampleDataKey)) {
        endSessionLoad(fileUrl);
        return;
    }
    // Checking and adding a hundred thousand samples takes about a second: checked on a
    // worker, added a slice per event-loop turn, with the window showing the load meanwhile.
    m_restoreUrl = fileUrl;
    m_sanitizeGeneration = ++m_generation;
    setRestoring(true);
    m_restoreAbandoned = connect(m_audioLoader, &AudioLoader::loadingStarted, this,
        &SessionManager::abandonRestore, Qt::SingleShotConnection);
    stopJob(m_sanitizing);
    m_sanitizing = std::make_shared<Job>(this);
    QThreadPool::globalInstance()->start(
        [job = m_sanitizing, sampleData = root.value(SessionFile::SampleDataKey).toObject(),
            rate = m_audioModel->sampleRate()] {
            job->deliver(
                [sanitized = SessionDataSanitizer::sampleData(sampleData, rate)](
                    SessionManager* manager) { manager->handleSamplesSanitized(sanitized); });
        });
}

void SessionManager::handleSamplesSanitized(const QJsonObject& sampleData)
{
    m_sanitizing.reset();
    if (m_sanitizeGeneration != m_generation || !m_restoring)
        return;
    m_restoreData = sampleData;
    m_restoreSamples = m_restoreData.value(SampleFileKeys::Samples).toArray();
    m_restoreData.remove(SampleFileKeys::Samples);
    m_nextRestored = 0;
    // Empties the list; the samples follow in slices.
    m_sampleListModel->fromJson(QJsonObject());
    m_restoreTimer.start();
}

void SessionManager::restoreNextSamples()
{
    QElapsedTimer slice;
    slice.start();
    const qsizetype count = std::min(m_restoreStep, m_restoreSamples.size() - m_nextRestored);
    m_sampleListModel->appendFromJson(m_restoreSamples, m_nextRestored, count);
    m_nextRestored += count;
    // The next slice as large as fits the slice time at the pace of this one, growing at most
    // twofold: a slice timed at under a millisecond says little about the pace.
    const qint64 elapsedMs = std::max<qint64>(slice.elapsed(), 1);
    m_restoreStep = std::clamp<qsizetype>(
        std::min<qsizetype>(count * restoreSliceMs / elapsedMs, 2 * count), 100, 10000);
    if (m_nextRestored < m_restoreSamples.size())
        return;
    m_restoreTimer.stop();
    disconnect(m_restoreAbandoned);
    m_sampleListModel->selectFromJson(m_restoreData);
    m_restoreSamples = QJsonArray();
    m_restoreData = QJsonObject();
    setRestoring(false);
    endSessionLoad(m_restoreUrl);
}

void SessionManager::endSessionLoad(const QUrl& fileUrl)
{
    updateDirtyState();
    m_currentSessionPath = fileUrl.toLocalFile();
    emit currentSessionPathChanged();
    emit sessionLoaded();
}

void SessionManager::abandonRestore()
{
    disconnect(m_restoreAbandoned);
    if (!m_restoring)
        return;
    ++m_generation;
    m_restoreTimer.stop();
    m_restoreSamples = QJsonArray();
    m_restoreData = QJsonObject();
    setRestoring(false);
}

void SessionManager::setRestoring(bool restoring)
{
    if (restoring == m_restoring)
        return;
    m_restoring = restoring;
    emit restoringChanged();
}
