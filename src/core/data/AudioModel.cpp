#include "core/data/AudioModel.h"

#include "core/data/AudioMetaTypes.h"

#include <QFileInfo>

#include <algorithm>

AudioModel::AudioModel(QObject* parent) : QObject(parent) { registerAudioMetaTypes(); }

void AudioModel::clear()
{
    m_leftWaveform.reset();
    m_rightWaveform.reset();
    m_leftSummary.reset();
    m_rightSummary.reset();
    m_metadata.filename.clear();
    m_metadata.sampleRate = 0;
    m_metadata.channelCount = 0;
    m_metadata.frameCount = 0;
    m_metadata.peak = 1.0f;
    emit metadataChanged();
    emit waveformChanged();
    emit summaryChanged();
}

void AudioModel::setWaveForm(const AudioBlock& left, const AudioBlock& right)
{
    // The new snapshots share the blocks' data with the sender; nothing is copied.
    m_leftWaveform = QSharedPointer<const AudioBlock>::create(left);
    m_rightWaveform = QSharedPointer<const AudioBlock>::create(right);
    emit waveformChanged();
}

void AudioModel::setSummary(
    const QList<MinMaxPair>& leftSummary, const QList<MinMaxPair>& rightSummary)
{
    m_leftSummary = QSharedPointer<const QList<MinMaxPair>>::create(leftSummary);
    m_rightSummary = QSharedPointer<const QList<MinMaxPair>>::create(rightSummary);
    emit summaryChanged();
}

void AudioModel::setMetadata(const AudioMetadata& meta)
{
    clear();
    m_metadata = meta;
    emit audioReplaced(meta);
    m_audioFormat = QAudioFormat();
    m_audioFormat.setSampleFormat(QAudioFormat::Float);
    m_audioFormat.setChannelCount(2);
    m_audioFormat.setSampleRate(meta.sampleRate);
    emit metadataChanged();
}

void AudioModel::loadingFinished()
{
    const qint64 frames = (m_leftWaveform && m_rightWaveform)
        ? std::min(m_leftWaveform->size(), m_rightWaveform->size())
        : 0;
    emit frameCountKnown(frames);
    if (m_metadata.frameCount == frames)
        return;
    const bool wasLoaded = isAudioLoaded();
    m_metadata.frameCount = frames;
    emit metadataChanged();
    // audioLoaded is announced by waveformChanged; a decoder that reported no duration only
    // becomes loaded here, and bindings on it would otherwise never see the change.
    if (isAudioLoaded() != wasLoaded)
        emit waveformChanged();
}

bool AudioModel::isAudioLoaded() const
{
    // Announced by the decoder or counted at the end: audio with no length is no audio.
    return (m_metadata.frameCount > 0 || m_metadata.decoderDurationMs > 0) && m_leftWaveform
        && m_rightWaveform && !m_leftWaveform->isEmpty() && !m_rightWaveform->isEmpty();
}

int AudioModel::sampleRate() const { return m_metadata.sampleRate; }

QString AudioModel::filename() const { return m_metadata.filename; }

QString AudioModel::baseFilename() const
{
    return QFileInfo(m_metadata.filename).completeBaseName();
}
