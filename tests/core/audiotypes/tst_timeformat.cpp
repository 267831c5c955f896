/*
 * Checks how TimeFormat writes a frame as text and reads text back in three styles, and how a
 * TimeFormat object picks the style in use. The data functions feed the static format() and
 * parse(), and whatIsShownReadsBack() joins the two in a round trip. barsBeatsNeedAGrid() takes
 * one object through changes of style and grid, so its lines depend on their order. twoBars() is
 * the grid behind the bar and beat numbers.
 */
#include "core/audiotypes/TimeFormat.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// At 1000 Hz: a lead-in beat at 250, then bars 1 and 2 of four beats each, 500 frames apart.
BeatGrid twoBars()
{
    BeatGrid grid;
    grid.sampleRate = 1000;
    grid.beats.append({ 250, 0, 3 });
    // i = 0 gives frame 750, bar 1, beat 0, and i = 7 gives frame 4250, bar 2, beat 3. Beats count
    // from 0 here and from 1 in the text, so the last one reads 2.4.
    for (int i = 0; i < 8; ++i)
        grid.beats.append({ 750 + 500 * i, 1 + i / 4, i % 4 });
    return grid;
}

} // namespace

class TestTimeFormat : public QObject
{
    Q_OBJECT

private slots:
    void format_data();
    void format();
    void parse_data();
    void parse();
    void whatIsShownReadsBack_data();
    void whatIsShownReadsBack();
    void barsBeatsNeedAGrid();
};

void TestTimeFormat::format_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<qint64>("frame");
    QTest::addColumn<int>("sampleRate");
    QTest::addColumn<QString>("expected");

    const int ms = TimeFormat::MinutesSecondsMilliseconds;
    const int frames = TimeFormat::MinutesSecondsFrames;
    const int bars = TimeFormat::BarsBeats;

    QTest::newRow("ms: zero") << ms << qint64(0) << 44100 << u"00:00.000"_qs;
    QTest::newRow("ms: one beat at 126 BPM") << ms << qint64(21000) << 44100 << u"00:00.476"_qs;
    QTest::newRow("ms: 61 s and a twentieth")
        << ms << qint64(61 * 44100 + 2205) << 44100 << u"01:01.050"_qs;
    // 22 / 44100 s is 0.499 ms and 23 / 44100 s is 0.522 ms, so this row and the next sit on
    // either side of the rounding.
    QTest::newRow("ms: below half a millisecond rounds down")
        << ms << qint64(22) << 44100 << u"00:00.000"_qs;
    QTest::newRow("ms: above half a millisecond rounds up")
        << ms << qint64(23) << 44100 << u"00:00.001"_qs;
    // 2645999 / 44100 s is 59999.98 ms. It has to be rounded before minutes and seconds are split
    // off, or the seconds could read 60.
    QTest::newRow("ms: the last frame of a minute carries")
        << ms << qint64(60 * 44100 - 1) << 44100 << u"01:00.000"_qs;
    QTest::newRow("ms: 96 kHz reads as the same time")
        << ms << qint64(96000 * 2 + 45696) << 96000 << u"00:02.476"_qs;
    QTest::newRow("ms: more than 99 minutes keeps every digit")
        << ms << qint64(6000 * 1000) << 1000 << u"100:00.000"_qs;
    QTest::newRow("ms: no sample rate") << ms << qint64(1234) << 0 << u"00:00.000"_qs;

    QTest::newRow("frames: 61 s and 5 frames")
        << frames << qint64(61 * 44100 + 5) << 44100 << u"01:01.00005"_qs;
    QTest::newRow("frames: one beat at 126 BPM")
        << frames << qint64(21000) << 44100 << u"00:00.21000"_qs;
    QTest::newRow("frames: the last frame of a second stays in it")
        << frames << qint64(47999) << 48000 << u"00:00.47999"_qs;
    QTest::newRow("frames: exactly one minute")
        << frames << qint64(60 * 48000) << 48000 << u"01:00.00000"_qs;
    QTest::newRow("frames: more than 99 minutes")
        << frames << qint64(6000 * 1000) << 1000 << u"100:00.00000"_qs;
    QTest::newRow("frames: no sample rate") << frames << qint64(1234) << 0 << u"00:00.00000"_qs;

    QTest::newRow("bars: a downbeat") << bars << qint64(750) << 1000 << u"1.1.00"_qs;
    QTest::newRow("bars: half way to the next beat")
        << bars << qint64(1000) << 1000 << u"1.1.50"_qs;
    // 1249 is 499 of 500 frames into its beat, or 99.8 hundredths. The part is cut to 99, since
    // rounding would give 100.
    QTest::newRow("bars: the frame before a beat") << bars << qint64(1249) << 1000 << u"1.1.99"_qs;
    QTest::newRow("bars: beat 4 of bar 2") << bars << qint64(4250) << 1000 << u"2.4.00"_qs;
    QTest::newRow("bars: the lead-in is bar 0") << bars << qint64(250) << 1000 << u"0.4.00"_qs;
    QTest::newRow("bars: before the first beat, in ms")
        << bars << qint64(100) << 1000 << u"00:00.100"_qs;
    // The last beat, at 4250, has no next one to end it. With the 500 frames of the beats before
    // it, it ends at 4750, which is already off the grid.
    QTest::newRow("bars: past the last beat's length, in ms")
        << bars << qint64(4750) << 1000 << u"00:04.750"_qs;
}

