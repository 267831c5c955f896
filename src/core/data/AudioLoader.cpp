#include "core/data/AudioLoader.h"

#include "core/data/AudioConversion.h"
#include "core/data/AudioFileHeader.h"
#include "core/data/AudioMetaTypes.h"
#include "core/data/PoolJob.h"
#include "core/data/SpecialFile.h"

#include <QAudioBuffer>
#include <QAudioFormat>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <new>
#include <utility>

Q_LOGGING_CATEGORY(lcAudioLoader, "ondrelle.audio.loader", QtWarningMsg)

namespace {

constexpr int WatchdogIntervalMs = 1000;
// Checks in a row with a stopped, silent decoder before the load is given up.
constexpr int WatchdogSilentChecks = 3;
// A long file is read by at most this many threads at once, so that the window, playback and
// the rest of the machine keep CPUs of their own while it loads.
constexpr int MaxDecodingThreads = 4;

QString displayName(const QUrl& url)
{
    return url.isLocalFile() ? QFileInfo(url.toLocalFile()).fileName()
                             : url.toDisplayString(QUrl::PreferLocalFile);
}

} // namespace

// What a worker's decoding shares with the loader; the loader abandons it for a later load,
// a cancel or its own end.
struct AudioLoader::DecodeJob : PoolJob<AudioLoader>
{
    using PoolJob::PoolJob;
    // The load this job belongs to; a posting that arrives after a later loadFile is dropped.
    quint64 load = 0;

    // Runs functor(loader) on the loader's thread, if this job's load is still the current one.
    template <typename Functor> void post(Functor functor)
    {
        deliver([load = load, functor = std::move(functor)](AudioLoader* loader) {
            if (!loader->m_canceled && loader->m_generation == load)
                functor(loader);
        });
    }
};

AudioLoader::AudioLoader(QObject* parent) : QObject(parent)
{
    registerAudioMetaTypes();
    m_watchdog.setInterval(WatchdogIntervalMs);
    m_watchdog.setTimerType(Qt::CoarseTimer);
    connect(&m_watchdog, &QTimer::timeout, this, &AudioLoader::checkDecoderAlive);
}

AudioLoader::~AudioLoader() { abandonJob(); }

void AudioLoader::loadFile(const QUrl& url)
{
    m_canceled = false;
    m_maxAmplitude = 0.0f;
    ++m_generation;
    emit loadingStarted(url.toLocalFile());

    m_totalDurationUs = 0;
    m_decodedDurationUs = 0;
    releaseBlocks();
    abandonJob();
    releaseDecoder();

    // The decoders need an absolute source.
    QUrl source = url;
    if (url.isLocalFile() && QFileInfo(url.toLocalFile()).isRelative())
        source = QUrl::fromLocalFile(QFileInfo(url.toLocalFile()).absoluteFilePath());
    m_source = source;

    if (source.isLocalFile() && SpecialFile::isSpecial(source.toLocalFile())) {
        fail(tr("%1 cannot be opened: it is a folder, a pipe, a socket or a device, not a file.")
                 .arg(displayName(source)));
        return;
    }

    const AudioFileHeader header
        = source.isLocalFile() ? AudioFileHeader::read(source.toLocalFile()) : AudioFileHeader();
    if (header.frames > MaxFrames) {
        fail(tr("%1 is too long: it holds %2 frames, and at most %3 can be loaded.")
                 .arg(displayName(source))
                 .arg(header.frames)
                 .arg(MaxFrames));
        return;
    }
    m_expectedFrames = header.exactFrames ? header.frames : -1;
    m_expectedFrameTolerance = header.frameTolerance;
    m_requestFloat = header.isKnown() && !header.nativeDecodes;
    m_headerRate = header.sampleRate;
    m_headerChannels = header.channelCount;
    m_framesToReserve = std::max<qint64>(header.framesToReserve(), 0);

    if (source.isLocalFile()) {
        startSndfileDecoding(source.toLocalFile(), m_framesToReserve);
        return;
    }
    if (m_framesToReserve > 0)
        reserveFrames(m_framesToReserve);
    startDecoder();
}

