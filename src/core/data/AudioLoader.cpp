#include "core/data/AudioLoader.h"

#include "core/data/AudioConversion.h"
#include "core/data/AudioFileHeader.h"
#include "core/data/AudioMetaTypes.h"

#include <QAudioBuffer>
#include <QAudioFormat>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QTimer>

#include <algorithm>
#include <new>
#include <utility>

Q_LOGGING_CATEGORY(lcAudioLoader, "ondrelle.audio.loader", QtWarningMsg)

namespace {

constexpr float SilencePeak = 0.000001f;
constexpr int WatchdogIntervalMs = 1000;
// Checks in a row with a stopped, silent decoder before the load is given up.
constexpr int WatchdogSilentChecks = 3;

QString displayName(const QUrl& url)
{
    return url.isLocalFile() ? QFileInfo(url.toLocalFile()).fileName()
                             : url.toDisplayString(QUrl::PreferLocalFile);
}

} // namespace

AudioLoader::AudioLoader(QObject* parent) : QObject(parent)
{
    registerAudioMetaTypes();
    watchdog.setInterval(WatchdogIntervalMs);
    watchdog.setTimerType(Qt::CoarseTimer);
    connect(&watchdog, &QTimer::timeout, this, &AudioLoader::checkDecoderAlive);
}

AudioLoader::~AudioLoader() = default;

void AudioLoader::loadFile(const QUrl& url)
{
    canceled = false;
    maxAmplitude = 0.0f;
    ++generation;
    emit loadingStarted(url.toLocalFile());

    totalDurationUs = 0;
    decodedDurationUs = 0;
    // Assigning empty lists, not clear(): clear() on a list the audio model still shares
    // allocates a fresh buffer of the old capacity.
    leftBlock = {};
    rightBlock = {};
    leftSummary = {};
    rightSummary = {};
    pcm = {};
    releaseDecoder();

    // The decoder needs an absolute source.
    QUrl source = url;
    if (url.isLocalFile() && QFileInfo(url.toLocalFile()).isRelative())
        source = QUrl::fromLocalFile(QFileInfo(url.toLocalFile()).absoluteFilePath());

    const AudioFileHeader header
        = source.isLocalFile() ? AudioFileHeader::read(source.toLocalFile()) : AudioFileHeader();
    if (header.frames > MaxFrames) {
        fail(tr("%1 is too long: it holds %2 frames, and at most %3 can be loaded.")
                 .arg(displayName(source))
                 .arg(header.frames)
                 .arg(MaxFrames));
        return;
    }
    expectedFrames = header.exactFrames ? header.frames : -1;
    expectedFrameTolerance = header.frameTolerance;
    if (header.frames > 0)
        reserveFrames(header.frames);

    decoder = new QAudioDecoder(this);
    decoder->setSource(source);
    if (header.isKnown() && !header.nativeDecodes) {
        // Without a complete output format the decoder fails on these files; the file's own
        // rate and channel count keep it from resampling or remixing.
        QAudioFormat format;
        format.setSampleFormat(QAudioFormat::Float);
        format.setSampleRate(header.sampleRate);
        format.setChannelCount(header.channelCount);
        decoder->setAudioFormat(format);
        qCDebug(lcAudioLoader) << "decoding" << source << "as float," << header.sampleRate << "Hz,"
                               << header.channelCount << "channels";
    }
    metadataCaptured = false;

    connect(decoder, &QAudioDecoder::bufferReady, this, &AudioLoader::handleBufferReady);
    connect(decoder, &QAudioDecoder::finished, this, &AudioLoader::handleDecodingFinished);
    connect(decoder, qOverload<QAudioDecoder::Error>(&QAudioDecoder::error), this,
        &AudioLoader::handleDecoderError);
    bufferSinceCheck = false;
    silentChecks = 0;
    watchdog.start();
    decoder->start();
}

void AudioLoader::cancel()
{
    canceled = true;
    watchdog.stop();
    if (decoder)
        decoder->stop();
    leftBlock = {};
    rightBlock = {};
    leftSummary = {};
    rightSummary = {};
    pcm = {};
    emit loadingCanceled();
}

