/*
 * Drives an AudioView outside any scene: the tests change the models or send mouse, hover and
 * wheel events straight to the item, then compare the pixels it paints. The waveform and sample
 * layers get their images from worker threads, so a test that needs current images waits with the
 * QTRY macros, which keep the event loop running. A paint made without such a wait shows what the
 * view does while its images are still old. Many checks only ask whether a pixel differs from the
 * palette's base colour, which makes silent audio a neutral background.
 */
#include "ViewFixture.h"

#include "views/AudioView.h"

#include <QDir>
#include <QGuiApplication>
#include <QPalette>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// The playhead is drawn in the theme's highlight colour, opaque.
QRgb playheadColor()
{
    QColor c = QGuiApplication::palette().color(QPalette::Active, QPalette::Highlight);
    c.setAlpha(255);
    return c.rgb();
}

// At exponent 0 the view covers 1000 frames, so with a start of 0 the column number equals the
// frame number.
constexpr int Width = 1000;
// An odd height leaves row 50 as the exact middle, with 50 rows on either side.
constexpr int Height = 101;
// Rows of the upper lane well away from the lane centre (25) and the centre line (50), and
// below the selected region's name and grab handles.
constexpr int LaneRow = 40;

// Silence with a full-scale square burst over [from, from + length).
QList<float> burst(qsizetype frames, qsizetype from, qsizetype length)
{
    // Even frames get +1 and odd frames -1. The burst is cut at the end of the list, so from +
    // length may exceed frames, but from must not be negative.
    QList<float> values(frames, 0.0f);
    for (qsizetype i = from; i < from + length && i < frames; ++i)
        values[i] = (i % 2 == 0) ? 1.0f : -1.0f;
    return values;
}

QColor base() { return QGuiApplication::palette().color(QPalette::Base); }

// Within rounding of the base colour: the dimming outside a sample is the base colour itself.
bool isBase(const QImage& image, int x, int y)
{
    // Blending can shift a channel slightly, so each may differ by up to 3: a base channel of 255
    // accepts 252 to 255. Alpha is not compared.
    const QRgb p = image.pixel(x, y);
    const QColor b = base();
    return qAbs(qRed(p) - b.red()) <= 3 && qAbs(qGreen(p) - b.green()) <= 3
        && qAbs(qBlue(p) - b.blue()) <= 3;
}

// Both ends are included, so 2 to 999 checks 998 columns. They must lie inside the image.
int nonBaseColumns(const QImage& image, int y, int from, int to)
{
    int count = 0;
    for (int x = from; x <= to; ++x)
        count += isBase(image, x, y) ? 0 : 1;
    return count;
}

// The threads of this process, as the kernel lists them.
int threadCount()
{
    // Linux keeps one directory per thread here. The entries . and .. are filtered out, as they
    // would add two to the count.
    return int(QDir(QStringLiteral("/proc/self/task"))
                   .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
                   .size());
}

} // namespace

// QTest calls init() before and cleanup() after each test function and each data row, so every
// test starts with a new view and new models.
class TestAudioView : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void itemWithoutAreaPaintsNothing();
    void requestsCarryTheModelState();
    void newAudioAsksForAResetWithTheWidth();
    void fitAndScrollRequestsComeBackWithTheWidth();
    void scrollShowsTheOldImageShiftedAtOnce();
    void zoomShowsTheOldImageUnshifted();
    void resizeRedrawsBothLayersAtTheNewSize();
    void sampleOverlayFollowsAMovedSample();
    void sampleOverlayHalvesFollowTheirEdges();
    void beatGridAppearsAboveTenPixelsPerBeat_data();
    void beatGridAppearsAboveTenPixelsPerBeat();
    void playheadArrowNeedsAPlayer();
    void loopToggleRedrawsTheSampleLayer();
    void paletteChangeRefreshesTheLayers();
    void pressInsideTheSampleDragsIt();
    void clickOnTheSampleSeeks();
    void withoutSelectionPressesPan();
    void wheelIsAcceptedOnlyWhenItZooms();
    void hoverSetsTheCursorAndHandles();
    void destroyedWithRequestsInFlight();

