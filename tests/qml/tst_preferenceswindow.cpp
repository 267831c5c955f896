#include "DialogDriver.h"
#include "LayoutCheck.h"
#include "QuickDriver.h"
#include "RegionsFollowAudio.h"
#include "app/QmlRegistration.h"
#include "core/data/AudioModel.h"
#include "export/SamplesExporter.h"
#include "samples/SampleListModel.h"
#include "settings/OndrelleSettings.h"

#include <QColor>
#include <QLocale>
#include <QQmlEngine>
#include <QQuickItem>
#include <QRegularExpression>
#include <QTest>
#include <QTranslator>

using namespace QuickDriver;

namespace {
// One main window's share of the export: its regions, audio and exporter.
struct WindowObjects
{
    // The order of these members matters: follow and exporter are initialised with list and audio,
    // so those two must be declared first. Destruction runs in reverse, so the users go before
    // what they refer to.
    SampleListModel list;
    AudioModel audio;
    RegionsFollowAudio follow { audio, list };
    SamplesExporter exporter { &list, &audio, nullptr };
};
} // namespace

class tst_PreferencesWindow : public QObject
{
    Q_OBJECT

private slots:
    // Runs once, before the first init(). The translator is a member because installTranslator()
    // does not take ownership of it; it has to outlive the windows that show its texts.
    void initTestCase()
    {
        // As start-up does: the catalogue of the system locale, if there is one.
        if (m_translator.load(
                QStringLiteral("Ondrelle_") + QLocale::system().name(), QStringLiteral(":/i18n")))
            QCoreApplication::installTranslator(&m_translator);
        // Comes after the translator, so that documents loaded by this engine find the
        // translations already installed.
        m_engine = createEngine();
    }

    void cleanupTestCase() { m_engine.reset(); }

    // A failure in here makes Qt Test skip the test function itself, so the tests can use
    // m_objects and m_main without checking them.
    void init()
    {
        startTest();
        m_objects = std::make_unique<WindowObjects>();
        m_main = mainWindowStandIn(*m_engine);
        QVERIFY(m_main);
    }

    // Takes things down in the reverse order of their use: the document was given pointers to
    // m_main and to the exporter, so it is let go before either of them.
    void cleanup()
    {
        m_document = LoadedDocument();
        m_main.reset();
        m_objects.reset();
    }

    void interactionControlsWriteAtOnce()
    {
        QQuickWindow* w = showWindow();
        QVERIFY(w);
        InteractionSettings* interaction = OndrelleSettings::instance()->interaction();
        QSettings* store = OndrelleSettings::instance()->store();

        QVERIFY(choose(w, "zoomModeBox", QStringLiteral("Head")));
        QCOMPARE(interaction->zoomMode(), InteractionSettings::Head);
        // The store keeps a word, not the number of the enum value, so renumbering the enum would
        // not change what is saved.
        QCOMPARE(store->value(QStringLiteral("interaction/zoomMode")).toString(),
            QStringLiteral("head"));

        // The box has to start checked, since the click below is expected to switch the setting
        // off.
        QQuickItem* focusBox = findItem(w, "focusOnSelectedBox");
        QVERIFY(focusBox->property("checked").toBool());
        QVERIFY(click(focusBox));
        QVERIFY(!interaction->focusOnSelectedSample());
        QCOMPARE(store->value(QStringLiteral("interaction/focusOnSelectedSample")).toBool(), false);
        // A change made in another window's preferences shows here too.
        interaction->setFocusOnSelectedSample(true);
        // Read straight after the setter with no waiting, so the control has to follow the
        // setting's change signal synchronously.
        QVERIFY(focusBox->property("checked").toBool());
        interaction->setZoomMode(InteractionSettings::Center);
        // Center is the second entry of the list, hence index 1.
        QCOMPARE(findItem(w, "zoomModeBox")->property("currentIndex").toInt(), 1);
    }

