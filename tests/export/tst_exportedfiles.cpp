#include "core/data/AudioLoader.h"
#include "core/data/AudioModel.h"
#include "export/AudioFileWriter.h"
#include "export/ExportFormats.h"
#include "export/ExportMetadata.h"
#include "export/SamplesExporter.h"
#include "export/WavChunks.h"
#include "samples/Sample.h"
#include "samples/SampleListModel.h"
#include "settings/OndrelleSettings.h"

#include "AudioFixtures.h"
#include "ExportingWindow.h"
#include "LoadedAudio.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <sndfile.h>

#include <cmath>

// Exported files as programs other than the exporter's own writer read them: sox, ffprobe and
// ffmpeg for every format, mpg123, oggdec, metaflac and mutagen for their own, and a walk of
// the RIFF chunks. What a sampler or a player finds there is what counts, not what libsndfile
// thinks it wrote.

namespace {

struct Run
{
    bool started = false;
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

Run run(const QString& program, const QStringList& arguments)
{
    Run result;
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted())
        return result;
    result.started = true;
    process.closeWriteChannel();
    process.waitForFinished(120000);
    result.exitCode = process.exitCode();
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

using Window = ExportingWindow;

bool load(Window& window, const QString& path)
{
    QSignalSpy finished(&window.loader, &AudioLoader::loadingFinished);
    QSignalSpy failed(&window.loader, &AudioLoader::errorOccurred);
    window.loader.loadFile(QUrl::fromLocalFile(path));
    return QTest::qWaitFor([&] { return !finished.isEmpty() || !failed.isEmpty(); }, 60000)
        && failed.isEmpty();
}

// A region of frames frames at start, four beats long.
Sample* addRegion(Window& window, qint64 start, qint64 frames)
{
    window.list.addSample(start);
    Sample* sample = window.list.samples().last();
    sample->setDurationMode(Sample::FreeDuration);
    sample->setBeatCount(4.0);
    sample->setDuration(frames);
    sample->setStart(start);
    sample->setName(u"Boucle d’été"_qs);
    sample->setDurationMode(Sample::DurationByBeatCount);
    return sample;
}

// The stream and the tags as ffprobe sees them; stderr holds every warning it printed.
struct Probe
{
    Run process;
    QJsonObject stream;
    QVariantMap tags; // keys in lower case, from the stream and the container
};

Probe probe(const QString& path)
{
    Probe result;
    result.process = run(u"ffprobe"_qs,
        { u"-v"_qs, u"warning"_qs, u"-of"_qs, u"json"_qs, u"-show_streams"_qs, u"-show_format"_qs,
            path });
    const QJsonObject root = QJsonDocument::fromJson(result.process.out).object();
    result.stream = root.value(u"streams"_qs).toArray().first().toObject();
    for (const QJsonObject& tags :
        { root.value(u"format"_qs).toObject().value(u"tags"_qs).toObject(),
            result.stream.value(u"tags"_qs).toObject() }) {
        for (auto it = tags.constBegin(); it != tags.constEnd(); ++it)
            result.tags.insert(it.key().toLower(), it.value().toString());
    }
    return result;
}

// Frames a decoder gives back, from its raw output of bytesPerSample per sample.
qint64 decodedFrames(const Run& decoded, int channels, int bytesPerSample)
{
    if (decoded.exitCode != 0 || channels <= 0)
        return -1;
    return decoded.out.size() / (channels * bytesPerSample);
}

// Every "key=value" line mutagen prints for a file, keys in lower case.
QMap<QString, QString> mutagenTags(const QString& path)
{
    QMap<QString, QString> tags;
    const Run inspected = run(u"mutagen-inspect"_qs, { path });
    for (const QByteArray& line : inspected.out.split('\n')) {
        const qsizetype equals = line.indexOf('=');
        if (equals > 0)
            tags.insert(QString::fromUtf8(line.left(equals)).toLower(),
                QString::fromUtf8(line.mid(equals + 1)));
    }
    return tags;
}

struct WavLoop
{
    bool found = false;
    quint32 cueName = 0;
    quint32 start = 0;
    quint32 end = 0;
    QList<quint32> cuePoints; // the names the cue chunk holds, at frame 0
    bool acid = false;
};

// The first loop of the smpl chunk and the cue points of a RIFF or RF64 WAVE file.
WavLoop walkWav(const QString& path)
{
    WavLoop loop;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return loop;
    const QByteArray bytes = file.readAll();
    const bool rf64 = bytes.startsWith("RF64");
    for (qsizetype offset = 12; offset + 8 <= bytes.size();) {
        const QByteArray id = bytes.mid(offset, 4);
        qint64 size = qFromLittleEndian<quint32>(bytes.constData() + offset + 4);
        if (rf64 && id == "data")
            size = qFromLittleEndian<qint64>(bytes.constData() + 28);
        const char* body = bytes.constData() + offset + 8;
        if (id == "smpl" && size >= 60) {
            loop.found = qFromLittleEndian<quint32>(body + 28) >= 1;
            loop.cueName = qFromLittleEndian<quint32>(body + 36);
            loop.start = qFromLittleEndian<quint32>(body + 44);
            loop.end = qFromLittleEndian<quint32>(body + 48);
        } else if (id == "acid") {
            loop.acid = true;
        } else if (id == "cue " && size >= 4) {
            const quint32 count = qFromLittleEndian<quint32>(body);
            for (quint32 i = 0; i < count && 4 + 24 * (i + 1) <= size; ++i) {
                const char* point = body + 4 + 24 * i;
                if (qFromLittleEndian<quint32>(point + 20) == 0)
                    loop.cuePoints << qFromLittleEndian<quint32>(point);
            }
        }
        offset += 8 + size + (size % 2);
    }
    return loop;
}

// sox and ffprobe open the file without a word of complaint.
void verifyNoWarnings(const QString& path)
{
    const Run sox = run(u"sox"_qs, { u"-V2"_qs, path, u"-n"_qs });
    QVERIFY2(sox.started, "sox is not installed");
    QCOMPARE(sox.exitCode, 0);
    QVERIFY2(sox.err.trimmed().isEmpty(), sox.err.constData());
    const Probe probed = probe(path);
    QVERIFY2(probed.process.started, "ffprobe is not installed");
    QCOMPARE(probed.process.exitCode, 0);
    QVERIFY2(probed.process.err.trimmed().isEmpty(), probed.process.err.constData());
}

} // namespace

class tst_ExportedFiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void everyFormatReadsBackElsewhere_data();
    void everyFormatReadsBackElsewhere();
    void sourceRateFollowsEachFile_data();
    void sourceRateFollowsEachFile();
    void mp3RefusesRatesItCannotHold();
    void oggQualityReachesTheEncoder();
    void largeWavBecomesRf64();
    void rf64FileCarriesItsLoop();
};

