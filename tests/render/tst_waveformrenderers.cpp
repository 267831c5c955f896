#include "core/data/ZoomOptimizer.h"
#include "render/FullRenderGate.h"
#include "render/SampleWaveformRenderer.h"
#include "render/WaveformRenderer.h"

#include "LoadedAudio.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QTest>

#include <algorithm>
#include <cmath>

namespace {

// An image 1000 x 101: H = 100, the upper lane's centre is row 25, the lower lane's row 75,
// the amplitude 22 pixels, so full scale spans rows 3..47 and 53..97; the centre line is row 50.
// Antialiased lines on whole coordinates cover the two pixels either side of the coordinate, so
// the centre line paints rows 49 and 50 and the lanes are probed in rows 0..48 and 51..100.
constexpr int Width = 1000;
constexpr int Height = 101;
constexpr int UpperCentre = 25;
constexpr int LowerCentre = 75;

const QColor Base(255, 255, 255);
const QColor Text(0, 0, 0);
const QColor Wave(255, 0, 0);
const QColor Tail(0, 0, 255);

using Block = QSharedPointer<const AudioBlock>;
using Summary = QSharedPointer<const QList<MinMaxPair>>;

Block block(const QList<float>& values) { return Block::create(values); }

Summary summarise(const QList<float>& values)
{
    return Summary::create(LoadedAudio::summarise(values));
}

QList<float> silence(qsizetype frames) { return QList<float>(frames, 0.0f); }

// +1 and -1 alternating every frame: every column of two frames or more spans full scale.
QList<float> square(qsizetype frames)
{
    QList<float> values(frames);
    for (qsizetype i = 0; i < frames; ++i)
        values[i] = (i % 2 == 0) ? 1.0f : -1.0f;
    return values;
}

QList<float> impulse(qsizetype frames, qsizetype at)
{
    QList<float> values = silence(frames);
    values[at] = 1.0f;
    return values;
}

void fillGeometry(ViewGeometry& g, qint64 frames, int exp, qint64 viewStart, int width)
{
    g.rect = QRect(0, 0, width, Height);
    g.textColor = Text;
    g.baseColor = Base;
    g.viewStart = viewStart;
    g.framesPerPixelExp = exp;
    g.framesPerPixel = std::pow(2.0, exp);
    g.viewEnd = std::min<qint64>(viewStart + qint64(g.framesPerPixel * width), frames);
    g.sampleRate = 44100;
}

WaveformRenderingContext waveformContext(const QList<float>& left, const QList<float>& right,
    int exp, qint64 viewStart = 0, int width = Width)
{
    WaveformRenderingContext ctx;
    fillGeometry(ctx, left.size(), exp, viewStart, width);
    ctx.leftBlock = block(left);
    ctx.rightBlock = block(right);
    ctx.leftSummary = summarise(left);
    ctx.rightSummary = summarise(right);
    ctx.waveformColor = Wave;
    return ctx;
}

SampleRenderingContext sampleContext(const QList<float>& left, qint64 start, qint64 end,
    bool looping, int tailLength = 7, int exp = 0)
{
    SampleRenderingContext ctx;
    static_cast<WaveformRenderingContext&>(ctx) = waveformContext(left, left, exp);
    ctx.sampleStart = start;
    ctx.sampleEnd = end;
    ctx.isLooping = looping;
    ctx.tailColor = Tail;
    ctx.tailLength = tailLength;
    return ctx;
}

bool isBase(const QImage& image, int x, int y) { return image.pixel(x, y) == Base.rgb(); }

// First and last row in [from, to] of column x that differ from the base colour; (-1, -1) when
// none does.
std::pair<int, int> paintedRows(const QImage& image, int x, int from, int to)
{
    int first = -1;
    int last = -1;
    for (int y = from; y <= to; ++y) {
        if (!isBase(image, x, y)) {
            if (first < 0)
                first = y;
            last = y;
        }
    }
    return { first, last };
}

int alphaAt(const QImage& image, int x, int y) { return qAlpha(image.pixel(x, y)); }

} // namespace

