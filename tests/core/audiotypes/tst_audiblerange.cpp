/*
 * Checks how audibleRange() cuts a start and a length down to audio of a given number of frames.
 * Each row gives the three inputs and the expected first and last, where last is one past the
 * final frame: 100 and 50 give 100 to 150.
 */
#include "core/audiotypes/AudibleRange.h"

#include <QTest>

#include <limits>

class TestAudibleRange : public QObject
{
    Q_OBJECT

private slots:
    void clipsToTheAudio_data()
    {
        QTest::addColumn<qint64>("start");
        QTest::addColumn<qint64>("length");
        QTest::addColumn<qint64>("frames");
        QTest::addColumn<qint64>("first");
        QTest::addColumn<qint64>("last");
        constexpr qint64 Max = std::numeric_limits<qint64>::max();
        constexpr qint64 Min = std::numeric_limits<qint64>::min();
        QTest::newRow("inside") << 100LL << 50LL << 1000LL << 100LL << 150LL;
        QTest::newRow("ending on the last frame") << 950LL << 50LL << 1000LL << 950LL << 1000LL;
        QTest::newRow("reaching past the end") << 900LL << 500LL << 1000LL << 900LL << 1000LL;
        // Both ends stop at the frame count, so the empty range lies at the end of the audio.
        QTest::newRow("beyond the audio") << 2000LL << 50LL << 1000LL << 1000LL << 1000LL;
        // The end comes from the unclipped start: -20 + 50 = 30, not 0 + 50.
        QTest::newRow("starting before the audio") << -20LL << 50LL << 1000LL << 0LL << 30LL;
        QTest::newRow("wholly before the audio") << -100LL << 50LL << 1000LL << 0LL << 0LL;
        QTest::newRow("no length") << 100LL << 0LL << 1000LL << 100LL << 100LL;
        QTest::newRow("negative length") << 100LL << -5LL << 1000LL << 100LL << 100LL;
        QTest::newRow("no audio") << 0LL << 50LL << 0LL << 0LL << 0LL;
        // 10 + Max does not fit in a qint64, so the end cannot come from a plain sum.
        QTest::newRow("the longest length") << 10LL << Max << 1000LL << 10LL << 1000LL;
        QTest::newRow("the latest start") << Max << Max << 1000LL << 1000LL << 1000LL;
        // Min + Max is -1, which ends before frame 0.
        QTest::newRow("the earliest start") << Min << Max << 1000LL << 0LL << 0LL;
    }
    void clipsToTheAudio()
    {
        QFETCH(qint64, start);
        QFETCH(qint64, length);
        QFETCH(qint64, frames);
        QFETCH(qint64, first);
        QFETCH(qint64, last);
        const AudibleRange range = audibleRange(start, length, frames);
        QCOMPARE(range.first, first);
        QCOMPARE(range.last, last);
        QCOMPARE(range.isEmpty(), first == last);
    }
};

QTEST_APPLESS_MAIN(TestAudibleRange)
#include "tst_audiblerange.moc"
