/*
 * Checks GraduationsView by rendering it into images and sending it mouse and wheel events, then
 * comparing pixels, player position and viewport state. A fresh ViewFixture supplies the viewport,
 * audio, player and controller objects, and the ruler holds raw pointers to them. Tests change
 * those models directly and paint again, so they cover both what the ruler draws and what its
 * input handling writes back.
 */
#include "ViewFixture.h"

#include "render/Graduations.h"
#include "views/GraduationsView.h"

#include <QGuiApplication>
#include <QPalette>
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

constexpr int Width = 1000;
constexpr int Height = 15;

bool anyPainted(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) > 0)
                return true;
        }
    }
    return false;
}

} // namespace

class TestGraduationsView : public QObject
{
    Q_OBJECT

private slots:
    // QTest calls init() before and cleanup() after each test function, so no viewport or player
    // state carries over.
    void init();
    void cleanup();

    void needsItsThreeModels();
    void noAudioShowsTheDefaultScale();
    void rulerFollowsTheView();
    void playheadWithoutArrow();
    void clickSeeksDragPansWheelZooms();

private:
    // Declared before the ruler, so implicit destruction also removes the ruler first.
    std::unique_ptr<ViewFixture> m_window;
    std::unique_ptr<GraduationsView> m_ruler;
};

void TestGraduationsView::init()
{
    // Cleared before the fixture is built, so stored settings from an earlier test cannot
    // influence it.
    OndrelleSettings::instance()->store()->clear();
    m_window = std::make_unique<ViewFixture>();
    m_ruler = std::make_unique<GraduationsView>();
    m_ruler->setSize(QSizeF(Width, Height));
    m_ruler->setViewportCtrl(&m_window->viewportCtrl);
    m_ruler->setViewportModel(&m_window->viewport);
    m_ruler->setAudioModel(&m_window->audio);
}

void TestGraduationsView::cleanup()
{
    // The ruler points into the fixture's members, so it has to go first.
    m_ruler.reset();
    m_window.reset();
}

void TestGraduationsView::needsItsThreeModels()
{
    QVERIFY(anyPainted(paintItem(*m_ruler)));
    m_ruler->setViewportCtrl(nullptr);
    QVERIFY(!anyPainted(paintItem(*m_ruler)));
    // Restored so that the next blank image can only come from the missing audio model.
    m_ruler->setViewportCtrl(&m_window->viewportCtrl);
    m_ruler->setAudioModel(nullptr);
    QVERIFY(!anyPainted(paintItem(*m_ruler)));
}

void TestGraduationsView::noAudioShowsTheDefaultScale()
{
    m_window->viewport.setView(8, 0);
    ViewGeometry g;
    g.rect = QRect(0, 0, Width, Height);
    g.textColor = QGuiApplication::palette().color(QPalette::Active, QPalette::WindowText);
    // Exponent 8 gives 2^8 = 256 frames per pixel.
    g.framesPerPixel = 256;
    g.sampleRate = 44100;
    // 180 s at 44100 Hz, the range expected with no audio loaded.
    g.viewEnd = 7938000;
    QImage expected(Width, Height, QImage::Format_ARGB32_Premultiplied);
    expected.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the image is compared.
        QPainter painter(&expected);
        Graduations::drawGraduations(painter, g, TimeFormat::MinutesSecondsFrames);
    }
    QCOMPARE(paintItem(*m_ruler), expected);
}

void TestGraduationsView::rulerFollowsTheView()
{
    m_window->load(QList<float>(441000, 0.0f), QList<float>(441000, 0.0f));
    m_window->viewport.setView(0, 0);
    const QImage atStart = paintItem(*m_ruler);
    m_window->viewport.setViewStart(100);
    const QImage shifted = paintItem(*m_ruler);
    // The major tick at 0.005 s moves from x 220 to x 120.
    QVERIFY(qAlpha(atStart.pixel(220, 0)) > 0);
    QVERIFY(qAlpha(shifted.pixel(120, 0)) > 0);
    // The old position must be empty too, which rules out a leftover tick.
    QVERIFY(qAlpha(shifted.pixel(220, 0)) == 0);
}

void TestGraduationsView::playheadWithoutArrow()
{
    m_window->load(QList<float>(441000, 0.0f), QList<float>(441000, 0.0f));
    m_ruler->setPlayerModel(&m_window->player);
    // The player at frame 0, left of the view: no arrow on the ruler.
    m_window->viewport.setView(0, 5000);
    const QImage image = paintItem(*m_ruler);
    for (int x = 2; x <= 14; ++x) {
        for (int y = 0; y < Height - 1; ++y)
            QVERIFY(image.pixel(x, y) != playheadColor());
    }
    // In view: the line.
    m_window->viewport.setView(0, 0);
    m_window->player.setPosition(300);
    // Polls while running the event loop, as the position may not change at once.
    QTRY_COMPARE(m_window->player.position(), 300);
    // At exponent 0 one pixel is one frame, so frame 300 lies at x 300.
    QCOMPARE(paintItem(*m_ruler).pixel(300, 3), playheadColor());
}

void TestGraduationsView::clickSeeksDragPansWheelZooms()
{
    m_window->load(QList<float>(441000, 0.0f), QList<float>(441000, 0.0f));
    m_ruler->setPlayerModel(&m_window->player);
    m_window->viewport.setView(2, 0);

    sendMouse(m_ruler.get(), QEvent::MouseButtonPress, QPointF(100, 5));
    sendMouse(m_ruler.get(), QEvent::MouseButtonRelease, QPointF(100, 5));
    // Exponent 2 means 4 frames per pixel: x 100 seeks to frame 400.
    QTRY_COMPARE(m_window->player.position(), 400);

    sendMouse(m_ruler.get(), QEvent::MouseButtonPress, QPointF(500, 5));
    sendMouse(m_ruler.get(), QEvent::MouseMove, QPointF(450, 5));
    sendMouse(m_ruler.get(), QEvent::MouseButtonRelease, QPointF(450, 5));
    // Dragging 50 pixels left moves the view start forward by 50 * 4 = 200 frames.
    QCOMPARE(m_window->viewport.viewStart(), 200);

    QVERIFY(sendWheel(m_ruler.get(), QPointF(500, 5), -120));
    // One notch down raises the exponent from 2 to 3, zooming out to 8 frames per pixel.
    QCOMPARE(m_window->viewport.framesPerPixelExp(), 3);
}

QTEST_MAIN(TestGraduationsView)
#include "tst_graduationsview.moc"
