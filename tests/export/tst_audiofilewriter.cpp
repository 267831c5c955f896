/*
 * Checks that AudioFileWriter::writeStereo either puts a complete file at the target path or
 * leaves what was there untouched. The tests work in temporary folders, read the result back
 * through sound file readers or as raw bytes, and list the folder to see that no temporary file
 * stays behind. Failures are brought about by a file size limit, a progress callback that returns
 * false, an invalid format and a missing folder. Other tests compare a file with metadata to one
 * without, to show that tags and loop points leave the audio alone.
 */
#include "export/AudioFileWriter.h"
#include "export/ExportMetadata.h"

#include "AudioFixtures.h"
#include "ExportedFileFacts.h"
#include "FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sndfile.h>

namespace {

// A libsndfile format is a container combined with an encoding by bitwise or; both parts are
// needed for a file to be opened for writing.
constexpr int wavFloat = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
constexpr int wav16 = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
constexpr int mp3 = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
constexpr int flac = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
constexpr int ogg = SF_FORMAT_OGG | SF_FORMAT_VORBIS;

// A file that cannot be opened gives the same empty result as an empty file, so a comparison of
// before and after proves something only when the first reading was not empty.
QByteArray contents(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Returns 2 * frames values, left and right in turn. The right channel is the negated left one, so
// swapped channels would show, and values stay within -0.99..0.99, so integer formats have nothing
// to clip.
QList<float> stereoRamp(qsizetype frames)
{
    QList<float> interleaved(2 * frames);
    for (qsizetype i = 0; i < frames; ++i) {
        interleaved[2 * i] = float(i % 100) / 100.0f;
        interleaved[2 * i + 1] = -float(i % 100) / 100.0f;
    }
    return interleaved;
}

} // namespace

class tst_AudioFileWriter : public QObject
{
    Q_OBJECT

private slots:
    void writesEveryFrame();
    void replacesAnExistingFile();
    void failedWriteKeepsTheEarlierFile_data();
    void failedWriteKeepsTheEarlierFile();
    void symbolicLinkIsReplacedNotFollowed_data();
    void symbolicLinkIsReplacedNotFollowed();
    void stoppedWriteKeepsTheEarlierFile();
    void refusedFormatLeavesNothing();
    void missingFolderFails();
    void integerFormatsClipOvershoot();
    void loopMetadataReadsBack_data();
    void loopMetadataReadsBack();
    void fullDiskDuringTheMetadataKeepsTheEarlierFile_data();
    void fullDiskDuringTheMetadataKeepsTheEarlierFile();
};

void tst_AudioFileWriter::writesEveryFrame()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"out.wav"_qs);
    const QList<float> frames = stereoRamp(1234);

    QVERIFY(AudioFileWriter::writeStereo(path, frames, 44100, wavFloat));

    const AudioFixtures::Signal back = AudioFixtures::read(path);
    QCOMPARE(back.channels, 2);
    QCOMPARE(back.sampleRate, 44100);
    // Float WAV stores the samples unchanged, which is why the whole list can be compared for
    // equality here.
    QCOMPARE(back.interleaved, frames);
    // Only the target remains: the temporary file has become it.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList { u"out.wav"_qs });
}

void tst_AudioFileWriter::replacesAnExistingFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"out.wav"_qs);
    QVERIFY(AudioFileWriter::writeStereo(path, stereoRamp(5000), 44100, wavFloat));
    // The replacement keeps what the user allowed on the earlier file.
    const QFile::Permissions kept = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser
        | QFile::WriteUser | QFile::ReadGroup;
    // For a file the current user owns, Qt reports the Owner and the User flags together, so both
    // sets are needed for the comparison below. The resulting mode 0640 differs from the usual
    // defaults 0600 and 0644, so a file that just took a default would be noticed.
    QVERIFY(QFile::setPermissions(path, kept));

    // Ten frames after 5000, at another sample rate: anything left of the longer file or its
    // header would show when read back.
    const QList<float> shorter = stereoRamp(10);
    QVERIFY(AudioFileWriter::writeStereo(path, shorter, 48000, wavFloat));

    const AudioFixtures::Signal back = AudioFixtures::read(path);
    QCOMPARE(back.sampleRate, 48000);
    QCOMPARE(back.interleaved, shorter);
    QCOMPARE(QFileInfo(path).permissions(), kept);
    // QDir::Hidden is needed because a listing leaves out names starting with a dot, which a
    // leftover temporary file could have.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList { u"out.wav"_qs });
}