private:
    // A view over a loaded file of `frames` frames at one frame per pixel from frame 0.
    void showFile(const QList<float>& left, qint64 viewStart = 0, int exp = 0);
    bool layersCurrent() const;

    // Declared before m_view, so that the view is destroyed first even if only the destructor
    // runs; members are destroyed in reverse order.
    std::unique_ptr<ViewFixture> m_window;
    std::unique_ptr<AudioView> m_view;
};

void TestAudioView::init()
{
    // Clears what an earlier test stored, such as the tail length of 3, before any model or view
    // is built. requestsCarryTheModelState() relies on this when it expects the default of 7.
    OndrelleSettings::instance()->store()->clear();
    m_window = std::make_unique<ViewFixture>();
    m_view = std::make_unique<AudioView>();
    // No scene or parent lays the item out, so its size has to be set by hand.
    m_view->setWidth(Width);
    m_view->setHeight(Height);
    m_view->setViewportCtrl(&m_window->viewportCtrl);
    m_view->setViewportModel(&m_window->viewport);
    m_view->setAudioModel(&m_window->audio);
    m_view->setPlayerModel(&m_window->player);
    m_view->setSampleListModel(&m_window->samples);
    m_view->setSampleCtrl(&m_window->sampleCtrl);
}

void TestAudioView::cleanup()
{
    // The view was given the addresses of objects inside m_window, so it must go first; the other
    // order would leave it with dangling pointers during its own destruction.
    m_view.reset();
    m_window.reset();
}

void TestAudioView::showFile(const QList<float>& left, qint64 viewStart, int exp)
{
    m_window->load(left, left);
    // Has to follow the load: new audio makes the view ask for a reset, and the controller's
    // answer would replace a start and exponent set earlier.
    m_window->viewport.setView(exp, viewStart);
}

// True once both layers hold a finished image for the state the view would request now. The beat
// count, colours and image sizes are not compared, so a test that changes only those needs its own
// condition to wait for.
bool TestAudioView::layersCurrent() const
{
    const auto waveform = m_view->waveformLayer().layer();
    const auto sample = m_view->sampleLayer().snapshot();
    const SampleRenderingContext wanted = m_view->sampleRequest();
    return waveform.valid && sample.valid && waveform.viewStart == wanted.viewStart
        && waveform.framesPerPixelExp == wanted.framesPerPixelExp
        && sample.context.viewStart == wanted.viewStart
        && sample.context.sampleStart == wanted.sampleStart
        && sample.context.sampleEnd == wanted.sampleEnd
        && sample.context.isLooping == wanted.isLooping;
}

void TestAudioView::itemWithoutAreaPaintsNothing()
{
    showFile(burst(4000, 0, 4000));
    // Waits for a drawn image, so that an empty result below comes from the missing area and not
    // from a layer that has nothing to show yet.
    QTRY_VERIFY(m_view->waveformLayer().hasImage());
    for (const QSizeF size : { QSizeF(0, Height), QSizeF(Width, 0) }) {
        m_view->setSize(size);
        // paintItem() would size the image after the item and leave only one row or column, so the
        // test paints into an image of the full size.
        QImage image(Width, Height, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            m_view->paint(&painter);
        }
        QCOMPARE(image.pixel(10, 10), qRgba(0, 0, 0, 0));
        QCOMPARE(image.pixel(500, 50), qRgba(0, 0, 0, 0));
    }
}

