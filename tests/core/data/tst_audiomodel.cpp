/*
 * Checks the state an AudioModel holds through a load: metadata arrives, then the waveform, then
 * the summary, and loadingFinished() turns what has arrived into a frame count. The tests look at
 * the getters, at the order and number of the signals, and at the properties a window would bind
 * to, where an entry in ShownState::stale() means a failure. One model is shared through a member
 * that init() renews before a test function and cleanup() destroys after it. Signals are compared
 * through direct slots and spies, so no event loop runs.
 */
#include "core/data/AudioModel.h"

#include "RegionsFollowAudio.h"
#include "ShownState.h"

#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// The properties the window's bindings read.
const QList<QByteArray> ShownProperties { "audioLoaded", "frameCount", "sampleRate", "filename" };

// What the views and the player find in a region list that follows the audio, each time they
// hear of a change of it (they redraw on waveformChanged and start anew on metadataChanged)
// while the model holds a file; letting the old audio go shows no file.
struct Looks
{
    // The slots keep this and a reference to the list, and the connections last as long as the
    // model. The object must therefore stay where it was built, and the model must send neither
    // signal after it or the list has gone.
    Looks(const AudioModel& model, const SampleListModel& list)
    {
        const auto look = [&model, &list, this] {
            if (model.filename().isEmpty())
                return;
            // One entry reads "0 rows on b.flac in b.flac": first the file the list believes it
            // belongs to, then the model's. Two different names would show a list that lags behind
            // the model. The two names go into one arg() call, so a percent sign in the first
            // cannot be taken for the place of the second.
            seen << QStringLiteral("%1 rows on %2 in %3")
                        .arg(list.rowCount())
                        .arg(QFileInfo(list.audioMetadata().filename).fileName(),
                            QFileInfo(model.filename()).fileName());
        };
        QObject::connect(&model, &AudioModel::metadataChanged, &model, look);
        QObject::connect(&model, &AudioModel::waveformChanged, &model, look);
    }
    QStringList seen;
};

// Duration is in milliseconds. The frame count is not set here, so a test that expects frames has
// to get them from loadingFinished().
AudioMetadata metadataOf(const QString& filename, int rate, qint64 duration, float peak = 1.0f)
{
    AudioMetadata meta;
    meta.filename = filename;
    meta.sampleRate = rate;
    meta.channelCount = 2;
    meta.decoderDurationMs = duration;
    meta.peak = peak;
    return meta;
}

} // namespace

class tst_AudioModel : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void clearEmptiesWhatIsShown();
    void setMetadataStartsANewFile();
    void completedLoadTurnsDurationIntoFrames();
    void loadWithoutFramesIsNotLoaded();
    void audioLoadedNeedsADuration();
    void loadingFinishedSignalsOnlyAChange();
    void durationFollowsTheShorterBlock();
    void oldSnapshotOutlivesANewWaveform();
    void baseFilenameDropsFolderAndLastExtension_data();
    void baseFilenameDropsFolderAndLastExtension();

private:
    // Qt Test calls init() and cleanup() around each test function and each of its data rows, so
    // nothing a test loads reaches the next. Spies and other locals of a test are gone before
    // cleanup() destroys the model they watch.
    std::unique_ptr<AudioModel> model;
};

void tst_AudioModel::init() { model = std::make_unique<AudioModel>(); }

void tst_AudioModel::cleanup() { model.reset(); }

