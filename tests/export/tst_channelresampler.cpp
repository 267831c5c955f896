#include "export/ChannelResampler.h"

#include <QTest>
#include <QThread>

#include <cmath>

class tst_ChannelResampler : public QObject
{
    Q_OBJECT

private slots:
    void lengths_data();
    void lengths();
    void equalRatesCopy();
    void refusedRatioReportsTheLibraryMessage_data();
    void refusedRatioReportsTheLibraryMessage();
    void resampleEachMatchesOneByOne();
};

void tst_ChannelResampler::lengths_data()
{
    QTest::addColumn<int>("inputFrames");
    QTest::addColumn<int>("fromRate");
    QTest::addColumn<int>("toRate");
    QTest::addColumn<int>("expectedFrames");

    QTest::newRow("one second 44100 to 48000") << 44100 << 44100 << 48000 << 48000;
    QTest::newRow("one second 48000 to 44100") << 48000 << 48000 << 44100 << 44100;
    QTest::newRow("minimum region 44100 to 48000") << 1000 << 44100 << 48000 << 1088;
    QTest::newRow("four seconds 22050 to 48000") << 88200 << 22050 << 48000 << 192000;
    QTest::newRow("empty input") << 0 << 44100 << 48000 << 0;
}

void tst_ChannelResampler::lengths()
{
    QFETCH(int, inputFrames);
    QFETCH(int, fromRate);
    QFETCH(int, toRate);
    QFETCH(int, expectedFrames);

    QList<float> input(inputFrames);
    for (int i = 0; i < inputFrames; ++i)
        input[i] = float(std::sin(2.0 * M_PI * 440.0 * i / fromRate));

    const ChannelResampler::Result result = ChannelResampler::resample(input, fromRate, toRate);
    QVERIFY2(result.ok(), qPrintable(result.error));
    QVERIFY2(std::abs(result.frames.size() - expectedFrames) <= 1,
        qPrintable(QString::number(result.frames.size())));
}

void tst_ChannelResampler::equalRatesCopy()
{
    const QList<float> input { 0.25f, -0.5f, 1.0f, 0.0f };
    const ChannelResampler::Result result = ChannelResampler::resample(input, 44100, 44100);
    QVERIFY(result.ok());
    QCOMPARE(result.frames, input);
}

void tst_ChannelResampler::refusedRatioReportsTheLibraryMessage_data()
{
    QTest::addColumn<int>("fromRate");
    QTest::addColumn<int>("toRate");

    QTest::newRow("ratio below 1/256") << 48000 << 100;
    QTest::newRow("ratio above 256") << 100 << 48000;
    QTest::newRow("zero target rate") << 48000 << 0;
    QTest::newRow("negative target rate") << 48000 << -44100;
    QTest::newRow("zero source rate") << 0 << 48000;
}

void tst_ChannelResampler::refusedRatioReportsTheLibraryMessage()
{
    QFETCH(int, fromRate);
    QFETCH(int, toRate);

    const ChannelResampler::Result result
        = ChannelResampler::resample(QList<float>(1000, 0.5f), fromRate, toRate);
    QVERIFY(!result.ok());
    QVERIFY(result.frames.isEmpty());
    QVERIFY2(result.error.startsWith(u"src_simple failed: "_qs), qPrintable(result.error));
    QVERIFY(result.error.size() > QStringLiteral("src_simple failed: ").size());
}

void tst_ChannelResampler::resampleEachMatchesOneByOne()
{
    // More inputs than cores, of different lengths, so workers finish out of order.
    QList<QList<float>> inputs;
    for (int i = 0; i < 3 * QThread::idealThreadCount() + 1; ++i) {
        QList<float> input(1000 + 997 * (i % 5));
        for (qsizetype f = 0; f < input.size(); ++f)
            input[f] = float(std::sin(0.01 * double(f * (i + 1))));
        inputs << input;
    }
    inputs.insert(3, QList<float>());

    const QList<ChannelResampler::Result> all
        = ChannelResampler::resampleEach(inputs, 44100, 48000);
    QCOMPARE(all.size(), inputs.size());
    for (qsizetype i = 0; i < inputs.size(); ++i) {
        const ChannelResampler::Result one = ChannelResampler::resample(inputs[i], 44100, 48000);
        QVERIFY(all[i].ok());
        QCOMPARE(all[i].frames, one.frames);
    }

    const QList<ChannelResampler::Result> refused
        = ChannelResampler::resampleEach(inputs, 44100, 0);
    QCOMPARE(refused.size(), inputs.size());
    for (qsizetype i = 0; i < inputs.size(); ++i)
        QCOMPARE(refused[i].ok(), inputs[i].isEmpty());
}

QTEST_GUILESS_MAIN(tst_ChannelResampler)
#include "tst_channelresampler.moc"