void TestTimeFormat::format()
{
    QFETCH(int, style);
    QFETCH(qint64, frame);
    QFETCH(int, sampleRate);
    QFETCH(QString, expected);
    QCOMPARE(TimeFormat::format(TimeFormat::Style(style), frame, sampleRate, twoBars()), expected);
}

void TestTimeFormat::parse_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("expected"); // -1: refused

    const int ms = TimeFormat::MinutesSecondsMilliseconds;
    const int frames = TimeFormat::MinutesSecondsFrames;
    const int bars = TimeFormat::BarsBeats;
    const qint64 refused = -1;

    // These forms are read alike in each style. The style number in the prefix keeps the row names
    // distinct.
    for (const int style : { ms, frames, bars }) {
        const QByteArray prefix = QByteArray::number(style) + ": ";
        QTest::newRow(prefix + "a whole number is a frame number")
            << style << u"48000"_qs << qint64(48000);
        QTest::newRow(prefix + "blanks around") << style << u"  25 "_qs << qint64(25);
        // 7 × 44100 = 308700 frames, while the bare 25 above is taken as a frame number.
        QTest::newRow(prefix + "seconds only") << style << u"07"_qs << qint64(7 * 44100);
        QTest::newRow(prefix + "minutes and seconds") << style << u"3:00"_qs << qint64(180 * 44100);
        QTest::newRow(prefix + "empty") << style << QString() << refused;
        QTest::newRow(prefix + "only blanks") << style << u"   "_qs << refused;
        QTest::newRow(prefix + "letters") << style << u"abc"_qs << refused;
        QTest::newRow(prefix + "point without digits") << style << u"00:05."_qs << refused;
        QTest::newRow(prefix + "two colons") << style << u"1:2:3"_qs << refused;
        QTest::newRow(prefix + "trailing garbage") << style << u"12x"_qs << refused;
        QTest::newRow(prefix + "negative") << style << u"-1:00"_qs << refused;
        // The number of minutes fits in a qint64, but times 60 and 44100 it does not, so checking
        // the digits alone is not enough.
        QTest::newRow(prefix + "minutes beyond any length")
            << style << u"99999999999999999:00.000"_qs << refused;
    }

    QTest::newRow("ms: milliseconds") << ms << u"01:01.050"_qs << qint64(61 * 44100 + 2205);
    QTest::newRow("ms: a decimal fraction") << ms << u"00:00.5"_qs << qint64(22050);
    // 0.476 × 44100 = 20991.6, rounded to 20992. Frame 21000 shows the same text, so this style
    // does not always give back the frame it was shown for.
    QTest::newRow("ms: the nearest frame") << ms << u"00:00.476"_qs << qint64(20992);
    QTest::newRow("ms: digits beyond a nanosecond are dropped")
        << ms << u"0:01.0000000001"_qs << qint64(44100);
    QTest::newRow("frames: the digits are frames")
        << frames << u"01:01.00005"_qs << qint64(61 * 44100 + 5);
    // 100 frames, where the millisecond style would read a tenth of a second, 4410 frames.
    QTest::newRow("frames: short frame digits") << frames << u"2.100"_qs << qint64(2 * 44100 + 100);
}

void TestTimeFormat::parse()
{
    QFETCH(int, style);
    QFETCH(QString, text);
    QFETCH(qint64, expected);
    const std::optional<qint64> frame
        = TimeFormat::parse(TimeFormat::Style(style), text, 44100, BeatGrid());
    QCOMPARE(frame.value_or(-1), expected);
}

