/*
 * Checks the time ruler on two levels: the step and label calculations as tables of numbers, and
 * the finished drawing as pixels. Drawing tests describe a view with ruler(), render it with
 * draw() into a transparent image, and probe single pixels or areas for paint. The probes rely on
 * the ruler's layout: a line along the bottom row, major ticks reaching row 0, short minor ticks,
 * and labels starting 3 px right of their major tick.
 */
#include "render/Graduations.h"

#include <QGuiApplication>
#include <QPainter>
#include <QTest>

#include <cmath>

namespace {

constexpr int Width = 1000;
constexpr int Height = 15;

// viewEnd is a separate argument, not derived from the width and the ratio, so a test may place it
// past or short of the last pixel's frame.
ViewGeometry ruler(int sampleRate, qint64 viewStart, double framesPerPixel, qint64 viewEnd)
{
    ViewGeometry g;
    g.rect = QRect(0, 0, Width, Height);
    g.textColor = Qt::black;
    g.viewStart = viewStart;
    g.framesPerPixel = framesPerPixel;
    g.viewEnd = viewEnd;
    g.sampleRate = sampleRate;
    return g;
}

QImage draw(const ViewGeometry& g)
{
    QImage image(g.rect.size(), QImage::Format_ARGB32_Premultiplied);
    // Clearing to transparent makes a non-zero alpha mean that the ruler painted there.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    Graduations::drawGraduations(painter, g, TimeFormat::MinutesSecondsFrames);
    return image;
}

bool painted(const QImage& image, int x, int y) { return qAlpha(image.pixel(x, y)) > 0; }

// QRect's right() and bottom() are inclusive, hence the <= in the loops; an empty area gives
// false. The area must lie inside the image, because QImage::pixel has no valid result outside it.
bool anyPainted(const QImage& image, const QRect& area)
{
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (painted(image, x, y))
                return true;
        }
    }
    return false;
}

} // namespace

class TestGraduations : public QObject
{
    Q_OBJECT

private slots:
    void majorTickStep_data();
    void majorTickStep();
    void minorTickStep_data();
    void minorTickStep();
    void tickLabel_data();
    void tickLabel();
    void ticksAtOneFramePerPixel();
    void labelTouchingTheRightEdgeIsLeftOut();
    void ticksStayOutOfTheLabels_data();
    void ticksStayOutOfTheLabels();
    void noAudioDrawsTheThreeMinuteScale();
    void nothingOnARulerWithoutWidth();
};

void TestGraduations::majorTickStep_data()
{
    QTest::addColumn<double>("span");
    QTest::addColumn<double>("step");

    // The result is the first allowed step that is not shorter than the span. 200 px at one frame
    // per pixel last 0.00454 s, which goes up to 0.005.
    QTest::newRow("one frame per pixel at 44100 Hz") << 200.0 / 44100 << 0.005;
    QTest::newRow("exact power of ten") << 0.01 << 0.01;
    QTest::newRow("just above a power of ten") << 0.0101 << 0.02;
    QTest::newRow("four seconds") << 4.0 << 5.0;
    QTest::newRow("twelve seconds") << 12.0 << 20.0;
    // Below a minute the steps run 1, 2, 5 times a power of ten, but 50 s would not divide a
    // minute evenly, so 30 takes its place.
    QTest::newRow("25 s, 50 capped to 30") << 25.0 << 30.0;
    QTest::newRow("31 s is a minute") << 31.0 << 60.0;
    QTest::newRow("two minutes") << 120.0 << 120.0;
    QTest::newRow("301 s, ten minutes") << 301.0 << 600.0;
    QTest::newRow("2000 s, one hour") << 2000.0 << 3600.0;
    QTest::newRow("doubling after an hour") << 3601.0 << 7200.0;
    QTest::newRow("doubling again") << 7201.0 << 14400.0;
}