void AudioLoader::startSndfileDecoding(const QString& path, qint64 reserve)
{
    m_job = std::make_shared<DecodeJob>(this);
    m_job->load = m_generation;
    SndfileDecoding::Split split;
    split.threads = std::min(QThread::idealThreadCount(), MaxDecodingThreads);
    QThreadPool::globalInstance()->start([job = m_job, path, reserve, split] {
        float lastProgress = 0.0f;
        // The decoding half of the bar, in the steps the platform decoder's reports take.
        const auto progress = [&job, &lastProgress](qint64 done, qint64 total) {
            if (total <= 0)
                return;
            const float p = float(done) / float(total) * 0.5f;
            if (p - lastProgress <= 0.005f && p < 0.5f)
                return;
            const float reported = std::min(p, 0.5f);
            lastProgress = p;
            job->post([reported](AudioLoader* loader) { emit loader->progressChanged(reported); });
        };
        auto result = std::make_shared<SndfileDecoding::Result>(
            SndfileDecoding::decode(path, MaxFrames, reserve, job->stop, progress, split));
        if (job->stop.load())
            return;
        // The summary is the one reader that gets its values divided here: it is 512 times
        // smaller than the audio, and every view reads it many times over.
        const float peak = AudioConversion::normalisationPeak(result->maxAmplitude);
        AudioConversion::divideSummary(result->leftSummary, peak);
        AudioConversion::divideSummary(result->rightSummary, peak);
        // Moved, so that the blocks' last owner is the loader, not this thread as well.
        job->post([result = std::move(result)](
                      AudioLoader* loader) { loader->handleSndfileResult(*result); });
    });
}

void AudioLoader::handleSndfileResult(const SndfileDecoding::Result& result)
{
    m_job.reset();
    if (m_canceled)
        return;
    if (!result.opened) {
        qCDebug(lcAudioLoader) << "libsndfile does not read" << m_source << "- using the decoder";
        if (m_framesToReserve > 0)
            reserveFrames(m_framesToReserve);
        startDecoder();
        return;
    }
    switch (result.failure) {
    case SndfileDecoding::Failure::None:
        break;
    case SndfileDecoding::Failure::TooLong:
        fail(tr("%1 is too long: at most %2 frames can be loaded.")
                 .arg(displayName(m_source))
                 .arg(MaxFrames));
        return;
    case SndfileDecoding::Failure::OutOfMemory:
        fail(tr("Not enough memory to load %1.").arg(displayName(m_source)));
        return;
    case SndfileDecoding::Failure::ReadError:
        fail(result.message);
        return;
    }
    qCDebug(lcAudioLoader) << "read" << m_source << "in" << result.stretches << "stretches";
    m_metadata.filename = m_source.toLocalFile();
    m_metadata.sampleRate = result.sampleRate;
    m_metadata.channelCount = result.channelCount;
    // In milliseconds, as the platform decoder reports it; the model turns it into frames.
    m_metadata.decoderDurationMs = result.left.size() * 1000 / result.sampleRate;
    m_left = result.left;
    m_right = result.right;
    m_leftSummary = result.leftSummary;
    m_rightSummary = result.rightSummary;
    m_maxAmplitude = result.maxAmplitude;
    completeDecoding(true);
}

void AudioLoader::abandonJob()
{
    if (m_job)
        m_job->abandon();
    m_job.reset();
}

void AudioLoader::startDecoder()
{
    const QUrl source = m_source;
    m_decoder = new QAudioDecoder(this);
    m_decoder->setSource(source);
    if (m_requestFloat) {
        // Without a complete output format the decoder fails on these files; the file's own
        // rate and channel count keep it from resampling or remixing.
        QAudioFormat format;
        format.setSampleFormat(QAudioFormat::Float);
        format.setSampleRate(m_headerRate);
        format.setChannelCount(m_headerChannels);
        m_decoder->setAudioFormat(format);
        qCDebug(lcAudioLoader) << "decoding" << source << "as float," << m_headerRate << "Hz,"
                               << m_headerChannels << "channels";
    }
    m_metadataCaptured = false;

    connect(m_decoder, &QAudioDecoder::bufferReady, this, &AudioLoader::handleBufferReady);
    connect(m_decoder, &QAudioDecoder::finished, this, &AudioLoader::handleDecodingFinished);
    connect(m_decoder, qOverload<QAudioDecoder::Error>(&QAudioDecoder::error), this,
        &AudioLoader::handleDecoderError);
    m_bufferSinceCheck = false;
    m_silentChecks = 0;
    m_watchdog.start();
    m_decoder->start();
}