void tst_AudioFileWriter::failedWriteKeepsTheEarlierFile_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<int>("limit");
    // Each of the six formats is combined with each of the three limits below, giving 18 rows.
    const struct
    {
        const char* name;
        int format;
        const char* extension;
    } formats[] = {
        { "WAV float", wavFloat, "wav" },
        { "WAV 16", wav16, "wav" },
        { "FLAC", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, "flac" },
        { "Ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, "ogg" },
        { "MP3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, "mp3" },
        { "AIFF 24", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, "aiff" },
    };
    // Nothing fits, the first block fits, and most of the file fits.
    for (const auto& format : formats) {
        for (int limit : { 0, 4096, 12 * 1024 }) {
            QTest::addRow("%s, %d bytes", format.name, limit)
                << format.format << QString::fromLatin1(format.extension) << limit;
        }
    }
}

// A short file is written without a limit, then a longer one over it with the limit on. The limit
// ends with the inner block, so the checks and the test log are not held back by it.
void tst_AudioFileWriter::failedWriteKeepsTheEarlierFile()
{
#ifdef Q_OS_LINUX
    QFETCH(int, format);
    QFETCH(QString, extension);
    QFETCH(int, limit);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"out."_qs + extension);
    QVERIFY(AudioFileWriter::writeStereo(path, stereoRamp(100), 44100, format));
    const QByteArray before = contents(path);
    QVERIFY(!before.isEmpty());

    // Starts as true so that the check after the block passes only if writeStereo really returned
    // false.
    bool written = true;
    {
        // Two seconds need more than any of the limits in every format.
        FileSizeLimit sizeLimit(limit);
        // Without a working limit the long write would succeed, and the failure reported later
        // would point at the writer instead of the test setup.
        QVERIFY(sizeLimit.active());
        // The expected warning must be announced before the call. Qt Test also fails the test if
        // it does not appear, so this checks the message as well.
        QTest::ignoreMessage(
            QtWarningMsg, QRegularExpression(u"^Failed to write all frames to"_qs));
        written = AudioFileWriter::writeStereo(path, stereoRamp(2 * 44100), 44100, format);
    }
    QVERIFY(!written);
    QCOMPARE(contents(path), before);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
        QStringList { u"out."_qs + extension });
#else
    QSKIP("needs a per-process file size limit");
#endif
}

void tst_AudioFileWriter::symbolicLinkIsReplacedNotFollowed_data()
{
    QTest::addColumn<bool>("dangling");
    QTest::newRow("to a file") << false;
    QTest::newRow("to nothing") << true;
}

// The link points into a second temporary folder. A write that followed it would change or create
// precious.wav there, while a correct one turns the link itself into an ordinary file.
void tst_AudioFileWriter::symbolicLinkIsReplacedNotFollowed()
{
    QFETCH(bool, dangling);
    QTemporaryDir dir;
    QTemporaryDir elsewhere;
    QVERIFY(dir.isValid() && elsewhere.isValid());
    const QString pointed = elsewhere.filePath(u"precious.wav"_qs);
    const QByteArray precious("someone else's file");
    // The inner block closes the file, and so writes out its bytes, before the link to it is used.
    // In the dangling case the target is left uncreated.
    if (!dangling) {
        QFile file(pointed);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(precious);
    }
    const QString path = dir.filePath(u"out.wav"_qs);
    // The first argument is what the link points to, the second is the link's own path. Linking to
    // a path that does not exist is allowed.
    QVERIFY(QFile::link(pointed, path));
    const QList<float> frames = stereoRamp(300);

    // A write stopped before its file takes the link's place leaves the link as it was.
    QVERIFY(!AudioFileWriter::writeStereo(
        path, frames, 44100, wavFloat, nullptr, [](qint64) { return false; }));
    QVERIFY(QFileInfo(path).isSymLink());
    QCOMPARE(QFileInfo(path).symLinkTarget(), pointed);

    QVERIFY(AudioFileWriter::writeStereo(path, frames, 44100, wavFloat));

    QVERIFY(!QFileInfo(path).isSymLink());
    QCOMPARE(AudioFixtures::read(path).interleaved, frames);
    // For the dangling link the other folder must still be empty: creating the missing target
    // would also mean that the link was followed.
    QCOMPARE(QDir(elsewhere.path()).entryList(QDir::Files | QDir::Hidden),
        dangling ? QStringList {} : QStringList { u"precious.wav"_qs });
    if (!dangling)
        QCOMPARE(contents(pointed), precious);
}