void TestGraduations::majorTickStep()
{
    QFETCH(double, span);
    QFETCH(double, step);
    // QCOMPARE on doubles allows a tiny relative difference, so steps computed by multiplication
    // need not match to the last bit.
    QCOMPARE(Graduations::majorTickStep(span), step);
}

void TestGraduations::minorTickStep_data()
{
    QTest::addColumn<double>("major");
    QTest::addColumn<double>("secondsPerPixel");
    QTest::addColumn<double>("minor");

    QTest::newRow("220.5 px major, fifths of 44.1 px") << 0.005 << 1.0 / 44100 << 0.001;
    QTest::newRow("100 px major is not divided") << 1.0 << 0.01 << 1.0;
    // 112.5 is 1.5 * 75, the first argument of the call below. At that width the major is cut into
    // fifths of 22.5 px, while the 100 px row above stays whole.
    QTest::newRow("exactly 112.5 px is divided") << 1.125 << 0.01 << 0.225;
    // With 40 parts the ticks would still be 125 px apart, above 112.5, so the count doubles once
    // more to 80 parts of 62.5 px.
    QTest::newRow("5000 px major, doubling past 20") << 50.0 << 0.01 << 50.0 / 80;
}

void TestGraduations::minorTickStep()
{
    QFETCH(double, major);
    QFETCH(double, secondsPerPixel);
    QFETCH(double, minor);
    QCOMPARE(Graduations::minorTickStep(75, major, secondsPerPixel), minor);
}

void TestGraduations::tickLabel_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<double>("major");
    QTest::addColumn<int>("style");
    QTest::addColumn<QString>("label");

    const int frames = TimeFormat::MinutesSecondsFrames;
    const int ms = TimeFormat::MinutesSecondsMilliseconds;
    // The last field counts frames within the second, padded to five digits: 0.05 * 44100 = 2205.
    // The major step of 0.005 s selects this fine form; rows with a step of 1 s or more get
    // minutes and seconds only.
    QTest::newRow("frames: fine form at 0.05 s") << 0.05 << 0.005 << frames << u"00:00.02205"_qs;
    QTest::newRow("frames: fine form past a minute") << 61.5 << 0.5 << frames << u"01:01.22050"_qs;
    QTest::newRow("ms: fine form at 0.05 s") << 0.05 << 0.005 << ms << u"00:00.050"_qs;
    QTest::newRow("ms: fine form past a minute") << 61.5 << 0.5 << ms << u"01:01.500"_qs;
    QTest::newRow("ms: bars and beats draw no labels of their own here")
        << 0.25 << 0.05 << int(TimeFormat::BarsBeats) << u"00:00.250"_qs;
    for (const int style : { frames, ms }) {
        const QByteArray prefix = style == frames ? "frames: " : "ms: ";
        QTest::newRow(prefix + "coarse form") << 90.0 << 30.0 << style << u"01:30"_qs;
        // Rounded once, 61.4996 would give 61. The expected 62 comes out when the time is first
        // rounded to milliseconds, 61.500, and that half is then rounded up.
        QTest::newRow(prefix + "coarse form rounds half away from zero")
            << 61.4996 << 1.0 << style << u"01:02"_qs;
        QTest::newRow(prefix + "coarse form carries into the minute")
            << 59.6 << 1.0 << style << u"01:00"_qs;
        // Minutes are not wrapped into hours.
        QTest::newRow(prefix + "one hour") << 3600.0 << 3600.0 << style << u"60:00"_qs;
    }
}

void TestGraduations::tickLabel()
{
    QFETCH(double, seconds);
    QFETCH(double, major);
    QFETCH(int, style);
    QFETCH(QString, label);
    // The style travels through the table as an int and becomes the enum again here.
    QCOMPARE(Graduations::tickLabel(seconds, major, 44100, TimeFormat::Style(style)), label);
}

