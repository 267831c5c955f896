#pragma once

#include <QAudio>
#include <QAudioDevice>
#include <QList>
#include <QObject>
#include <QPointer>

#include <initializer_list>

class AudioModel;
class LoopingAudioSource;
class QAudioSink;
class QTimer;
class SampleListModel;

// Plays one window's audio through the platform audio output and keeps the playhead that
// the views draw and the interface edits. Playback loops over the selected sample; without
// a selection it runs to the end of the file. Positions and durations are in frames.
class PlayerModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool playing READ isPlaying NOTIFY playingChanged)
    Q_PROPERTY(double volume READ volume WRITE setVolume NOTIFY volumeChanged)
    Q_PROPERTY(qint64 position READ position WRITE setPosition NOTIFY positionChanged)
    Q_PROPERTY(qint64 duration READ duration NOTIFY durationChanged)
    Q_PROPERTY(bool looping READ isLooping WRITE setLooping NOTIFY loopingChanged)

public:
    static constexpr int positionIntervalMs = 16;
    static constexpr int seekIntervalMs = 50;
    static constexpr qint64 sinkBufferUs = 200000;
    // Below this rate audio is loaded, shown and exported but not played. Qt's PulseAudio
    // output cuts its stream into 20 ms periods and divides by a period's length in frames;
    // under 50 Hz a period holds no frame and the program dies of a division by zero
    // (measured here: 49 Hz and below crash, 50 Hz plays).
    static constexpr int minPlayableSampleRate = 50;

    // Neither model is owned.
    PlayerModel(AudioModel* audioModel, SampleListModel* sampleListModel, QObject* parent);
    ~PlayerModel() override;

    bool isPlaying() const { return m_playing; }
    // Without audio there is no sink; reading then gives full volume, the level the first
    // sink will start at, and writing does nothing.
    double volume() const;
    void setVolume(double volume);
    qint64 position() const { return m_position; }
    void setPosition(qint64 pos);
    qint64 duration() const { return m_duration; }
    bool isLooping() const { return m_looping; }
    void setLooping(bool on);

    // The loop range in frames, clamped to the audio: the selected sample's start and end.
    qint64 loopStart() const { return m_loopStart; }
    qint64 loopEnd() const { return m_loopEnd; }

    // The output new sinks are created for; a null device (the default) follows the
    // system's default output at the time each sink is made.
    QAudioDevice audioDevice() const { return m_audioDevice; }
    void setAudioDevice(const QAudioDevice& device) { m_audioDevice = device; }

    Q_INVOKABLE void play();
    Q_INVOKABLE void pause();
    Q_INVOKABLE void stop();
    Q_INVOKABLE void disableLoop();
    Q_INVOKABLE void setPendingPosition(qint64 pos);

signals:
    void playingChanged();
    void volumeChanged(double volume);
    void positionChanged(qint64 position);
    void durationChanged(qint64 duration);
    void loopingChanged();

public slots:
    void handleDataReady();
    void updatePosition();
    void selectedSampleChanged();
    void toggleLoop();

private slots:
    void updatePlayingState(QAudio::State state);
    void processPendingSeek();

private:
    QAudioSink* createSink();
    void replaceSink();
    void applyLoop();
    // Stops the sink and lets go of it and its source at once; both are deleted later.
    void releaseAudio();
    // Hands stopped, detached objects over to deferred deletion, deleted in the order given.
    void discard(std::initializer_list<QObject*> objects);
    void setPlaying(bool playing);
    // True when a non-looping source has delivered its last byte.
    bool sourceAtEnd() const;

    QAudioSink* m_sink = nullptr;
    // Holders from discard() still waiting for their deletion.
    QList<QPointer<QObject>> m_discarded;
    LoopingAudioSource* m_source = nullptr;
    AudioModel* m_audioModel;
    SampleListModel* m_sampleListModel;
    QTimer* m_positionTimer;
    QTimer* m_seekTimer;
    QAudioDevice m_audioDevice;
    bool m_playing = false;
    qint64 m_duration = 0;
    qint64 m_position = 0;
    int m_bytesPerFrame = 8;
    qint64 m_pendingPosition = 0;
    bool m_looping = false;
    qint64 m_loopStart = 0;
    qint64 m_loopEnd = 0;
};
