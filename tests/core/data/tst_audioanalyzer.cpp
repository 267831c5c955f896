#include "core/data/AudioAnalyzer.h"
#include "core/data/AudioModel.h"

#include "DrumLoops.h"
#include "LoadedAudio.h"

#include <QTest>

#include <cmath>
#include <memory>

namespace {

constexpr int Rate = 44100;

// Both channels silent but for single-frame impulses of 1.0 every period frames, starting
// at frame first and stopping before frame last (all of the file when last is 0).
QList<float> impulses(qint64 frames, qint64 period, qint64 first = 0, qint64 last = 0)
{
    QList<float> block(frames, 0.0f);
    const qint64 end = last > 0 ? last : frames;
    for (qint64 f = first; period > 0 && f < end; f += period)
        block[f] = 1.0f;
    return block;
}

} // namespace

class tst_AudioAnalyzer : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void estimatesTempo_data();
    void estimatesTempo();
    void loopTempoOfARegion();
    void windowIsShiftedIntoTheFile();
    void noAudioGivesNoEstimate();

private:
    void load(const QList<float>& left, const QList<float>& right);

    std::unique_ptr<AudioModel> model;
};

void tst_AudioAnalyzer::init() { model = std::make_unique<AudioModel>(); }

void tst_AudioAnalyzer::cleanup() { model.reset(); }

void tst_AudioAnalyzer::load(const QList<float>& left, const QList<float>& right)
{
    LoadedAudio::fill(*model, left, right, Rate, QStringLiteral("/music/beats.wav"));
}

void tst_AudioAnalyzer::estimatesTempo_data()
{
    QTest::addColumn<qint64>("frames");
    QTest::addColumn<qint64>("period");
    QTest::addColumn<qint64>("startFrame");
    QTest::addColumn<double>("bpm"); // 0: no estimate

    const qint64 minute = 60LL * Rate;
    QTest::newRow("120 BPM analysed at 30 s") << minute << 22050LL << 30LL * Rate << 120.0;
    QTest::newRow("120 BPM analysed at 5 s") << minute << 22050LL << 5LL * Rate << 120.0;
    QTest::newRow("100 BPM analysed at 30 s") << minute << 26460LL << 30LL * Rate << 100.0;
    QTest::newRow("silence") << minute << 0LL << 30LL * Rate << 0.0;
    QTest::newRow("file shorter than two beats at 200 BPM") << 26000LL << 10LL << 0LL << 0.0;
    QTest::newRow("start frame past the end") << minute << 22050LL << 2 * minute << 0.0;
}

void tst_AudioAnalyzer::estimatesTempo()
{
    QFETCH(qint64, frames);
    QFETCH(qint64, period);
    QFETCH(qint64, startFrame);
    QFETCH(double, bpm);

    const QList<float> block = impulses(frames, period);
    load(block, block);
    QVERIFY(model->isAudioLoaded());
    AudioAnalyzer analyzer(model.get());
    const double estimate = analyzer.estimateBpm(startFrame);
    if (bpm == 0.0)
        QCOMPARE(estimate, 0.0);
    else
        QVERIFY2(qAbs(estimate / bpm - 1.0) < 0.01, qPrintable(QString::number(estimate)));
    // Two decimals, as the editor shows them.
    QCOMPARE(std::round(estimate * 100.0) / 100.0, estimate);
}

void tst_AudioAnalyzer::loopTempoOfARegion()
{
    // Four bars at 126 BPM; the region is the middle two, exactly eight beats.
    const DrumLoops::Track track
        = DrumLoops::render(DrumLoops::Style::SixteenthHats, 126.0, 16.0, Rate, 3);
    load(track.left, track.right);
    AudioAnalyzer analyzer(model.get());
    const double beatFrames = 60.0 * Rate / 126.0;
    const auto from = qint64(std::llround(4 * beatFrames));
    const auto to = qint64(std::llround(12 * beatFrames));

    const IAudioAnalysisService::LoopTempo tempo = analyzer.estimateLoopBpm(from, to);
    // Eight beats or an octave of them, and then the tempo is exactly what the length says.
    QVERIFY2(tempo.beats == 4 || tempo.beats == 8 || tempo.beats == 16,
        qPrintable(QString::number(tempo.beats)));
    QCOMPARE(tempo.bpm, tempo.beats * 60.0 * Rate / double(to - from));

    // Only the audio inside the file counts; a region wholly past its end has none.
    const auto end = qint64(track.left.size());
    QCOMPARE(analyzer.estimateLoopBpm(end, end + 4 * qint64(beatFrames)).bpm, 0.0);
    QCOMPARE(analyzer.estimateLoopBpm(to, to + 1000).bpm, 0.0);
}

void tst_AudioAnalyzer::windowIsShiftedIntoTheFile()
{
    const qint64 minute = 60LL * Rate;
    AudioAnalyzer analyzer(model.get());

    // Beats only between 15 s and 20 s, on the left channel only: a window of 5 s ± 10 s
    // clipped at 0 would end at 15 s and hear nothing; shifted, it covers 0 to 20 s.
    load(impulses(minute, 22050, 15LL * Rate, 20LL * Rate), QList<float>(minute, 0.0f));
    QVERIFY(analyzer.estimateBpm(5LL * Rate) > 119.0);
    QVERIFY(analyzer.estimateBpm(5LL * Rate) < 121.0);

    // At 58 s the window is 48 s to the end (12 s): only the 100 BPM beats of that part.
    QList<float> mixed = impulses(minute, 22050, 0, 48LL * Rate);
    const QList<float> late = impulses(minute, 26460, 48LL * Rate);
    for (qint64 f = 48LL * Rate; f < minute; ++f)
        mixed[f] = late[f];
    load(QList<float>(minute, 0.0f), mixed);
    const double atEnd = analyzer.estimateBpm(58LL * Rate);
    QVERIFY2(atEnd > 99.0 && atEnd < 101.0, qPrintable(QString::number(atEnd)));
}

void tst_AudioAnalyzer::noAudioGivesNoEstimate()
{
    AudioAnalyzer withoutModel(nullptr);
    QCOMPARE(withoutModel.estimateBpm(0), 0.0);

    AudioAnalyzer analyzer(model.get());
    QCOMPARE(analyzer.estimateBpm(0), 0.0);
    // Blocks without a finished load: the duration is 0, so nothing is loaded.
    const QList<float> block = impulses(60LL * Rate, 22050);
    model->setWaveForm(block, block);
    QVERIFY(!model->isAudioLoaded());
    QCOMPARE(analyzer.estimateBpm(30LL * Rate), 0.0);
    QCOMPARE(analyzer.estimateLoopBpm(0, 30LL * Rate).bpm, 0.0);
    QCOMPARE(withoutModel.estimateLoopBpm(0, 30LL * Rate).bpm, 0.0);
}

QTEST_GUILESS_MAIN(tst_AudioAnalyzer)
#include "tst_audioanalyzer.moc"