void TestGraduations::ticksAtOneFramePerPixel()
{
    // Majors every 0.005 s (220.5 px): x 0, 220, 441; minors every 0.001 s (44.1 px).
    const QImage image = draw(ruler(44100, 0, 1.0, Width));
    const int bottom = Height - 1;
    QVERIFY(painted(image, 500, bottom));
    for (int x : { 0, 220, 441 }) {
        QVERIFY2(painted(image, x, 0), qPrintable(QString::number(x)));
        QVERIFY(painted(image, x, bottom - 1));
    }
    // Positions truncate: the minor at 0.003 s is frame 132.3 and lands on x 132. Row bottom - 4
    // has to stay empty, which tells a minor tick from a major one.
    for (int x : { 132, 176, 308, 352 }) {
        QVERIFY(painted(image, x, bottom - 1));
        QVERIFY2(!painted(image, x, bottom - 4), qPrintable(QString::number(x)));
    }
    // Labels to the right of the majors, none between a minor and the next major.
    QVERIFY(anyPainted(image, QRect(223, 0, 40, bottom - 4)));
    // The area ends at x 214, short of the major at 220, and at row 9, above the minor tick
    // standing at x 176.
    QVERIFY(!anyPainted(image, QRect(160, 0, 55, bottom - 4)));
}

void TestGraduations::labelTouchingTheRightEdgeIsLeftOut()
{
    // From frame 0 the major at 0.020 s sits at x 882 and its label fits.
    const QImage fits = draw(ruler(44100, 0, 1.0, Width));
    QVERIFY(anyPainted(fits, QRect(885, 0, 100, Height - 5)));

    // From frame 122 the major at 0.025 s (frame 1102.5) sits at x 980: its tick is drawn, its
    // label would reach the right edge and is left out.
    const QImage cut = draw(ruler(44100, 122, 1.0, 122 + Width));
    QVERIFY(painted(cut, 980, 0));
    // Starts at x 982 to keep the major tick's own column out of the area.
    QVERIFY(!anyPainted(cut, QRect(982, 0, Width - 982, Height - 5)));
}

void TestGraduations::ticksStayOutOfTheLabels_data()
{
    QTest::addColumn<qint64>("viewStart");
    QTest::addColumn<double>("framesPerPixel");
    QTest::addColumn<int>("height");

    // Sub-second labels (the widest) with minors every 44 px, whole seconds, minutes, and a
    // ruler tall enough for the minor ticks to reach the text's height.
    QTest::newRow("milliseconds") << qint64(0) << 1.0 << Height;
    QTest::newRow("milliseconds, scrolled") << qint64(777) << 0.5 << Height;
    QTest::newRow("seconds") << qint64(0) << 200.0 << Height;
    QTest::newRow("minutes") << qint64(44100 * 50) << 4096.0 << Height;
    QTest::newRow("tall ruler") << qint64(0) << 1.0 << 40;
}