void tst_ExportedFiles::initTestCase()
{
    for (const char* tool :
        { "sox", "ffprobe", "ffmpeg", "mpg123", "oggdec", "metaflac", "mutagen-inspect" }) {
        QVERIFY2(!QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty(),
            qPrintable(QStringLiteral("%1 is not installed (scripts/packages.txt lists it)")
                           .arg(QString::fromLatin1(tool))));
    }
}

void tst_ExportedFiles::cleanup() { OndrelleSettings::instance()->store()->clear(); }

void tst_ExportedFiles::everyFormatReadsBackElsewhere_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("sourceChannels");
    QTest::addColumn<int>("sourceRate");
    QTest::addColumn<int>("exportRate");
    QTest::addColumn<qint64>("sourceFrames");
    QTest::addColumn<qint64>("expectedFrames");

    for (const ExportFormat& format : ExportFormats::all()) {
        const QByteArray name(format.name);
        // Converted from 44.1 kHz, a second long.
        QTest::addRow("%s, stereo 44100 to 48000", name.constData())
            << int(format.value) << 2 << 44100 << 48000 << qint64(44100) << qint64(48000);
        // Unconverted, of a length no MP3 frame or FLAC block divides.
        QTest::addRow("%s, mono at the source's rate", name.constData())
            << int(format.value) << 1 << 44100 << int(ExportSettings::SourceRate) << qint64(30001)
            << qint64(30001);
        if (format.acceptsRate(96000)) {
            QTest::addRow("%s, stereo 44100 to 96000", name.constData())
                << int(format.value) << 2 << 44100 << 96000 << qint64(22050) << qint64(48000);
        }
    }
}

