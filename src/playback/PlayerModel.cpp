#include "playback/PlayerModel.h"

#include "core/audiotypes/AudibleRange.h"
#include "core/data/AudioModel.h"
#include "playback/LoopingAudioSource.h"
#include "samples/Sample.h"
#include "samples/SampleListModel.h"

#include <QAudioSink>
#include <QCoreApplication>
#include <QLoggingCategory>
#include <QMediaDevices>
#include <QTimer>

#include <algorithm>
#include <utility>

Q_LOGGING_CATEGORY(lcPlayback, "ondrelle.playback")

namespace {
// Holds stopped sinks and a source until their deferred deletion, and deletes them in the
// order they were handed over. It leaves its parent before deleting them, so that a parent
// deleted meanwhile, from the event loop a sink's destructor runs, cannot delete it again.
class DiscardedAudio : public QObject
{
public:
    using QObject::QObject;
    ~DiscardedAudio() override { setParent(nullptr); }
};
} // namespace

PlayerModel::PlayerModel(AudioModel* audioModel, SampleListModel* sampleListModel, QObject* parent)
    : QObject(parent)
    , m_audioModel(audioModel)
    , m_sampleListModel(sampleListModel)
    , m_positionTimer(new QTimer(this))
    , m_seekTimer(new QTimer(this))
{
    m_positionTimer->setInterval(positionIntervalMs);
    m_seekTimer->setInterval(seekIntervalMs);
    m_seekTimer->setSingleShot(true);

    if (m_audioModel) {
        connect(m_audioModel, &AudioModel::waveformChanged, this, &PlayerModel::handleDataReady);
        // The source reads the model's array in place; it must not outlive it.
        connect(m_audioModel, &QObject::destroyed, this, &PlayerModel::releaseAudio);
    }
    if (m_sampleListModel) {
        connect(m_sampleListModel, &SampleListModel::selectedSampleChanged, this,
            &PlayerModel::selectedSampleChanged);
        connect(m_sampleListModel, &SampleListModel::selectedSampleDataChanged, this,
            &PlayerModel::selectedSampleChanged);
    }
    connect(m_positionTimer, &QTimer::timeout, this, &PlayerModel::updatePosition);
    connect(m_seekTimer, &QTimer::timeout, this, &PlayerModel::processPendingSeek);
}

PlayerModel::~PlayerModel()
{
    // The sink goes without reporting its last state change to a player that is going away.
    if (m_sink)
        m_sink->disconnect(this);
    releaseAudio();
    // Qt's PulseAudio output runs the event loop while a sink is deleted. A holder still
    // queued for deferred deletion would be deleted a second time from there, so all of
    // them leave the queue before the first goes; they go in the order they were filled,
    // every sink before the source it read.
    const QList<QPointer<QObject>> discarded = std::exchange(m_discarded, {});
    for (const QPointer<QObject>& holder : discarded) {
        if (holder)
            QCoreApplication::removePostedEvents(holder, QEvent::DeferredDelete);
    }
    for (const QPointer<QObject>& holder : discarded)
        delete holder.data();
}

double PlayerModel::volume() const { return m_sink ? m_sink->volume() : 1.0; }

void PlayerModel::setVolume(double volume)
{
    if (!m_sink)
        return;
    // "Not above 0" also catches NaN.
    const double clamped = !(volume > 0.0) ? 0.0 : std::min(volume, 1.0);
    m_sink->setVolume(clamped);
    emit volumeChanged(clamped);
}

void PlayerModel::setPosition(qint64 pos)
{
    if (!m_source)
        return;

    // A starved output (idle with data left) is still playing and resumes at the new place.
    const QAudio::State state = m_sink ? m_sink->state() : QAudio::StoppedState;
    const bool wasActive
        = state == QAudio::ActiveState || (state == QAudio::IdleState && !sourceAtEnd());
    if (m_looping && (pos < m_loopStart || pos > m_loopEnd))
        setLooping(false);

    // A new sink drops whatever the old one had buffered for the old position.
    replaceSink();
    m_position = m_source->seekToFrame(pos);

    if (wasActive)
        play();
    else
        emit positionChanged(m_position);
}

