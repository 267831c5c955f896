/*
 * Checks the strip that shows the whole file at once, with a window marking the part visible in
 * the audio view. Tests paint the strip and tell its parts apart by their alpha values, or send
 * mouse and hover events and read the view start back from the shared viewport model. Two scales
 * meet here: the strip is fixed at 1000 frames per pixel by the file length and width, while the
 * audio view's scale follows the zoom exponent and decides how wide the window is.
 */
#include "ViewFixture.h"

#include "views/AudioView.h"
#include "views/TimelineView.h"

#include <QTest>

#include <memory>

namespace {

constexpr int Width = 1000;
constexpr int Height = 15;
// Over a strip 1000 pixels wide this makes one pixel 1000 frames, so frame 100000 is at x 100.
constexpr qint64 Frames = 1000000;

int alphaAt(const QImage& image, int x, int y = 5) { return qAlpha(image.pixel(x, y)); }

} // namespace

class TestTimelineView : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void needsModelsAudioViewAndAudio();
    void windowAndOutside();
    void selectedSampleIsStrongerWhileLooping();
    void pressInsideAndReleaseChangesNothing();
    void dragMovesTheViewByTheStripScale();
    void pressOutsideCentresTheView_data();
    void pressOutsideCentresTheView();
    void hoverHighlightsTheWindow();

private:
    std::unique_ptr<ViewFixture> m_window;
    std::unique_ptr<AudioView> m_audioView;
    std::unique_ptr<TimelineView> m_strip;
};

void TestTimelineView::init()
{
    OndrelleSettings::instance()->store()->clear();
    m_window = std::make_unique<ViewFixture>();
    m_audioView = std::make_unique<AudioView>();
    // The width matters: times the frames per pixel, it gives the number of frames the window
    // spans.
    m_audioView->setSize(QSizeF(Width, 100));
    m_strip = std::make_unique<TimelineView>();
    m_strip->setSize(QSizeF(Width, Height));
    m_strip->setViewportCtrl(&m_window->viewportCtrl);
    m_strip->setViewportModel(&m_window->viewport);
    m_strip->setAudioModel(&m_window->audio);
    m_strip->setPlayerModel(&m_window->player);
    m_strip->setSampleListModel(&m_window->samples);
    m_strip->setAudioView(m_audioView.get());
    m_window->load(QList<float>(Frames, 0.0f), QList<float>(Frames, 0.0f));
    // 64 frames per pixel: the audio view shows 64000 frames, 64 strip pixels.
    m_window->viewport.setView(6, 100000);
}

void TestTimelineView::cleanup()
{
    // The strip holds raw pointers to the audio view and to the fixture's models, so it is
    // destroyed before both.
    m_strip.reset();
    m_audioView.reset();
    m_window.reset();
}

void TestTimelineView::needsModelsAudioViewAndAudio()
{
    // x 50 lies left of the window, where the shading is painted whenever the strip draws, so
    // alpha 0 there means nothing was drawn.
    QVERIFY(alphaAt(paintItem(*m_strip), 50) > 0);
    m_strip->setAudioView(nullptr);
    QCOMPARE(alphaAt(paintItem(*m_strip), 50), 0);
    m_strip->setAudioView(m_audioView.get());
    m_window->audio.clear();
    QCOMPARE(alphaAt(paintItem(*m_strip), 50), 0);
}

void TestTimelineView::windowAndOutside()
{
    // Window from x 100 to 164.
    const QImage image = paintItem(*m_strip);
    QCOMPARE(alphaAt(image, 130), 0);
    QCOMPARE(alphaAt(image, 100), 200);
    QCOMPARE(alphaAt(image, 164), 200);
    QCOMPARE(alphaAt(image, 50), 30);
    QCOMPARE(alphaAt(image, 500), 30);
    QCOMPARE(alphaAt(image, 98), 30);
    // A clear column separates the shading, which ends at x 98, from the window's edge line at x
    // 100.
    QCOMPARE(alphaAt(image, 99), 0);
}

void TestTimelineView::selectedSampleIsStrongerWhileLooping()
{
    // Both samples inside a window of 512 strip pixels, where nothing else is drawn.
    m_window->viewport.setView(9, 200000);
    m_window->addSample(500000, 50000);
    // The sample added last becomes the selected one. It covers x 300 to 400 and the first one x
    // 500 to 550, so the probes at 350 and 525 fall inside them.
    m_window->addSample(300000, 100000);
    QVERIFY(m_window->player.isLooping());

    QImage image = paintItem(*m_strip);
    QCOMPARE(alphaAt(image, 350), 200);
    QCOMPARE(alphaAt(image, 525), 50);

    // Turning the loop off weakens just the selected sample, from 200 to 150; the other stays at
    // 50.
    m_window->player.toggleLoop();
    image = paintItem(*m_strip);
    QCOMPARE(alphaAt(image, 350), 150);
    QCOMPARE(alphaAt(image, 525), 50);
}