void tst_ExportedFiles::everyFormatReadsBackElsewhere()
{
    QFETCH(int, format);
    QFETCH(int, sourceChannels);
    QFETCH(int, sourceRate);
    QFETCH(int, exportRate);
    QFETCH(qint64, sourceFrames);
    QFETCH(qint64, expectedFrames);
    const ExportFormat* entry = ExportFormats::find(ExportSettings::Format(format));
    QVERIFY(entry);
    const int rate = exportRate == ExportSettings::SourceRate ? sourceRate : exportRate;

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString source = dir.filePath(u"source.wav"_qs);
    const qint64 start = 1000;
    QCOMPARE(
        AudioFixtures::write(source,
            AudioFixtures::sine(sourceRate, sourceChannels, sourceFrames + 2 * start, 441.0, 0.5f),
            SF_FORMAT_WAV | SF_FORMAT_PCM_24),
        QString());
    // At the source's half scale: the converter's ringing at a region's cut edges must not
    // reach full scale, where sox would rightly warn of clipping rather than of the header.
    OndrelleSettings::instance()->exportSettings()->setKeepSourceLevel(true);
    Window window;
    QVERIFY(load(window, source));
    addRegion(window, start, sourceFrames);
    window.exporter.setFilenameTemplate(u"loop"_qs);
    window.exporter.setFormat(ExportSettings::Format(format));
    window.exporter.setSampleRate(exportRate);
    QSignalSpy success(&window.exporter, &SamplesExporter::exportSuccess);
    QSignalSpy error(&window.exporter, &SamplesExporter::exportError);
    window.exporter.exportSamples();
    QTRY_VERIFY_WITH_TIMEOUT(!window.exporter.exporting(), 60000);
    QCOMPARE(error.count(), 0);
    QCOMPARE(success.count(), 1);
    const QString path = dir.filePath(u"loop."_qs + QLatin1String(entry->extension));
    QVERIFY(QFile::exists(path));

    verifyNoWarnings(path);
    if (QTest::currentTestFailed())
        return;

    // Layout, as ffprobe reads it.
    const Probe probed = probe(path);
    QCOMPARE(probed.stream.value(u"sample_rate"_qs).toString().toInt(), rate);
    QCOMPARE(probed.stream.value(u"channels"_qs).toInt(), sourceChannels);
    if (!entry->isLossy) {
        const int bits = std::max(probed.stream.value(u"bits_per_sample"_qs).toInt(),
            probed.stream.value(u"bits_per_raw_sample"_qs).toString().toInt());
        QCOMPARE(bits, entry->bitsPerSample);
        QCOMPARE(probed.stream.value(u"sample_fmt"_qs).toString() == u"flt"_qs, !entry->isInteger);
    }

    // Every frame and no more, as ffmpeg and the format's own decoder give them back: gapless
    // MP3 and Ogg included. (ffmpeg's Vorbis decoder drops the first 128 frames of any Ogg
    // file, the reference encoder's too; its demuxer counts them.)
    if (entry->sndfileMajor == SF_FORMAT_OGG) {
        QCOMPARE(probed.stream.value(u"duration_ts"_qs).toInteger(), expectedFrames);
    } else {
        QCOMPARE(decodedFrames(
                     run(u"ffmpeg"_qs,
                         { u"-v"_qs, u"error"_qs, u"-i"_qs, path, u"-f"_qs, u"f32le"_qs, u"-"_qs }),
                     sourceChannels, 4),
            expectedFrames);
    }
    switch (entry->sndfileMajor) {
    case SF_FORMAT_MPEG:
        QCOMPARE(decodedFrames(run(u"mpg123"_qs, { u"-q"_qs, u"-s"_qs, path }), sourceChannels, 2),
            expectedFrames);
        break;
    case SF_FORMAT_OGG:
        QCOMPARE(decodedFrames(run(u"oggdec"_qs, { u"-Q"_qs, u"-R"_qs, u"-o"_qs, u"-"_qs, path }),
                     sourceChannels, 2),
            expectedFrames);
        break;
    default:
        QCOMPARE(decodedFrames(
                     run(u"sox"_qs, { path, u"-t"_qs, u"f32"_qs, u"-"_qs }), sourceChannels, 4),
            expectedFrames);
        break;
    }

    // The loop over the whole file.
    if (entry->sndfileMajor == SF_FORMAT_WAV) {
        const WavLoop loop = walkWav(path);
        QVERIFY(loop.found);
        QCOMPARE(loop.start, 0u);
        QCOMPARE(qint64(loop.end), expectedFrames - 1);
        // The point the loop names is there.
        QVERIFY2(loop.cuePoints.contains(loop.cueName),
            qPrintable(QStringLiteral("the loop names cue point %1").arg(loop.cueName)));
    } else if (entry->sndfileMajor == SF_FORMAT_AIFF) {
        SF_INFO info {};
        SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
        QVERIFY(file);
        SF_INSTRUMENT instrument {};
        const bool hasInstrument
            = sf_command(file, SFC_GET_INSTRUMENT, &instrument, sizeof instrument) == SF_TRUE;
        sf_close(file);
        QVERIFY(hasInstrument);
        QCOMPARE(instrument.loop_count, 1);
        QCOMPARE(instrument.loops[0].mode, int(SF_LOOP_FORWARD));
        QCOMPARE(instrument.loops[0].start, 0u);
        QCOMPARE(qint64(instrument.loops[0].end), expectedFrames);
    }

    // The tags, as mutagen reads them (metaflac for FLAC's own comments).
    const QMap<QString, QString> tags = mutagenTags(path);
    const bool id3 = entry->loopMarks != ExportFormat::LoopMarks::Comments;
    const QString title = tags.value(id3 ? u"tit2"_qs : u"title"_qs);
    QCOMPARE(title, u"Boucle d’été"_qs);
    QVERIFY2(tags.value(id3 ? u"comm"_qs : u"comment"_qs).endsWith(u"source.wav"_qs),
        qPrintable(tags.value(id3 ? u"comm"_qs : u"comment"_qs)));
    // Four beats in the region: ID3 holds the whole number, Xiph comments the decimal one.
    const double bpm = 4.0 * 60.0 * sourceRate / double(sourceFrames);
    const QString bpmTag = tags.value(id3 ? u"tbpm"_qs : u"bpm"_qs);
    if (id3)
        QCOMPARE(bpmTag, QString::number(std::llround(bpm)));
    else
        QVERIFY2(std::abs(bpmTag.toDouble() - bpm) < 1e-5, qPrintable(bpmTag));
    if (entry->loopMarks == ExportFormat::LoopMarks::Comments) {
        QCOMPARE(tags.value(u"loopstart"_qs), u"0"_qs);
        QCOMPARE(tags.value(u"looplength"_qs), QString::number(expectedFrames));
    }
    if (entry->sndfileMajor == SF_FORMAT_FLAC) {
        const Run metaflac = run(u"metaflac"_qs, { u"--export-tags-to=-"_qs, path });
        QVERIFY(metaflac.out.contains("LOOPLENGTH=" + QByteArray::number(expectedFrames) + '\n'));
        QCOMPARE(run(u"metaflac"_qs, { u"--show-total-samples"_qs, path }).out.trimmed(),
            QByteArray::number(expectedFrames));
        QCOMPARE(run(u"metaflac"_qs, { u"--show-bps"_qs, path }).out.trimmed(),
            QByteArray::number(entry->bitsPerSample));
    }
}

