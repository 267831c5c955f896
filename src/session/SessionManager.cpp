#include "session/SessionManager.h"

#include "core/data/AudioLoader.h"
#include "core/data/AudioModel.h"
#include "core/data/SpecialFile.h"
#include "samples/SampleListModel.h"
#include "session/SessionDataSanitizer.h"
#include "session/SessionFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QUndoStack>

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
    updateDirtyState();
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
    QString path = fileUrl.isEmpty() ? m_currentSessionPath : fileUrl.toLocalFile();
    if (path.isEmpty()) {
        emit error(tr("Invalid save path."));
        return;
    }
    if (QFileInfo(path).isDir()) {
        emit error(tr("The selected path is a directory."));
        return;
    }
    path = SessionFile::withSessionSuffix(path);

    const QJsonObject root = SessionFile::document(
        SessionFile::audioData(m_audioModel->filename(), path), m_sampleListModel->toJson());
    const QByteArray text = SessionFile::serialize(root);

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
    const QString tooLarge = tr("%1 is too large to be a session file: at most %2 MB can be read.")
                                 .arg(name)
                                 .arg(SessionFile::MaxBytes / (1024 * 1024));
    if (QFileInfo(path).size() > SessionFile::MaxBytes) {
        emit error(tooLarge);
        return;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        emit error(tr("Failed to open file."));
        return;
    }
    // The file may have grown since its size was read; never more than the bound is read.
    const QByteArray text = file.read(SessionFile::MaxBytes + 1);
    file.close();
    if (text.size() > SessionFile::MaxBytes) {
        emit error(tooLarge);
        return;
    }

    const std::optional<QJsonObject> root = SessionFile::parse(text);
    if (!root) {
        emit error(tr("Invalid session file."));
        return;
    }

    const QString audioPath
        = SessionFile::resolveAudioPath(root->value(SessionFile::AudioDataKey).toObject(), path);
    if (audioPath.isEmpty()) {
        emit error(tr("Audio file not found."));
        return;
    }

    armContinuation(*root, fileUrl);
    m_audioLoader->loadFile(QUrl::fromLocalFile(audioPath));
    // Any later start abandons the session's audio: its samples must not land on that file.
    // Watched only from here on, because the load just requested announces itself too.
    if (!m_continuation.isEmpty()) {
        m_continuation.append(connect(m_audioLoader, &AudioLoader::loadingStarted, this,
            &SessionManager::disarmContinuation, Qt::SingleShotConnection));
    }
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
    return SessionFile::hasSessionSuffix(url.toLocalFile());
}

void SessionManager::setUndoStack(const QUndoStack* undoStack)
{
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
    for (const QMetaObject::Connection& connection : std::as_const(m_continuation))
        disconnect(connection);
    m_continuation.clear();
}

void SessionManager::finishSessionLoad(const QJsonObject& root, const QUrl& fileUrl)
{
    if (root.contains(SessionFile::SampleDataKey)) {
        m_sampleListModel->fromJson(SessionDataSanitizer::sampleData(
            root.value(SessionFile::SampleDataKey).toObject(), m_audioModel->sampleRate()));
    }
    updateDirtyState();
    m_currentSessionPath = fileUrl.toLocalFile();
    emit currentSessionPathChanged();
    emit sessionLoaded();
}
