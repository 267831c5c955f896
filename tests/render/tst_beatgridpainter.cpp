/*
 * Paints the lines of a synthetic beat grid into a transparent image and reads the alpha along its
 * middle row to learn which columns hold a line and how strong it is. The drawing tests take a
 * shared hour-long grid, or build a variant with a pause in it, and pass it through drawLines,
 * which sets up the view. The stride calculation is also tested directly, without an image.
 */
#include "render/BeatGridPainter.h"

#include <QGuiApplication>
#include <QPainter>
#include <QTest>

namespace {

constexpr int Width = 1000;
constexpr int Height = 40;
constexpr int Rate = 44100;
// 120 BPM from frame 0 for an hour: 7200 beats, a downbeat every fourth.
constexpr qint64 Beat = 22050;

struct Grid
{
    BeatGrid grid;
    // Indexes into grid.beats, not frame numbers, so both lists have to be filled together.
    QList<qsizetype> downbeats;
};

const Grid& hourLongGrid()
{
    // Built once on first use; callers share it through a const reference.
    static const Grid g = [] {
        Grid result;
        result.grid.sampleRate = Rate;
        for (int k = 0; k < 7200; ++k) {
            // Frame, bar counted from 1, position in the bar counted from 0: k = 5 gives frame
            // 110250, bar 2, position 1.
            result.grid.beats.append({ k * Beat, k / 4 + 1, k % 4 });
            if (k % 4 == 0)
                result.downbeats.append(k);
        }
        return result;
    }();
    return g;
}

QImage drawLines(double framesPerPixel, qint64 viewStart = 0, const Grid& grid = hourLongGrid())
{
    ViewGeometry g;
    g.rect = QRect(0, 0, Width, Height);
    g.textColor = Qt::black;
    g.viewStart = viewStart;
    g.framesPerPixel = framesPerPixel;
    g.viewEnd = viewStart + static_cast<qint64>(Width * framesPerPixel);
    g.sampleRate = Rate;
    QImage image(g.rect.size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage has uninitialised pixels; without the fill the alpha checks would read garbage.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    BeatGridPainter::drawLines(painter, g, grid.grid, grid.downbeats);
    return image;
}

int alphaAt(const QImage& image, int x) { return qAlpha(image.pixel(x, Height / 2)); }

} // namespace

class TestBeatGridPainter : public QObject
{
    Q_OBJECT

private slots:
    void barStride_data()
    {
        QTest::addColumn<double>("barPx");
        QTest::addColumn<int>("stride");
        QTest::newRow("wide bars") << 40.0 << 1;
        QTest::newRow("exactly the spacing") << 6.0 << 1;
        QTest::newRow("just under") << 5.9 << 2;
        // Strides double: 8 bars are only 4.4 px, 16 bars are 8.9 px and clear the 6 px spacing.
        // The smallest sufficient multiple would have been 11.
        QTest::newRow("an hour in a view") << 0.556 << 16;
        QTest::newRow("no spacing") << 0.0 << 0;
    }
    void barStride()
    {
        QFETCH(double, barPx);
        QFETCH(int, stride);
        QCOMPARE(BeatGridPainter::barStride(barPx, BeatGridPainter::MinLineSpacingPx), stride);
    }

    // 441 frames per pixel: a beat every 50 pixels, a bar every 200.
    void beatsAndStrongerBarsWhereTheyFall()
    {
        // Beat 100 is a downbeat (100 % 4 == 0), so x 0 is a bar line, x 50 is beat 101 and x 200
        // is beat 104, the next downbeat.
        const QImage image = drawLines(441.0, 100 * Beat);
        QVERIFY(alphaAt(image, 0) > 0);
        QVERIFY(alphaAt(image, 50) > 0);
        QVERIFY(alphaAt(image, 200) > alphaAt(image, 50));
        QCOMPARE(alphaAt(image, 200), alphaAt(image, 0));
        QCOMPARE(alphaAt(image, 25), 0);
        QCOMPARE(alphaAt(image, 199), 0);
    }

    // The whole hour in the view: every 16th bar, never more lines than the width holds.
    void zoomedOutOnlyEveryFewBars()
    {
        const double spp = 7200.0 * Beat / Width;
        const QImage image = drawLines(spp);
        QList<int> columns;
        for (int x = 0; x < Width; ++x) {
            if (alphaAt(image, x) > 0)
                columns.append(x);
        }
        QVERIFY(columns.size() > 50);
        QVERIFY2(columns.size() <= Width / BeatGridPainter::MinLineSpacingPx + 1,
            qPrintable(QString::number(columns.size())));
        for (int i = 1; i < columns.size(); ++i)
            QVERIFY(columns.at(i) - columns.at(i - 1) >= BeatGridPainter::MinLineSpacingPx);
        QCOMPARE(columns.first(), 0);
        // A bar is 0.556 px wide here, so 16 bars are 8.89 px and the second line truncates to
        // column 8.
        QCOMPARE(columns.at(1), static_cast<int>(16 * 4 * Beat / spp));
    }

    // A pause between two sections at the view's start is no slow beat: zoomed out, the hour
    // after it is still drawn every few bars, never every beat.
    void aGapBetweenSectionsIsNoSlowBeat()
    {
        Grid gapped;
        gapped.grid.sampleRate = Rate;
        const qint64 gap = 20LL * Rate;
        for (int k = 0; k < 7200; ++k) {
            // The shift of 882000 frames makes the first bar 970200 frames long, 6.08 px at this
            // zoom. A stride taken from that bar alone would be 1, and with the other bars 0.55 px
            // apart nearly every column would be painted.
            gapped.grid.beats.append({ k * Beat + (k >= 4 ? gap : 0), k / 4 + 1, k % 4 });
            if (k % 4 == 0)
                gapped.downbeats.append(k);
        }
        const double spp = (7200.0 * Beat + gap) / Width;
        const QImage image = drawLines(spp, 0, gapped);
        int columns = 0;
        for (int x = 0; x < Width; ++x)
            columns += alphaAt(image, x) > 0 ? 1 : 0;
        QVERIFY2(columns <= Width / BeatGridPainter::MinLineSpacingPx + 1,
            qPrintable(QString::number(columns)));
    }
};

QTEST_MAIN(TestBeatGridPainter)
#include "tst_beatgridpainter.moc"