void tst_ExportedFiles::sourceRateFollowsEachFile_data()
{
    QTest::addColumn<int>("sourceRate");
    QTest::newRow("88200") << 88200;
    QTest::newRow("96000") << 96000;
    QTest::newRow("22050") << 22050;
}

// "Same as the source" converts nothing: the frames come out as they went in, at the rate
// the source has, and the file name's {samplerate} says that rate.
void tst_ExportedFiles::sourceRateFollowsEachFile()
{
    QFETCH(int, sourceRate);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString source = dir.filePath(u"source.wav"_qs);
    const AudioFixtures::Signal signal = AudioFixtures::sine(sourceRate, 2, 20000, 997.0, 0.5f);
    QCOMPARE(AudioFixtures::write(source, signal, SF_FORMAT_WAV | SF_FORMAT_FLOAT), QString());
    Window window;
    QVERIFY(load(window, source));
    addRegion(window, 0, signal.frames());
    window.exporter.setFilenameTemplate(u"r{samplerate}"_qs);
    window.exporter.setFormat(ExportSettings::Wav);
    window.exporter.setSampleRate(ExportSettings::SourceRate);
    QCOMPARE(window.exporter.outputRate(), sourceRate);
    window.exporter.exportSamples();
    QTRY_VERIFY_WITH_TIMEOUT(!window.exporter.exporting(), 60000);

    const QString path = dir.filePath(u"r%1.wav"_qs.arg(sourceRate));
    const AudioFixtures::Signal back = AudioFixtures::read(path);
    QCOMPARE(back.sampleRate, sourceRate);
    // The source peaks at half scale; the export is normalised to full scale.
    QCOMPARE(back.frames(), signal.frames());
    float worst = 0.0f;
    for (qsizetype i = 0; i < back.interleaved.size(); ++i)
        worst = std::max(worst, std::abs(back.interleaved[i] - 2.0f * signal.interleaved[i]));
    QVERIFY2(worst < 1e-6f, qPrintable(QString::number(worst)));
    verifyNoWarnings(path);
}