void TestAudioView::requestsCarryTheModelState()
{
    showFile(burst(100000, 0, 10), 2000, 1);

    const WaveformRenderingContext waveform = m_view->waveformRequest();
    QCOMPARE(waveform.rect, QRect(0, 0, Width, Height));
    QCOMPARE(waveform.viewStart, 2000);
    QCOMPARE(waveform.framesPerPixel, 2.0);
    QCOMPARE(waveform.framesPerPixelExp, 1);
    // 1000 columns at two frames each reach from 2000 to 4000, well inside the file, so the end is
    // not cut.
    QCOMPARE(waveform.viewEnd, 2000 + 2 * Width);
    QCOMPARE(waveform.sampleRate, 44100);
    // Compares addresses, not contents: the request has to refer to the model's own buffers, as
    // copying them for every drawing would be costly with long files.
    QCOMPARE(waveform.leftBlock.data(), m_window->audio.leftWaveform().data());
    QCOMPARE(waveform.rightSummary.data(), m_window->audio.rightSummary().data());
    QCOMPARE(waveform.textColor,
        QGuiApplication::palette().color(QPalette::Active, QPalette::WindowText));
    QCOMPARE(waveform.baseColor, base());
    QCOMPARE(
        waveform.waveformColor, OndrelleSettings::instance()->display()->effectiveWaveformColor());

    SampleRenderingContext sample = m_view->sampleRequest();
    // -1 stands for no selected sample, since 0 is a valid start frame.
    QCOMPARE(sample.sampleStart, -1);
    QCOMPARE(sample.sampleEnd, -1);
    QCOMPARE(sample.beatCount, 1.0);
    QVERIFY(!sample.isLooping);
    QCOMPARE(sample.tailLength, 7);
    QCOMPARE(sample.tailColor, OndrelleSettings::instance()->display()->effectiveTailColor());

    OndrelleSettings::instance()->display()->setTailLength(3);
    m_window->addSample(3000, 1200, 4.0);
    sample = m_view->sampleRequest();
    QCOMPARE(sample.sampleStart, 3000);
    // The end is exclusive: 3000 + 1200 = 4200.
    QCOMPARE(sample.sampleEnd, 4200);
    QCOMPARE(sample.beatCount, 4.0);
    QCOMPARE(sample.tailLength, 3);
    QCOMPARE(sample.isLooping, m_window->player.isLooping());
    // The comparison above would also hold if both were false, so the value itself is checked too.
    QVERIFY(sample.isLooping);

    // Disabled items draw with the disabled text colour.
    m_view->setEnabled(false);
    QCOMPARE(m_view->waveformRequest().textColor,
        QGuiApplication::palette().color(QPalette::Disabled, QPalette::WindowText));

    // Without a player the sample request is not looping; without models no request at all.
    m_view->setPlayerModel(nullptr);
    QVERIFY(!m_view->sampleRequest().isLooping);
    m_view->setAudioModel(nullptr);
    QVERIFY(!m_view->sampleRequest().leftBlock);
    QVERIFY(m_view->waveformRequest().rect.isEmpty());
}

void TestAudioView::newAudioAsksForAResetWithTheWidth()
{
    // The controller answers while load() is still running, so the viewport can be checked below
    // without waiting.
    QSignalSpy reset(m_view.get(), &AudioItemBase::requestResetView);
    m_window->load(burst(441000, 0, 10), burst(441000, 0, 10));
    QVERIFY(!reset.isEmpty());
    // The width is what the controller needs to choose a zoom: 441000 frames over 1000 px need 441
    // frames per pixel, so at least exponent 9 (512), as exponent 8 (256) covers only 256000
    // frames.
    QCOMPARE(reset.last().at(0).toInt(), Width);
    // Answered by the viewport controller: the whole file fits.
    QVERIFY(m_window->viewport.viewEndInFrames(Width) >= 441000);
    QCOMPARE(m_window->viewport.viewStart(), 0);
}

void TestAudioView::fitAndScrollRequestsComeBackWithTheWidth()
{
    showFile(burst(1000000, 0, 10), 0, 6);
    QSignalSpy fit(m_view.get(), &AudioView::requestFitRange);
    QSignalSpy scroll(m_view.get(), &AudioView::requestScrollTo);

    m_window->addSample(100000, 10000);
    m_window->samples.focusOnSelectedSample();
    QVERIFY(!fit.isEmpty());
    // Half of 10000 before the start gives 95000, four durations after it give 140000. The view
    // passes this range on and adds its width as the third argument.
    QCOMPARE(fit.last().at(0).toLongLong(), 95000);
    QCOMPARE(fit.last().at(1).toLongLong(), 140000);
    QCOMPARE(fit.last().at(2).toInt(), Width);
    QCOMPARE(m_window->viewport.viewStart(), 95000);

    m_window->viewportCtrl.scrollToPosition(500000);
    QCOMPARE(scroll.size(), 1);
    QCOMPARE(scroll.last().at(1).toInt(), Width);
    // The requested frame lands in the middle of the view, so the start lies half a width before
    // it. At exponent 6 that is 500000 - 500 * 64 = 468000. The fit above chose the exponent, so
    // the expected value is calculated from the current one.
    QCOMPARE(m_window->viewport.viewStart(), 500000 - m_window->viewport.pixelsToFrames(Width / 2));
}