    void timeDisplayWritesAtOnce()
    {
        QQuickWindow* w = showWindow();
        QVERIFY(w);
        DisplaySettings* display = OndrelleSettings::instance()->display();
        QSettings* store = OndrelleSettings::instance()->store();
        // Relies on the default being in force: a format left over from an earlier test would fail
        // here.
        QCOMPARE(display->timeFormat(), TimeFormat::MinutesSecondsMilliseconds);
        QCOMPARE(findItem(w, "timeFormatBox")->property("currentIndex").toInt(), 0);

        QVERIFY(choose(w, "timeFormatBox", QStringLiteral("Minutes:seconds.frames")));
        QCOMPARE(display->timeFormat(), TimeFormat::MinutesSecondsFrames);
        QCOMPARE(store->value(QStringLiteral("display/timeFormat")).toString(),
            QStringLiteral("frames"));
        display->setTimeFormat(TimeFormat::MinutesSecondsMilliseconds);
        QCOMPARE(findItem(w, "timeFormatBox")->property("currentIndex").toInt(), 0);
        // Going back to the default is written out as well; the entry must not keep its former
        // "frames".
        QCOMPARE(store->value(QStringLiteral("display/timeFormat")).toString(),
            QStringLiteral("milliseconds"));
    }

    // The spin boxes of the settings that run from 0 to 10.
    void spinBoxesStayWithinRange_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("initial");
        // The last column is the default: the value the box must show at first, and the one
        // assumed while the store has no entry for the key.
        QTest::newRow("tail length") << u"tailLengthBox"_qs << u"display/tailLength"_qs << 7;
        QTest::newRow("Ogg quality") << u"oggQualityBox"_qs << u"export/oggQuality"_qs << 6;
    }
    void spinBoxesStayWithinRange()
    {
        QFETCH(QString, box);
        QFETCH(QString, key);
        QFETCH(int, initial);
        QQuickWindow* w = showWindow();
        QVERIFY(w);
        QSettings* store = OndrelleSettings::instance()->store();
        // An absent entry reads as the initial value, so a click that stored nothing shows up as 7
        // instead of 8 for the tail length.
        const auto stored = [&] { return store->value(key, initial).toInt(); };
        QQuickItem* spin = findItem(w, qPrintable(box));
        QVERIFY(spin);
        QCOMPARE(spin->property("value").toInt(), initial);
        // The up and down halves of a Qt Quick Controls SpinBox are grouped objects, each with its
        // own indicator item; those items are what the mouse has to hit.
        auto* up = spin->property("up").value<QObject*>();
        auto* down = spin->property("down").value<QObject*>();
        QVERIFY(up && down);
        QQuickItem* upIndicator = up->property("indicator").value<QQuickItem*>();
        QQuickItem* downIndicator = down->property("indicator").value<QQuickItem*>();

        QVERIFY(click(upIndicator));
        QCOMPARE(stored(), initial + 1);
        // Aims three steps past the maximum whatever the start. From 7 the first click gave 8, and
        // five more would give 13; from 6 it is 7 plus six, again 13. The result of click() is
        // ignored for the reason given beside it.
        for (int i = 0; i < 12 - initial; ++i)
            click(upIndicator); // the indicator may refuse clicks at the maximum
        QCOMPARE(stored(), 10);
        QCOMPARE(spin->property("value").toInt(), 10);

        // The keyboard is held to the same range.
        QVERIFY(click(spin));
        // Fourteen presses from 10 would end at -4 if nothing stopped them. The click before the
        // loop is there so that the box receives the keys.
        for (int i = 0; i < 14; ++i)
            QTest::keyClick(w, Qt::Key_Down);
        QCOMPARE(stored(), 0);
        // One step up from the minimum must give exactly 1. A box that had silently counted on to
        // -4 would come to -3 here.
        QVERIFY(click(upIndicator));
        QCOMPARE(stored(), 1);
        QVERIFY(click(downIndicator));
        click(downIndicator); // the indicator may refuse clicks at the minimum
        QCOMPARE(stored(), 0);

        // A change made elsewhere shows.
        if (box == u"tailLengthBox"_qs)
            OndrelleSettings::instance()->display()->setTailLength(4);
        else
            OndrelleSettings::instance()->exportSettings()->setOggQuality(4);
        QCOMPARE(spin->property("value").toInt(), 4);
    }

    // At its default size, in the language of the system, everything is there to be read.
    void fitsAtItsDefaultSize()
    {
        QQuickWindow* w = showWindow();
        QVERIFY(w);
        // Lets the event loop run for a moment, so that pending layout work is done before
        // anything is measured.
        QTest::qWait(50);
        // Problems are collected and joined into one message, so a single failing run reports them
        // all instead of stopping at the first.
        QStringList problems = LayoutCheck::problems(w);
        // The groups scroll in a shorter window; at the default size all of them show.
        QQuickItem* scroller = findItem(w, "preferencesScroller");
        QVERIFY(scroller);
        problems << LayoutCheck::problems(findItem(w, "preferencesContent"), scroller);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
        QVERIFY(findItem(w, "closeButton"));
    }

    // A window shorter than its content (a small screen) scrolls the groups, Close stays in
    // sight, and scrolling reaches the last setting.
    void shorterWindowScrollsAndKeepsClose()
    {
        QQuickWindow* w = showWindow();
        QVERIFY(w);
        const int full = w->height();
        w->resize(w->width(), w->minimumHeight());
        // The window system may apply a resize later, so the new height is polled for.
        QTRY_COMPARE(w->height(), w->minimumHeight());
        // Guards the test itself: if the minimum were as tall as the default, nothing below would
        // need to scroll.
        QVERIFY(w->height() < full);
        QQuickItem* scroller = findItem(w, "preferencesScroller");
        QVERIFY(scroller);
        QTRY_VERIFY(scroller->height() < w->height());
        const QStringList problems = LayoutCheck::problems(w);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
        QQuickItem* close = findItem(w, "closeButton");
        QVERIFY(close && close->isVisible());

        // The content item of a ScrollView is its Flickable. That class has no public C++ header,
        // so it is recognised by name and driven through its properties.
        auto* flickable = scroller->property("contentItem").value<QQuickItem*>();
        QVERIFY(flickable && flickable->inherits("QQuickFlickable"));
        QVERIFY(flickable->property("contentHeight").toReal() > flickable->height());
        QQuickItem* last = findItem(w, "keepLevelBox");
        // Both rectangles are brought into scene coordinates before they are compared. contains()
        // wants the whole box inside, so a half-visible setting does not count as shown.
        const auto shown = [&] {
            const QRectF box = last->mapRectToScene(QRectF(0, 0, last->width(), last->height()));
            return scroller->mapRectToScene(QRectF(0, 0, scroller->width(), scroller->height()))
                .contains(box);
        };
        // Out of sight first; otherwise finding it in view at the end would say nothing about
        // scrolling.
        QVERIFY(!shown());
        // Scrolled to the end, as its scroll bar does.
        flickable->setProperty(
            "contentY", flickable->property("contentHeight").toReal() - flickable->height());
        // The offset set above is the furthest one: 600 units of content in a view of 400, for
        // example, end at contentY 200.
        QTRY_VERIFY(shown());
    }

    void colourButtonFollowsTheAutoBox()
    {
        QQuickWindow* w = showWindow();
        QVERIFY(w);
        DisplaySettings* display = OndrelleSettings::instance()->display();
        // The waveform and tail rows use the same object names for their parts, so the button and
        // swatch are looked up inside their own row.
        QQuickItem* row = findItem(w, "waveformColorRow");
        QQuickItem* button = findItem(row, QStringLiteral("colorButton"));
        QQuickItem* swatch = findItem(row, QStringLiteral("colorSwatch"));
        QCOMPARE(text(button), QStringLiteral("Waveform color…"));
        // While the automatic colour is on there is nothing to pick: the button is disabled and
        // the swatch shows the automatic colour, not the stored one.
        QVERIFY(!button->isEnabled());
        QCOMPARE(swatch->property("color").value<QColor>(), QColor(QStringLiteral("#00ffff")));

        QVERIFY(click(w, "waveformAutoBox"));
        QVERIFY(!display->waveformColorAuto());
        QVERIFY(button->isEnabled());
        QCOMPARE(swatch->property("color").value<QColor>(), display->waveformColor());

        // The dialog starts from the stored colour; a colour typed as hexadecimal with its
        // alpha, then OK, is stored at once.
        QObject* dialog = row->findChild<QObject*>(QStringLiteral("colorDialog"));
        QVERIFY(click(button));
        QColorDialog* shown = DialogDriver::shownColorDialog(dialog);
        QVERIFY(shown);
        QCOMPARE(shown->windowTitle(), QStringLiteral("Waveform color…"));
        QCOMPARE(shown->currentColor(), display->waveformColor());
        QVERIFY(DialogDriver::typeIntoLabelledField(
            shown, QStringLiteral("HTML:"), QStringLiteral("#ff4000")));
        QVERIFY(DialogDriver::typeIntoLabelledField(
            shown, QStringLiteral("Alpha channel:"), QStringLiteral("128")));
        QVERIFY(DialogDriver::clickAccept(shown));
        // The setting is read after the dialog has closed, when the accepted colour has been
        // handed over.
        QVERIFY(DialogDriver::waitUntilClosed(dialog));
        // The typed values in decimal: ff is 255, 40 is 64 and 00 is 0, with the alpha of 128 from
        // its own field.
        const QColor chosen(255, 64, 0, 128);
        QCOMPARE(display->waveformColor(), chosen);
        QCOMPARE(swatch->property("color").value<QColor>(), chosen);

        // After a pick the row still follows the setting.
        display->setWaveformColor(QColor(Qt::darkGreen));
        // Assigning to a QML property from script removes its binding. Had the pick written to the
        // swatch that way, it would still show the picked colour here.
        QCOMPARE(swatch->property("color").value<QColor>(), QColor(Qt::darkGreen));

        QVERIFY(click(w, "waveformAutoBox"));
        QVERIFY(display->waveformColorAuto());
        QVERIFY(!button->isEnabled());

        // The tail colour has its own box.
        QQuickItem* tailButton
            = findItem(findItem(w, "tailColorRow"), QStringLiteral("colorButton"));
        QVERIFY(!tailButton->isEnabled());
        QVERIFY(click(w, "tailAutoBox"));
        QVERIFY(!display->tailColorAuto());
        QVERIFY(tailButton->isEnabled());
        // Switching off the tail's automatic colour must leave the waveform button as it was,
        // disabled since its own box was checked again.
        QVERIFY(!button->isEnabled());
    }

    // What users' stores already hold reads as it did: the list no longer runs in the order
    // of the stored numbers.
    void storedExportChoicesShowAsBefore_data()
    {
        // The format and rate columns are the raw numbers as they lie in the store; the other
        // columns are what the window must make of them.
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("rate");
        QTest::addColumn<QString>("formatShown");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("rateShown");
        QTest::newRow("Wav, 48000")
            << 0 << 48000 << u"WAV (32-bit float)"_qs << u".wav"_qs << u"48000"_qs;
        QTest::newRow("Wav16, 44100")
            << 1 << 44100 << u"WAV (16-bit)"_qs << u".wav"_qs << u"44100"_qs;
        QTest::newRow("Mp3") << 2 << 44100 << u"MP3"_qs << u".mp3"_qs << u"44100"_qs;
        QTest::newRow("Flac") << 3 << 48000 << u"FLAC (16-bit)"_qs << u".flac"_qs << u"48000"_qs;
        QTest::newRow("Ogg, 96000") << 4 << 96000 << u"OGG"_qs << u".ogg"_qs << u"96000"_qs;
        // A stored rate of 0 is no frequency but the choice to keep the rate of the source.
        QTest::newRow("Wav24, the source's rate")
            << 5 << 0 << u"WAV (24-bit)"_qs << u".wav"_qs << u"Same as the source"_qs;
        // 22050 is not in the list, so the box must fall back to 48000 and not come up blank.
        QTest::newRow("a rate not offered")
            << 0 << 22050 << u"WAV (32-bit float)"_qs << u".wav"_qs << u"48000"_qs;
        QTest::newRow("Aiff24, 88200")
            << 8 << 88200 << u"AIFF (24-bit)"_qs << u".aiff"_qs << u"88200"_qs;
    }
    void storedExportChoicesShowAsBefore()
    {
        QFETCH(int, format);
        QFETCH(int, rate);
        QFETCH(QString, formatShown);
        QFETCH(QString, extension);
        QFETCH(QString, rateShown);
        QSettings* store = OndrelleSettings::instance()->store();
        // Written to the store directly, not through the setters, and before the window is loaded,
        // so that the window meets these numbers as existing data.
        store->setValue(u"export/format"_qs, format);
        store->setValue(u"export/sampleRate"_qs, rate);
        QQuickWindow* w = showWindow();
        QVERIFY(w);
        // The shown text is compared, not the index, because a position in the list does not equal
        // the stored number.
        QCOMPARE(findItem(w, "formatBox")->property("displayText").toString(), formatShown);
        QCOMPARE(text(findItem(w, "extensionLabel")), extension);
        QCOMPARE(findItem(w, "rateBox")->property("displayText").toString(), rateShown);
    }

    void exportDefaultsReachEveryExportWindow()
    {
        // Declared before the documents, so it is destroyed after them; the second one holds
        // pointers to its list and exporter.
        WindowObjects other;
        LoadedDocument first = loadExportWindow(*m_objects);
        LoadedDocument second = loadExportWindow(other);
        QVERIFY(first.window() && second.window());
        QQuickWindow* w = showWindow();
        QVERIFY(w);
        ExportSettings* exportSettings = OndrelleSettings::instance()->exportSettings();

        QVERIFY(choose(w, "formatBox", QStringLiteral("OGG")));
        QCOMPARE(exportSettings->format(), ExportSettings::Ogg);
        QCOMPARE(text(findItem(w, "extensionLabel")), QStringLiteral(".ogg"));

        QVERIFY(typeInto(findItem(w, "templateField"), QStringLiteral("{name}-{bpm}")));
        QCOMPARE(exportSettings->filenameTemplate(), QStringLiteral("{name}-{bpm}"));

        QVERIFY(choose(w, "rateBox", QStringLiteral("44100")));
        QCOMPARE(exportSettings->sampleRate(), 44100);

        for (const LoadedDocument* exportWindow : { &first, &second }) {
            QQuickWindow* ew = exportWindow->window();
            QCOMPARE(findItem(ew, "formatBox")->property("displayText").toString(), u"OGG"_qs);
            QCOMPARE(text(findItem(ew, "extensionLabel")), QStringLiteral(".ogg"));
            QCOMPARE(text(findItem(ew, "templateField")), QStringLiteral("{name}-{bpm}"));
            // 44100 is the first entry of the rate list.
            QCOMPARE(findItem(ew, "rateBox")->property("currentIndex").toInt(), 0);
            QVERIFY(!findItem(ew, "defaultsRow")->property("visible").toBool());
        }
        // The exporter objects have to follow as well, not just the controls: they hold the format
        // and rate apart from any window.
        QCOMPARE(other.exporter.format(), ExportSettings::Ogg);
        QCOMPARE(other.exporter.sampleRate(), 44100);

        // Only the start of the help text is fixed here, so placeholders can be added or reordered
        // without touching this test.
        QVERIFY(text(findItem(w, "placeholderHelp")).startsWith(QStringLiteral("Placeholders: {")));
    }

    void exportSwitchesWriteAtOnce_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("initial");
        QTest::newRow("loop metadata")
            << u"loopMetadataBox"_qs << u"export/writeLoopMetadata"_qs << true;
        QTest::newRow("source level")
            << u"keepLevelBox"_qs << u"export/keepSourceLevel"_qs << false;
        QTest::newRow("16-bit dither") << u"dither16Box"_qs << u"export/dither16"_qs << true;
    }

    void exportSwitchesWriteAtOnce()
    {
        QFETCH(QString, box);
        QFETCH(QString, key);
        QFETCH(bool, initial);

        QQuickWindow* w = showWindow();
        QVERIFY(w);
        ExportSettings* exportSettings = OndrelleSettings::instance()->exportSettings();
        // The byte array made by toLatin1() lives until the end of the full expression, so its
        // pointer is good for this call but must not be kept in a variable.
        QQuickItem* item = findItem(w, box.toLatin1().constData());
        QVERIFY(item);
        QCOMPARE(item->property("checked").toBool(), initial);

        QVERIFY(click(item));
        QSettings* store = OndrelleSettings::instance()->store();
        QCOMPARE(store->value(key).toBool(), !initial);
        // mid(7) drops the seven characters of "export/", so "export/dither16" gives the property
        // dither16. This works as long as each key in the table ends in the exact name of its
        // property.
        QCOMPARE(exportSettings->property(key.mid(7).toLatin1().constData()).toBool(), !initial);
        // A change made elsewhere shows here too.
        exportSettings->setProperty(key.mid(7).toLatin1().constData(), initial);
        QCOMPARE(item->property("checked").toBool(), initial);
    }

    void closingGivesTheActionsBack()
    {
        QQuickWindow* w = showWindow();
        QVERIFY(w);
        QVERIFY(w->height() > w->minimumHeight());

        // Escape and the Close button are two ways out, and both must set enabledActions to true
        // again; showWindow() has set it to false.
        QTest::keyClick(w, Qt::Key_Escape);
        QTRY_VERIFY(!w->isVisible());
        QVERIFY(m_main->property("enabledActions").toBool());

        // Lowered again for the second round. Without this the last check would pass on the value
        // left by the first closing, whatever the button did.
        m_main->setProperty("enabledActions", false);
        QVERIFY(showAndActivate(w));
        QVERIFY(click(w, "closeButton"));
        QTRY_VERIFY(!w->isVisible());
        QVERIFY(m_main->property("enabledActions").toBool());
    }