void TestTimeFormat::whatIsShownReadsBack_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<int>("sampleRate");
    QTest::addColumn<bool>("exact");

    QTest::newRow("frames, exact to the frame")
        << int(TimeFormat::MinutesSecondsFrames) << 44100 << true;
    QTest::newRow("ms at 44.1 kHz")
        << int(TimeFormat::MinutesSecondsMilliseconds) << 44100 << false;
    QTest::newRow("ms at 96 kHz") << int(TimeFormat::MinutesSecondsMilliseconds) << 96000 << false;
    QTest::newRow("bars and beats") << int(TimeFormat::BarsBeats) << 1000 << false;
}

// A field accepts what it shows: the text of a position reads back to a frame that shows the
// same text again (and, in the frame style, to the same frame).
void TestTimeFormat::whatIsShownReadsBack()
{
    QFETCH(int, style);
    QFETCH(int, sampleRate);
    QFETCH(bool, exact);
    const auto s = TimeFormat::Style(style);
    const BeatGrid grid = twoBars();
    // For bars and beats, 0 and 1 lie before the first beat and 123456789 far beyond the last, so
    // the round trip also covers the fallback to milliseconds.
    for (const qint64 frame : { qint64(0), qint64(1), qint64(999), qint64(1000), qint64(1249),
             qint64(4249), qint64(sampleRate) - 1, qint64(123456789) }) {
        const QString shown = TimeFormat::format(s, frame, sampleRate, grid);
        const std::optional<qint64> back = TimeFormat::parse(s, shown, sampleRate, grid);
        QVERIFY2(back.has_value(), qPrintable(shown));
        // Texts are compared, since several frames can share one: at 44100 Hz frame 1 shows
        // 00:00.000 in milliseconds, which is also the text of frame 0.
        QCOMPARE(TimeFormat::format(s, *back, sampleRate, grid), shown);
        if (exact)
            QCOMPARE(*back, frame);
    }
}

void TestTimeFormat::barsBeatsNeedAGrid()
{
    TimeFormat format;
    QSignalSpy changed(&format, &TimeFormat::styleChanged);
    format.setStyle(TimeFormat::BarsBeats);
    QCOMPARE(changed.count(), 1);
    // The chosen style is kept but not active while there is no grid; setGrid() below brings it in
    // without another setStyle().
    QCOMPARE(format.activeStyle(), TimeFormat::MinutesSecondsMilliseconds);
    QCOMPARE(format.position(1000, 1000), u"00:01.000"_qs);
    QCOMPARE(format.inputMask(), u"99:99.999"_qs);

    format.setGrid(twoBars());
    QCOMPARE(changed.count(), 2);
    QCOMPARE(format.activeStyle(), TimeFormat::BarsBeats);
    QCOMPARE(format.position(1000, 1000), u"1.1.50"_qs);
    QCOMPARE(format.parse(u"2.1.00"_qs, 1000), qint64(2750));
    // A length is no place on the grid.
    QCOMPARE(format.length(1000, 1000), u"00:01.000"_qs);

    // Arrow keys step beats: forwards from inside a beat to the next, backwards to its own.
    QCOMPARE(format.stepBeats(1000, 1), qint64(1250));
    QCOMPARE(format.stepBeats(1000, -1), qint64(750));
    // 1250 is itself a beat, so a step back goes to the one before.
    QCOMPARE(format.stepBeats(1250, -1), qint64(750));
    QCOMPARE(format.stepBeats(750, 4), qint64(2750));
    // Steps beyond either end stop at the last beat, 4250, or the first, 250.
    QCOMPARE(format.stepBeats(750, 100), qint64(4250));
    QCOMPARE(format.stepBeats(750, -100), qint64(250));
    // -1 means no step: frame 100 is before the first beat. The frame style gives the same answer
    // below, even with a grid set.
    QCOMPARE(format.stepBeats(100, 1), qint64(-1));

    format.setStyle(TimeFormat::MinutesSecondsFrames);
    QCOMPARE(format.stepBeats(1000, 1), qint64(-1));
    format.setGrid(BeatGrid());
    // The two calls add only one signal: dropping the grid leaves the frame style active.
    QCOMPARE(changed.count(), 3);
    QCOMPARE(format.position(1000, 1000), u"00:01.00000"_qs);
    QCOMPARE(format.inputMask(), u"99:99.99999"_qs);
}

QTEST_GUILESS_MAIN(TestTimeFormat)
#include "tst_timeformat.moc"
