#pragma once

#include "core/audiotypes/AudioTypes.h"
#include "core/data/AudioBlock.h"
#include "core/data/SndfileDecoding.h"

#include <QAudioBuffer>
#include <QAudioDecoder>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <limits>
#include <memory>

// Decodes one audio file into channel blocks, their 512-frame min/max summary and the file's
// metadata, and hands them on as signals. libsndfile decodes what it can read (WAV, FLAC,
// Ogg, MP3 and more) on a worker thread, so the GUI thread only receives the finished data;
// the platform decoder reads the rest (AAC, MP4) on the event loop. The blocks keep the values
// as decoded; their peak travels with them in the metadata, and every reader divides by it,
// so no pass over the audio is needed to normalise it. The summary is handed on already
// divided.
class AudioLoader : public QObject
{
    Q_OBJECT

public:
    // Frame positions elsewhere in the program are 32-bit; longer files are refused.
    static constexpr qint64 MaxFrames = std::numeric_limits<int>::max();

    explicit AudioLoader(QObject* parent = nullptr);
    ~AudioLoader() override;

    // Starts loading url, abandoning any load in progress.
    Q_INVOKABLE void loadFile(const QUrl& url);
    // Abandons the current load; nothing of it reaches the receivers.
    Q_INVOKABLE void cancel();

    // How often a decoder is checked for having stopped without a word (one second unless
    // set); three silent checks in a row end the load.
    void setWatchdogInterval(std::chrono::milliseconds interval)
    {
        m_watchdog.setInterval(interval);
    }

signals:
    void loadingStarted(const QString& filename);
    void waveformReady(const AudioBlock& leftBlock, const AudioBlock& rightBlock);
    void metadataReady(const AudioMetadata& meta);
    void summaryReady(const QList<MinMaxPair>& leftSummary, const QList<MinMaxPair>& rightSummary);
    void loadingFinished();
    void errorOccurred(const QString& message);
    void progressChanged(float progress);
    void loadingCanceled();

private slots:
    void handleBufferReady();
    void handleDecodingFinished();

private:
    struct DecodeJob;

    // Reads the file with libsndfile on a worker thread; the decoder takes over if
    // libsndfile does not recognise it.
    void startSndfileDecoding(const QString& path, qint64 reserve);
    void handleSndfileResult(const SndfileDecoding::Result& result);
    void startDecoder();
    // Stops the worker's job, if any; nothing of it reaches the loader afterwards.
    void abandonJob();
    // Lets go of the blocks and summaries of the load in progress or the last one.
    void releaseBlocks();
    // Decoding is over: checks what arrived and sends it on.
    void completeDecoding(bool summaryDivided);
    void handleDecoderError(QAudioDecoder::Error error);
    void checkDecoderAlive();
    void reportDecodingProgress(qint64 bufferDurationUs);
    void reserveFrames(qint64 frames);
    void appendBuffer(const QAudioBuffer& buffer);
    void finishLoading();
    // Ends the load without results; the receivers keep what they had.
    void fail(const QString& message);
    void releaseDecoder();

    QPointer<QAudioDecoder> m_decoder;
    std::shared_ptr<DecodeJob> m_job;
    QUrl m_source;
    bool m_requestFloat = false;
    int m_headerRate = 0;
    int m_headerChannels = 0;
    qint64 m_framesToReserve = 0;
    // The platform decoder's floats, appended buffer by buffer.
    QList<float> m_leftBlock;
    QList<float> m_rightBlock;
    // What is handed on: libsndfile's blocks as they came, or the two lists above.
    AudioBlock m_left;
    AudioBlock m_right;
    QList<MinMaxPair> m_leftSummary;
    QList<MinMaxPair> m_rightSummary;
    AudioMetadata m_metadata;
    bool m_metadataCaptured = false;
    float m_maxAmplitude = 0.0f;
    bool m_canceled = false;
    qint64 m_totalDurationUs = 0;
    qint64 m_decodedDurationUs = 0;
    float m_lastProgress = -1.0f;
    // Frame count the header promised, to tell a cut-off file from a complete one.
    qint64 m_expectedFrames = -1;
    qint64 m_expectedFrameTolerance = 0;
    // Bumped by every loadFile, so that signals of an earlier load stop as soon as a
    // receiver has started a later one.
    quint64 m_generation = 0;
    // The platform decoder now and then stops on a broken file without reporting an error
    // or the end; this notices a decoder that has stopped and stays silent.
    QTimer m_watchdog;
    bool m_bufferSinceCheck = false;
    int m_silentChecks = 0;
};