class TestWaveformRenderers : public QObject
{
    Q_OBJECT

private slots:
    void contextsWithoutBlocksAreNotDrawn();
    void defaultContextColours();
    void columnModeSpansTheColumnExtremes();
    void silenceDrawsOnlyTheLaneCentres();
    void pointModeAtExponentTwoColumnModeAtThree();
    void summaryTailDrawsNoFullHeightStroke();
    void otherRegionsAreTintedAndNamed();
    void regionLabelsFitTheirRegion();
    void selectedRegionIsAlwaysNamed();
    void monoIsOneLane();
    void noSelectionGivesATransparentLayer();
    void shadingOutsideTheSample_data();
    void shadingOutsideTheSample();
    void shadingWhenNoEdgeIsVisible_data();
    void shadingWhenNoEdgeIsVisible();
    void edgeLinesAtTheSampleColumns();
    void trailFactors_data();
    void trailFactors();
    void previewRepetitionLines_data();
    void previewRepetitionLines();
    void previewRepeatsTheSampleAndFades();
    void beatGridFollowsTheSampleBeats();
    void beatGridNeedsAPositiveFiniteBeat();
    void frameToX_data();
    void frameToX();
    void playheadArrows();
    void handles();
};

void TestWaveformRenderers::contextsWithoutBlocksAreNotDrawn()
{
    WaveformRenderer waveform;
    SampleWaveformRenderer sample;
    QVERIFY(!waveform.canRender(WaveformRenderingContext()));
    QVERIFY(!sample.canRender(SampleRenderingContext()));

    WaveformRenderingContext empty = waveformContext(silence(10), silence(10), 0);
    empty.rightBlock = block({});
    QVERIFY(!waveform.canRender(empty));
    empty.rightBlock.reset();
    QVERIFY(!waveform.canRender(empty));

    QVERIFY(waveform.canRender(waveformContext(silence(10), silence(10), 0)));
    QVERIFY(sample.canRender(sampleContext(silence(10), -1, -1, false)));
}

void TestWaveformRenderers::defaultContextColours()
{
    const SampleRenderingContext ctx;
    QCOMPARE(ctx.waveformColor, QColor(0x00, 0x72, 0xB2));
    QCOMPARE(ctx.tailColor, QColor(0x00, 0x72, 0xB2));
    QCOMPARE(ctx.beatCount, 1.0);
    QVERIFY(!ctx.textColor.isValid());
    QVERIFY(ctx.rect.isEmpty());
}

void TestWaveformRenderers::columnModeSpansTheColumnExtremes()
{
    WaveformRenderer renderer;
    const auto ctx = waveformContext(square(8 * Width), square(8 * Width), 3);
    const QImage image = renderer.render(ctx);
    QCOMPARE(image.size(), QSize(Width, Height));
    QCOMPARE(image.format(), QImage::Format_ARGB32_Premultiplied);

    for (int x : { 10, 500, 900 }) {
        const auto upper = paintedRows(image, x, 0, 48);
        QVERIFY2(upper.first >= 2 && upper.first <= 3, qPrintable(QString::number(upper.first)));
        QVERIFY2(
            upper.second >= 47 && upper.second <= 48, qPrintable(QString::number(upper.second)));
        const auto lower = paintedRows(image, x, 51, Height - 1);
        QVERIFY(lower.first >= 52 && lower.first <= 53);
        QVERIFY(lower.second >= 97 && lower.second <= 98);
        QVERIFY(qRed(image.pixel(x, UpperCentre)) > qBlue(image.pixel(x, UpperCentre)));
    }
    // The grey centre line between the lanes, half in each of rows 49 and 50.
    for (int row : { 49, 50 }) {
        const QRgb grey = image.pixel(300, row);
        QCOMPARE(qRed(grey), qBlue(grey));
        QVERIFY(qRed(grey) > 128 && qRed(grey) < 255);
    }
}