void tst_AudioModel::clearEmptiesWhatIsShown()
{
    const ShownState shown(model.get(), ShownProperties);
    // Clearing a model that holds nothing must also leave the shown properties up to date.
    model->clear();
    // Joining the stale entries and comparing with an empty string prints them in the failure
    // message, which a plain isEmpty() check would not do.
    QCOMPARE(shown.stale().join(u"; "), QString());

    // The peak of 0.3 differs from the 1.0 expected after the clear, so the comparison below
    // cannot pass on a value that was simply left alone.
    model->setMetadata(metadataOf(QStringLiteral("/music/a.wav"), 44100, 3, 0.3f));
    model->setWaveForm({ 0.1f, 0.2f, 0.3f }, { 0.0f, 0.0f, 0.0f });
    model->setSummary({ { 0.1f, 0.3f } }, { { 0.0f, 0.0f } });
    QVERIFY(shown.property("audioLoaded").toBool());
    const QAudioFormat format = model->audioFormat();
    model->clear();
    QCOMPARE(shown.stale().join(u"; "), QString());
    QVERIFY(!shown.property("audioLoaded").toBool());
    QCOMPARE(shown.property("filename").toString(), QString());
    // After a clear the blocks and summaries are null pointers, not empty lists, so a caller has
    // to test the pointer before reading.
    QVERIFY(!model->leftWaveform() && !model->rightWaveform());
    QVERIFY(!model->leftSummary() && !model->rightSummary());
    QCOMPARE(model->peak(), 1.0f);
    QCOMPARE(model->filename(), QString());
    QCOMPARE(model->sampleRate(), 0);
    QCOMPARE(model->metadata().channelCount, 0);
    QCOMPARE(model->frameCount(), 0);
    // The playback format outlives a clear.
    QCOMPARE(model->audioFormat(), format);
}

void tst_AudioModel::setMetadataStartsANewFile()
{
    // The list is declared before the objects that refer to it, because locals are destroyed in
    // reverse order.
    SampleListModel list;
    const RegionsFollowAudio follow(*model, list);
    model->setMetadata(metadataOf(QStringLiteral("/music/a.wav"), 44100, 1000));
    model->setWaveForm(QList<float>(44100, 0.1f), QList<float>(44100, 0.1f));
    // One region in the first file gives the change to the second file something to remove;
    // without it the "0 rows" below would prove nothing.
    list.addSample(100);

    const ShownState shown(model.get(), ShownProperties);
    // Connected after the first file is in place, so that it records just what the change to the
    // second file causes.
    Looks looks(*model, list);
    QSignalSpy replaced(model.get(), &AudioModel::audioReplaced);
    model->setMetadata(metadataOf(QStringLiteral("/music/b.flac"), 48000, 2500));
    // Whatever looks at the new audio finds the regions of the old one gone.
    QVERIFY(!looks.seen.isEmpty());
    // The check before this loop matters: with no signal at all the list would be empty and the
    // loop would pass without comparing.
    for (const QString& seen : std::as_const(looks.seen))
        QCOMPARE(seen, u"0 rows on b.flac in b.flac"_qs);
    QCOMPARE(shown.stale().join(u"; "), QString());
    // The new metadata has a duration of 2500 ms, but the waveform of the old file no longer
    // counts, so the model is not loaded until new blocks arrive.
    QVERIFY(!shown.property("audioLoaded").toBool());
    QCOMPARE(replaced.count(), 1);
    // The first call's first argument: audioReplaced carries the metadata of the new file, not of
    // the one it replaces.
    const auto announced = replaced.first().first().value<AudioMetadata>();
    QCOMPARE(announced.filename, QStringLiteral("/music/b.flac"));
    QCOMPARE(announced.sampleRate, 48000);

    QCOMPARE(model->filename(), QStringLiteral("/music/b.flac"));
    QCOMPARE(model->sampleRate(), 48000);
    // The decoder's milliseconds until the load has finished, and no frames yet.
    QCOMPARE(model->metadata().decoderDurationMs, 2500);
    QCOMPARE(model->frameCount(), 0);
    const QAudioFormat format = model->audioFormat();
    QCOMPARE(format.sampleFormat(), QAudioFormat::Float);
    QCOMPARE(format.channelCount(), 2);
    QCOMPARE(format.sampleRate(), 48000);
}