void TestAudioView::scrollShowsTheOldImageShiftedAtOnce()
{
    // At exponent 0 from frame 0 the burst fills columns 500 to 519.
    showFile(burst(100000, 500, 20));
    QTRY_VERIFY(layersCurrent());
    const QImage before = paintItem(*m_view);
    QVERIFY(!isBase(before, 510, LaneRow));
    QVERIFY(isBase(before, 410, LaneRow));

    // No event is processed in between: the old image, drawn from frame 0, is placed 100
    // pixels to the left.
    m_window->viewport.setViewStart(100);
    // Makes sure the layer still holds the old image; otherwise the next paint would not test the
    // shift.
    QCOMPARE(m_view->waveformLayer().imageViewStart(), 0);
    const QImage shifted = paintItem(*m_view);
    QVERIFY(!isBase(shifted, 410, LaneRow));
    QVERIFY(isBase(shifted, 510, LaneRow));

    // Waiting runs the event loop until the new image has arrived. The burst must then stay at
    // column 410, now drawn there without any shift.
    QTRY_COMPARE(m_view->waveformLayer().imageViewStart(), 100);
    const QImage redrawn = paintItem(*m_view);
    QVERIFY(!isBase(redrawn, 410, LaneRow));
    QVERIFY(isBase(redrawn, 510, LaneRow));
}

void TestAudioView::zoomShowsTheOldImageUnshifted()
{
    // From frame 100 the burst lies at columns 400 to 419.
    showFile(burst(100000, 500, 20), 100, 0);
    QTRY_VERIFY(layersCurrent());

    m_window->viewport.setView(1, 200);
    // An image drawn at another exponent cannot be corrected by a shift alone, so until the new
    // one arrives it stays where it was, with the burst still at column 410.
    const QImage unshifted = paintItem(*m_view);
    QVERIFY(!isBase(unshifted, 410, LaneRow));

    QTRY_COMPARE(m_view->waveformLayer().imageFramesPerPixelExp(), 1);
    const QImage redrawn = paintItem(*m_view);
    // Frame 510 at two frames per pixel from 200: column 155.
    QVERIFY(!isBase(redrawn, 155, LaneRow));
    // Column 410 now stands for frame 200 + 820 = 1020, which is silent.
    QVERIFY(isBase(redrawn, 410, LaneRow));
}

void TestAudioView::resizeRedrawsBothLayersAtTheNewSize()
{
    showFile(burst(100000, 0, 100000));
    m_window->addSample(3000, 4000, 400.0);
    QTRY_VERIFY(layersCurrent());

    // One size is wider, the other is narrower and taller, so both growing and shrinking are
    // covered.
    for (const QSize size : { QSize(Width + 300, Height), QSize(Width / 2, Height + 40) }) {
        m_view->setSize(size);
        // A resize alters none of the values layersCurrent() compares, so the wait looks at the
        // image sizes instead.
        QTRY_VERIFY_WITH_TIMEOUT(m_view->waveformLayer().image().size() == size
                && m_view->sampleLayer().snapshot().image.size() == size,
            2000);
    }
}

