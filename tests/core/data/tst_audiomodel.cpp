#include "core/data/AudioModel.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// The model's notifications in the order they arrive.
class ModelLog : public QObject
{
public:
    explicit ModelLog(AudioModel* model)
    {
        const auto note = [this](const char* name) {
            return [this, name] { lines << QString::fromLatin1(name); };
        };
        connect(model, &AudioModel::metadataChanged, this, note("metadata"));
        connect(model, &AudioModel::waveformChanged, this, note("waveform"));
        connect(model, &AudioModel::summaryChanged, this, note("summary"));
        connect(model, &AudioModel::audioReplaced, this, note("replaced"));
        connect(model, &AudioModel::frameCountKnown, this, note("frames"));
    }
    QStringList lines;
};

QStringList words(const char* text) { return QString::fromLatin1(text).split(u' '); }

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

    void clearSignalsEvenWhenEmpty();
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
    std::unique_ptr<AudioModel> model;
};

void tst_AudioModel::init() { model = std::make_unique<AudioModel>(); }

void tst_AudioModel::cleanup() { model.reset(); }

void tst_AudioModel::clearSignalsEvenWhenEmpty()
{
    ModelLog log(model.get());
    model->clear();
    QCOMPARE(log.lines, words("metadata waveform summary"));

    model->setMetadata(metadataOf(QStringLiteral("/music/a.wav"), 44100, 3, 0.3f));
    model->setWaveForm({ 0.1f, 0.2f, 0.3f }, { 0.0f, 0.0f, 0.0f });
    model->setSummary({ { 0.1f, 0.3f } }, { { 0.0f, 0.0f } });
    const QAudioFormat format = model->audioFormat();
    log.lines.clear();
    model->clear();
    QCOMPARE(log.lines, words("metadata waveform summary"));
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
    model->setMetadata(metadataOf(QStringLiteral("/music/a.wav"), 44100, 1000));

    ModelLog log(model.get());
    QSignalSpy replaced(model.get(), &AudioModel::audioReplaced);
    model->setMetadata(metadataOf(QStringLiteral("/music/b.flac"), 48000, 2500));
    // The old audio is let go of, then the new one is announced as replacing it before anyone
    // hears of its metadata.
    QCOMPARE(log.lines, words("metadata waveform summary replaced metadata"));
    QCOMPARE(replaced.count(), 1);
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
    ModelLog log(model.get());
    model->setMetadata(metadataOf(QStringLiteral("/music/a.wav"), 44100, 2000, 0.5f));
    model->setWaveForm(left, right);
    QVERIFY(model->isAudioLoaded());
    QCOMPARE(model->metadata().decoderDurationMs, 2000);
    QCOMPARE(model->frameCount(), 0);
    QCOMPARE(model->peak(), 0.5f);
    model->setSummary(
        QList<MinMaxPair>(172, { -1.0f, 1.0f }), QList<MinMaxPair>(172, { -1.0f, 1.0f }));
    model->loadingFinished();
    QCOMPARE(model->frameCount(), 88200);
    QCOMPARE(model->metadata().frameCount, 88200);
    QCOMPARE(model->metadata().decoderDurationMs, 2000);
    QCOMPARE(log.lines,
        words("metadata waveform summary replaced metadata waveform summary frames metadata"));
    // The snapshots share the sender's lists: no copy of the blocks.
    QCOMPARE(model->leftWaveform()->constData(), left.constData());
    QCOMPARE(model->rightWaveform()->constData(), right.constData());
}

void tst_AudioModel::loadWithoutFramesIsNotLoaded()
{
    QSignalSpy frames(model.get(), &AudioModel::frameCountKnown);
    model->setMetadata(metadataOf(QStringLiteral("/music/empty.wav"), 44100, 120));
    model->setWaveForm({}, {});
    model->setSummary({}, {});
    model->loadingFinished();
    QCOMPARE(model->frameCount(), 0);
    QVERIFY(!model->isAudioLoaded());
    QCOMPARE(frames.count(), 1);
    QCOMPARE(frames.first().first().toLongLong(), 0);
}

void tst_AudioModel::audioLoadedNeedsADuration()
{
    model->setMetadata(metadataOf(QStringLiteral("/music/a.wav"), 44100, 0));
    model->setWaveForm({ 0.5f, 0.25f }, { 0.5f, 0.25f });
    QVERIFY(!model->isAudioLoaded());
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
    model->setMetadata(metadataOf(QStringLiteral("/music/a.wav"), 44100, 10));
    model->setWaveForm(QList<float>(300, 0.1f), QList<float>(300, 0.1f));
    QSignalSpy changed(model.get(), &AudioModel::metadataChanged);
    model->loadingFinished();
    model->loadingFinished();
    QCOMPARE(changed.count(), 1);
    QCOMPARE(model->frameCount(), 300);
}

void tst_AudioModel::durationFollowsTheShorterBlock()
{
    model->setMetadata(metadataOf(QStringLiteral("/music/a.wav"), 44100, 10));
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
    const QSharedPointer<const AudioBlock> held = model->leftWaveform();
    QSignalSpy changed(model.get(), &AudioModel::waveformChanged);
    model->setWaveForm({ 0.9f }, { -0.9f });
    QCOMPARE(changed.count(), 1);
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
    model->setMetadata(metadataOf(filename, 44100, 1));
    QCOMPARE(model->baseFilename(), base);
}

QTEST_GUILESS_MAIN(tst_AudioModel)
#include "tst_audiomodel.moc"