void tst_AudioModel::completedLoadTurnsDurationIntoFrames()
{
    // The receiver's side of a completed load, in the loader's order.
    const QList<float> left(44100 * 2, 0.5f);
    const QList<float> right(44100 * 2, -0.5f);
    const ShownState shown(model.get(), ShownProperties);
    QSignalSpy frames(model.get(), &AudioModel::frameCountKnown);
    // Whoever reads the frame count from the metadata finds it already given to the regions.
    QList<int> framesKnownWhenRead;
    // Notes how many frameCountKnown signals had come by the time a metadataChanged showed a frame
    // count above zero. The signal from setMetadata() is left out, as the count is still 0 then.
    // The expected list { 1 } thus says two things: frameCountKnown comes first, and one
    // metadataChanged follows with the count.
    connect(model.get(), &AudioModel::metadataChanged, this, [&] {
        if (model->frameCount() > 0)
            framesKnownWhenRead << int(frames.count());
    });
    model->setMetadata(metadataOf(QStringLiteral("/music/a.wav"), 44100, 2000, 0.5f));
    model->setWaveForm(left, right);
    // Blocks and a decoder duration are enough to count as loaded; the frame count stays 0 until
    // loadingFinished().
    QVERIFY(model->isAudioLoaded());
    QCOMPARE(shown.stale().join(u"; "), QString());
    QVERIFY(shown.property("audioLoaded").toBool());
    QCOMPARE(model->metadata().decoderDurationMs, 2000);
    QCOMPARE(model->frameCount(), 0);
    QCOMPARE(model->peak(), 0.5f);
    model->setSummary(
        QList<MinMaxPair>(172, { -1.0f, 1.0f }), QList<MinMaxPair>(172, { -1.0f, 1.0f }));
    model->loadingFinished();
    // Two seconds at 44100 Hz are 88200 frames, the length of the lists above. The decoder's 2000
    // ms stay in the metadata next to it.
    QCOMPARE(model->frameCount(), 88200);
    QCOMPARE(model->metadata().frameCount, 88200);
    QCOMPARE(model->metadata().decoderDurationMs, 2000);
    QCOMPARE(shown.stale().join(u"; "), QString());
    QCOMPARE(shown.property("frameCount").toLongLong(), 88200);
    QCOMPARE(frames.count(), 1);
    QCOMPARE(frames.first().first().toLongLong(), 88200);
    QCOMPARE(framesKnownWhenRead, QList<int>({ 1 }));
    // The snapshots share the sender's lists: no copy of the blocks.
    QCOMPARE(model->leftWaveform()->constData(), left.constData());
    QCOMPARE(model->rightWaveform()->constData(), right.constData());
}

void tst_AudioModel::loadWithoutFramesIsNotLoaded()
{
    QSignalSpy frames(model.get(), &AudioModel::frameCountKnown);
    // The decoder claims 120 ms although no samples will follow; once the load has finished, the
    // empty blocks decide and the model is not loaded.
    model->setMetadata(metadataOf(QStringLiteral("/music/empty.wav"), 44100, 120));
    model->setWaveForm({}, {});
    model->setSummary({}, {});
    model->loadingFinished();
    QCOMPARE(model->frameCount(), 0);
    QVERIFY(!model->isAudioLoaded());
    // The signal comes even with 0 frames, so a receiver waiting for the count hears of the end of
    // an empty load too.
    QCOMPARE(frames.count(), 1);
    QCOMPARE(frames.first().first().toLongLong(), 0);
}

void tst_AudioModel::audioLoadedNeedsADuration()
{
    // A decoder may report no duration. The two samples alone do not make the model loaded;
    // loadingFinished() then counts two frames, and that does.
    model->setMetadata(metadataOf(QStringLiteral("/music/a.wav"), 44100, 0));
    model->setWaveForm({ 0.5f, 0.25f }, { 0.5f, 0.25f });
    QVERIFY(!model->isAudioLoaded());
    // Made after setWaveForm(), whose own signal would otherwise be counted as well.
    QSignalSpy loadedNotify(model.get(), &AudioModel::waveformChanged);
    model->loadingFinished();
    QVERIFY(model->isAudioLoaded());
    // The property's notify signal follows the change, so QML bindings see it.
    QCOMPARE(loadedNotify.count(), 1);
    // One empty block is enough to be unloaded.
    model->setWaveForm({ 0.5f, 0.25f }, {});
    QVERIFY(!model->isAudioLoaded());
}