void TestWaveformRenderers::silenceDrawsOnlyTheLaneCentres()
{
    WaveformRenderer renderer;
    for (int exp : { 0, 3, 10 }) {
        const qsizetype frames = qsizetype(std::pow(2.0, exp)) * Width;
        const QImage image
            = renderer.render(waveformContext(silence(frames), silence(frames), exp));
        const auto upper = paintedRows(image, 400, 0, 48);
        QVERIFY(upper.first >= UpperCentre - 1 && upper.second <= UpperCentre + 1);
        const auto lower = paintedRows(image, 400, 51, Height - 1);
        QVERIFY(lower.first >= LowerCentre - 1 && lower.second <= LowerCentre + 1);
    }
}

void TestWaveformRenderers::pointModeAtExponentTwoColumnModeAtThree()
{
    // The impulse is the last frame of column 100. A column stroke at x = 100 covers half of
    // column 99; the polyline of the point mode peaks at x = 100.75 and leaves column 99 alone.
    WaveformRenderer renderer;
    const QImage points = renderer.render(waveformContext(impulse(4000, 403), silence(4000), 2));
    QVERIFY(!isBase(points, 100, 40));
    QVERIFY(isBase(points, 99, 40));

    const QImage columns = renderer.render(waveformContext(impulse(8000, 807), silence(8000), 3));
    QVERIFY(!isBase(columns, 100, 40));
    QVERIFY(!isBase(columns, 99, 40));
    QVERIFY(isBase(columns, 98, 40));
    // The stroke runs from the lane centre (min 0) to full scale (max 1), not above the centre.
    const auto rows = paintedRows(columns, 100, 0, 48);
    QVERIFY(rows.first >= UpperCentre - 1 && rows.first <= UpperCentre);
    QVERIFY(rows.second >= 47 && rows.second <= 48);
}

void TestWaveformRenderers::summaryTailDrawsNoFullHeightStroke()
{
    // Columns of 512 frames; the file ends 511 frames after its last whole summary bucket, so
    // column 10 is drawn but lies entirely in the frames the summary does not represent.
    WaveformRenderer renderer;
    const qsizetype frames = 10 * 512 + 511;
    const auto ctx = waveformContext(square(frames), square(frames), 9);
    const QImage image = renderer.render(ctx);
    QCOMPARE(FullRenderGate(frames, 0, ctx.viewEnd, 512.0).lastPixel(), 10);
    QVERIFY(!isBase(image, 8, 5));
    QVERIFY(isBase(image, 10, 5));
    QVERIFY(isBase(image, 11, 5));
}

namespace {

// The base colour with the tints of the given rows laid over it, as the layer lays them.
QRgb tinted(std::initializer_list<int> rows)
{
    QImage pixel(1, 1, QImage::Format_ARGB32_Premultiplied);
    pixel.fill(Base);
    QPainter painter(&pixel);
    for (int row : rows)
        painter.fillRect(pixel.rect(), WaveformRendererInternal::regionTint(row));
    painter.end();
    return pixel.pixel(0, 0);
}

// Pixels of a text-coloured (black) glyph in columns [x0, x1] of the rows where names are
// drawn; the edge colours, never darker than a value of 170, do not count.
int namePixels(const QImage& image, int x0, int x1)
{
    int count = 0;
    for (int x = x0; x <= x1; ++x) {
        for (int y = 0; y < 20; ++y) {
            const QRgb p = image.pixel(x, y);
            count += std::max({ qRed(p), qGreen(p), qBlue(p) }) < 100 ? 1 : 0;
        }
    }
    return count;
}

} // namespace