void TestGraduations::ticksStayOutOfTheLabels()
{
    QFETCH(qint64, viewStart);
    QFETCH(double, framesPerPixel);
    QFETCH(int, height);

    // The view end lies far beyond the painted width, so that it does not cut the ruler short.
    ViewGeometry g = ruler(44100, viewStart, framesPerPixel, viewStart + 100000000);
    g.rect = QRect(0, 0, Width, height);
    const QImage ruled = draw(g);

    // The same labels drawn alone, where the ruler puts them, tell text pixels from tick pixels.
    QImage textOnly(g.rect.size(), QImage::Format_ARGB32_Premultiplied);
    textOnly.fill(Qt::transparent);
    QList<QRect> boxes;
    {
        QPainter painter(&textOnly);
        painter.setPen(Qt::black);
        const QFontMetrics metrics = painter.fontMetrics();
        const double secondsPerPixel = framesPerPixel / 44100;
        // Has to repeat the ruler's own choice of step, the one for a span of 200 px, or the
        // labels would be looked for in the wrong places.
        const double major = Graduations::majorTickStep(secondsPerPixel * 200);
        const int bottom = height - 1;
        // Starts at the first multiple of the step at or after the view start. In the scrolled
        // row, 777 / 220.5 = 3.52 goes up to 4, so t = 0.020 s, frame 882, and x = (882 - 777) /
        // 0.5 = 210.
        for (double t = std::ceil(viewStart / (major * 44100)) * major;; t += major) {
            int x = static_cast<int>((t * 44100 - viewStart) / framesPerPixel);
            if (x > Width - 1)
                break;
            // The ruler sums its steps, so a tick may land one pixel left of the exact time.
            if (x > 0 && !painted(ruled, x, 0))
                --x;
            const QString label
                = Graduations::tickLabel(t, major, 44100, TimeFormat::MinutesSecondsFrames);
            // The text's baseline is at bottom - 2, so the box reaches from the ascent above it to
            // the descent below it.
            const QRect box(x + 3, bottom - 2 - metrics.ascent(), metrics.horizontalAdvance(label),
                metrics.ascent() + metrics.descent());
            // The clipping drops the bottom row, whose line would make any box look painted, and
            // the part of a box beyond the right edge, where there are no pixels to read.
            if (!anyPainted(ruled, box.intersected(QRect(0, 0, Width, bottom))))
                continue; // left out at the right edge
            painter.drawText(x + 3, bottom - 2, label);
            boxes.append(box);
        }
    }
    // Without this check a ruler that drew no labels would pass, as the loop below would have
    // nothing to compare.
    QVERIFY(boxes.size() >= 2);

    // The bottom line runs under everything; any other pixel in a label's box is text.
    for (const QRect& box : std::as_const(boxes)) {
        const QRect above = box.intersected(QRect(0, 0, Width, height - 1));
        for (int y = above.top(); y <= above.bottom(); ++y) {
            for (int x = above.left(); x <= above.right(); ++x) {
                // Exact equality also covers the antialiased edges of the glyphs, so position,
                // colour and font must all agree with the ruler's.
                QVERIFY2(ruled.pixel(x, y) == textOnly.pixel(x, y),
                    qPrintable(QStringLiteral("tick pixel at %1,%2").arg(x).arg(y)));
            }
        }
    }
}

void TestGraduations::noAudioDrawsTheThreeMinuteScale()
{
    // At 1.0 the three minutes run far past the right edge; at 8192 they end inside the image, at
    // about x 969.
    for (double spp : { 1.0, 8192.0 }) {
        // With a sample rate of 0 the view start and end must have no effect: the result equals a
        // view from 0 to 7938000 frames, which is 180 s at 44100 Hz.
        const QImage noAudio = draw(ruler(0, 5000, spp, 6000));
        const QImage threeMinutes = draw(ruler(44100, 0, spp, 7938000));
        QCOMPARE(noAudio, threeMinutes);
        // Two blank images would be equal too, so some paint above the bottom line is required.
        QVERIFY(anyPainted(noAudio, QRect(0, 0, Width, Height - 2)));
    }
}

void TestGraduations::nothingOnARulerWithoutWidth()
{
    ViewGeometry g = ruler(44100, 0, 1.0, 1);
    g.rect = QRect(0, 0, 1, Height);
    QImage image(1, Height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        Graduations::drawGraduations(painter, g, TimeFormat::MinutesSecondsFrames);
    }
    QVERIFY(!anyPainted(image, image.rect()));

    // No usable ratio: the bottom line only, no endless tick walk.
    const QImage noRatio = draw(ruler(44100, 0, 0.0, 0));
    QVERIFY(painted(noRatio, 500, Height - 1));
    // Time 0 would have its major tick in this column if the ratio were usable.
    QVERIFY(!painted(noRatio, 0, 0));
}

// Drawing text needs the QGuiApplication that this macro creates.
QTEST_MAIN(TestGraduations)
#include "tst_graduations.moc"