void AudioLoader::handleBufferReady()
{
    if (canceled || !decoder)
        return;
    const QAudioBuffer buffer = decoder->read();
    const quint64 load = generation;
    reportDecodingProgress(buffer.duration());
    // A receiver of the progress report may have canceled or started another load.
    if (canceled || load != generation)
        return;
    bufferSinceCheck = true;
    if (buffer.byteCount() == 0)
        return;

    const QAudioFormat format = buffer.format();
    if (!metadataCaptured) {
        metadata.filename = decoder->source().toLocalFile();
        metadata.sampleRate = format.sampleRate();
        metadata.channelCount = format.channelCount();
        metadata.duration = decoder->duration();
        metadataCaptured = true;
        // No frame count from the header: the decoder's duration is the best guess, and
        // reserving while the blocks are empty costs no copy.
        if (leftBlock.capacity() == 0 && metadata.duration > 0 && metadata.sampleRate > 0)
            reserveFrames(metadata.duration * metadata.sampleRate / 1000);
    }

    if (leftBlock.size() + buffer.frameCount() > MaxFrames) {
        fail(tr("%1 is too long: at most %2 frames can be loaded.")
                 .arg(displayName(decoder->source()))
                 .arg(MaxFrames));
        return;
    }
    try {
        appendBuffer(buffer);
    } catch (const std::bad_alloc&) {
        fail(tr("Not enough memory to load %1.").arg(displayName(decoder->source())));
    }
}

void AudioLoader::appendBuffer(const QAudioBuffer& buffer)
{
    const qsizetype first = leftBlock.size();
    AudioConversion::appendFrames(buffer, leftBlock, rightBlock, maxAmplitude);
    const qsizetype last = leftBlock.size();
    constexpr qsizetype frameBytes = 2 * sizeof(float);
    pcm.resize(last * frameBytes);
    AudioConversion::interleave(leftBlock, rightBlock, first, last, pcm.data());
    // Min and max of the buckets this buffer completed, before normalisation: dividing by
    // the peak later keeps them the min and max, exactly, since rounding is monotonic.
    for (qsizetype start = leftSummary.size() * SummaryBucketFrames;
         start + SummaryBucketFrames <= last; start += SummaryBucketFrames) {
        leftSummary.append(
            AudioConversion::computeMinMax(leftBlock, start, start + SummaryBucketFrames));
        rightSummary.append(
            AudioConversion::computeMinMax(rightBlock, start, start + SummaryBucketFrames));
    }
}

void AudioLoader::reportDecodingProgress(qint64 bufferDurationUs)
{
    if (totalDurationUs <= 0) {
        totalDurationUs = decoder->duration() * 1000;
        lastProgress = 0.0f;
        return;
    }
    decodedDurationUs += bufferDurationUs;
    const float p = float(decodedDurationUs) / float(totalDurationUs) * 0.5f;
    if (p - lastProgress > 0.005f) {
        emit progressChanged(std::min(p, 0.5f));
        lastProgress = p;
    } else if (p >= 0.5f) {
        emit progressChanged(0.5f);
        lastProgress = p;
    }
}

void AudioLoader::reserveFrames(qint64 frames)
{
    frames = std::min(frames, MaxFrames);
    try {
        leftBlock.reserve(frames);
        rightBlock.reserve(frames);
        pcm.reserve(frames * qsizetype(2 * sizeof(float)));
        leftSummary.reserve(frames / SummaryBucketFrames);
        rightSummary.reserve(frames / SummaryBucketFrames);
    } catch (const std::bad_alloc&) {
        // Only a head start; appending reports a real shortage.
        leftBlock = {};
        rightBlock = {};
        pcm = {};
    }
}

void AudioLoader::handleDecoderError(QAudioDecoder::Error error)
{
    if (error == QAudioDecoder::NoError || !decoder)
        return;
    // What was decoded before the error is not the file: the load ends here, so the window
    // keeps its previous audio instead of a fragment.
    fail(decoder->errorString());
}

void AudioLoader::checkDecoderAlive()
{
    if (canceled || !decoder) {
        watchdog.stop();
        return;
    }
    if (bufferSinceCheck || decoder->isDecoding()) {
        bufferSinceCheck = false;
        silentChecks = 0;
        return;
    }
    if (++silentChecks < WatchdogSilentChecks)
        return;
    const QString reason = decoder->errorString();
    fail(reason.isEmpty() ? tr("%1 could not be decoded.").arg(displayName(decoder->source()))
                          : reason);
}