void TestWaveformRenderers::otherRegionsAreTintedAndNamed()
{
    WaveformRenderingContext ctx = waveformContext(silence(Width), silence(Width), 0);
    ctx.regions = {
        { 100, 300, QStringLiteral("Kick") },
        { 250, 400, QStringLiteral("Snare") },
        { 600, 800, QStringLiteral("Selected") },
        { 450, 480, QStringLiteral("A name far longer than its region") },
        { 900, 910, QStringLiteral("Tiny") },
        { 5000, 6000, QStringLiteral("Outside") },
        { 500, 580, QStringLiteral("A name far longer than its region") },
    };
    ctx.selectedRow = 2;
    WaveformRenderer renderer;
    const QImage image = renderer.render(ctx);
    // Row 60 lies between the centre line and the lower lane's centre line of silence, below
    // the names and clear of the grab handles.
    const int y = 60;
    QVERIFY(tinted({ 0 }) != tinted({ 1 }));
    QCOMPARE(image.pixel(99, y), Base.rgb());
    QCOMPARE(image.pixel(101, y), tinted({ 0 }));
    QCOMPARE(image.pixel(200, y), tinted({ 0 }));
    QCOMPARE(image.pixel(270, y), tinted({ 0, 1 }));
    QCOMPARE(image.pixel(350, y), tinted({ 1 }));
    QCOMPARE(image.pixel(420, y), Base.rgb());
    // The selection is the sample layer's to draw.
    QCOMPARE(image.pixel(700, y), Base.rgb());
    QCOMPARE(image.pixel(600, y), Base.rgb());
    QCOMPARE(image.pixel(905, y), tinted({ 4 }));

    // An opaque edge line in the region's own edge colour at each edge, over the tints, with a
    // grab handle at the top and the bottom on the region's side.
    const QRgb kickEdge = WaveformRendererInternal::regionEdgeColor(0).rgb();
    QCOMPARE(image.pixel(100, y), kickEdge);
    QCOMPARE(image.pixel(300, y), kickEdge);
    QCOMPARE(image.pixel(250, y), WaveformRendererInternal::regionEdgeColor(1).rgb());
    // Near its end the Snare's name, drawn later, covers the top handle from row 3 down.
    for (const int row : { 0, 12, Height - 1 })
        QCOMPARE(image.pixel(103, row), kickEdge);
    for (const int row : { 0, Height - 14, Height - 1 })
        QCOMPARE(image.pixel(297, row), kickEdge);
    QVERIFY(image.pixel(105, Height - 1) != kickEdge);
    QVERIFY(image.pixel(103, 40) != kickEdge);

    // Each name starts at its region's top-left and stays inside it; a name too long for its
    // region is cut short there.
    QVERIFY(namePixels(image, 100, 140) > 20);
    QCOMPARE(namePixels(image, 0, 99), 0);
    QVERIFY(namePixels(image, 250, 290) > 20);
    QVERIFY(namePixels(image, 500, 580) > 10);
    QCOMPARE(namePixels(image, 581, 599), 0);
    // Too narrow for even a cut name: the view offers it on hover.
    QCOMPARE(namePixels(image, 440, 499), 0);
    QCOMPARE(namePixels(image, 600, 800), 0);
    // Too narrow to be read: tinted only.
    QCOMPARE(namePixels(image, 890, 999), 0);

    // Without regions, the same columns are the plain waveform.
    ctx.regions.clear();
    const QImage plain = renderer.render(ctx);
    QCOMPARE(plain.pixel(200, y), Base.rgb());
    QCOMPARE(namePixels(plain, 0, Width - 1), 0);
}

// The name a region shows: whole when it fits, cut short with an ellipsis, nothing when not
// even that is readable; anything else than the whole name is what the view offers on hover.
void TestWaveformRenderers::regionLabelsFitTheirRegion()
{
    const QFontMetrics metrics { QFont() };
    const QString name = QStringLiteral("Kick and snare");
    const int whole = metrics.horizontalAdvance(name);
    QCOMPARE(WaveformRendererInternal::regionLabel(name, whole + 40, metrics), name);
    const QString cut = WaveformRendererInternal::regionLabel(name, whole / 2 + 20, metrics);
    QVERIFY2(cut.size() > 1 && cut != name && cut.endsWith(QChar(0x2026)), qPrintable(cut));
    QCOMPARE(WaveformRendererInternal::regionLabel(name, 20, metrics), QString());
    QCOMPARE(WaveformRendererInternal::regionLabel(QString(), 500, metrics), QString());
}

