// Runs the player where no audio output can be reached: the audio server named in the
// environment does not exist. Its own process, because Qt settles on its audio devices once.
#include "core/data/AudioModel.h"
#include "playback/PlayerModel.h"
#include "samples/SampleListModel.h"

#include "LoadedAudio.h"
#include "RegionsFollowAudio.h"

#include <QAbstractItemModelTester>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

class TestPlayerNoDevice : public QObject
{
    Q_OBJECT

private slots:
    void playFailsQuietly();
};

void TestPlayerNoDevice::playFailsQuietly()
{
    SampleListModel list;
    QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::QtTest);
    AudioModel audio;
    const RegionsFollowAudio follow(audio, list);
    PlayerModel player(&audio, &list, nullptr);

    constexpr qint64 frames = 4410;
    LoadedAudio::fill(audio, QList<float>(frames, 0.5f), QList<float>(frames, -0.5f), 44100,
        QStringLiteral("/music/fixture.wav"));
    QCOMPARE(player.duration(), frames);

    QSignalSpy playingSpy(&player, &PlayerModel::playingChanged);
    player.setPosition(1000);
    QCOMPARE(player.position(), qint64(1000));

    QTest::ignoreMessage(QtWarningMsg,
        QRegularExpression(QStringLiteral("^Cannot play: the audio output could not be started")));
    player.play();
    QCOMPARE(player.isPlaying(), false);
    QCOMPARE(player.position(), qint64(1000));

    // Nothing is running behind the scenes: the playhead stays where it was.
    QTest::qWait(10 * PlayerModel::positionIntervalMs);
    QCOMPARE(player.position(), qint64(1000));
    QCOMPARE(playingSpy.count(), 0);

    // The rest of the interface keeps working on the dead output.
    player.pause();
    player.stop();
    player.setVolume(0.5);
    player.setPosition(2000);
    QCOMPARE(player.position(), qint64(2000));
    list.addSample(3000);
    QCOMPARE(player.isLooping(), qint64(1));
    QTRY_COMPARE(player.position(), qint64(3000));
}

int main(int argc, char* argv[])
{
    // Before anything asks Qt for audio devices: a server that cannot exist.
    QTemporaryDir dir;
    qputenv("PULSE_SERVER", "unix:" + QFile::encodeName(dir.filePath(QStringLiteral("none"))));
    QCoreApplication app(argc, argv);
    TestPlayerNoDevice test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_playernodevice.moc"