void AudioLoader::cancel()
{
    m_canceled = true;
    abandonJob();
    m_watchdog.stop();
    if (m_decoder)
        m_decoder->stop();
    releaseBlocks();
    emit loadingCanceled();
}

void AudioLoader::releaseBlocks()
{
    // Assigning empty lists, not clear(): clear() on a list the audio model still shares
    // allocates a fresh buffer of the old capacity.
    m_leftBlock = {};
    m_rightBlock = {};
    m_left = {};
    m_right = {};
    m_leftSummary = {};
    m_rightSummary = {};
}

void AudioLoader::handleBufferReady()
{
    if (m_canceled || !m_decoder)
        return;
    const QAudioBuffer buffer = m_decoder->read();
    const quint64 load = m_generation;
    reportDecodingProgress(buffer.duration());
    // A receiver of the progress report may have canceled or started another load.
    if (m_canceled || load != m_generation)
        return;
    m_bufferSinceCheck = true;
    if (buffer.byteCount() == 0)
        return;

    const QAudioFormat format = buffer.format();
    if (!m_metadataCaptured) {
        m_metadata.filename = m_decoder->source().toLocalFile();
        m_metadata.sampleRate = format.sampleRate();
        m_metadata.channelCount = format.channelCount();
        m_metadata.decoderDurationMs = m_decoder->duration();
        m_metadataCaptured = true;
        // No frame count from the header: the decoder's duration is the best guess, and
        // reserving while the blocks are empty costs no copy.
        // The duration comes from the file too; it is bounded like a header's frame count.
        if (m_leftBlock.capacity() == 0 && m_metadata.decoderDurationMs > 0
            && m_metadata.sampleRate > 0) {
            const qint64 rate = m_metadata.sampleRate;
            const qint64 frames = m_metadata.decoderDurationMs > MaxFrames * 1000 / rate
                ? MaxFrames
                : m_metadata.decoderDurationMs * rate / 1000;
            reserveFrames(
                AudioFileHeader::reservableFrames(frames, QFileInfo(m_metadata.filename).size()));
        }
    }

    if (m_leftBlock.size() + buffer.frameCount() > MaxFrames) {
        fail(tr("%1 is too long: at most %2 frames can be loaded.")
                 .arg(displayName(m_decoder->source()))
                 .arg(MaxFrames));
        return;
    }
    try {
        appendBuffer(buffer);
    } catch (const std::bad_alloc&) {
        fail(tr("Not enough memory to load %1.").arg(displayName(m_decoder->source())));
    }
}

void AudioLoader::appendBuffer(const QAudioBuffer& buffer)
{
    AudioConversion::appendFrames(buffer, m_leftBlock, m_rightBlock, m_maxAmplitude);
    const qsizetype last = m_leftBlock.size();
    // Min and max of the buckets this buffer completed, before normalisation: dividing by
    // the peak later keeps them the min and max, exactly, since rounding is monotonic.
    for (qsizetype start = m_leftSummary.size() * SummaryBucketFrames;
         start + SummaryBucketFrames <= last; start += SummaryBucketFrames) {
        m_leftSummary.append(
            AudioConversion::computeMinMax(m_leftBlock, start, start + SummaryBucketFrames));
        m_rightSummary.append(
            AudioConversion::computeMinMax(m_rightBlock, start, start + SummaryBucketFrames));
    }
}

void AudioLoader::reportDecodingProgress(qint64 bufferDurationUs)
{
    if (m_totalDurationUs <= 0) {
        m_totalDurationUs = m_decoder->duration() * 1000;
        m_lastProgress = 0.0f;
        return;
    }
    m_decodedDurationUs += bufferDurationUs;
    const float p = float(m_decodedDurationUs) / float(m_totalDurationUs) * 0.5f;
    if (p - m_lastProgress > 0.005f) {
        emit progressChanged(std::min(p, 0.5f));
        m_lastProgress = p;
    } else if (p >= 0.5f) {
        emit progressChanged(0.5f);
        m_lastProgress = p;
    }
}

void AudioLoader::reserveFrames(qint64 frames)
{
    frames = std::min(frames, MaxFrames);
    try {
        m_leftBlock.reserve(frames);
        m_rightBlock.reserve(frames);
        m_leftSummary.reserve(frames / SummaryBucketFrames);
        m_rightSummary.reserve(frames / SummaryBucketFrames);
    } catch (const std::bad_alloc&) {
        // Only a head start; appending reports a real shortage.
        m_leftBlock = {};
        m_rightBlock = {};
    }
}

