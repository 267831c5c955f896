#pragma once

#include "core/audiotypes/AudioTypes.h"
#include "core/data/AudioBlock.h"

#include <QAudioFormat>
#include <QList>
#include <QObject>
#include <QSharedPointer>
#include <QString>

// The decoded audio of one window. Blocks and summaries are held as immutable shared
// snapshots: a setter installs new lists instead of changing them, so a render job that took
// a snapshot keeps reading consistent data on whatever thread it runs.
//
// The blocks hold the audio at its source level, and at its source's resolution (AudioBlock). Every
// reader that wants the normalised levels (drawing, playback, export, tempo) divides what it reads
// by peak(), the peak that came with the metadata; the summaries are already divided.
class AudioModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(AudioMetadata metadata READ metadata NOTIFY metadataChanged)
    Q_PROPERTY(bool audioLoaded READ isAudioLoaded NOTIFY waveformChanged)
    Q_PROPERTY(qint64 frameCount READ frameCount NOTIFY metadataChanged)
    Q_PROPERTY(int sampleRate READ sampleRate NOTIFY metadataChanged)
    Q_PROPERTY(QString filename READ filename NOTIFY metadataChanged)

public:
    explicit AudioModel(QObject* parent = nullptr);

    AudioMetadata metadata() const { return m_metadata; }
    QSharedPointer<const AudioBlock> leftWaveform() const { return m_leftWaveform; }
    QSharedPointer<const AudioBlock> rightWaveform() const { return m_rightWaveform; }
    QSharedPointer<const QList<MinMaxPair>> leftSummary() const { return m_leftSummary; }
    QSharedPointer<const QList<MinMaxPair>> rightSummary() const { return m_rightSummary; }
    // The largest |value| of the source, over every channel, by which the block values are
    // divided to bring the audio to full scale; 1 when the audio is too quiet to normalise.
    float peak() const { return m_metadata.peak; }
    // Playback format: float stereo at the audio's sample rate.
    QAudioFormat audioFormat() const { return m_audioFormat; }

public slots:
    void clear();
    void setWaveForm(const AudioBlock& left, const AudioBlock& right);
    void setSummary(const QList<MinMaxPair>& leftSummary, const QList<MinMaxPair>& rightSummary);
    void setMetadata(const AudioMetadata& meta);
    void loadingFinished();
    bool isAudioLoaded() const;
    qint64 frameCount() const { return m_metadata.frameCount; }
    int sampleRate() const;
    QString filename() const;
    QString baseFilename() const;

signals:
    // New audio replaces the old, before any other notice of it: whatever was marked on the
    // old audio (the regions) means nothing on the new.
    void audioReplaced(const AudioMetadata& meta);
    // The load has finished with this many frames, before metadataChanged says so.
    void frameCountKnown(qint64 frames);
    void waveformChanged();
    void summaryChanged();
    void metadataChanged();

private:
    QSharedPointer<const AudioBlock> m_leftWaveform;
    QSharedPointer<const AudioBlock> m_rightWaveform;
    QSharedPointer<const QList<MinMaxPair>> m_leftSummary;
    QSharedPointer<const QList<MinMaxPair>> m_rightSummary;
    AudioMetadata m_metadata;
    QAudioFormat m_audioFormat;
};