void PlayerModel::setLooping(bool on)
{
    if (on) {
        if (m_loopStart == m_loopEnd) {
            if (m_looping) {
                m_looping = false;
                emit loopingChanged();
            }
            return;
        }
        if (!m_looping) {
            m_looping = true;
            applyLoop();
            emit loopingChanged();
        }
        if (m_position < m_loopStart || m_position > m_loopEnd)
            setPendingPosition(m_loopStart);
    } else if (m_looping) {
        m_looping = false;
        applyLoop();
        emit loopingChanged();
    }
}

void PlayerModel::play()
{
    if (m_source && !m_sink) {
        qCWarning(lcPlayback).nospace()
            << "Cannot play: " << m_audioModel->sampleRate()
            << " Hz is below the lowest rate the audio output can play, " << minPlayableSampleRate
            << " Hz.";
        return;
    }
    if (!m_sink || !m_source) {
        qWarning("Cannot play: Audio objects are not initialized.");
        return;
    }

    switch (m_sink->state()) {
    case QAudio::SuspendedState:
        m_sink->resume();
        m_positionTimer->start();
        break;
    case QAudio::StoppedState:
    case QAudio::IdleState:
        if (m_position < m_duration || m_duration <= 0) {
            m_source->moveToFrame(m_position);
        } else {
            m_source->moveToFrame(0);
            m_position = 0;
            emit positionChanged(0);
        }
        if (!m_source->isOpen())
            m_source->open(QIODevice::ReadOnly);
        m_sink->start(m_source);
        // Without a usable output device the sink stays stopped with an error; there is
        // nothing to play to, so there is nothing to poll either.
        if (m_sink->state() == QAudio::StoppedState) {
            qCWarning(lcPlayback) << "Cannot play: the audio output could not be started, error"
                                  << m_sink->error();
            return;
        }
        m_positionTimer->start();
        break;
    case QAudio::ActiveState:
        break;
    }
}

void PlayerModel::pause()
{
    if (!m_sink)
        return;
    m_sink->suspend();
    m_positionTimer->stop();
}

void PlayerModel::stop()
{
    if (!m_sink)
        return;
    m_sink->stop();
    m_positionTimer->stop();
}

void PlayerModel::disableLoop()
{
    m_loopStart = 0;
    m_loopEnd = 0;
    if (m_source)
        m_source->clearLoop();
}

void PlayerModel::setPendingPosition(qint64 pos)
{
    // Throttled, not debounced: the first request of a burst fixes when the seek happens,
    // later ones only replace the target.
    m_pendingPosition = pos;
    if (!m_seekTimer->isActive())
        m_seekTimer->start();
}

void PlayerModel::handleDataReady()
{
    releaseAudio();

    const QSharedPointer<const AudioBlock> left = m_audioModel->leftWaveform();
    const QSharedPointer<const AudioBlock> right = m_audioModel->rightWaveform();
    const qint64 frames = left && right && left->size() == right->size() ? left->size() : 0;
    const QAudioFormat format = m_audioModel->audioFormat();
    if (frames == 0 || m_audioModel->sampleRate() <= 0 || format.sampleRate() <= 0) {
        m_duration = 0;
        emit durationChanged(0);
        return;
    }

    // Positions, seeks and loops still work without a sink; only play() refuses.
    if (m_audioModel->sampleRate() >= minPlayableSampleRate)
        m_sink = createSink();
    // A mono file's right block is silence: it is heard in both ears, as one channel is.
    const bool mono = m_audioModel->metadata().channelCount == 1;
    m_source = new LoopingAudioSource(left, mono ? left : right, m_audioModel->peak(), this);
    m_source->open(QIODevice::ReadOnly);

    m_duration = frames;
    emit durationChanged(m_duration);
    m_position = 0;
    emit positionChanged(0);
    setPlaying(false);
}

