/*
 * Checks how a length of time becomes text of the form minutes:seconds.frames, once from a frame
 * count and once from a number of seconds. Qt Test calls each _data slot first and then runs the
 * slot of the same name once per row, so a new case needs only a new row. The expected texts
 * assume rounding to whole milliseconds before the frames are split off.
 */
#include "core/audiotypes/DurationFormat.h"

#include <QTest>

#include <limits>

class TestDurationFormat : public QObject
{
    Q_OBJECT

private slots:
    void frames_data();
    void frames();
    void seconds_data();
    void seconds();
};

void TestDurationFormat::frames_data()
{
    QTest::addColumn<qint64>("frames");
    QTest::addColumn<int>("sampleRate");
    QTest::addColumn<QString>("expected");

    QTest::newRow("zero") << qint64(0) << 44100 << u"00:00.00000"_qs;
    QTest::newRow("a twentieth of a second") << qint64(2205) << 44100 << u"00:00.02205"_qs;
    QTest::newRow("one minute one second and a twentieth")
        << qint64(44100 * 61 + 2205) << 44100 << u"01:01.02205"_qs;
    QTest::newRow("last frame before a minute rounds to the minute")
        << qint64(44100 * 60 - 1) << 44100 << u"01:00.00000"_qs;
    // 44130 frames are 1000.68 ms, rounded to 1001; the one millisecond left is 44.1 frames at
    // this rate, so the last field reads 44 and not 30.
    QTest::newRow("frames rounded through whole milliseconds")
        << qint64(44100 + 30) << 44100 << u"00:01.00044"_qs;
    QTest::newRow("48 kHz") << qint64(48000 * 125 + 24000) << 48000 << u"02:05.24000"_qs;
    QTest::newRow("more than 99 minutes keeps all digits")
        << qint64(44100LL * 6000) << 44100 << u"100:00.00000"_qs;
    QTest::newRow("no sample rate") << qint64(1234) << 0 << u"00:00.00000"_qs;
    // Lengths the tempo rules and session files can give a region.
    QTest::newRow("2^31 milliseconds") << (qint64(1) << 31) << 1000 << u"35791:23.00648"_qs;
    QTest::newRow("2^40 frames") << (qint64(1) << 40) << 44100 << u"415537:16.20198"_qs;
    QTest::newRow("longest length")
        << std::numeric_limits<qint64>::max() << 44100 << u"3485779303422:03.31487"_qs;
    // This value has no positive counterpart in qint64, so plain negation would overflow; the text
    // must still be a minus sign and the right digits.
    QTest::newRow("most negative length")
        << std::numeric_limits<qint64>::min() << 44100 << u"-3485779303422:03.31487"_qs;
    QTest::newRow("negative second") << qint64(-44100) << 44100 << u"-00:01.00000"_qs;
}

void TestDurationFormat::frames()
{
    QFETCH(qint64, frames);
    QFETCH(int, sampleRate);
    QFETCH(QString, expected);
    QCOMPARE(formatDuration(frames, sampleRate), expected);
}

void TestDurationFormat::seconds_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<int>("sampleRate");
    QTest::addColumn<QString>("expected");

    QTest::newRow("ruler tick at 0.05 s") << 0.05 << 44100 << u"00:00.02205"_qs;
    QTest::newRow("milliseconds round half away from zero") << 1.0005 << 1000 << u"00:01.00001"_qs;
    QTest::newRow("milliseconds carry into the minute") << 59.9996 << 44100 << u"01:00.00000"_qs;
    // At 100 Hz the 999 ms left over are 99.9 frames, which round to 100, a whole second; the
    // carry must then run on through second 60 into the minute.
    QTest::newRow("frames round up to a whole second and carry")
        << 59.999 << 100 << u"01:00.00000"_qs;
    QTest::newRow("frames carry into the next second only") << 12.999 << 100 << u"00:13.00000"_qs;
    QTest::newRow("beyond 2^31 milliseconds") << 2147483.648 << 1000 << u"35791:23.00648"_qs;
    // The expected text equals 2^64 - 1 ms, so a larger input stops at that limit.
    QTest::newRow("beyond 64 bits of milliseconds")
        << 1e300 << 1000 << u"307445734561825:51.00615"_qs;
    QTest::newRow("negative") << -2.5 << 100 << u"-00:02.00050"_qs;
    QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << 44100
                              << u"00:00.00000"_qs;
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << 44100
                                  << u"00:00.00000"_qs;
}

void TestDurationFormat::seconds()
{
    QFETCH(double, seconds);
    QFETCH(int, sampleRate);
    QFETCH(QString, expected);
    QCOMPARE(formatDurationSeconds(seconds, sampleRate), expected);
}

QTEST_APPLESS_MAIN(TestDurationFormat)
#include "tst_durationformat.moc"