// The selected region's name is always drawn whole: inside it, or beside it when the region is
// too narrow, before it at the view's right edge.
void TestWaveformRenderers::selectedRegionIsAlwaysNamed()
{
    ViewGeometry g;
    fillGeometry(g, Width, 0, 0, Width);
    const QFontMetrics metrics { QFont() };
    const QString name = QStringLiteral("Sample 12");
    const int textWidth = metrics.horizontalAdvance(name);

    const QRect inside = WaveformRendererInternal::selectedNameBox(g, 100, 400, name, metrics);
    QVERIFY(inside.left() > 100 && inside.right() < 400);
    const QRect after = WaveformRendererInternal::selectedNameBox(g, 100, 110, name, metrics);
    QVERIFY(after.left() > 110);
    QVERIFY(after.width() > textWidth);
    const QRect before = WaveformRendererInternal::selectedNameBox(g, 980, 990, name, metrics);
    QVERIFY(before.right() < 980);
    QVERIFY(g.rect.contains(before));
    QVERIFY(WaveformRendererInternal::selectedNameBox(g, 5000, 6000, name, metrics).isEmpty());

    QImage image(Width, Height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Base);
    QPainter painter(&image);
    WaveformRendererInternal::drawSelectedRegion(painter, g, 100, 110, name);
    painter.end();
    QVERIFY(namePixels(image, after.left(), after.right()) > 20);
    // Handles at both edges in the text colour.
    QCOMPARE(image.pixel(101, 2), Text.rgb());
    QCOMPARE(image.pixel(109, Height - 2), Text.rgb());
}

// A mono file is one lane over the whole height: full scale reaches near the top and the
// bottom, where a stereo drawing of a silent right channel would leave a flat line.
void TestWaveformRenderers::monoIsOneLane()
{
    WaveformRenderer renderer;
    auto ctx = waveformContext(square(8 * Width), silence(8 * Width), 3);
    const auto stereoLower = paintedRows(renderer.render(ctx), 500, 51, Height - 1);
    QVERIFY(stereoLower.second <= LowerCentre + 1);
    ctx.mono = true;
    const QImage mono = renderer.render(ctx);
    const auto rows = paintedRows(mono, 500, 0, Height - 1);
    QVERIFY2(rows.first <= 4, qPrintable(QString::number(rows.first)));
    QVERIFY2(rows.second >= Height - 5, qPrintable(QString::number(rows.second)));
}

void TestWaveformRenderers::noSelectionGivesATransparentLayer()
{
    SampleWaveformRenderer renderer;
    for (bool looping : { false, true }) {
        const QImage image = renderer.render(sampleContext(square(Width), -1, -1, looping));
        QCOMPARE(image.size(), QSize(Width, Height));
        for (int x = 0; x < Width; x += 7) {
            for (int y = 0; y < Height; y += 5)
                QCOMPARE(alphaAt(image, x, y), 0);
        }
    }
}

void TestWaveformRenderers::shadingOutsideTheSample_data()
{
    QTest::addColumn<bool>("looping");
    QTest::addColumn<int>("alpha");
    QTest::newRow("not looping dims weakly") << false << 64;
    QTest::newRow("looping dims strongly") << true << 128;
}

void TestWaveformRenderers::shadingOutsideTheSample()
{
    QFETCH(bool, looping);
    QFETCH(int, alpha);

    // Tail length 0: no preview over the right-hand shade.
    SampleWaveformRenderer renderer;
    const QImage image = renderer.render(sampleContext(silence(Width), 200, 600, looping, 0));
    QCOMPARE(alphaAt(image, 100, 10), alpha);
    QCOMPARE(alphaAt(image, 198, 10), alpha);
    QCOMPARE(alphaAt(image, 400, 10), 0);
    QCOMPARE(alphaAt(image, 601, 10), alpha);
    QCOMPARE(alphaAt(image, 900, 10), alpha);
    // The shade is the base colour, premultiplied.
    QCOMPARE(qRed(image.pixel(100, 10)), alpha);
}