void TestTimelineView::pressInsideAndReleaseChangesNothing()
{
    sendMouse(m_strip.get(), QEvent::MouseButtonPress, QPointF(130, 5));
    // Two pixels from the press is still too little to start a drag; otherwise the view would move
    // by 2000 frames.
    sendMouse(m_strip.get(), QEvent::MouseMove, QPointF(132, 5));
    sendMouse(m_strip.get(), QEvent::MouseButtonRelease, QPointF(132, 5));
    QCOMPARE(m_window->viewport.viewStart(), 100000);
}

void TestTimelineView::dragMovesTheViewByTheStripScale()
{
    sendMouse(m_strip.get(), QEvent::MouseButtonPress, QPointF(130, 5));
    sendMouse(m_strip.get(), QEvent::MouseMove, QPointF(140, 5));
    // 10 strip pixels at 1000 frames each, added to the start of 100000.
    QCOMPARE(m_window->viewport.viewStart(), 110000);
    // While dragging the window is filled more strongly.
    QCOMPARE(alphaAt(paintItem(*m_strip), 140), 100);
    // Back within two pixels of the press: the drag goes on, from the press.
    sendMouse(m_strip.get(), QEvent::MouseMove, QPointF(129, 5));
    // One pixel left of the press at 130, so 1000 frames before the original start: the offset
    // counts from the press, not from the previous move.
    QCOMPARE(m_window->viewport.viewStart(), 99000);
    sendMouse(m_strip.get(), QEvent::MouseButtonRelease, QPointF(129, 5));
    QCOMPARE(alphaAt(paintItem(*m_strip), 140), 0);

    // Dragging far right stops where the window shows the file's end.
    sendMouse(m_strip.get(), QEvent::MouseButtonPress, QPointF(120, 5));
    sendMouse(m_strip.get(), QEvent::MouseMove, QPointF(2000, 5));
    QCOMPARE(m_window->viewport.viewStart(), Frames - 64000);
    sendMouse(m_strip.get(), QEvent::MouseMove, QPointF(-2000, 5));
    QCOMPARE(m_window->viewport.viewStart(), 0);
    sendMouse(m_strip.get(), QEvent::MouseButtonRelease, QPointF(-2000, 5));
}

void TestTimelineView::pressOutsideCentresTheView_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<qint64>("viewStart");

    // The pressed frame less half the visible 64000 frames. Each x in this table is outside the
    // initial window of 100 to 164, as the centring path requires.
    QTest::newRow("middle of the file") << 500.0 << qint64(500000 - 32000);
    // 499.5 rounds to pixel 500; unrounded, the start would be 467500 instead of 468000.
    QTest::newRow("rounded to the nearest pixel") << 499.5 << qint64(500000 - 32000);
    // 10000 - 32000 is negative, so the start is held at 0.
    QTest::newRow("clamped at the start") << 10.0 << qint64(0);
    // 995000 - 32000 = 963000 is beyond the last possible start of 936000.
    QTest::newRow("clamped at the end") << 995.0 << qint64(Frames - 64000);
}

void TestTimelineView::pressOutsideCentresTheView()
{
    QFETCH(double, x);
    QFETCH(qint64, viewStart);
    sendMouse(m_strip.get(), QEvent::MouseButtonPress, QPointF(x, 5));
    // Checked before the release as well, because the press alone moves the view and the release
    // must not move it again.
    QCOMPARE(m_window->viewport.viewStart(), viewStart);
    sendMouse(m_strip.get(), QEvent::MouseButtonRelease, QPointF(x, 5));
    QCOMPARE(m_window->viewport.viewStart(), viewStart);
}

void TestTimelineView::hoverHighlightsTheWindow()
{
    sendHover(m_strip.get(), QEvent::HoverMove, QPointF(130, 5));
    QCOMPARE(alphaAt(paintItem(*m_strip), 130), 80);
    sendHover(m_strip.get(), QEvent::HoverMove, QPointF(400, 5));
    QCOMPARE(alphaAt(paintItem(*m_strip), 130), 0);
    // Highlights the window again, so that the leave event has something to clear.
    sendHover(m_strip.get(), QEvent::HoverMove, QPointF(130, 5));
    sendHover(m_strip.get(), QEvent::HoverLeave, QPointF(-1, -1));
    QCOMPARE(alphaAt(paintItem(*m_strip), 130), 0);
}

QTEST_MAIN(TestTimelineView)
#include "tst_timelineview.moc"