void PlayerModel::updatePosition()
{
    if (!m_sink || !m_source) {
        m_positionTimer->stop();
        return;
    }
    m_position = m_source->pos() / m_bytesPerFrame;
    emit positionChanged(m_position);
    if (m_sink->state() == QAudio::IdleState && sourceAtEnd())
        m_positionTimer->stop();
}

void PlayerModel::selectedSampleChanged()
{
    const Sample* sample = m_sampleListModel ? m_sampleListModel->selectedSample() : nullptr;
    if (sample) {
        // A region may reach past the end of the audio or lie beyond it: loop over what of
        // it exists, and treat a region with nothing audible as no region at all.
        const AudibleRange audible = audibleRange(sample->start(), sample->duration(), m_duration);
        if (!audible.isEmpty()) {
            m_loopStart = audible.first;
            m_loopEnd = audible.last;
            applyLoop();
            setLooping(true);
            return;
        }
    }
    setLooping(false);
    disableLoop();
}

void PlayerModel::toggleLoop() { setLooping(!m_looping); }

void PlayerModel::updatePlayingState(QAudio::State state)
{
    // The output also reports idle when it merely starved (a busy event loop) while data is
    // left; it picks up again with its next pull, so that is not the end of the file.
    if (state == QAudio::IdleState && !sourceAtEnd()) {
        qCDebug(lcPlayback) << "audio output underrun";
        return;
    }

    setPlaying(state == QAudio::ActiveState);
    if (state == QAudio::ActiveState)
        return;

    m_positionTimer->stop();
    if (state == QAudio::IdleState) {
        // The sink ran out of data: the end of the file was reached without a loop.
        m_position = m_duration;
        emit positionChanged(m_duration);
        if (m_sink)
            m_sink->stop();
    }
}

void PlayerModel::processPendingSeek() { setPosition(m_pendingPosition); }

QAudioSink* PlayerModel::createSink()
{
    const QAudioFormat format = m_audioModel->audioFormat();
    const QAudioDevice device
        = m_audioDevice.isNull() ? QMediaDevices::defaultAudioOutput() : m_audioDevice;
    // Made without a parent and adopted afterwards: Qt hands the parent a sink is made with
    // on to the sink's platform object, which the player's deletion would then delete behind
    // the sink's back, while a discarded sink may still be on its way out.
    auto* sink = new QAudioSink(device, format);
    sink->setParent(this);
    sink->setBufferSize(int(format.bytesForDuration(sinkBufferUs)));
    connect(sink, &QAudioSink::stateChanged, this, &PlayerModel::updatePlayingState);
    return sink;
}

void PlayerModel::replaceSink()
{
    if (!m_sink)
        return;
    m_sink->stop();
    m_sink->disconnect(this);
    discard({ std::exchange(m_sink, nullptr) });
    m_sink = createSink();
    applyLoop();
}

void PlayerModel::applyLoop()
{
    if (!m_source)
        return;
    if (m_looping)
        m_source->setLoop(m_loopStart, m_loopEnd);
    else
        m_source->clearLoop();
}

void PlayerModel::releaseAudio()
{
    m_positionTimer->stop();
    m_seekTimer->stop();
    if (m_sink) {
        m_sink->stop();
        m_sink->disconnect(this);
    }
    // Deleting a sink runs the event loop (Qt's PulseAudio output does so in its destructor),
    // which can call back into this player or delete it. So nothing is deleted here: the
    // stopped sink, which no longer reads, and its source leave the player first.
    discard({ std::exchange(m_sink, nullptr), std::exchange(m_source, nullptr) });
}

void PlayerModel::discard(std::initializer_list<QObject*> objects)
{
    auto* holder = new DiscardedAudio(this);
    for (QObject* object : objects) {
        if (object)
            object->setParent(holder);
    }
    holder->deleteLater();
    m_discarded.removeIf([](const QPointer<QObject>& held) { return held.isNull(); });
    m_discarded.append(holder);
}

bool PlayerModel::sourceAtEnd() const { return !m_source || m_source->atEnd(); }

void PlayerModel::setPlaying(bool playing)
{
    if (m_playing == playing)
        return;
    m_playing = playing;
    emit playingChanged();
}