void AudioLoader::handleDecodingFinished()
{
    if (canceled || !decoder)
        return;
    watchdog.stop();
    // Everything has arrived; whatever the decoder might still say cannot change the load.
    disconnect(decoder, nullptr, this, nullptr);
    const qsizetype frames = leftBlock.size();
    if (frames == 0) {
        fail(tr("%1 holds no audio.").arg(displayName(decoder->source())));
        return;
    }
    if (expectedFrames > 0 && frames + expectedFrameTolerance < expectedFrames) {
        fail(tr("%1 is truncated: its header announces %2 frames, but only %3 could be decoded.")
                 .arg(displayName(decoder->source()))
                 .arg(expectedFrames)
                 .arg(frames));
        return;
    }

    const quint64 load = generation;
    emit progressChanged(0.52f);
    if (canceled || load != generation)
        return;
    nextBucket = 0;
    computeSummaryStep();
}

void AudioLoader::computeSummaryStep()
{
    if (canceled)
        return;
    // A step normalises the blocks, the PCM and the summary of its buckets (and, the last
    // one, the frames after them), so that no single turn of the event loop walks the file.
    const qsizetype frames = leftBlock.size();
    const int bucketCount = int(frames / SummaryBucketFrames);
    const int stepEnd = std::min(nextBucket + bucketsPerStep, bucketCount);
    const qsizetype firstFrame = qsizetype(nextBucket) * SummaryBucketFrames;
    const qsizetype endFrame
        = stepEnd == bucketCount ? frames : qsizetype(stepEnd) * SummaryBucketFrames;
    if (maxAmplitude > SilencePeak) {
        const float peak = maxAmplitude;
        const qsizetype count = endFrame - firstFrame;
        AudioConversion::divide(leftBlock.data() + firstFrame, count, peak);
        AudioConversion::divide(rightBlock.data() + firstFrame, count, peak);
        AudioConversion::divide(
            reinterpret_cast<float*>(pcm.data()) + 2 * firstFrame, 2 * count, peak);
        for (int b = nextBucket; b < stepEnd; ++b) {
            MinMaxPair& l = leftSummary[b];
            MinMaxPair& r = rightSummary[b];
            l = { l.first / peak, l.second / peak };
            r = { r.first / peak, r.second / peak };
        }
    }
    nextBucket = stepEnd;

    const quint64 load = generation;
    // Without a whole bucket the quotient is undefined; the end of the range stands in.
    emit progressChanged(
        bucketCount > 0 ? 0.55f + 0.4f * float(nextBucket) / float(bucketCount) : 0.95f);
    if (canceled || load != generation)
        return;
    if (nextBucket < bucketCount) {
        QTimer::singleShot(1, this, [this, load] {
            if (load == generation)
                computeSummaryStep();
        });
    } else {
        finishLoading();
    }
}

void AudioLoader::finishLoading()
{
    if (canceled)
        return;
    const quint64 load = generation;
    emit progressChanged(0.95f);
    // Emitted from local copies (shared, not duplicated); a receiver that cancels or starts
    // another load ends this one's signals there.
    const AudioMetadata meta = metadata;
    const QList<float> left = leftBlock;
    const QList<float> right = rightBlock;
    const QList<MinMaxPair> lSummary = leftSummary;
    const QList<MinMaxPair> rSummary = rightSummary;
    const QByteArray data = std::exchange(pcm, QByteArray());
    const auto current = [this, load] { return !canceled && load == generation; };
    if (current())
        emit metadataReady(meta);
    if (current())
        emit waveformReady(left, right);
    if (current())
        emit summaryReady(lSummary, rSummary);
    if (current())
        emit pcmDataReady(data);
    if (current())
        emit progressChanged(1.0f);
    if (current())
        emit loadingFinished();
}

void AudioLoader::fail(const QString& message)
{
    canceled = true;
    watchdog.stop();
    releaseDecoder();
    leftBlock = {};
    rightBlock = {};
    leftSummary = {};
    rightSummary = {};
    pcm = {};
    qCDebug(lcAudioLoader) << "load failed:" << message;
    emit errorOccurred(message);
}

void AudioLoader::releaseDecoder()
{
    if (!decoder)
        return;
    disconnect(decoder, nullptr, this, nullptr);
    decoder->stop();
    decoder->deleteLater();
    decoder = nullptr;
}