void TestAudioView::sampleOverlayFollowsAMovedSample()
{
    showFile(QList<float>(100000, 0.0f));
    // 400 beats: too dense for a beat grid, which would draw over the edges.
    Sample* sample = m_window->addSample(3000, 4000, 400.0);
    // Guards the columns used below: they hold only if setting the beat count has not altered the
    // length.
    QCOMPARE(sample->duration(), 4000);
    // The looping player would park the playhead on the sample start.
    m_view->setPlayerModel(nullptr);
    m_window->viewport.setView(3, 0);
    QTRY_VERIFY(layersCurrent());
    // Edges at columns 375 and 875 (antialiased across 374/375 and 874/875).
    const QImage before = paintItem(*m_view);
    QVERIFY(!isBase(before, 375, LaneRow));
    QVERIFY(isBase(before, 425, LaneRow));

    // 400 frames at eight frames per pixel are 50 columns, so the edges move from 375 to 425 and
    // from 875 to 925.
    sample->setStart(3400, true);
    // The layer still holds the overlay drawn for start 3000, so the new position has to come from
    // placing the old image while painting.
    QCOMPARE(m_view->sampleLayer().snapshot().context.sampleStart, 3000);
    const QImage moved = paintItem(*m_view);
    QVERIFY(!isBase(moved, 425, LaneRow));
    QVERIFY(!isBase(moved, 925, LaneRow));
    QVERIFY(isBase(moved, 375, LaneRow));
    QVERIFY(isBase(moved, 875, LaneRow));
}

void TestAudioView::sampleOverlayHalvesFollowTheirEdges()
{
    showFile(QList<float>(100000, 0.0f));
    // Not looping, so no preview lines after the end.
    Sample* sample = m_window->addSample(3000, 4000, 400.0);
    m_view->setPlayerModel(nullptr);
    m_window->viewport.setView(3, 0);
    QTRY_VERIFY(layersCurrent());

    // Only the end moves, to 3000 + 4800 = 7800, which is column 975. One common shift for the
    // whole overlay would move the left edge as well.
    sample->setDuration(4800);
    QCOMPARE(m_view->sampleLayer().snapshot().context.sampleEnd, 7000);
    const QImage resized = paintItem(*m_view);
    // The left half stays, the right half moves 100 columns with the end.
    QVERIFY(!isBase(resized, 375, LaneRow));
    QVERIFY(!isBase(resized, 975, LaneRow));
    QVERIFY(isBase(resized, 875, LaneRow));
}

void TestAudioView::beatGridAppearsAboveTenPixelsPerBeat_data()
{
    QTest::addColumn<qint64>("duration");
    QTest::addColumn<bool>("grid");
    // The limit itself is still without a grid: 1000 frames for 100 beats are exactly 10 px per
    // beat at exponent 0.
    QTest::newRow("10 pixels per beat") << qint64(1000) << false;
    QTest::newRow("11 pixels per beat") << qint64(1100) << true;
}

void TestAudioView::beatGridAppearsAboveTenPixelsPerBeat()
{
    QFETCH(qint64, duration);
    QFETCH(bool, grid);

    // 100 beats; the view lies wholly before the sample, where the grid continues its beats.
    showFile(QList<float>(100000, 0.0f));
    m_window->addSample(20000, duration, 100.0);
    m_window->viewport.setView(0, 0);
    // Checks the spacing first, so that the line count below is judged at the width the row names.
    QCOMPARE(qRound(m_window->viewport.beatWidthInPixels()), int(duration / 100));

    // Painted without waiting for the layers, so the background and the grid must already appear
    // on the first paint.
    const QImage image = paintItem(*m_view);
    // Columns 0 and 1 are left out: the playhead at frame 0 is drawn there.
    const int lines = nonBaseColumns(image, LaneRow, 2, Width - 1);
    // With a line every 11 columns, 1000 / 11 gives 90. One less is accepted because two columns
    // are left out at the start.
    if (grid)
        QVERIFY2(lines >= Width / 11 - 1, qPrintable(QString::number(lines)));
    else
        QCOMPARE(lines, 0);
}

void TestAudioView::playheadArrowNeedsAPlayer()
{
    // The player is at frame 0, left of the view.
    showFile(QList<float>(100000, 0.0f), 5000, 0);
    const QImage withPlayer = paintItem(*m_view);
    // This pixel lies in the arrow at the left edge, the side where the playhead is. The mirrored
    // column 990 must stay empty.
    QCOMPARE(withPlayer.pixel(10, 47), playheadColor());
    QVERIFY(isBase(withPlayer, Width - 10, 47));

    m_view->setPlayerModel(nullptr);
    QVERIFY(isBase(paintItem(*m_view), 10, 47));
}