void tst_AudioFileWriter::stoppedWriteKeepsTheEarlierFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"out.wav"_qs);
    QVERIFY(AudioFileWriter::writeStereo(path, stereoRamp(100), 44100, wavFloat));
    const QByteArray before = contents(path);

    // Whole: called after every block, up to the last frame.
    QList<qint64> seen;
    const QString other = dir.filePath(u"other.wav"_qs);
    // The callback receives the number of frames written so far, not of single values: the last
    // call reports 200000 although the list holds 400000 floats. Returning true lets the write go
    // on.
    QVERIFY(AudioFileWriter::writeStereo(
        other, stereoRamp(200000), 44100, wavFloat, nullptr, [&](qint64 done) {
            seen << done;
            return true;
        }));
    // More than two calls show that the file is written in several blocks, which the stopped write
    // below needs in order to stop with frames still to come.
    QVERIFY(seen.size() > 2);
    QVERIFY(std::is_sorted(seen.cbegin(), seen.cend()));
    QCOMPARE(seen.last(), qint64(200000));
    // Removed so that the listing at the end can expect out.wav alone.
    QVERIFY(QFile::remove(other));

    // Stopped after the first block: no warning, nothing replaced, nothing left behind.
    int calls = 0;
    QVERIFY(!AudioFileWriter::writeStereo(
        path, stereoRamp(200000), 44100, wavFloat, nullptr, [&](qint64) { return ++calls < 1; }));
    // The first call already returns false, as 1 < 1 does not hold. A count of exactly 1 shows
    // that the writer did not go on to another block.
    QCOMPARE(calls, 1);
    QCOMPARE(contents(path), before);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList { u"out.wav"_qs });
}

// Format 0 names neither container nor encoding, so libsndfile cannot open a file with it. The
// folder must be empty afterwards, which covers both the target and a temporary file.
void tst_AudioFileWriter::refusedFormatLeavesNothing()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"out.wav"_qs);

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^Cannot open file for writing:"_qs));
    QVERIFY(!AudioFileWriter::writeStereo(path, stereoRamp(10), 44100, 0));
    QVERIFY(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

void tst_AudioFileWriter::missingFolderFails()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The parent folder is never created, neither here nor by the writer, so opening the file has
    // to fail with the same warning as a refused format.
    const QString path = dir.filePath(u"absent/out.wav"_qs);

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^Cannot open file for writing:"_qs));
    QVERIFY(!AudioFileWriter::writeStereo(path, stereoRamp(10), 44100, wavFloat));
    QVERIFY(!QFile::exists(path));
}

// Beyond full scale an integer sample can wrap round to the opposite sign, heard as a loud click.
// The writer has to limit such values to -1..1 and leave those inside the range alone.
void tst_AudioFileWriter::integerFormatsClipOvershoot()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"out.wav"_qs);
    // Values a resampler can produce just past full scale, on either channel.
    const QList<float> frames { 1.2f, -1.2f, 1.05f, -1.05f, 0.5f, -0.5f };

    QVERIFY(AudioFileWriter::writeStereo(path, frames, 44100, wav16));

    const AudioFixtures::Signal back = AudioFixtures::read(path);
    QCOMPARE(back.interleaved.size(), frames.size());
    // Sixteen bits reach 32767 / 32768 at most, one step below 1.0, so a clipped 1.2 cannot read
    // back as exactly 1. The tolerance of 1.5 steps allows for this and for half a step of
    // rounding.
    const float step = 1.0f / 32768.0f;
    for (qsizetype i = 0; i < frames.size(); ++i) {
        const float expected = std::clamp(frames[i], -1.0f, 1.0f);
        QVERIFY2(std::abs(back.interleaved[i] - expected) <= 1.5f * step,
            qPrintable(QStringLiteral("value %1 read back as %2")
                           .arg(frames[i])
                           .arg(back.interleaved[i])));
    }
}