void TestWaveformRenderers::shadingWhenNoEdgeIsVisible_data()
{
    QTest::addColumn<qint64>("start");
    QTest::addColumn<qint64>("end");
    QTest::newRow("sample entirely before the view") << qint64(-500) << qint64(-100);
    QTest::newRow("sample entirely after the view") << qint64(2000) << qint64(3000);
    QTest::newRow("sample covering the whole view") << qint64(-100) << qint64(3000);
}

void TestWaveformRenderers::shadingWhenNoEdgeIsVisible()
{
    QFETCH(qint64, start);
    QFETCH(qint64, end);

    SampleWaveformRenderer renderer;
    const QImage image = renderer.render(sampleContext(silence(4000), start, end, false));
    for (int x : { 0, 300, 700, Width - 2 })
        QCOMPARE(alphaAt(image, x, 10), 64);
}

void TestWaveformRenderers::edgeLinesAtTheSampleColumns()
{
    // Antialiased 1-pixel lines on whole coordinates cover the two columns either side of x.
    SampleWaveformRenderer renderer;
    const QImage image = renderer.render(sampleContext(silence(Width), 200, 600, false));
    const auto isLine = [&](int x) {
        const QRgb p = image.pixel(x, 10);
        return qAlpha(p) > 64 && qRed(p) < qAlpha(p);
    };
    QVERIFY(isLine(199));
    QVERIFY(isLine(200));
    QVERIFY(!isLine(201));
    QVERIFY(!isLine(198));
    QVERIFY(isLine(599));
    QVERIFY(isLine(600));
    QVERIFY(!isLine(601));
    QCOMPARE(alphaAt(image, 201, 10), 0);
    QCOMPARE(alphaAt(image, 598, 10), 0);
}

void TestWaveformRenderers::trailFactors_data()
{
    QTest::addColumn<int>("tailLength");
    QTest::addColumn<double>("plateau");
    QTest::addColumn<double>("fade");
    QTest::newRow("negative") << -3 << 0.0 << 0.0;
    QTest::newRow("zero") << 0 << 0.0 << 0.0;
    QTest::newRow("one length, all fading") << 1 << 0.0 << 1.0;
    QTest::newRow("two lengths") << 2 << 1.0 << 1.0;
    QTest::newRow("three lengths") << 3 << 1.0 << 2.0;
    QTest::newRow("default seven") << 7 << 5.0 << 2.0;
}

void TestWaveformRenderers::trailFactors()
{
    QFETCH(int, tailLength);
    QFETCH(double, plateau);
    QFETCH(double, fade);
    const auto factors = SampleWaveformRenderer::trailFactors(tailLength);
    QCOMPARE(factors.first, plateau);
    QCOMPARE(factors.second, fade);
}

void TestWaveformRenderers::previewRepetitionLines_data()
{
    QTest::addColumn<int>("tailLength");
    QTest::addColumn<QList<int>>("lines");
    QTest::addColumn<QList<int>>("noLines");

    // Sample 100..200 (L = 100): repetition lines at 200 + j * 100 for j = 1 .. n - 1.
    QTest::newRow("one length, no lines") << 1 << QList<int> {} << QList<int> { 300, 400 };
    QTest::newRow("two lengths, one line") << 2 << QList<int> { 300 } << QList<int> { 400 };
    QTest::newRow("seven lengths, six lines")
        << 7 << QList<int> { 300, 400, 500, 600, 700, 800 } << QList<int> { 900 };
}