void tst_ExportedFiles::mp3RefusesRatesItCannotHold()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString source = dir.filePath(u"source.wav"_qs);
    QCOMPARE(AudioFixtures::write(source, AudioFixtures::sine(96000, 2, 9600, 440.0, 0.5f),
                 SF_FORMAT_WAV | SF_FORMAT_PCM_16),
        QString());
    Window window;
    QVERIFY(load(window, source));
    addRegion(window, 0, 9600);
    window.exporter.setFormat(ExportSettings::Mp3);
    QSignalSpy error(&window.exporter, &SamplesExporter::exportError);
    for (const int rate : { int(ExportSettings::SourceRate), 88200, 96000 }) {
        window.exporter.setSampleRate(rate);
        window.exporter.exportSamples();
        QVERIFY(!window.exporter.exporting());
        QCOMPARE(error.count(), 1);
        QCOMPARE(error.takeFirst().first().toString(),
            u"MP3 files cannot be written at %1 Hz: choose another sample rate."_qs.arg(
                rate == ExportSettings::SourceRate ? 96000 : rate));
    }
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList { u"source.wav"_qs });
}

// The quality setting reaches the encoder: a higher one gives a larger file of the same music.
void tst_ExportedFiles::oggQualityReachesTheEncoder()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Noise: every quality step costs bits.
    AudioFixtures::Signal noise = AudioFixtures::sine(44100, 2, 44100, 440.0, 0.1f);
    quint32 state = 1;
    for (float& value : noise.interleaved) {
        state = state * 1664525u + 1013904223u;
        value += 0.4f * (float(state >> 8) / float(1 << 24) - 0.5f);
    }
    QList<qint64> sizes;
    for (const int quality : { 0, 6, 10 }) {
        AudioFileWriter::Output output;
        output.sampleRate = 44100;
        output.formatWord = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
        output.oggQuality = quality;
        const QString path = dir.filePath(u"q%1.ogg"_qs.arg(quality));
        QVERIFY(AudioFileWriter::write(path, noise.interleaved, output));
        sizes << QFileInfo(path).size();
        QCOMPARE(AudioFixtures::read(path).frames(), noise.frames());
    }
    QVERIFY2(sizes[0] < sizes[1] && sizes[1] < sizes[2],
        qPrintable(QStringLiteral("%1 %2 %3").arg(sizes[0]).arg(sizes[1]).arg(sizes[2])));
}