void TestAudioView::loopToggleRedrawsTheSampleLayer()
{
    showFile(QList<float>(100000, 0.0f));
    m_window->addSample(3000, 4000);
    m_window->viewport.setView(3, 0);
    QVERIFY(m_window->player.isLooping());
    QTRY_VERIFY(layersCurrent());
    // Column 100 is frame 800, before the sample starts at 3000, so it shows the dimming. The
    // alpha is read from the layer image because dimming with the base colour would not be visible
    // over silence in the painted view.
    QCOMPARE(qAlpha(m_view->sampleLayer().image().pixel(100, LaneRow)), 128);

    m_window->player.toggleLoop();
    QVERIFY(!m_window->player.isLooping());
    // isLooping is part of what layersCurrent() compares, so this waits for the image drawn after
    // the toggle.
    QTRY_VERIFY(layersCurrent());
    QCOMPARE(qAlpha(m_view->sampleLayer().image().pixel(100, LaneRow)), 64);
}

void TestAudioView::paletteChangeRefreshesTheLayers()
{
    showFile(QList<float>(100000, 0.0f));
    QTRY_VERIFY(m_view->waveformLayer().hasImage());

    const QPalette original = QGuiApplication::palette();
    // The palette belongs to the whole application and a failed check returns early, so the guard
    // restores it on every way out; otherwise later tests would run with the changed colours.
    const auto restore = qScopeGuard([&] { QGuiApplication::setPalette(original); });
    QPalette changed = original;
    changed.setColor(QPalette::Base, QColor(10, 20, 30));
    QGuiApplication::setPalette(changed);
    // The layer image is checked first, then the painted view, as the view can only show the new
    // colour once the layer has been redrawn.
    QTRY_COMPARE(m_view->waveformLayer().image().pixel(5, LaneRow), qRgb(10, 20, 30));
    QCOMPARE(paintItem(*m_view).pixel(5, LaneRow), qRgb(10, 20, 30));
}

void TestAudioView::pressInsideTheSampleDragsIt()
{
    showFile(QList<float>(100000, 0.0f));
    Sample* sample = m_window->addSample(300, 4000);
    m_window->viewport.setView(0, 0);

    sendHover(m_view.get(), QEvent::HoverMove, QPointF(500, 50));
    sendMouse(m_view.get(), QEvent::MouseButtonPress, QPointF(500, 50));
    sendMouse(m_view.get(), QEvent::MouseMove, QPointF(530, 50));
    // Must be checked before the release, which ends the move.
    QVERIFY(m_window->sampleCtrl.moving());
    sendMouse(m_view.get(), QEvent::MouseButtonRelease, QPointF(530, 50));

    // 30 px at one frame per pixel move the start from 300 to 330. The unchanged viewStart below
    // shows that the drag did not pan the view as well.
    QCOMPARE(sample->start(), 330);
    QCOMPARE(sample->duration(), 4000);
    QCOMPARE(m_window->viewport.viewStart(), 0);
    QVERIFY(!m_window->viewportCtrl.dragging());
}

void TestAudioView::clickOnTheSampleSeeks()
{
    showFile(QList<float>(100000, 0.0f));
    Sample* sample = m_window->addSample(300, 4000);
    m_window->viewport.setView(1, 0);

    // Press and release at the same point, with no move in between, count as a click. Column 500
    // at two frames per pixel is frame 1000, inside the sample.
    sendMouse(m_view.get(), QEvent::MouseButtonPress, QPointF(500, 50));
    sendMouse(m_view.get(), QEvent::MouseButtonRelease, QPointF(500, 50));
    QCOMPARE(sample->start(), 300);
    QTRY_COMPARE(m_window->player.position(), 1000);
}

void TestAudioView::withoutSelectionPressesPan()
{
    showFile(QList<float>(100000, 0.0f));
    m_window->viewport.setView(1, 0);

    sendMouse(m_view.get(), QEvent::MouseButtonPress, QPointF(500, 50));
    sendMouse(m_view.get(), QEvent::MouseMove, QPointF(400, 50));
    sendMouse(m_view.get(), QEvent::MouseButtonRelease, QPointF(400, 50));
    // Dragging 100 px to the left at two frames per pixel moves the view 200 frames forward, so
    // the audio follows the pointer.
    QCOMPARE(m_window->viewport.viewStart(), 200);
}