void tst_AudioFileWriter::loopMetadataReadsBack_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<double>("bpm");
    QTest::addColumn<double>("beatCount");
    // The WAV and MP3 rows expect a whole number, 123.25 becoming 123 and 123.5 becoming 124. The
    // FLAC and Ogg rows keep the fraction.
    QTest::addColumn<QString>("bpmTag");

    // A frame count that is no multiple of an MP3 frame (1152) or a FLAC block.
    QTest::newRow("wav float") << wavFloat << u"wav"_qs << 123.25 << 8.0 << u"123"_qs;
    QTest::newRow("wav 16") << wav16 << u"wav"_qs << 96.0 << 4.0 << u"96"_qs;
    QTest::newRow("mp3") << mp3 << u"mp3"_qs << 123.5 << 8.0 << u"124"_qs;
    QTest::newRow("flac") << flac << u"flac"_qs << 123.25 << 8.0 << u"123.25"_qs;
    QTest::newRow("ogg") << ogg << u"ogg"_qs << 87.5 << 2.0 << u"87.5"_qs;
    // A tempo of 0 stands for a sample without beats: no BPM tag and no tempo block are expected,
    // while title, comment and loop points still are.
    QTest::newRow("wav free length") << wavFloat << u"wav"_qs << 0.0 << 0.0 << QString();
    QTest::newRow("flac free length") << flac << u"flac"_qs << 0.0 << 0.0 << QString();
}

// The same signal is written twice, with and without metadata, so that a difference between the
// two files can be put down to the metadata.
void tst_AudioFileWriter::loopMetadataReadsBack()
{
    QFETCH(int, format);
    QFETCH(QString, extension);
    QFETCH(double, bpm);
    QFETCH(double, beatCount);
    QFETCH(QString, bpmTag);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString plainPath = dir.filePath(u"plain."_qs + extension);
    const QString taggedPath = dir.filePath(u"tagged."_qs + extension);
    // 30001 frames are 26 MP3 frames of 1152 and 49 more, so padding added by the encoder would
    // show in the frame count.
    const AudioFixtures::Signal signal = AudioFixtures::sine(48000, 2, 30001, 440.0, 0.5f);
    ExportMetadata metadata;
    // The accent and the curly apostrophe lie outside ASCII, so a title stored in the wrong text
    // encoding would not read back the same.
    metadata.title = u"Boucle d’été"_qs;
    metadata.comment = u"source.flac"_qs;
    metadata.bpm = bpm;
    metadata.beatCount = beatCount;

    QVERIFY(AudioFileWriter::writeStereo(plainPath, signal.interleaved, 48000, format));
    QVERIFY(AudioFileWriter::writeStereo(taggedPath, signal.interleaved, 48000, format, &metadata));

    const ExportedFileFacts plain = readExportedFile(plainPath);
    const ExportedFileFacts tagged = readExportedFile(taggedPath);
    // Every format gives back exactly the frames written, MP3 included, and the metadata
    // changes none of them.
    QCOMPARE(plain.frames, signal.frames());
    QCOMPARE(tagged.frames, signal.frames());
    // A lossy format does not return the source samples, so the tagged file is compared with the
    // plain one. Both were encoded from the same input and must decode to the same values.
    QVERIFY(tagged.interleaved == plain.interleaved);

    QCOMPARE(tagged.tag("TITLE"), metadata.title);
    QCOMPARE(tagged.tag("COMMENT"), metadata.comment);
    QCOMPARE(tagged.tag("BPM"), bpmTag);
    // FLAC and Ogg carry the loop as text tags, the length being a count of frames. WAV carries it
    // in the instrument data instead, and for MP3 no loop position is expected.
    const bool xiph = format == flac || format == ogg;
    QCOMPARE(tagged.tag("LOOPSTART"), xiph ? u"0"_qs : QString());
    QCOMPARE(tagged.tag("LOOPLENGTH"), xiph ? QString::number(signal.frames()) : QString());

    // The mask strips the encoding, so float and 16-bit WAV are both recognised.
    const bool wav = (format & SF_FORMAT_TYPEMASK) == SF_FORMAT_WAV;
    QCOMPARE(tagged.hasInstrument, wav);
    if (wav) {
        QCOMPARE(tagged.instrument.loop_count, 1);
        QCOMPARE(tagged.instrument.loops[0].mode, int(SF_LOOP_FORWARD));
        QCOMPARE(tagged.instrument.loops[0].start, 0u);
        // The end is exclusive: 30001 for a last frame with index 30000.
        QCOMPARE(qint64(tagged.instrument.loops[0].end), signal.frames());
    }
    // The tempo block holds beats and BPM, so it is expected only in a WAV with a tempo. The
    // instrument loop above does not depend on one.
    QCOMPARE(tagged.hasLoopInfo, wav && bpm > 0);
    if (tagged.hasLoopInfo) {
        QCOMPARE(tagged.loopInfo.loop_mode, int(SF_LOOP_FORWARD));
        QCOMPARE(tagged.loopInfo.num_beats, int(beatCount));
        QCOMPARE(tagged.loopInfo.bpm, float(bpm));
        QCOMPARE(tagged.loopInfo.time_sig_num, short(4));
        QCOMPARE(tagged.loopInfo.time_sig_den, short(4));
    }

    // Without metadata nothing of it is written.
    QVERIFY(!plain.hasInstrument);
    QVERIFY(!plain.hasLoopInfo);
    QVERIFY(plain.tag("TITLE").isEmpty());
    QVERIFY(plain.tag("BPM").isEmpty());
    QVERIFY(plain.tag("LOOPLENGTH").isEmpty());
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

void tst_AudioFileWriter::fullDiskDuringTheMetadataKeepsTheEarlierFile_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("extension");

    QTest::newRow("wav") << wavFloat << u"wav"_qs;
    QTest::newRow("mp3") << mp3 << u"mp3"_qs;
    QTest::newRow("flac") << flac << u"flac"_qs;
    QTest::newRow("ogg") << ogg << u"ogg"_qs;
    // The parentheses are needed because << binds more tightly than |.
    QTest::newRow("aiff") << (SF_FORMAT_AIFF | SF_FORMAT_PCM_16) << u"aiff"_qs;
}