private:
    // Loads the window, lowers enabledActions and shows it. Returns null when any step fails,
    // which callers check at once. The pointer belongs with m_document, so a second call replaces
    // the document behind the first one.
    QQuickWindow* showWindow()
    {
        m_document = load(*m_engine, QStringLiteral("qrc:/qml/PreferencesWindow.qml"),
            { { QStringLiteral("main"), object(m_main.get()) },
                { QStringLiteral("samplesExporter"), object(&m_objects->exporter) } });
        QQuickWindow* w = m_document.window();
        // The document must load hidden; a window that shows itself on loading counts as a
        // failure.
        if (!w || w->isVisible())
            return nullptr;
        m_main->setProperty("enabledActions", false);
        return showAndActivate(w) ? w : nullptr;
    }

    QTranslator m_translator;
    // Hands the document to the caller instead of storing it in m_document, so several export
    // windows can exist beside the preferences window, each with its own list and exporter. The
    // windows are not shown here.
    LoadedDocument loadExportWindow(WindowObjects& objects)
    {
        return load(*m_engine, QStringLiteral("qrc:/qml/ExportWindow.qml"),
            { { QStringLiteral("main"), object(m_main.get()) },
                { QStringLiteral("sampleListModel"), object(&objects.list) },
                { QStringLiteral("samplesExporter"), object(&objects.exporter) } });
    }

    // Declared ahead of the document so that the engine would also be destroyed after it.
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<WindowObjects> m_objects;
    std::unique_ptr<QObject> m_main;
    LoadedDocument m_document;
};

// The colour dialog is a widget and needs a QApplication, which this macro creates when the test
// is built with Qt Widgets.
QTEST_MAIN(tst_PreferencesWindow)
#include "tst_preferenceswindow.moc"