void TestAudioView::wheelIsAcceptedOnlyWhenItZooms()
{
    showFile(QList<float>(100000, 0.0f), 0, 3);
    // A positive delta zooms in, which lowers the exponent by one step for the 120 units of a
    // usual wheel notch.
    QVERIFY(sendWheel(m_view.get(), QPointF(500, 50), 120));
    QCOMPARE(m_window->viewport.framesPerPixelExp(), 2);
    // An event without vertical movement is left unaccepted, which lets Qt Quick offer it to the
    // items below.
    QVERIFY(!sendWheel(m_view.get(), QPointF(500, 50), 0));
    QCOMPARE(m_window->viewport.framesPerPixelExp(), 2);

    m_view->setViewportCtrl(nullptr);
    QVERIFY(!sendWheel(m_view.get(), QPointF(500, 50), 120));
    QCOMPARE(m_window->viewport.framesPerPixelExp(), 2);
}

void TestAudioView::hoverSetsTheCursorAndHandles()
{
    showFile(QList<float>(100000, 0.0f));
    m_window->addSample(300, 4000);
    m_window->viewport.setView(0, 0);

    // The left half of the edge handle's circle, beside the edge line every region shows.
    const QRect circleHalf(294, 44, 6, 12);
    // Taken before any hover, so it shows the edge without a handle and serves as the reference
    // for both later comparisons.
    const QImage plain = paintItem(*m_view).copy(circleHalf);
    // Column 302 is only two pixels from the sample start at column 300, close enough to count as
    // its left edge.
    sendHover(m_view.get(), QEvent::HoverMove, QPointF(302, 50));
    QCOMPARE(m_window->sampleCtrl.mode(), SampleController::ResizeLeft);
    QCOMPARE(m_view->cursor().shape(), Qt::SizeHorCursor);
    QVERIFY(paintItem(*m_view).copy(circleHalf) != plain);

    // The position is beyond the item's width, but the event is sent straight to the item and
    // arrives anyway. Frame 2000 is inside the sample and far from both edges.
    sendHover(m_view.get(), QEvent::HoverMove, QPointF(2000, 50));
    QCOMPARE(m_window->sampleCtrl.mode(), SampleController::DragSample);
    QCOMPARE(m_view->cursor().shape(), Qt::OpenHandCursor);

    // Leaving has to undo everything the hover set: mode, cursor, handle and hover frame.
    sendHover(m_view.get(), QEvent::HoverLeave, QPointF(-1, -1));
    QCOMPARE(m_window->sampleCtrl.mode(), SampleController::None);
    QCOMPARE(m_view->cursor().shape(), Qt::ArrowCursor);
    QCOMPARE(paintItem(*m_view).copy(circleHalf), plain);
    QCOMPARE(m_window->viewportCtrl.hoverFrame(), -1);
}

void TestAudioView::destroyedWithRequestsInFlight()
{
    // At 4096 frames per pixel the whole file takes about 977 columns, so each drawing has much
    // audio to go through.
    showFile(QList<float>(4000000, 0.5f), 0, 12);
    // Requests pending, a drawing possibly running: teardown waits and leaves nothing behind.
    for (int i = 0; i < 5; ++i) {
        m_window->viewport.setViewStart(i * 1000);
        QTest::qWait(30);
    }
    // Without at least one started drawing the teardown below would prove nothing.
    QVERIFY(m_view->waveformLayer().drawingCount() > 0);
    // Counted while the view still exists, so its two worker threads are included.
    const int threadsBefore = threadCount();
    m_view.reset();
    // Both worker threads end with the view (the kernel lets go of a joined thread a moment
    // after it returns).
    QTRY_VERIFY(threadCount() <= threadsBefore - 2);
    // Gives late events time to arrive. The model change after it would then reach a destroyed
    // view if a connection had been left behind.
    QTest::qWait(20);
    m_window->viewport.setViewStart(0);
}

// The tests use the application palette and post events, so they need the application object that
// this macro creates before running them.
QTEST_MAIN(TestAudioView)
#include "tst_audioview.moc"