void tst_AudioFileWriter::fullDiskDuringTheMetadataKeepsTheEarlierFile()
{
#ifdef Q_OS_LINUX
    QFETCH(int, format);
    QFETCH(QString, extension);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"out."_qs + extension);
    const QString plainPath = dir.filePath(u"plain."_qs + extension);
    const QList<float> frames = stereoRamp(4000);
    ExportMetadata metadata;
    // The long title makes the tags take up space, so that a limit can lie between the size of the
    // audio alone and that of the whole file.
    metadata.title = QString(400, u'x');
    metadata.comment = u"source.wav"_qs;
    metadata.bpm = 120.0;
    metadata.beatCount = 4.0;
    QVERIFY(AudioFileWriter::writeStereo(path, frames, 44100, format, &metadata));
    const QByteArray before = contents(path);
    QVERIFY(AudioFileWriter::writeStereo(plainPath, frames, 44100, format));
    // The disk fills one byte short of the whole file: the audio fits, the tags (written
    // last, wherever they go in the file) do not, and TagLib reports no failed write.
    const qint64 limit = before.size() - 1;
    // Proves that the plain file fits within the limit, so the failure below comes from the
    // metadata and not from the audio.
    QVERIFY(limit > QFileInfo(plainPath).size());

    // The new title has the same length, so the new file would need as many bytes as the old one
    // and miss the limit by one. The different letter makes a replaced file differ from the
    // earlier one.
    metadata.title = QString(400, u'y');
    bool written = true;
    {
        FileSizeLimit full(limit);
        QVERIFY(full.active());
        // The text of this warning tells which stage failed: one about the frames would mean that
        // the audio had not fitted.
        QTest::ignoreMessage(
            QtWarningMsg, QRegularExpression(u"^Cannot write the loop points and tags of"_qs));
        written = AudioFileWriter::writeStereo(path, frames, 44100, format, &metadata);
    }
    QVERIFY(!written);
    QCOMPARE(contents(path), before);
    // The listing is sorted by name, so out comes before plain; a third entry would be a temporary
    // file left behind.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
        QStringList({ u"out."_qs + extension, u"plain."_qs + extension }));
#else
    QSKIP("needs a per-process file size limit");
#endif
}

QTEST_GUILESS_MAIN(tst_AudioFileWriter)
#include "tst_audiofilewriter.moc"