void tst_AudioModel::loadingFinishedSignalsOnlyAChange()
{
    // 10 ms at 44100 Hz would be 441 frames, so the 300 expected below can come from the blocks
    // alone.
    model->setMetadata(metadataOf(QStringLiteral("/music/a.wav"), 44100, 10));
    model->setWaveForm(QList<float>(300, 0.1f), QList<float>(300, 0.1f));
    QSignalSpy changed(model.get(), &AudioModel::metadataChanged);
    model->loadingFinished();
    // The second call finds the same 300 frames and must stay silent, which keeps one
    // metadataChanged in total.
    model->loadingFinished();
    QCOMPARE(changed.count(), 1);
    QCOMPARE(model->frameCount(), 300);
}

void tst_AudioModel::durationFollowsTheShorterBlock()
{
    model->setMetadata(metadataOf(QStringLiteral("/music/a.wav"), 44100, 10));
    // Counting by the longer block would let a reader run past the end of the shorter one, so 300
    // and 200 samples give 200 frames.
    model->setWaveForm(QList<float>(300, 0.1f), QList<float>(200, 0.1f));
    model->loadingFinished();
    QCOMPARE(model->frameCount(), 200);

    // No blocks at all: zero frames.
    model->clear();
    model->setMetadata(metadataOf(QStringLiteral("/music/a.wav"), 44100, 10));
    model->loadingFinished();
    QCOMPARE(model->frameCount(), 0);
}

void tst_AudioModel::oldSnapshotOutlivesANewWaveform()
{
    model->setWaveForm({ 0.1f, 0.2f, 0.3f }, { -0.1f, -0.2f, -0.3f });
    // The shared pointer keeps the old block alive. A new waveform has to come as a new block:
    // writing into the old one would change samples that a holder may still be reading.
    const QSharedPointer<const AudioBlock> held = model->leftWaveform();
    QSignalSpy changed(model.get(), &AudioModel::waveformChanged);
    model->setWaveForm({ 0.9f }, { -0.9f });
    // Both channels are replaced under a single signal, so a listener does not see a new left
    // block beside an old right one.
    QCOMPARE(changed.count(), 1);
    // The extra parentheses keep the commas in the braces from being read as further macro
    // arguments.
    QCOMPARE(*held, (QList<float> { 0.1f, 0.2f, 0.3f }));
    QCOMPARE(*model->leftWaveform(), QList<float> { 0.9f });
    QVERIFY(held != model->leftWaveform());
}

void tst_AudioModel::baseFilenameDropsFolderAndLastExtension_data()
{
    QTest::addColumn<QString>("filename");
    QTest::addColumn<QString>("base");

    QTest::newRow("two extensions keep the first") << "/home/u/track.tar.gz"
                                                   << "track.tar";
    QTest::newRow("dotted name") << "/music/take.final.wav"
                                 << "take.final";
    QTest::newRow("no extension") << "/music/take"
                                  << "take";
    QTest::newRow("empty name") << QString() << QString();
}

void tst_AudioModel::baseFilenameDropsFolderAndLastExtension()
{
    QFETCH(QString, filename);
    QFETCH(QString, base);
    // The base name follows from the filename in the metadata; no waveform is needed for it.
    model->setMetadata(metadataOf(filename, 44100, 1));
    QCOMPARE(model->baseFilename(), base);
}

// Starts a QCoreApplication without a GUI, so the tests run without a display. The .moc include
// below brings in the meta-object code, needed here because the Q_OBJECT class is defined in a
// .cpp file.
QTEST_GUILESS_MAIN(tst_AudioModel)
#include "tst_audiomodel.moc"