void TestWaveformRenderers::previewRepetitionLines()
{
    QFETCH(int, tailLength);
    QFETCH(QList<int>, lines);
    QFETCH(QList<int>, noLines);

    SampleWaveformRenderer renderer;
    const QImage image = renderer.render(sampleContext(silence(Width), 100, 200, true, tailLength));
    const QRgb shadeOnly = image.pixel(250, 10);
    QCOMPARE(qAlpha(shadeOnly), 128);
    for (int x : lines)
        QVERIFY2(qRed(image.pixel(x, 10)) < qRed(shadeOnly), qPrintable(QString::number(x)));
    for (int x : noLines)
        QCOMPARE(image.pixel(x, 10), shadeOnly);

    // Without looping there is no preview and no repetition line.
    const QImage still
        = renderer.render(sampleContext(silence(Width), 100, 200, false, tailLength));
    QCOMPARE(still.pixel(300, 10), still.pixel(250, 10));
}

void TestWaveformRenderers::previewRepeatsTheSampleAndFades()
{
    // The sample 100..200 starts with an impulse; the preview after its end shows it again at
    // 200 and 300 (the loop mapped back), in the tail colour, fading out by 500 (n = 3: one
    // plateau length, two fading).
    SampleWaveformRenderer renderer;
    const QImage image = renderer.render(sampleContext(impulse(Width, 100), 100, 200, true, 3));
    const auto isTail = [&](int x, int y) {
        const QRgb p = image.pixel(x, y);
        return qBlue(p) > qRed(p) + 40;
    };
    QVERIFY(isTail(200, 40));
    QVERIFY(isTail(300, 40) || isTail(301, 40));
    QVERIFY(isTail(400, 40) || isTail(401, 40));
    QVERIFY(!isTail(250, 40));
    // Past the fade nothing of the tail is left, not even the silent lane centre.
    QVERIFY(isTail(250, UpperCentre));
    QVERIFY(!isTail(650, UpperCentre));
    // Nothing inside the sample itself: the full waveform layer shows it.
    QCOMPARE(alphaAt(image, 150, 40), 0);
}

void TestWaveformRenderers::beatGridFollowsTheSampleBeats()
{
    // Beats of 100 frames from the sample start 150, continued before and after the sample.
    auto ctx = sampleContext(silence(Width), 150, 550, false);
    ctx.beatCount = 4.0;
    QImage image(Width, Height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        WaveformRendererInternal::drawBeatGrid(painter, ctx);
    }
    for (int x : { 50, 150, 250, 550, 650, 950 })
        QVERIFY2(alphaAt(image, x, 10) > 0, qPrintable(QString::number(x)));
    for (int x : { 100, 200, 600, 999 })
        QCOMPARE(alphaAt(image, x, 10), 0);
    // Text colour at half alpha.
    QCOMPARE(alphaAt(image, 250, 10), 128);
}

void TestWaveformRenderers::beatGridNeedsAPositiveFiniteBeat()
{
    for (double beatCount : { 0.0, -2.0 }) {
        auto ctx = sampleContext(silence(Width), 150, 550, false);
        ctx.beatCount = beatCount;
        QImage image(Width, Height, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            WaveformRendererInternal::drawBeatGrid(painter, ctx);
        }
        QCOMPARE(image, [] {
            QImage blank(Width, Height, QImage::Format_ARGB32_Premultiplied);
            blank.fill(Qt::transparent);
            return blank;
        }());
    }
}

void TestWaveformRenderers::frameToX_data()
{
    QTest::addColumn<qint64>("frame");
    QTest::addColumn<int>("x");

    // View from 100 at 2 frames per pixel, columns 0..999.
    QTest::newRow("view start") << qint64(100) << 0;
    QTest::newRow("half a pixel left rounds to -1, off screen") << qint64(99) << -42;
    QTest::newRow("half a pixel right rounds away from zero") << qint64(101) << 1;
    QTest::newRow("last column") << qint64(100 + 2 * 999) << 999;
    QTest::newRow("one past the last column") << qint64(100 + 2 * 1000) << -42;
    QTest::newRow("far beyond an int of pixels") << (qint64(1) << 50) << -42;
}

void TestWaveformRenderers::frameToX()
{
    QFETCH(qint64, frame);
    QFETCH(int, x);

    ViewGeometry g;
    fillGeometry(g, 1 << 20, 1, 100, Width);
    QCOMPARE(WaveformRendererInternal::frameToX(frame, g), x);

    ViewGeometry noRatio = g;
    noRatio.framesPerPixel = 0.0;
    QCOMPARE(WaveformRendererInternal::frameToX(frame, noRatio), 0);
}

