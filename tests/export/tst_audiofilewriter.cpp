#include "export/AudioFileWriter.h"

#include "AudioFixtures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sndfile.h>

#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/resource.h>
#endif

namespace {

constexpr int wavFloat = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
constexpr int wav16 = SF_FORMAT_WAV | SF_FORMAT_PCM_16;

QByteArray contents(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QList<float> stereoRamp(qsizetype frames)
{
    QList<float> interleaved(2 * frames);
    for (qsizetype i = 0; i < frames; ++i) {
        interleaved[2 * i] = float(i % 100) / 100.0f;
        interleaved[2 * i + 1] = -float(i % 100) / 100.0f;
    }
    return interleaved;
}

#ifdef Q_OS_LINUX
// Makes every write beyond a size fail as a full disk would, for the lifetime of the object.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_previous);
        m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_previous;
        limit.rlim_cur = bytes;
        m_active = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_previousHandler);
    }
    bool active() const { return m_active; }

private:
    rlimit m_previous {};
    void (*m_previousHandler)(int) = nullptr;
    bool m_active = false;
};
#endif

} // namespace

class tst_AudioFileWriter : public QObject
{
    Q_OBJECT

private slots:
    void writesEveryFrame();
    void replacesAnExistingFile();
    void failedWriteKeepsTheEarlierFile();
    void refusedFormatLeavesNothing();
    void missingFolderFails();
    void integerFormatsClipOvershoot();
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

    const QList<float> shorter = stereoRamp(10);
    QVERIFY(AudioFileWriter::writeStereo(path, shorter, 48000, wavFloat));

    const AudioFixtures::Signal back = AudioFixtures::read(path);
    QCOMPARE(back.sampleRate, 48000);
    QCOMPARE(back.interleaved, shorter);
}

void tst_AudioFileWriter::failedWriteKeepsTheEarlierFile()
{
#ifdef Q_OS_LINUX
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"out.wav"_qs);
    QVERIFY(AudioFileWriter::writeStereo(path, stereoRamp(100), 44100, wavFloat));
    const QByteArray before = contents(path);
    QVERIFY(!before.isEmpty());

    bool written = true;
    {
        // One second of stereo float needs about 350 kB; the "disk" fills at 64 kB.
        FileSizeLimit limit(64 * 1024);
        QVERIFY(limit.active());
        QTest::ignoreMessage(
            QtWarningMsg, QRegularExpression(u"^Failed to write all frames to"_qs));
        written = AudioFileWriter::writeStereo(path, stereoRamp(44100), 44100, wavFloat);
    }
    QVERIFY(!written);
    QCOMPARE(contents(path), before);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList { u"out.wav"_qs });
#else
    QSKIP("needs a per-process file size limit");
#endif
}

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
    const QString path = dir.filePath(u"absent/out.wav"_qs);

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^Cannot open file for writing:"_qs));
    QVERIFY(!AudioFileWriter::writeStereo(path, stereoRamp(10), 44100, wavFloat));
    QVERIFY(!QFile::exists(path));
}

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
    const float step = 1.0f / 32768.0f;
    for (qsizetype i = 0; i < frames.size(); ++i) {
        const float expected = std::clamp(frames[i], -1.0f, 1.0f);
        QVERIFY2(std::abs(back.interleaved[i] - expected) <= 1.5f * step,
            qPrintable(QStringLiteral("value %1 read back as %2")
                           .arg(frames[i])
                           .arg(back.interleaved[i])));
    }
}

QTEST_GUILESS_MAIN(tst_AudioFileWriter)
#include "tst_audiofilewriter.moc"