void AudioLoader::handleDecoderError(QAudioDecoder::Error error)
{
    if (error == QAudioDecoder::NoError || !m_decoder)
        return;
    // What was decoded before the error is not the file: the load ends here, so the window
    // keeps its previous audio instead of a fragment.
    fail(m_decoder->errorString());
}

void AudioLoader::checkDecoderAlive()
{
    if (m_canceled || !m_decoder) {
        m_watchdog.stop();
        return;
    }
    if (m_bufferSinceCheck || m_decoder->isDecoding()) {
        m_bufferSinceCheck = false;
        m_silentChecks = 0;
        return;
    }
    if (++m_silentChecks < WatchdogSilentChecks)
        return;
    const QString reason = m_decoder->errorString();
    fail(reason.isEmpty() ? tr("%1 could not be decoded.").arg(displayName(m_decoder->source()))
                          : reason);
}

void AudioLoader::handleDecodingFinished()
{
    if (m_canceled || !m_decoder)
        return;
    m_watchdog.stop();
    // Everything has arrived; whatever the decoder might still say cannot change the load.
    disconnect(m_decoder, nullptr, this, nullptr);
    m_left = std::exchange(m_leftBlock, {});
    m_right = std::exchange(m_rightBlock, {});
    completeDecoding(false);
}

void AudioLoader::completeDecoding(bool summaryDivided)
{
    const qsizetype frames = m_left.size();
    if (frames == 0) {
        fail(tr("%1 holds no audio.").arg(displayName(m_source)));
        return;
    }
    if (m_expectedFrames > 0 && frames + m_expectedFrameTolerance < m_expectedFrames) {
        fail(tr("%1 is truncated: its header announces %2 frames, but only %3 could be decoded.")
                 .arg(displayName(m_source))
                 .arg(m_expectedFrames)
                 .arg(frames));
        return;
    }

    const quint64 load = m_generation;
    emit progressChanged(0.52f);
    if (m_canceled || load != m_generation)
        return;
    if (!summaryDivided) {
        const float peak = AudioConversion::normalisationPeak(m_maxAmplitude);
        AudioConversion::divideSummary(m_leftSummary, peak);
        AudioConversion::divideSummary(m_rightSummary, peak);
    }
    finishLoading();
}

void AudioLoader::finishLoading()
{
    if (m_canceled)
        return;
    const quint64 load = m_generation;
    emit progressChanged(0.95f);
    // Emitted from local copies (shared, not duplicated); a receiver that cancels or starts
    // another load ends this one's signals there.
    AudioMetadata meta = m_metadata;
    meta.peak = AudioConversion::normalisationPeak(m_maxAmplitude);
    // A mono file's right channel is all zeros: the decoded ones give way to zeros that take
    // no memory per frame (kept when those cannot be had).
    if (m_metadata.channelCount == 1 && m_right.format() == AudioBlock::Format::Float) {
        QList<float> silence = AudioConversion::silentBlock(m_right.size());
        if (!silence.isEmpty())
            m_right = silence;
    }
    const AudioBlock left = m_left;
    const AudioBlock right = m_right;
    const QList<MinMaxPair> lSummary = m_leftSummary;
    const QList<MinMaxPair> rSummary = m_rightSummary;
    const auto current = [this, load] { return !m_canceled && load == m_generation; };
    if (current())
        emit metadataReady(meta);
    if (current())
        emit waveformReady(left, right);
    if (current())
        emit summaryReady(lSummary, rSummary);
    if (current())
        emit progressChanged(1.0f);
    if (current())
        emit loadingFinished();
}

void AudioLoader::fail(const QString& message)
{
    m_canceled = true;
    abandonJob();
    m_watchdog.stop();
    releaseDecoder();
    releaseBlocks();
    qCDebug(lcAudioLoader) << "load failed:" << message;
    // The decoder's own words do not say which file they are about.
    const QString name = displayName(m_source);
    emit errorOccurred(name.isEmpty() || message.contains(name)
            ? message
            : tr("Could not open %1: %2").arg(name, message));
}

void AudioLoader::releaseDecoder()
{
    if (!m_decoder)
        return;
    disconnect(m_decoder, nullptr, this, nullptr);
    m_decoder->stop();
    m_decoder->deleteLater();
    m_decoder = nullptr;
}