void TestWaveformRenderers::playheadArrows()
{
    ViewGeometry g;
    fillGeometry(g, 1 << 20, 0, 1000, Width);
    g.highlightColor = QColor(0x30, 0x8c, 0xc6, 0x80);
    const QRgb highlight = QColor(0x30, 0x8c, 0xc6).rgb();
    const int mid = 50;
    const auto draw = [&](qint64 position, bool arrow) {
        QImage image(Width, Height, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        WaveformRendererInternal::drawPlayhead(painter, g, position, arrow);
        return image;
    };

    const QImage left = draw(10, true);
    QCOMPARE(left.pixel(10, mid), highlight);
    QCOMPARE(alphaAt(left, Width - 8, mid), 0);
    QCOMPARE(alphaAt(left, 10, 10), 0);

    const QImage right = draw(1000 + 5000, true);
    QCOMPARE(right.pixel(Width - 1 - 8, mid), highlight);
    QCOMPARE(alphaAt(right, 10, mid), 0);

    const QImage none = draw(10, false);
    for (int x = 0; x < Width; x += 3)
        QCOMPARE(alphaAt(none, x, mid), 0);

    // Inside: an opaque line of the highlight colour two pixels wide, no arrow.
    const QImage inside = draw(1400, true);
    QCOMPARE(inside.pixel(400, 10), highlight);
    QCOMPARE(inside.pixel(401, 10), highlight);
    QCOMPARE(alphaAt(inside, 399, 10), 0);
    QCOMPARE(alphaAt(inside, 402, 10), 0);
    QCOMPARE(alphaAt(inside, 8, mid), 0);
    QCOMPARE(alphaAt(inside, Width - 9, mid), 0);
}

void TestWaveformRenderers::handles()
{
    ViewGeometry g;
    fillGeometry(g, 1 << 20, 0, 0, Width);
    const int mid = 50;
    const QRgb pen = QGuiApplication::palette().color(QPalette::Active, QPalette::WindowText).rgb();
    const auto draw = [&](auto paintHandle) {
        QImage image(Width, Height, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        paintHandle(painter);
        return image;
    };

    for (int style : { 0, 3 }) {
        const QImage nothing = draw([&](QPainter& p) {
            WaveformRendererInternal::drawEdgeHandle(p, g, 300, style);
            WaveformRendererInternal::drawMoveHandle(p, g, 500, 700, style);
        });
        QCOMPARE(alphaAt(nothing, 300, 10), 0);
        QCOMPARE(alphaAt(nothing, 600, mid - 20), 0);
    }

    const QImage outline
        = draw([&](QPainter& p) { WaveformRendererInternal::drawEdgeHandle(p, g, 300, 1); });
    QCOMPARE(outline.pixel(300, 10), pen);
    QCOMPARE(outline.pixel(300, Height - 5), pen);
    QCOMPARE(alphaAt(outline, 300, mid), 0);
    const QImage filled
        = draw([&](QPainter& p) { WaveformRendererInternal::drawEdgeHandle(p, g, 300, 2); });
    QCOMPARE(filled.pixel(300, mid), pen);

    const QImage moveOutline
        = draw([&](QPainter& p) { WaveformRendererInternal::drawMoveHandle(p, g, 500, 700, 1); });
    QCOMPARE(alphaAt(moveOutline, 600, mid), 0);
    QVERIFY(alphaAt(moveOutline, 580, mid) > 0);
    QVERIFY(alphaAt(moveOutline, 600, mid - 20) > 0);
    const QImage moveFilled
        = draw([&](QPainter& p) { WaveformRendererInternal::drawMoveHandle(p, g, 500, 700, 2); });
    QCOMPARE(moveFilled.pixel(600, mid), pen);
}

QTEST_MAIN(TestWaveformRenderers)
#include "tst_waveformrenderers.moc"