void tst_ExportedFiles::largeWavBecomesRf64()
{
    constexpr int wav = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    constexpr int wav16 = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    constexpr int rf64Float = SF_FORMAT_RF64 | SF_FORMAT_FLOAT;
    const qint64 fourGigabytes = qint64(1) << 32;
    // An hour of 96 kHz stereo float stays a WAV file; a bit over 4 GB does not.
    QCOMPARE(AudioFileWriter::fileFormatFor(wav, qint64(3600) * 96000, 2), wav);
    QCOMPARE(AudioFileWriter::fileFormatFor(wav, fourGigabytes / 8, 2), rf64Float);
    QCOMPARE(AudioFileWriter::fileFormatFor(wav, fourGigabytes / 4, 1), rf64Float);
    QCOMPARE(AudioFileWriter::fileFormatFor(wav16, fourGigabytes / 4, 1), wav16);
    QCOMPARE(AudioFileWriter::fileFormatFor(wav16, fourGigabytes / 2, 2),
        SF_FORMAT_RF64 | SF_FORMAT_PCM_16);
    // Other formats have no such limit, or keep theirs.
    const int flac = SF_FORMAT_FLAC | SF_FORMAT_PCM_24;
    QCOMPARE(AudioFileWriter::fileFormatFor(flac, fourGigabytes, 2), flac);

    // Written as RF64 and smaller than 4 GB after all, it becomes a WAV file that still loops.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"small.wav"_qs);
    const AudioFixtures::Signal signal = AudioFixtures::sine(48000, 2, 10000, 440.0, 0.5f);
    ExportMetadata metadata;
    metadata.title = u"t"_qs;
    metadata.bpm = 120.0;
    metadata.beatCount = 4.0;
    QVERIFY(AudioFileWriter::writeStereo(path, signal.interleaved, 48000, rf64Float, &metadata));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.read(4) == "RIFF");
    file.close();
    const WavLoop loop = walkWav(path);
    QVERIFY(loop.found);
    QCOMPARE(qint64(loop.end), signal.frames() - 1);
    QVERIFY(loop.cuePoints.contains(loop.cueName));
    QCOMPARE(AudioFixtures::read(path).interleaved, signal.interleaved);
    verifyNoWarnings(path);
}

// libsndfile writes no loop into an RF64 file, and a float one with the extensible fmt chunk
// sox complains of; the export completes both. Shown on a small RF64 file, which has the
// header a file over 4 GB has.
void tst_ExportedFiles::rf64FileCarriesItsLoop()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"big.wav"_qs);
    const AudioFixtures::Signal signal = AudioFixtures::sine(96000, 2, 12345, 440.0, 0.5f);
    QCOMPARE(AudioFixtures::write(path, signal, SF_FORMAT_RF64 | SF_FORMAT_FLOAT), QString());
    ExportMetadata metadata;
    metadata.title = u"t"_qs;
    metadata.bpm = 120.0;
    metadata.beatCount = 4.0;
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.read(4) == "RF64");
        QVERIFY(WavChunks::completeFloatFormat(file));
        QVERIFY(metadata.finish(
            file.handle(), SF_FORMAT_RF64 | SF_FORMAT_FLOAT, signal.frames(), 96000));
    }

    const WavLoop loop = walkWav(path);
    QVERIFY(loop.found);
    QCOMPARE(qint64(loop.end), signal.frames() - 1);
    QVERIFY(loop.cuePoints.contains(loop.cueName));
    QVERIFY(loop.acid);
    QCOMPARE(AudioFixtures::read(path).interleaved, signal.interleaved);
    const Probe probed = probe(path);
    QCOMPARE(probed.stream.value(u"duration_ts"_qs).toInteger(), signal.frames());
    verifyNoWarnings(path);
}

QTEST_GUILESS_MAIN(tst_ExportedFiles)
#include "tst_exportedfiles.moc"
