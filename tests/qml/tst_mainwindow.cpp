#include "AudioFixtures.h"
#include "DialogDriver.h"
#include "DrumLoops.h"
#include "LayoutCheck.h"
#include "LoadedAudio.h"
#include "QuickDriver.h"
#include "app/ProjectContext.h"
#include "app/QmlRegistration.h"
#include "app/Translations.h"
#include "app/WindowManager.h"
#include "core/data/AudioLoader.h"
#include "core/data/AudioModel.h"
#include "export/SamplesExporter.h"
#include "playback/PlayerModel.h"
#include "render/WaveformRendererInternal.h"
#include "samples/Sample.h"
#include "samples/SampleHistory.h"
#include "samples/SampleListModel.h"
#include "session/SessionManager.h"
#include "settings/OndrelleSettings.h"
#include "viewport/MusicGrid.h"
#include "viewport/ViewportModel.h"
#include "views/AudioView.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLocale>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>

namespace {
// What the view paints now, from the layer images it holds.
QImage paintedView(QQuickPaintedItem& view)
{
    QImage image(int(view.width()), int(view.height()), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    view.paint(&painter);
    return image;
}

// One of the objects of the window's project, as its document was given it.
template <typename T> T* projectObject(QQuickWindow* window, T* (ProjectContext::*object)())
{
    auto* project = window ? window->property("project").value<ProjectContext*>() : nullptr;
    return project ? (project->*object)() : nullptr;
}

// One main window with the native objects its document binds to.
struct MainWindow
{
    // Gone once the window is closed.
    QPointer<QQuickWindow> window;
    AudioLoader* loader = nullptr;
    AudioModel* audio = nullptr;
    PlayerModel* player = nullptr;
    SampleListModel* samples = nullptr;
    SessionManager* session = nullptr;

    QObject* child(const char* objectName) const
    {
        return window ? window->findChild<QObject*>(QLatin1String(objectName)) : nullptr;
    }
    bool isOpen(const char* popupName) const
    {
        QObject* popup = child(popupName);
        return popup && popup->property("visible").toBool();
    }
    bool click(QQuickItem* item) const
    {
        if (!item || !item->isVisible())
            return false;
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
        return true;
    }
    // Searches the visual tree: the items of menus and bars are not all QObject children.
    template <typename Match> static QQuickItem* findItem(QQuickItem* parent, const Match& match)
    {
        if (!parent)
            return nullptr;
        for (QQuickItem* item : parent->childItems()) {
            if (item->isVisible() && match(item))
                return item;
            if (QQuickItem* found = findItem(item, match))
                return found;
        }
        return nullptr;
    }
    static QQuickItem* findByText(QQuickItem* parent, const QString& text)
    {
        return findItem(parent,
            [&text](QQuickItem* item) { return item->property("text").toString() == text; });
    }
    // Clicks a dialog's footer button by its text, as the user would.
    bool clickButton(const char* popupName, const QString& text) const
    {
        QObject* popup = child(popupName);
        return click(
            findByText(popup ? popup->property("footer").value<QQuickItem*>() : nullptr, text));
    }
    QQuickItem* menuTitle(const char* menuName) const
    {
        QObject* menu = child(menuName);
        auto* bar = window->property("menuBar").value<QQuickItem*>();
        if (!menu || !bar)
            return nullptr;
        return findItem(bar,
            [menu](QQuickItem* item) { return item->property("menu").value<QObject*>() == menu; });
    }
    QPoint titleCentre(const char* menuName) const
    {
        QQuickItem* title = menuTitle(menuName);
        return title ? title->mapToScene(QPointF(title->width() / 2, title->height() / 2)).toPoint()
                     : QPoint(-1, -1);
    }
    // The pointer onto the title, then one click; true when that opened its menu.
    bool clickMenuTitle(const char* menuName) const
    {
        QObject* menu = child(menuName);
        QTest::mouseMove(window, titleCentre(menuName));
        return menu && click(menuTitle(menuName))
            && QTest::qWaitFor([menu] { return menu->property("opened").toBool(); }, 1000);
    }
    // Opens a menu from the menu bar and clicks one of its entries.
    bool clickMenuItem(const char* menuName, const QString& text) const
    {
        QObject* menu = child(menuName);
        auto* bar = window->property("menuBar").value<QQuickItem*>();
        if (!menu || !bar)
            return false;
        QQuickItem* title = findItem(bar,
            [menu](QQuickItem* item) { return item->property("menu").value<QObject*>() == menu; });
        if (!click(title) || !QTest::qWaitFor([menu] { return menu->property("opened").toBool(); }))
            return false;
        return click(findByText(menu->property("contentItem").value<QQuickItem*>(), text));
    }
};
// A track whose bars are known: drums at 126 BPM (a beat is exactly 21000 frames) after a
// lead-in of silence, so that no bar starts at frame 0.
constexpr qint64 DrumBeat = 21000;
constexpr qint64 DrumLead = 30000;
qint64 drumBar(int bar) { return DrumLead + bar * 4 * DrumBeat; }
} // namespace

class tst_MainWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A settings store of this process alone: the suite runs in parallel, and clearing a
        // shared store would pull preferences from under another test.
        QVERIFY(m_configDir.isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_configDir.path()));
        QVERIFY(OndrelleSettings::instance()->store()->fileName().startsWith(m_configDir.path()));
        // As start-up does: the catalogue of the system locale, if there is one.
        installTranslations(m_translator, m_pluralForms);
        registerQmlTypes();
        QCoreApplication::setApplicationVersion(QStringLiteral("1.0.1"));
        // One engine for the run, as in the program: the settings singleton is bound to the
        // first engine that reads it.
        m_engine.reset(new QQmlApplicationEngine);
        QVERIFY(m_dir.isValid());
        m_audioPath = m_dir.filePath(QStringLiteral("tone.wav"));
        const auto tone = AudioFixtures::sine(44100, 2, 44100 * 6, 440.0, 0.5f);
        QCOMPARE(
            AudioFixtures::write(m_audioPath, tone, SF_FORMAT_WAV | SF_FORMAT_FLOAT), QString());
    }

    void init()
    {
        OndrelleSettings::instance()->store()->clear();
        // The window's document must build and run without a single QML warning.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("qrc:/qml/")));
        m_manager.reset(new WindowManager(m_engine.get(), m_dir.path()));
    }

    void cleanup()
    {
        // Objects the test left for deferred deletion go first, as the event loop would have
        // taken them: Qt 6.4 can deliver a child's pending deletion after its parent's.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Only the main windows: each one takes its own dialogs and tool windows with it.
        QList<QPointer<QQuickWindow>> windows;
        // All windows are gathered before the first one is deleted, since deleting a window takes
        // its project along and so would disturb a loop over projects(). The QPointer turns null
        // if a window disappears together with another, and deleting a null pointer does nothing.
        for (ProjectContext* project : m_manager->projects())
            windows.append(qobject_cast<QQuickWindow*>(project->parent()));
        for (const QPointer<QQuickWindow>& window : windows)
            delete window.data();
        // Destroying the windows can post further deferred deletions. They are delivered here,
        // while the manager those objects may refer to still exists.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_manager.reset();
    }

    // By now cleanup() has removed the last windows, so no window outlives the engine that built
    // its document.
    void cleanupTestCase() { m_engine.reset(); }

    void emptyWindowDisablesContentAndAudioMenus()
    {
        const MainWindow w = openWindow();
        QVERIFY(w.window);
        QVERIFY(!w.child("content")->property("enabled").toBool());
        // The menu's name is the failure message, as the line number alone would not tell which
        // round of the loop failed.
        for (const char* menu : { "playbackMenu", "sampleMenu", "viewMenu" })
            QVERIFY2(!w.child(menu)->property("enabled").toBool(), menu);
        for (const char* menu : { "fileMenu", "helpMenu" })
            QVERIFY2(w.child(menu)->property("enabled").toBool(), menu);
        QCOMPARE(w.window->title(), QStringLiteral("Ondrelle (New Session)"));

        // Audio shortcuts do nothing without audio.
        QTest::keyClick(w.window, Qt::Key_A);
        QCOMPARE(w.samples->rowCount(), 0);
    }

    void shortcutsDriveTheLoadedWindow()
    {
        const MainWindow w = openLoadedWindow();
        QVERIFY(w.window);
        QVERIFY(w.child("content")->property("enabled").toBool());
        QVERIFY(w.child("playbackMenu")->property("enabled").toBool());

        QVERIFY2(!w.child("loopGroup")->property("enabled").toBool(), "no region, no loop switch");

        w.player->setPosition(44100);
        QTest::keyClick(w.window, Qt::Key_A);
        QCOMPARE(w.samples->rowCount(), 1);
        QVERIFY(w.samples->selectedSample());
        QCOMPARE(w.samples->selectedSample()->start(), qint64(44100));
        QVERIFY(w.child("loopGroup")->property("enabled").toBool());

        // Selecting the new region loops over it; "L" turns that off and on again.
        QCOMPARE(w.player->isLooping(), true);
        QTest::keyClick(w.window, Qt::Key_L);
        QCOMPARE(w.player->isLooping(), false);
        QTest::keyClick(w.window, Qt::Key_L);
        QCOMPARE(w.player->isLooping(), true);

        const qint64 from = 2 * 44100;
        w.player->setPosition(from);
        QTest::keyClick(w.window, Qt::Key_Right);
        QCOMPARE(w.player->position(), from + 22050);
        QTest::keyClick(w.window, Qt::Key_Left);
        QCOMPARE(w.player->position(), from);
        QTest::keyClick(w.window, Qt::Key_Right, Qt::ControlModifier);
        QCOMPARE(w.player->position(), from + 2 * 44100);
        QTest::keyClick(w.window, Qt::Key_Left, Qt::ControlModifier);
        QCOMPARE(w.player->position(), from);
    }

    // The editor, the loop and the export all see the same region: one that ends with the audio.
    void regionAddedNearTheEndStaysInsideTheAudio()
    {
        const MainWindow w = openLoadedWindow();
        QVERIFY(w.window);
        const qint64 length = w.audio->frameCount();
        w.player->setPosition(length - 4410);
        QTest::keyClick(w.window, Qt::Key_A);
        QCOMPARE(w.samples->rowCount(), 1);
        const Sample* added = w.samples->selectedSample();
        QVERIFY2(added->end() <= length, qPrintable(QString::number(added->end())));
        QVERIFY(added->duration() >= Sample::MinimumDuration);
        // Its tempo rules round it up past what remains, so it starts earlier instead.
        QVERIFY(added->start() < length - 4410);
    }

    // After Return or Escape in a field of the editor, the window's single-key shortcuts work
    // again instead of typing into the field.
    void returnAndEscapeGiveTheKeysBack_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("typed");
        QTest::newRow("name, Return") << "nameField" << int(Qt::Key_Return) << "kick";
        QTest::newRow("name, Escape") << "nameField" << int(Qt::Key_Escape) << "kick";
        QTest::newRow("start, Return") << "startField" << int(Qt::Key_Return) << "0000010";
        QTest::newRow("start, Escape") << "startField" << int(Qt::Key_Escape) << "0000010";
    }

    void returnAndEscapeGiveTheKeysBack()
    {
        QFETCH(QString, field);
        QFETCH(int, key);
        QFETCH(QString, typed);
        const MainWindow w = openLoadedWindow();
        QVERIFY(w.window);
        QTest::keyClick(w.window, Qt::Key_A);
        QVERIFY(w.samples->selectedSample());
        QQuickItem* input = QuickDriver::findItem(w.window->contentItem(), field);
        QVERIFY(QuickDriver::click(input));
        QVERIFY(input->hasActiveFocus());
        if (field == QLatin1String("nameField")) {
            QTest::keyClick(w.window, Qt::Key_A, Qt::ControlModifier);
            QuickDriver::typeText(w.window, typed);
            QCOMPARE(w.samples->selectedSample()->name(), typed);
        } else {
            QTest::keyClick(w.window, Qt::Key_Home);
            QuickDriver::typeText(w.window, typed);
        }
        QTest::keyClick(w.window, Qt::Key(key));
        QVERIFY(!input->hasActiveFocus());

        const qint64 looping = w.player->isLooping();
        const QString name = w.samples->selectedSample()->name();
        QTest::keyClick(w.window, Qt::Key_L);
        QCOMPARE(w.player->isLooping(), 1 - looping);
        QCOMPARE(w.samples->selectedSample()->name(), name);
        if (field == QLatin1String("startField"))
            QCOMPARE(w.samples->selectedSample()->start(), key == Qt::Key_Return ? 441 : 0);
    }

    // Home and End take the playhead, and the view with it, to either end of the audio.
    void homeAndEndMoveThePlayhead()
    {
        const MainWindow w = openLoadedWindow();
        QVERIFY(w.window);
        auto* viewport = projectObject(w.window, &ProjectContext::viewportModel);
        QVERIFY(viewport);
        QTest::keyClick(w.window, Qt::Key_Plus, Qt::ControlModifier);
        QTest::keyClick(w.window, Qt::Key_Plus, Qt::ControlModifier);
        QTest::keyClick(w.window, Qt::Key_End);
        QTRY_VERIFY(w.player->position() >= w.audio->frameCount() - 1);
        QTRY_VERIFY(viewport->viewStart() > 0);
        QTest::keyClick(w.window, Qt::Key_Home);
        QTRY_COMPARE(w.player->position(), qint64(0));
        QTRY_COMPARE(viewport->viewStart(), qint64(0));
    }

    // The menus show the keys of their entries; the zoom keys work with and without Shift.
    void menusShowShortcutsAndZoomKeysWork()
    {
        const MainWindow w = openLoadedWindow();
        QVERIFY(w.window);
        auto* viewport = projectObject(w.window, &ProjectContext::viewportModel);
        QVERIFY(viewport);
        const int whole = viewport->framesPerPixelExp();
        QTest::keyClick(w.window, Qt::Key_Equal, Qt::ControlModifier);
        QTRY_COMPARE(viewport->framesPerPixelExp(), whole - 1);
        QTest::keyClick(w.window, Qt::Key_Plus, Qt::ControlModifier);
        QTRY_COMPARE(viewport->framesPerPixelExp(), whole - 2);
        QTest::keyClick(w.window, Qt::Key_Minus, Qt::ControlModifier);
        QTRY_COMPARE(viewport->framesPerPixelExp(), whole - 1);
        QTest::keyClick(w.window, Qt::Key_0, Qt::ControlModifier);
        QTRY_COMPARE(viewport->framesPerPixelExp(), whole);

        QObject* menu = w.child("viewMenu");
        auto* bar = w.window->property("menuBar").value<QQuickItem*>();
        QQuickItem* title = MainWindow::findItem(bar,
            [menu](QQuickItem* item) { return item->property("menu").value<QObject*>() == menu; });
        QVERIFY(w.click(title));
        QTRY_VERIFY(menu->property("opened").toBool());
        auto* content = menu->property("contentItem").value<QQuickItem*>();
        for (const char* keys : { "Ctrl++", "Ctrl+-", "Ctrl+0", "Home", "End" }) {
            const QString shown
                = QKeySequence(QLatin1String(keys)).toString(QKeySequence::NativeText);
            QVERIFY2(MainWindow::findByText(content, shown), keys);
        }
        QTest::keyClick(w.window, Qt::Key_Escape);
    }

    // Every entry with keys shows them, the platform's standard keys (New, Open, Save, Quit,
    // Undo...) as the platform writes them, which a QML Shortcut cannot tell.
    void fileAndEditMenusShowEveryEntrysKeys_data()
    {
        QTest::addColumn<QString>("menuName");
        // The values of QKeySequence::StandardKey kept as plain ints, the form in which a QML
        // action holds such a key as well.
        QTest::addColumn<QList<int>>("standardKeys");
        QTest::addColumn<QStringList>("writtenKeys");
        // The standard keys are looked up on the platform the test runs on. The keys in the second
        // list are fixed and must appear everywhere, only written in the platform's notation.
        QTest::newRow("file") << QStringLiteral("fileMenu")
                              << QList<int> { QKeySequence::New, QKeySequence::Open,
                                     QKeySequence::Save, QKeySequence::Quit }
                              << QStringList { QStringLiteral("Ctrl+I") };
        QTest::newRow("edit") << QStringLiteral("editMenu") << QList<int> { QKeySequence::Undo }
                              << QStringList { QStringLiteral("Ctrl+Shift+Z") };
    }

    void fileAndEditMenusShowEveryEntrysKeys()
    {
        QFETCH(QString, menuName);
        QFETCH(QList<int>, standardKeys);
        QFETCH(QStringList, writtenKeys);
        const MainWindow w = openLoadedWindow();
        QVERIFY(w.window);
        QObject* menu = w.child(menuName.toLatin1().constData());
        QVERIFY(menu);
        auto* bar = w.window->property("menuBar").value<QQuickItem*>();
        QQuickItem* title = MainWindow::findItem(bar,
            [menu](QQuickItem* item) { return item->property("menu").value<QObject*>() == menu; });
        QVERIFY(w.click(title));
        QTRY_VERIFY(menu->property("opened").toBool());

        QStringList shown;
        int withKeys = 0;
        // Goes through the menu's entries by index, so that an entry added later is checked too
        // without being named here.
        const int count = menu->property("count").toInt();
        for (int i = 0; i < count; ++i) {
            QQuickItem* entry = nullptr;
            QVERIFY(QMetaObject::invokeMethod(
                menu, "itemAt", Q_RETURN_ARG(QQuickItem*, entry), Q_ARG(int, i)));
            // Separators and other entries that carry no action have no shortcut to compare and
            // are passed over.
            auto* action = entry ? entry->property("action").value<QObject*>() : nullptr;
            if (!action)
                continue;
            // An action's shortcut is either a string such as "Ctrl+I" or the number of a standard
            // key. A string stands for one sequence, whereas a standard key can have several
            // bindings or, on some platforms, none.
            const QVariant keys = action->property("shortcut");
            QStringList expected;
            if (keys.typeId() == QMetaType::QString) {
                if (!keys.toString().isEmpty())
                    expected << QKeySequence(keys.toString()).toString(QKeySequence::NativeText);
            } else if (keys.isValid() && !keys.isNull()) {
                const auto bindings = QKeySequence::keyBindings(
                    static_cast<QKeySequence::StandardKey>(keys.toInt()));
                for (const QKeySequence& binding : bindings)
                    expected << binding.toString(QKeySequence::NativeText);
            }
            const QString label = action->property("text").toString();
            QQuickItem* text = QuickDriver::findItem(entry, QStringLiteral("shortcutText"));
            // Nothing to show: the entry has no shortcut or the platform binds no key to it. The
            // key label must then be hidden or absent, so that no empty or made-up key appears
            // beside the entry.
            if (expected.isEmpty()) {
                QVERIFY2(!text || !text->isVisible(), qPrintable(label));
                continue;
            }
            ++withKeys;
            QVERIFY2(text && text->isVisible(), qPrintable(label));
            const QString keyText = text->property("text").toString();
            // For a standard key with several bindings any one of them passes here. The stricter
            // check, that the first binding is shown, follows below for the keys listed in the
            // data.
            QVERIFY2(
                expected.contains(keyText), qPrintable(label + QStringLiteral(": ") + keyText));
            shown << keyText;
        }
        // The entries named here are among them, whenever the platform binds the key at all.
        QStringList mustShow;
        for (const QString& keys : writtenKeys)
            mustShow << QKeySequence(keys).toString(QKeySequence::NativeText);
        // A standard key without a binding on this platform is left out, since the menu cannot
        // show it. Otherwise the platform's first binding is the one the menu must show.
        for (int key : standardKeys) {
            const auto bindings
                = QKeySequence::keyBindings(static_cast<QKeySequence::StandardKey>(key));
            if (!bindings.isEmpty())
                mustShow << bindings.first().toString(QKeySequence::NativeText);
        }
        // Guards against a loop that found too few entries with keys, which would make the checks
        // inside it pass without having tested much.
        QVERIFY(withKeys >= mustShow.size());
        for (const QString& keys : mustShow)
            QVERIFY2(shown.contains(keys), qPrintable(keys));
        QTest::keyClick(w.window, Qt::Key_Escape);
    }

    // At its default size, with a region selected so the editor panel shows, the window and
    // each of its dialogs show everything whole, in the language of the system.
    void windowAndDialogsFitAtTheDefaultSize_data()
    {
        QTest::addColumn<QString>("popupName");
        // An empty name stands for the window on its own, with no dialog opened over it.
        QTest::newRow("window") << QString();
        for (const char* popup : { "aboutDialog", "errorDialog", "closeDialog", "quitDialog",
                 "importDialog", "loadingDialog" })
            QTest::newRow(popup) << QString::fromLatin1(popup);
    }

    void windowAndDialogsFitAtTheDefaultSize()
    {
        QFETCH(QString, popupName);
        const MainWindow w = openLoadedWindow();
        QVERIFY(w.window);
        QTest::keyClick(w.window, Qt::Key_A);
        QVERIFY(w.samples->selectedSample());
        // The editor panel appears a moment after the region is selected, so the measurement has
        // to wait until its name field is visible.
        QTRY_VERIFY(QuickDriver::findItem(w.window, "nameField")
            && QuickDriver::findItem(w.window, "nameField")->isVisible());
        if (!popupName.isEmpty()) {
            QObject* popup = w.child(popupName.toLatin1().constData());
            QVERIFY(popup);
            // The error dialog has no text until something fails. It gets a message of realistic
            // length here, as an empty dialog would say nothing about whether the text fits.
            if (popupName == QLatin1String("errorDialog"))
                popup->setProperty("text",
                    QStringLiteral("Could not open tone.wav: the file is not an audio file."));
            QVERIFY(QMetaObject::invokeMethod(popup, "open"));
            QTRY_VERIFY(popup->property("opened").toBool());
        }
        // Gives the layouts a short time to settle after the last change of size, because the
        // check reads the geometry exactly as it stands at that moment.
        QTest::qWait(50);
        // Each problem found is one string, and all of them go into the failure message together,
        // one per line.
        const QStringList problems = LayoutCheck::problems(w.window);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
    }

    // Every menu is as wide as its widest entry with its keys, the steps' long names and the
    // French texts included: no text runs under another or past the menu's edge.
    void menusFitTheirWidestEntry()
    {
        const MainWindow w = openLoadedWindow();
        QVERIFY(w.window);
        auto* history = projectObject(w.window, &ProjectContext::sampleHistory);
        QVERIFY(history);
        QTest::keyClick(w.window, Qt::Key_A);
        w.player->setPosition(3 * 44100);
        QTest::keyClick(w.window, Qt::Key_A);
        QCOMPARE(w.samples->rowCount(), 2);
        for (int row = 0; row < 2; ++row) {
            w.samples->sampleAt(row)->setBeatCount(3.0);
            history->commit();
        }
        QTest::keyClick(w.window, Qt::Key_Z, Qt::ControlModifier);
        // "Undo Change Beats of Sample 1", "Redo Change Beats of Sample 2".
        QVERIFY2(history->undoText().size() > 25, qPrintable(history->undoText()));
        QVERIFY2(history->redoText().size() > 25, qPrintable(history->redoText()));

        for (const char* name :
            { "fileMenu", "editMenu", "playbackMenu", "sampleMenu", "viewMenu", "helpMenu" }) {
            QObject* menu = w.child(name);
            QVERIFY2(w.clickMenuTitle(name), name);
            auto* content = menu->property("contentItem").value<QQuickItem*>();
            QVERIFY(content);
            QTest::qWait(20);
            const int count = menu->property("count").toInt();
            for (int i = 0; i < count; ++i) {
                QQuickItem* entry = nullptr;
                QVERIFY(QMetaObject::invokeMethod(
                    menu, "itemAt", Q_RETURN_ARG(QQuickItem*, entry), Q_ARG(int, i)));
                const QStringList problems = LayoutCheck::problems(entry, content);
                QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
                // The entry's text ends before its keys begin.
                QQuickItem* keys = QuickDriver::findItem(entry, QStringLiteral("shortcutText"));
                QQuickItem* label = QuickDriver::findItem(entry, QStringLiteral("entryText"));
                if (!keys || !keys->isVisible() || !label)
                    continue;
                const QRectF text = label->mapRectToScene(
                    QRectF(0, 0, label->property("contentWidth").toReal(), label->height()));
                const QRectF keysAt
                    = keys->mapRectToScene(QRectF(0, 0, keys->width(), keys->height()));
                QVERIFY2(text.right() < keysAt.left(), qPrintable(QuickDriver::text(label)));
            }
            QTest::keyClick(w.window, Qt::Key_Escape);
            QTRY_VERIFY(!menu->property("visible").toBool());
        }
    }

    // A click on a title opens its menu, also right after Escape closed it; moving the pointer
    // from an open menu's title to another title opens that one instead; a click on the open
    // menu's title closes it.
    void menuTitlesOpenWithOneClick()
    {
        const MainWindow w = openLoadedWindow();
        QVERIFY(w.window);
        QObject* file = w.child("fileMenu");
        QObject* edit = w.child("editMenu");
        QObject* view = w.child("viewMenu");
        const auto opened = [](QObject* menu) { return menu->property("opened").toBool(); };
        const auto shut = [](QObject* menu) { return !menu->property("visible").toBool(); };

        for (int round = 0; round < 2; ++round) {
            QVERIFY(w.clickMenuTitle("fileMenu"));
            QTest::keyClick(w.window, Qt::Key_Escape);
            QTRY_VERIFY(shut(file));
        }
        QVERIFY(w.clickMenuTitle("fileMenu"));

        // Sideways along the bar, as a hand moves: every title on the way opens its menu.
        const QPoint from = w.titleCentre("fileMenu");
        const QPoint to = w.titleCentre("viewMenu");
        for (int x = from.x(); x <= to.x(); x += 4)
            QTest::mouseMove(w.window, QPoint(x, from.y()));
        QTRY_VERIFY(opened(view));
        QVERIFY(shut(file));
        QVERIFY(shut(edit));
        // Each menu opens under its own title.
        const auto underItsTitle = [&w](const char* menuName) {
            const auto* content = w.child(menuName)->property("contentItem").value<QQuickItem*>();
            const QQuickItem* title = w.menuTitle(menuName);
            if (!content || !title)
                return QStringLiteral("no menu or title");
            const qreal menuX = content->mapToScene(QPointF()).x();
            const qreal titleX = title->mapToScene(QPointF()).x();
            return std::abs(menuX - titleX) <= 8
                ? QString()
                : QStringLiteral("menu at %1, title at %2").arg(menuX).arg(titleX);
        };
        QCOMPARE(underItsTitle("viewMenu"), QString());
        for (int x = to.x(); x >= w.titleCentre("editMenu").x(); x -= 4)
            QTest::mouseMove(w.window, QPoint(x, from.y()));
        QTRY_VERIFY(opened(edit));
        QVERIFY(shut(view));
        QCOMPARE(underItsTitle("editMenu"), QString());

        QTest::mouseClick(w.window, Qt::LeftButton, {}, w.titleCentre("editMenu"));
        QTRY_VERIFY(shut(edit));
        QTest::qWait(50);
        QVERIFY(shut(edit));
        // Closed, the bar opens nothing on a mere hover.
        QTest::mouseMove(w.window, w.titleCentre("fileMenu"));
        QTest::qWait(50);
        QVERIFY(shut(file));
        QVERIFY(w.clickMenuTitle("fileMenu"));
        // A click elsewhere in the window closes the menu.
        QTest::mouseClick(
            w.window, Qt::LeftButton, {}, QPoint(w.window->width() / 2, w.window->height() / 2));
        QTRY_VERIFY(shut(file));
        QTest::keyClick(w.window, Qt::Key_F, Qt::AltModifier);
        QTRY_VERIFY(opened(file));
    }

    // The empty window says how to start where the waveform will be, in the language of the
    // system, and lists the files opened last; one click opens one as File > Open Recent does.
    void emptyWindowShowsHowToStart()
    {
        const QString other = m_dir.filePath(u"loop one.wav"_qs);
        QCOMPARE(AudioFixtures::write(other, AudioFixtures::sine(44100, 2, 4410, 220.0, 0.5f),
                     SF_FORMAT_WAV | SF_FORMAT_PCM_16),
            QString());
        OndrelleSettings::instance()->store()->setValue(
            u"history/recentFiles"_qs, QStringList { other, m_audioPath });
        const MainWindow w = openWindow();
        QVERIFY(w.window);
        QQuickItem* hint = QuickDriver::findItem(w.window, "startHint");
        QVERIFY(hint && hint->isVisible());
        const bool french = QLocale::system().name() == QLatin1String("fr_FR");
        QCOMPARE(QuickDriver::text(QuickDriver::findItem(w.window, "startText")),
            french ? u"Importez un fichier audio (Ctrl+I) ou déposez-en un ici"_qs
                   : u"Import audio (Ctrl+I) or drop a file here"_qs);
        auto* view = qobject_cast<QQuickItem*>(w.child("audioView"));
        const QRectF viewArea = view->mapRectToScene(QRectF(0, 0, view->width(), view->height()));
        QVERIFY(
            viewArea.contains(hint->mapRectToScene(QRectF(0, 0, hint->width(), hint->height()))));
        const QStringList problems = LayoutCheck::problems(w.window);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));

        const QList<QQuickItem*> entries = QuickDriver::rows(w.window, "startRecentFile");
        QCOMPARE(entries.size(), 2);
        QCOMPARE(QuickDriver::text(entries.at(0)), u"loop one.wav"_qs);
        QCOMPARE(QuickDriver::text(entries.at(1)), u"tone.wav"_qs);
        QVERIFY(QuickDriver::click(entries.at(1)));
        QTRY_VERIFY_WITH_TIMEOUT(w.audio->isAudioLoaded(), 20000);
        QCOMPARE(w.audio->filename(), m_audioPath);
        QTRY_VERIFY(!hint->isVisible());
        QVERIFY(QFile::remove(other));
    }

    // A mono file is drawn as one lane over the whole height, marked Mono, never as a full
    // left lane over a flat right one.
    void monoFileShowsOneLane()
    {
        const QString mono = m_dir.filePath(u"mono.wav"_qs);
        QCOMPARE(AudioFixtures::write(mono, AudioFixtures::sine(44100, 1, 44100 * 2, 3.0, 0.9f),
                     SF_FORMAT_WAV | SF_FORMAT_FLOAT),
            QString());
        const MainWindow w = openWindow();
        QVERIFY(w.window);
        auto* view = qobject_cast<AudioView*>(w.child("audioView"));
        QVERIFY(view);
        const auto drawn = [&](const QString& path) {
            if (!loadInto(w, path))
                return QImage();
            const bool current = QTest::qWaitFor([view] {
                const auto drawn = view->waveformLayer().snapshot();
                const auto wanted = view->waveformRequest();
                return drawn.valid && drawn.context.leftBlock == wanted.leftBlock
                    && drawn.context.rect == wanted.rect
                    && drawn.context.framesPerPixelExp == wanted.framesPerPixelExp;
            });
            return current ? paintedView(*view) : QImage();
        };
        // Waveform pixels in rows between the centre line and where a right lane's centre
        // would be: a stereo drawing leaves them empty for a silent right channel. The
        // playhead stands in the first columns.
        const QRgb base = view->waveformRequest().baseColor.rgb();
        const auto lowerHalfInk = [base](const QImage& image) {
            int ink = 0;
            const int h = image.height();
            for (int y = h / 2 + h / 16; y < 3 * h / 4 - 4; ++y) {
                for (int x = 3; x < image.width(); x += 3)
                    ink += image.pixel(x, y) != base;
            }
            return ink;
        };
        // Text in the top right corner, where the note stands.
        const auto cornerInk = [base](const QImage& image) {
            int ink = 0;
            for (int y = 3; y < 20; ++y) {
                for (int x = image.width() - 60; x < image.width() - 3; ++x)
                    ink += qGray(image.pixel(x, y)) < qGray(base) - 100;
            }
            return ink;
        };
        const QImage one = drawn(mono);
        QVERIFY(!one.isNull());
        QVERIFY(view->waveformRequest().mono);
        QVERIFY2(lowerHalfInk(one) > 50, qPrintable(QString::number(lowerHalfInk(one))));
        QVERIFY(cornerInk(one) > 10);

        const QString silentRight = m_dir.filePath(u"left only.wav"_qs);
        AudioFixtures::Signal stereo = AudioFixtures::sine(44100, 2, 44100 * 2, 3.0, 0.9f);
        for (qsizetype i = 1; i < stereo.interleaved.size(); i += 2)
            stereo.interleaved[i] = 0.0f;
        QCOMPARE(
            AudioFixtures::write(silentRight, stereo, SF_FORMAT_WAV | SF_FORMAT_FLOAT), QString());
        const QImage two = drawn(silentRight);
        QVERIFY(!two.isNull());
        QVERIFY(!view->waveformRequest().mono);
        QCOMPARE(lowerHalfInk(two), 0);
        QCOMPARE(cornerInk(two), 0);
    }

    // The selected region's name is on the waveform whatever its width; another region too
    // narrow for its name offers it on hover.
    void regionNamesOnTheWaveform()
    {
        const MainWindow w = openLoadedWindow();
        QVERIFY(w.window);
        auto* view = qobject_cast<AudioView*>(w.child("audioView"));
        auto* viewport = projectObject(w.window, &ProjectContext::viewportModel);
        QVERIFY(view && viewport);
        w.player->setPosition(44100);
        QTest::keyClick(w.window, Qt::Key_A);
        Sample* narrow = w.samples->selectedSample();
        QVERIFY(narrow);
        narrow->setDurationMode(Sample::FreeDuration);
        narrow->setDuration(Sample::MinimumDuration);
        w.player->setPosition(3 * 44100);
        QTest::keyClick(w.window, Qt::Key_A);
        QCOMPARE(w.samples->rowCount(), 2);

        const QFontMetrics metrics(QGuiApplication::font());
        const auto nameInk = [&](const Sample* sample) {
            const QRect box = WaveformRendererInternal::selectedNameBox(
                view->waveformRequest(), sample->start(), sample->end(), sample->name(), metrics);
            if (box.isEmpty())
                return -1;
            const QImage image = paintedView(*view).copy(box);
            const QRgb dark = view->waveformRequest().textColor.rgb();
            int ink = 0;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x)
                    ink += qAbs(qGray(image.pixel(x, y)) - qGray(dark)) < 60;
            }
            return ink;
        };
        QVERIFY2(nameInk(w.samples->selectedSample()) > 20,
            qPrintable(QString::number(nameInk(w.samples->selectedSample()))));
        // Selected, the narrow one shows its whole name too, beside it.
        w.samples->setSelectedIndex(0);
        QTest::keyClick(w.window, Qt::Key_0, Qt::ControlModifier);
        QVERIFY(viewport->frameToPixel(narrow->end()) - viewport->frameToPixel(narrow->start())
            < metrics.horizontalAdvance(narrow->name()));
        QVERIFY(nameInk(narrow) > 20);

        // Not selected, it is too narrow for its name, which shows when the pointer is on it.
        w.samples->setSelectedIndex(1);
        QTest::keyClick(w.window, Qt::Key_0, Qt::ControlModifier);
        QCOMPARE(view->property("toolTipText").toString(), QString());
        const QPoint onNarrow
            = view->mapToScene(QPointF(viewport->frameToPixel(narrow->start()), view->height() / 2))
                  .toPoint();
        QTest::mouseMove(w.window, onNarrow);
        QTRY_COMPARE(view->property("toolTipText").toString(), narrow->name());
        QTest::mouseMove(
            w.window, view->mapToScene(QPointF(view->width() - 5, view->height() / 2)).toPoint());
        QTRY_COMPARE(view->property("toolTipText").toString(), QString());
    }

    void spaceTogglesPlayback()
    {
        // Playback only starts where there is a sound server to play to. Without one the test is
        // skipped, so that a missing device is not mistaken for a broken shortcut.
        if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))
            QSKIP("needs the suite's private audio server (scripts/test)");
        const MainWindow w = openLoadedWindow();
        QVERIFY(w.window);
        QTest::keyClick(w.window, Qt::Key_Space);
        QTRY_VERIFY(w.player->isPlaying());
        QTest::keyClick(w.window, Qt::Key_Space);
        QTRY_VERIFY(!w.player->isPlaying());
    }

    void dirtyWindowRefusesToCloseUntilConfirmed()
    {
        const MainWindow w = openLoadedWindow();
        QVERIFY(w.window);
        w.samples->addSample(0);
        QTRY_VERIFY(w.session->isDirty());

        QVERIFY(!w.window->close());
        QVERIFY(w.window->isVisible());
        QTRY_VERIFY(w.isOpen("closeDialog"));

        QVERIFY(w.clickButton("closeDialog", QStringLiteral("Discard")));
        QTRY_VERIFY(!w.window);
    }

    // A closed window goes with its audio and regions: quitting from another window asks
    // nothing about work discarded there.
    void closedWindowLeavesNothingBehind()
    {
        const MainWindow kept = openWindow();
        QVERIFY(kept.window);
        const MainWindow closed = openLoadedWindow();
        QVERIFY(closed.window);
        const QPointer<AudioModel> audio(closed.audio);
        closed.samples->addSample(0);
        QTRY_VERIFY(closed.session->isDirty());
        QVERIFY(!closed.window->close());
        QTRY_VERIFY(closed.isOpen("closeDialog"));
        QVERIFY(closed.clickButton("closeDialog", QStringLiteral("Discard")));
        QTRY_VERIFY(!closed.window);
        QTRY_VERIFY(!audio);
        QCOMPARE(m_manager->windowCount(), 1);

        QSignalSpy quitting(m_manager.get(), &WindowManager::appForceQuitting);
        QVERIFY(kept.clickMenuItem("fileMenu", QStringLiteral("Quit")));
        QCOMPARE(quitting.count(), 1);
        QTRY_VERIFY(!kept.window);
    }

    // Save in the close confirmation saves first, through the dialog for a session never
    // saved, and closes only once the save succeeded.
    void closeConfirmationSavesFirst()
    {
        const MainWindow w = openLoadedWindow();
        QVERIFY(w.window);
        w.samples->addSample(0);
        QTRY_VERIFY(w.session->isDirty());

        // Abandoning the save dialog keeps the window and its work.
        QVERIFY(!w.window->close());
        QTRY_VERIFY(w.isOpen("closeDialog"));
        QVERIFY(w.clickButton("closeDialog", QStringLiteral("Save")));
        QFileDialog* dialog = DialogDriver::shownFileDialog(w.child("saveDialog"));
        QVERIFY(dialog);
        QTest::keyClick(dialog, Qt::Key_Escape);
        QVERIFY(DialogDriver::waitUntilClosed(w.child("saveDialog")));
        QVERIFY(w.window->isVisible());
        QVERIFY(w.session->isDirty());

        QVERIFY(!w.window->close());
        QTRY_VERIFY(w.isOpen("closeDialog"));
        QVERIFY(w.clickButton("closeDialog", QStringLiteral("Save")));
        dialog = DialogDriver::shownFileDialog(w.child("saveDialog"));
        QVERIFY(DialogDriver::typeName(dialog, QStringLiteral("closing")));
        QVERIFY(DialogDriver::clickAccept(dialog));
        // Closed, and so gone, only once the save succeeded.
        QTRY_VERIFY(!w.window);
        QVERIFY(QFile::exists(m_dir.filePath(QStringLiteral("closing.odr"))));
        QVERIFY(QFile::remove(m_dir.filePath(QStringLiteral("closing.odr"))));
    }

    void quitAsksOnlyWhenSomethingIsUnsaved()
    {
        const MainWindow clean = openWindow();
        QVERIFY(clean.window);
        QSignalSpy quitting(m_manager.get(), &WindowManager::appForceQuitting);
        // Through the menu: some platforms bind no key to the standard Quit shortcut.
        QVERIFY(clean.clickMenuItem("fileMenu", QStringLiteral("Quit")));
        QCOMPARE(quitting.count(), 1);
        QTRY_VERIFY(!clean.window);

        const MainWindow dirty = openLoadedWindow();
        QVERIFY(dirty.window);
        dirty.samples->addSample(0);
        QVERIFY(dirty.clickMenuItem("fileMenu", QStringLiteral("Quit")));
        QTRY_VERIFY(dirty.isOpen("quitDialog"));
        QCOMPARE(quitting.count(), 1);
        QVERIFY(dirty.window->isVisible());

        QVERIFY(dirty.clickButton("quitDialog", QStringLiteral("Quit Application")));
        QCOMPARE(quitting.count(), 2);
        QTRY_VERIFY(!dirty.window);
    }

    // Save in the quit confirmation saves every window with unsaved work, a window never
    // saved through its own save dialog, and quits only once all of them succeeded.
    void quitConfirmationSavesEveryWindowFirst()
    {
        const MainWindow named = openLoadedWindow();
        QVERIFY(named.window);
        const QString namedPath = m_dir.filePath(QStringLiteral("named.odr"));
        named.samples->addSample(0);
        named.session->saveSession(QUrl::fromLocalFile(namedPath));
        QTRY_VERIFY(!named.session->isDirty());
        named.samples->addSample(2000);
        QTRY_VERIFY(named.session->isDirty());
        const MainWindow fresh = openLoadedWindow();
        QVERIFY(fresh.window);
        fresh.samples->addSample(0);
        QSignalSpy quitting(m_manager.get(), &WindowManager::appForceQuitting);

        // Abandoning the second window's save dialog calls the quit off; the first is saved.
        QVERIFY(fresh.clickMenuItem("fileMenu", QStringLiteral("Quit")));
        QTRY_VERIFY(fresh.isOpen("quitDialog"));
        QVERIFY(fresh.clickButton("quitDialog", QStringLiteral("Save")));
        QFileDialog* dialog = DialogDriver::shownFileDialog(fresh.child("saveDialog"));
        QVERIFY(dialog);
        QVERIFY(!named.session->isDirty());
        QTest::keyClick(dialog, Qt::Key_Escape);
        QVERIFY(DialogDriver::waitUntilClosed(fresh.child("saveDialog")));
        QCOMPARE(quitting.count(), 0);
        QVERIFY(fresh.window->isVisible());
        QVERIFY(named.window->isVisible());
        QVERIFY(fresh.session->isDirty());

        QVERIFY(fresh.clickMenuItem("fileMenu", QStringLiteral("Quit")));
        QTRY_VERIFY(fresh.isOpen("quitDialog"));
        QVERIFY(fresh.clickButton("quitDialog", QStringLiteral("Save")));
        dialog = DialogDriver::shownFileDialog(fresh.child("saveDialog"));
        QVERIFY(DialogDriver::typeName(dialog, QStringLiteral("quitting")));
        QVERIFY(DialogDriver::clickAccept(dialog));
        QTRY_COMPARE(quitting.count(), 1);
        QTRY_VERIFY(!fresh.window);
        QTRY_VERIFY(!named.window);
        const QString freshPath = m_dir.filePath(QStringLiteral("quitting.odr"));
        QVERIFY(QFile::exists(freshPath));
        QVERIFY(QFile::remove(freshPath));
        QVERIFY(QFile::remove(namedPath));
    }

    // Quitting while an export runs asks in the export window, stops the export, waits for
    // its end and then quits: the files already written stay, nothing half-written is left.
    void quitDuringAnExportStopsItFirst()
    {
        const MainWindow w = openLoadedWindow();
        QVERIFY(w.window);
        QTemporaryDir out;
        QVERIFY(out.isValid());
        auto* exporter = projectObject(w.window, &ProjectContext::samplesExporter);
        QVERIFY(exporter);
        LoadedAudio::fillConstant(*w.audio, m_audioPath, 44100, 190 * 44100);
        for (int i = 0; i < 2; ++i) {
            w.samples->addSample(i * 44100);
            Sample* sample = w.samples->sampleAt(i);
            sample->setDurationMode(Sample::FreeDuration);
            sample->setDuration(i == 0 ? 44100 : 180 * 44100);
            sample->setName(i == 0 ? QStringLiteral("short") : QStringLiteral("long"));
        }
        exporter->setExportDirectory(out.path());
        exporter->setFilenameTemplate(QStringLiteral("{name}"));

        QVERIFY(w.clickMenuItem("fileMenu", QStringLiteral("Export...")));
        auto* exportWindow = w.window->property("exportWindow").value<QQuickWindow*>();
        QVERIFY(exportWindow);
        QTRY_VERIFY(exportWindow->isVisible());
        const MainWindow tool { exportWindow };
        QVERIFY(tool.click(
            MainWindow::findByText(exportWindow->contentItem(), QStringLiteral("Export"))));
        QTRY_VERIFY_WITH_TIMEOUT(exporter->regionsDone() >= 1, 60000);

        QSignalSpy quitting(m_manager.get(), &WindowManager::appForceQuitting);
        m_manager->quitApplication();
        QTRY_VERIFY(tool.isOpen("stopDialog"));
        QVERIFY(w.window->isVisible());
        QVERIFY(exporter->exporting());
        QVERIFY(tool.clickButton("stopDialog", QStringLiteral("Stop Export")));
        QTRY_VERIFY_WITH_TIMEOUT(!w.window, 60000);
        QCOMPARE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden),
            QStringList { QStringLiteral("short.wav") });
    }

    void saveAsksForAPathOnlyUntilTheFirstSave()
    {
        const MainWindow w = openWindow();
        QVERIFY(w.window);
        // Pressed on a window without audio, where the shortcut must not bring up a dialog.
        QTest::keySequence(w.window, QKeySequence::Save);
        QVERIFY2(!w.isOpen("saveDialog"), "an empty session has nothing to save");

        loadInto(w);
        w.samples->addSample(0);
        QTest::keySequence(w.window, QKeySequence::Save);
        QFileDialog* dialog = DialogDriver::shownFileDialog(w.child("saveDialog"));
        QVERIFY(dialog);
        QTest::keyClick(dialog, Qt::Key_Escape);
        QTRY_VERIFY(!w.isOpen("saveDialog"));
        QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("first.odr"))));

        QSignalSpy saved(w.session, &SessionManager::sessionSaved);
        // Gives the session its path directly, without the dialog. From here on the Save key has a
        // file to write to and must not ask again.
        w.session->saveSession(QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("first.odr"))));
        QCOMPARE(saved.count(), 1);
        w.samples->addSample(0);
        QTest::keySequence(w.window, QKeySequence::Save);
        // Compared without waiting: the save is finished by the time the key press returns, and
        // the second signal shows that a file was really written again.
        QCOMPARE(saved.count(), 2);
        QVERIFY(!w.isOpen("saveDialog"));
        QVERIFY(!w.session->isDirty());
    }

    // The first save of a session, as people do it: a bare name typed into the dialog that
    // starts in the audio's folder, then its button or Return.
    void saveDialogSavesATypedName_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("withReturn");
        QTest::addColumn<QString>("written");
        // The rule behind the rows: ".odr" is appended unless the name already ends in it, in
        // capitals or not. A different suffix is kept as part of the name, so "amen.v2" becomes
        // "amen.v2.odr" and not "amen.odr".
        QTest::newRow("bare name, Save button") << "amen" << false << "amen.odr";
        QTest::newRow("bare name, Return") << "amen" << true << "amen.odr";
        QTest::newRow("suffix in capitals kept") << "Amen.ODR" << false << "Amen.ODR";
        QTest::newRow("another suffix gets the session one") << "amen.v2" << true << "amen.v2.odr";
    }

    void saveDialogSavesATypedName()
    {
        QFETCH(QString, typed);
        QFETCH(bool, withReturn);
        QFETCH(QString, written);
        const MainWindow w = openLoadedWindow();
        QVERIFY(w.window);
        w.samples->addSample(0);
        QTRY_VERIFY(w.session->isDirty());

        QTest::keySequence(w.window, QKeySequence::Save);
        QFileDialog* dialog = DialogDriver::shownFileDialog(w.child("saveDialog"));
        QVERIFY(dialog);
        // The canonical path is compared because the temporary folder may be reached through a
        // symbolic link, in which case two different spellings would mean the same folder.
        QCOMPARE(DialogDriver::currentFolder(dialog), QFileInfo(m_dir.path()).canonicalFilePath());
        QVERIFY(DialogDriver::typeName(dialog, typed));
        // The two ways of accepting the dialog take different routes through it, so the suffix
        // rule is tested with both.
        if (withReturn)
            QTest::keyClick(DialogDriver::fileNameField(dialog), Qt::Key_Return);
        else
            QVERIFY(DialogDriver::clickAccept(dialog));
        QVERIFY(DialogDriver::waitUntilClosed(w.child("saveDialog")));

        // When the save has failed, the text of the error dialog becomes the failure message,
        // which tells more than the missing file would.
        QVERIFY2(!w.isOpen("errorDialog"),
            qPrintable(w.child("errorDialog")->property("text").toString()));
        const QString path = m_dir.filePath(written);
        QVERIFY2(QFile::exists(path), qPrintable(path));
        QCOMPARE(w.session->currentSessionPath(), path);
        QVERIFY(!w.session->isDirty());
        // The first two rows both write "amen.odr". If the file stayed, the second row would be
        // asked whether to replace it.
        QVERIFY(QFile::remove(path));
    }

    // Replacing a session file is the user's choice, asked about the file that is written.
    void saveDialogAsksBeforeReplacing()
    {
        const QString existing = m_dir.filePath(QStringLiteral("take.odr"));
        QFile file(existing);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Four bytes that no session file would have. The size shows below whether the file was
        // touched: still 4 after No, more than 4 after Yes.
        file.write("kept");
        file.close();
        const MainWindow w = openLoadedWindow();
        QVERIFY(w.window);
        w.samples->addSample(0);

        QTest::keySequence(w.window, QKeySequence::Save);
        QObject* saveDialog = w.child("saveDialog");
        QFileDialog* dialog = DialogDriver::shownFileDialog(saveDialog);
        QVERIFY(DialogDriver::typeName(dialog, QStringLiteral("take")));
        QVERIFY(DialogDriver::clickAccept(dialog));
        // A QPointer, because the message box is destroyed once answered, and its turning null
        // tells the test that the question has gone.
        QPointer<QMessageBox> question = DialogDriver::replaceQuestion(saveDialog);
        QVERIFY(question);
        // The user typed "take", but the question has to name "take.odr", the file that would
        // really be replaced.
        QVERIFY(question->text().contains(QStringLiteral("take.odr")));
        QVERIFY(DialogDriver::answer(question, QMessageBox::No));
        QTRY_VERIFY(!question);
        QVERIFY2(w.isOpen("saveDialog"), "saying no leaves the choice open");
        QCOMPARE(QFileInfo(existing).size(), qint64(4));

        // The typed name is still in the dialog after No, so accepting once more brings up the
        // same question without typing again.
        QVERIFY(DialogDriver::clickAccept(dialog));
        question = DialogDriver::replaceQuestion(saveDialog);
        QVERIFY(DialogDriver::answer(question, QMessageBox::Yes));
        QVERIFY(DialogDriver::waitUntilClosed(saveDialog));
        QCOMPARE(w.session->currentSessionPath(), existing);
        QVERIFY(QFileInfo(existing).size() > 4);
        QVERIFY(QFile::remove(existing));
    }

    // Opening a session and importing audio: a bare name of the folder the dialog starts in.
    void openAndImportDialogsOpenATypedName()
    {
        // A first window only produces the session file. The second window starts empty, so the
        // region it shows later can have come from nowhere but that file.
        const MainWindow source = openLoadedWindow();
        QVERIFY(source.window);
        source.samples->addSample(44100);
        const QString session = m_dir.filePath(QStringLiteral("reopen.odr"));
        source.session->saveSession(QUrl::fromLocalFile(session));
        QVERIFY(QFile::exists(session));

        const MainWindow w = openWindow();
        QVERIFY(w.window);
        QTest::keySequence(w.window, QKeySequence::Open);
        QFileDialog* dialog = DialogDriver::shownFileDialog(w.child("openDialog"));
        QVERIFY(dialog);
        QVERIFY2(
            DialogDriver::currentFolder(dialog) == QFileInfo(QDir::homePath()).canonicalFilePath(),
            "an empty window's session dialog starts at home");
        QVERIFY(DialogDriver::chooseFile(w.child("openDialog"), session));
        // The region appears only after the session has been read and its loading has finished,
        // hence the longer limit.
        QTRY_VERIFY_WITH_TIMEOUT(w.samples->rowCount() == 1, 20000);
        QCOMPARE(w.session->currentSessionPath(), session);

        // The import dialog starts in the music folder; a bare name and Return import it.
        QTest::keyClick(w.window, Qt::Key_I, Qt::ControlModifier);
        dialog = DialogDriver::shownFileDialog(w.child("audioFileDialog"));
        QVERIFY(dialog);
        QCOMPARE(DialogDriver::currentFolder(dialog), QFileInfo(m_dir.path()).canonicalFilePath());
        // Watching the start of the load is enough to show that the bare name was resolved against
        // the dialog's folder: the path it reports has to be that of the test tone.
        QSignalSpy started(w.loader, &AudioLoader::loadingStarted);
        QVERIFY(DialogDriver::typeName(dialog, QStringLiteral("tone.wav")));
        QTest::keyClick(DialogDriver::fileNameField(dialog), Qt::Key_Return);
        QVERIFY(DialogDriver::waitUntilClosed(w.child("audioFileDialog")));
        QTRY_COMPARE(started.count(), 1);
        QCOMPARE(started.first().first().toString(), m_audioPath);
    }

    // Without a music folder the import dialog starts at home, never in the working folder.
    void importDialogWithoutAMusicFolderStartsAtHome()
    {
        m_manager.reset(
            new WindowManager(m_engine.get(), m_dir.filePath(QStringLiteral("no-such-folder"))));
        const MainWindow w = openWindow();
        QVERIFY(w.window);
        QTest::keyClick(w.window, Qt::Key_I, Qt::ControlModifier);
        QFileDialog* dialog = DialogDriver::shownFileDialog(w.child("audioFileDialog"));
        QVERIFY(dialog);
        QCOMPARE(
            DialogDriver::currentFolder(dialog), QFileInfo(QDir::homePath()).canonicalFilePath());
        QTest::keyClick(dialog, Qt::Key_Escape);
        QVERIFY(DialogDriver::waitUntilClosed(w.child("audioFileDialog")));
    }

    void dropOnADirtyWindowAsksWithTheFirstFileOnly()
    {
        const MainWindow w = openLoadedWindow();
        QVERIFY(w.window);
        w.samples->addSample(0);
        QTRY_VERIFY(w.session->isDirty());
        // No file of this name has been created, and none is needed: the question is asked before
        // the file is opened, so the test sees only what the dialog has been told.
        const QUrl session = QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("Take.ODR")));
        drop(w, { session, QUrl::fromLocalFile(m_audioPath) });
        QTRY_VERIFY(w.isOpen("importDialog"));
        QObject* dialog = w.child("importDialog");
        // The dialog holds a single target, the first of the two dropped files. The audio file
        // behind it is ignored.
        QCOMPARE(dialog->property("targetUrl").toString(), session.toString());
        QVERIFY2(dialog->property("isOdrMode").toBool(), "the suffix counts in any case");
    }

    void dropOnACleanWindowImportsTheFirstFileOnly()
    {
        const QString other = m_dir.filePath(QStringLiteral("other.wav"));
        // One second at another pitch, written as a file of its own, so that the name of the
        // loaded audio tells which of the two dropped files was taken.
        const auto tone = AudioFixtures::sine(44100, 2, 44100, 220.0, 0.5f);
        QCOMPARE(AudioFixtures::write(other, tone, SF_FORMAT_WAV | SF_FORMAT_PCM_16), QString());
        const MainWindow w = openWindow();
        QVERIFY(w.window);
        QSignalSpy started(w.loader, &AudioLoader::loadingStarted);
        drop(w, { QUrl::fromLocalFile(other), QUrl::fromLocalFile(m_audioPath) });
        QTRY_VERIFY(w.audio->isAudioLoaded());
        // One start in all: the second file was not loaded after the first one either.
        QCOMPARE(started.count(), 1);
        QCOMPARE(w.audio->filename(), other);
        QVERIFY(!w.isOpen("importDialog"));
    }

    void loadErrorReplacesTheLoadingDialogWithTheMessage()
    {
        const MainWindow w = openWindow();
        QVERIFY(w.window);
        const QString bogus = m_dir.filePath(QStringLiteral("not-audio.wav"));
        QFile file(bogus);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // 4096 equal bytes have no header a decoder could recognise, so opening fails in spite of
        // the .wav suffix.
        file.write(QByteArray(4096, 'x'));
        file.close();

        QSignalSpy started(w.loader, &AudioLoader::loadingStarted);
        QSignalSpy failed(w.loader, &AudioLoader::errorOccurred);
        w.loader->loadFile(QUrl::fromLocalFile(bogus));
        // The start is reported before loadFile() returns, whereas the failure arrives later
        // through the event loop and has to be waited for.
        QCOMPARE(started.count(), 1);
        QTRY_COMPARE(failed.count(), 1);
        QTRY_VERIFY(w.isOpen("errorDialog"));
        QVERIFY(!w.isOpen("loadingDialog"));
        QCOMPARE(
            w.child("errorDialog")->property("text").toString(), failed.first().first().toString());
        // The decoder's words come with the name of the file they are about.
        QVERIFY2(failed.first().first().toString().startsWith(
                     QStringLiteral("Could not open not-audio.wav: ")),
            qPrintable(failed.first().first().toString()));
    }

    // A file that fails to open in a window of its own leaves no empty window behind once its
    // error has been read; a window the user opened keeps standing.
    void failedFileInANewWindowClosesIt()
    {
        const MainWindow first = openWindow();
        QVERIFY(first.window);
        const QString bogus = m_dir.filePath(QStringLiteral("broken.wav"));
        QFile file(bogus);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, 'x'));
        file.close();

        m_manager->createNewWindow(QUrl::fromLocalFile(bogus));
        const QPointer<QQuickWindow> window
            = qobject_cast<QQuickWindow*>(m_manager->projects().last()->parent());
        QVERIFY(window && window != first.window);
        QObject* error = window->findChild<QObject*>(QStringLiteral("errorDialog"));
        QTRY_VERIFY_WITH_TIMEOUT(error->property("visible").toBool(), 20000);
        QVERIFY(error->property("text").toString().contains(QStringLiteral("broken.wav")));
        QVERIFY(window->isVisible());
        window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window));
        MainWindow failed;
        failed.window = window;
        QVERIFY(failed.clickButton("errorDialog", QStringLiteral("OK")));
        QTRY_VERIFY(!window);
        QVERIFY(first.window->isVisible());

        // The same failure in the window the user opened leaves it open.
        first.loader->loadFile(QUrl::fromLocalFile(bogus));
        QTRY_VERIFY_WITH_TIMEOUT(first.isOpen("errorDialog"), 20000);
        QVERIFY(first.clickButton("errorDialog", QStringLiteral("OK")));
        QTRY_VERIFY(!first.isOpen("errorDialog"));
        QVERIFY(first.window->isVisible());
    }

    // Opened files join the File menu's recent files; one that has gone since is removed with
    // a message when chosen.
    void recentFilesOpenAndForgetMissingOnes()
    {
        const QString gone = m_dir.filePath(QStringLiteral("gone.wav"));
        QCOMPARE(AudioFixtures::write(gone, AudioFixtures::sine(44100, 2, 4410, 220.0, 0.5f),
                     SF_FORMAT_WAV | SF_FORMAT_PCM_16),
            QString());
        const MainWindow w = openWindow();
        QVERIFY(w.window);
        // Both files are loaded once, this one first, so that it comes second in the list. It is
        // deleted only after that, since a file that failed to load is not what this test is
        // about.
        w.loader->loadFile(QUrl::fromLocalFile(gone));
        QTRY_VERIFY_WITH_TIMEOUT(w.audio->isAudioLoaded(), 20000);
        QVERIFY(loadInto(w));
        QObject* recent = w.child("recentMenu");
        QVERIFY(recent);
        QVERIFY(QFile::remove(gone));

        // Newest first: the tone, then the file that has gone.
        QVERIFY(w.clickMenuItem("fileMenu", QStringLiteral("Open Recent")));
        QTRY_VERIFY(recent->property("opened").toBool());
        auto* content = recent->property("contentItem").value<QQuickItem*>();
        // The entries show the full path, which is also what the error message and the stored list
        // are compared with below.
        QTRY_VERIFY(MainWindow::findByText(content, gone));
        QVERIFY(MainWindow::findByText(content, m_audioPath));
        // Down to the second entry and Return, as in any submenu.
        QTest::keyClick(w.window, Qt::Key_Down);
        QTest::keyClick(w.window, Qt::Key_Down);
        QTest::keyClick(w.window, Qt::Key_Return);
        QTRY_VERIFY(w.isOpen("errorDialog"));
        QVERIFY(w.child("errorDialog")->property("text").toString().contains(gone));
        // The failed choice leaves the loaded audio alone, and the stored list keeps only the file
        // that still exists.
        QCOMPARE(w.audio->filename(), m_audioPath);
        const QStringList kept = OndrelleSettings::instance()
                                     ->store()
                                     ->value(QStringLiteral("history/recentFiles"))
                                     .toStringList();
        QCOMPARE(kept, QStringList { m_audioPath });
        QVERIFY(w.clickButton("errorDialog", QStringLiteral("OK")));
    }

    void escapeLeavesTheLoadingDialogOpen()
    {
        const MainWindow w = openWindow();
        QVERIFY(w.window);
        // The signal is emitted by hand and no load is running. The dialog therefore stays up
        // until the test acts on it, where a real load could finish and close it first.
        emit w.loader->loadingStarted(m_audioPath);
        QTRY_VERIFY(w.isOpen("loadingDialog"));
        QTest::keyClick(w.window, Qt::Key_Escape);
        QVERIFY(w.isOpen("loadingDialog"));

        QSignalSpy canceled(w.loader, &AudioLoader::loadingCanceled);
        QVERIFY(w.clickButton("loadingDialog", QStringLiteral("Cancel")));
        // Cancel has to reach the loader exactly once, and the dialog closes in answer to it.
        QCOMPARE(canceled.count(), 1);
        QTRY_VERIFY(!w.isOpen("loadingDialog"));
    }

    // A file opened into a new window starts loading before the window's document exists, so
    // the window learns of it from the progress alone; the user must still see it and be able
    // to cancel it.
    void fileOpenedIntoANewWindowShowsItsLoading()
    {
        // Watched from the moment the window exists, before the decoder has delivered anything.
        m_manager->createNewWindow(QUrl::fromLocalFile(m_audioPath));
        QVERIFY(!m_manager->projects().isEmpty());
        auto* window = qobject_cast<QQuickWindow*>(m_manager->projects().last()->parent());
        QVERIFY(window);
        QObject* dialog = window->findChild<QObject*>(QStringLiteral("loadingDialog"));
        QVERIFY(dialog);
        QSignalSpy shown(dialog, SIGNAL(aboutToShow()));
        auto* audio = projectObject(window, &ProjectContext::audioModel);
        QVERIFY(audio);
        QTRY_VERIFY_WITH_TIMEOUT(audio->isAudioLoaded(), 20000);
        QTRY_VERIFY(!dialog->property("visible").toBool());
        QVERIFY(shown.count() >= 1);
    }

    void sessionErrorsAreShown()
    {
        // A failed save shown nowhere would let the user believe the work is safe.
        const MainWindow w = openLoadedWindow();
        QVERIFY(w.window);
        w.samples->addSample(0);
        QSignalSpy failed(w.session, &SessionManager::error);
        // A folder cannot be written as a file, so this save is certain to fail. The session has
        // to stay dirty, since nothing has been stored.
        w.session->saveSession(QUrl::fromLocalFile(m_dir.path()));
        QCOMPARE(failed.count(), 1);
        QTRY_VERIFY(w.isOpen("errorDialog"));
        QCOMPARE(
            w.child("errorDialog")->property("text").toString(), failed.first().first().toString());
        QVERIFY(w.session->isDirty());
    }

    // A drag of a region on the waveform, then the keys and the Edit menu: every step goes
    // back and forth whole, and the view draws the region where the step put it.
    void undoAndRedoADragFromTheKeysAndTheEditMenu()
    {
        const MainWindow w = openLoadedWindow();
        QVERIFY(w.window);
        auto* view = qobject_cast<AudioView*>(w.child("audioView"));
        auto* viewport = projectObject(w.window, &ProjectContext::viewportModel);
        auto* history = projectObject(w.window, &ProjectContext::sampleHistory);
        QVERIFY(view && viewport && history);
        const auto menuX = [&w](const char* name) {
            QObject* menu = w.child(name);
            QQuickItem* title = MainWindow::findItem(
                w.window->property("menuBar").value<QQuickItem*>(), [menu](QQuickItem* item) {
                    return item->property("menu").value<QObject*>() == menu;
                });
            return title ? title->mapToScene(QPointF()).x() : -1.0;
        };
        QVERIFY(menuX("fileMenu") < menuX("editMenu"));
        QVERIFY(menuX("editMenu") < menuX("playbackMenu"));

        w.player->setPosition(44100);
        QTest::keyClick(w.window, Qt::Key_A);
        Sample* sample = w.samples->selectedSample();
        QVERIFY(sample);
        const qint64 start = sample->start();
        QTRY_COMPARE(history->undoText(), u"Undo Add Sample 1"_qs);
        const auto drawnAt = [view](qint64 frame) {
            const auto drawn = view->sampleLayer().snapshot();
            return drawn.valid && drawn.context.sampleStart == frame;
        };
        QTRY_VERIFY(drawnAt(start));

        const QPoint from
            = view->mapToScene(QPointF(viewport->frameToPixel(start + sample->duration() / 2),
                                   view->height() / 2))
                  .toPoint();
        QTest::mousePress(w.window, Qt::LeftButton, {}, from);
        for (int dx = 5; dx <= 60; dx += 5)
            QTest::mouseMove(w.window, from + QPoint(dx, 0));
        QTest::mouseRelease(w.window, Qt::LeftButton, {}, from + QPoint(60, 0));
        const qint64 moved = sample->start();
        QVERIFY(moved > start);
        QTRY_COMPARE(history->undoText(), u"Undo Move Sample 1"_qs);

        QTest::keyClick(w.window, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(sample->start(), start);
        QTRY_VERIFY(drawnAt(start));
        QCOMPARE(history->undoText(), u"Undo Add Sample 1"_qs);
        QCOMPARE(history->redoText(), u"Redo Move Sample 1"_qs);

        QTest::keyClick(w.window, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(sample->start(), moved);
        QTRY_VERIFY(drawnAt(moved));
        QTest::keyClick(w.window, Qt::Key_Z, Qt::ControlModifier);
        QTest::keyClick(w.window, Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(sample->start(), moved);

        // The menu names the steps; back past the add the list is empty and, never having
        // been saved with a region, the window is clean.
        QVERIFY(w.clickMenuItem("editMenu", u"Undo Move Sample 1"_qs));
        QTRY_COMPARE(sample->start(), start);
        QVERIFY(w.clickMenuItem("editMenu", u"Undo Add Sample 1"_qs));
        QTRY_COMPARE(w.samples->rowCount(), 0);
        QVERIFY(!w.session->isDirty());
        QCOMPARE(w.window->title(), u"Ondrelle (tone.wav)"_qs);
        QTest::keyClick(w.window, Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(w.samples->rowCount(), 1);
        QCOMPARE(w.samples->selectedSample()->start(), start);
        QVERIFY(w.session->isDirty());
    }

    // Importing audio and loading a session replace the regions the history refers to; a new
    // session is a new window with a history of its own.
    void theHistoryEndsWithImportLoadAndNew()
    {
        const MainWindow w = openLoadedWindow();
        QVERIFY(w.window);
        auto* history = projectObject(w.window, &ProjectContext::sampleHistory);
        QTest::keyClick(w.window, Qt::Key_A);
        QTRY_VERIFY(history->canUndo());
        const QUrl session = QUrl::fromLocalFile(m_dir.filePath(u"history.odr"_qs));
        w.session->saveSession(session);
        QVERIFY2(history->canUndo(), "saving keeps the history");

        QVERIFY(loadInto(w));
        QVERIFY(!history->canUndo());
        QCOMPARE(history->undoText(), u"Undo"_qs);

        QTest::keyClick(w.window, Qt::Key_A);
        QTRY_VERIFY(history->canUndo());
        QSignalSpy loaded(w.session, &SessionManager::sessionLoaded);
        w.session->loadSession(session);
        QTRY_COMPARE_WITH_TIMEOUT(loaded.count(), 1, 20000);
        QVERIFY(!history->canUndo());
        QCOMPARE(w.samples->rowCount(), 1);

        QTest::keyClick(w.window, Qt::Key_A);
        QTRY_VERIFY(history->canUndo());
        const auto windows = m_manager->projects().size();
        QTest::keySequence(w.window, QKeySequence::New);
        QTRY_COMPARE(m_manager->projects().size(), windows + 1);
        auto* fresh = qobject_cast<QQuickWindow*>(m_manager->projects().last()->parent());
        QVERIFY(fresh);
        QVERIFY(!projectObject(fresh, &ProjectContext::sampleHistory)->canUndo());
        QVERIFY(history->canUndo());
    }

    // Any step away from the saved one is unsaved, also one that leaves no unsaved region
    // behind; stepping back to it is not, and closing then asks nothing.
    void theSavedStepIsTheOnlyCleanOne()
    {
        const MainWindow w = openLoadedWindow();
        QVERIFY(w.window);
        QTest::keyClick(w.window, Qt::Key_A);
        QTest::keyClick(w.window, Qt::Key_A);
        QTRY_COMPARE(w.samples->rowCount(), 2);
        w.session->saveSession(QUrl::fromLocalFile(m_dir.filePath(u"clean.odr"_qs)));
        QVERIFY(!w.session->isDirty());

        // Any change that can be undone would do here. A click on the lock marks the session
        // dirty, shown by the "* " in the title, and undoing it leads exactly to the saved step.
        QVERIFY(w.click(qobject_cast<QQuickItem*>(w.child("startLock"))));
        QTRY_VERIFY(w.session->isDirty());
        QVERIFY(w.window->title().startsWith(u"* "_qs));
        QTest::keyClick(w.window, Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(!w.session->isDirty());
        QVERIFY(!w.window->title().startsWith(u"* "_qs));
        QVERIFY(!m_manager->hasUnsavedSessions());

        // Both regions were saved, so the one that remains has no unsaved change of its own. The
        // session is dirty all the same, which is why asking the regions alone would miss the
        // deletion.
        w.samples->removeSample(0);
        QTRY_VERIFY(w.session->isDirty());
        QVERIFY(!w.samples->hasUnsavedSamples());
        QVERIFY(m_manager->hasUnsavedSessions());
        QVERIFY(!w.window->close());
        QTRY_VERIFY(w.isOpen("closeDialog"));
        QVERIFY(w.clickButton("closeDialog", u"Cancel"_qs));
        QTRY_VERIFY(!w.isOpen("closeDialog"));

        // Undo brings the deleted region back and with it the saved step, so this time close() is
        // accepted at once.
        QTest::keyClick(w.window, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(w.samples->rowCount(), 2);
        QVERIFY(!w.session->isDirty());
        QVERIFY(w.window->close());
    }

    // A length typed in the default format reads back in it, in the list and the editor, and
    // every time follows the preference at once.
    void timesReadInTheChosenFormat()
    {
        const MainWindow w = openLoadedWindow();
        QVERIFY(w.window);
        Sample* s = addRegionAtStart(w);
        QVERIFY(s);
        QVERIFY(QuickDriver::click(w.window, "freeTab"));
        QQuickItem* duration = QuickDriver::findItem(w.window, "durationField");
        QVERIFY(QuickDriver::typeInto(duration, QStringLiteral("0002500")));
        QCOMPARE(s->duration(), qint64(2.5 * 44100));
        QQuickItem* row = QuickDriver::findItem(w.window, "rowDuration");
        QCOMPARE(
            QuickDriver::text(row), inLanguage(u"Duration: 00:02.500"_qs, u"Durée : 00:02.500"_qs));
        QCOMPARE(QuickDriver::text(duration), u"00:02.500"_qs);
        QQuickItem* position = QuickDriver::findItem(w.window, "positionField");
        QCOMPARE(QuickDriver::text(position), u"00:00.000"_qs);

        OndrelleSettings::instance()->display()->setTimeFormat(TimeFormat::MinutesSecondsFrames);
        QCOMPARE(QuickDriver::text(row),
            inLanguage(u"Duration: 00:02.22050"_qs, u"Durée : 00:02.22050"_qs));
        QCOMPARE(QuickDriver::text(duration), u"00:02.22050"_qs);
        QCOMPARE(QuickDriver::text(position), u"00:00.00000"_qs);
        // The field takes what it now shows.
        QVERIFY(QuickDriver::typeInto(duration, QStringLiteral("000100005")));
        QCOMPARE(s->duration(), qint64(44100 + 5));
    }

    // Typing 8 beats into a 126 BPM region whose samples per minute must stay whole gives
    // 128 BPM; the field says why.
    void typedBeatCountShowsItsRule()
    {
        const MainWindow w = openLoadedWindow();
        QVERIFY(w.window);
        Sample* s = addRegionAtStart(w);
        QVERIFY(s);
        s->setSpmOnlyInteger(false);
        s->setBpmOnlyInteger(false);
        s->setBeatCount(2);
        s->setBpm(126);
        QVERIFY(QuickDriver::click(w.window, "beatsTab"));
        QQuickItem* spmInteger = QuickDriver::findItem(w.window, "beatsSpmInteger");
        if (!s->spmOnlyInteger())
            QVERIFY(QuickDriver::click(spmInteger));
        QVERIFY(s->spmOnlyInteger());
        QCOMPARE(s->bpm(), 126.0);

        QObject* tip = w.child("adjustmentTip");
        QVERIFY(tip);
        QVERIFY(!tip->property("visible").toBool());
        QVERIFY(QuickDriver::typeInto(
            QuickDriver::findItem(
                QuickDriver::findItem(w.window, "beatCountField"), QStringLiteral("beatInput")),
            QStringLiteral("8")));
        QCOMPARE(s->beatCount(), 8.0);
        QCOMPARE(s->bpm(), 128.0);
        QTRY_VERIFY(tip->property("visible").toBool());
        QCOMPARE(tip->property("text").toString(),
            inLanguage(u"128 BPM: whole samples per minute is on"_qs,
                u"128 BPM : le nombre entier d'extraits par minute est activé"_qs));
        const QStringList problems = LayoutCheck::problems(w.window);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
        // A few seconds, then it goes by itself.
        QTRY_VERIFY_WITH_TIMEOUT(!tip->property("visible").toBool(), 6000);

        // A value the rules keep says nothing.
        s->setSpmOnlyInteger(false);
        QVERIFY(QuickDriver::typeInto(
            QuickDriver::findItem(
                QuickDriver::findItem(w.window, "beatCountField"), QStringLiteral("beatInput")),
            QStringLiteral("4")));
        QCOMPARE(s->beatCount(), 4.0);
        QVERIFY(qAbs(s->bpm() - 128.0) < 0.005);
        QTest::qWait(50);
        QVERIFY(!tip->property("visible").toBool());
    }

    // The list marks a region not yet exported beside its name, and counts beats in the
    // language's plural forms.
    void regionRowsShowTheirMarkAndPlurals()
    {
        const MainWindow w = openLoadedWindow();
        QVERIFY(w.window);
        QTest::keyClick(w.window, Qt::Key_A);
        Sample* s = w.samples->selectedSample();
        QVERIFY(s);
        s->setBeatCount(1);
        QQuickItem* name = QuickDriver::findItem(w.window, "rowName");
        QCOMPARE(QuickDriver::text(name), s->name());
        QQuickItem* mark = QuickDriver::findItem(w.window, "rowNotExported");
        QVERIFY(mark && mark->isVisible());
        QCOMPARE(QuickDriver::text(mark), inLanguage(u"not exported"_qs, u"non exporté"_qs));
        QVERIFY(!toolTipOf(mark).isEmpty());
        QQuickItem* beats = QuickDriver::findItem(w.window, "rowBeats");
        QCOMPARE(QuickDriver::text(beats), inLanguage(u"1 beat"_qs, u"1 temps"_qs));
        s->setBeatCount(2);
        QCOMPARE(QuickDriver::text(beats), inLanguage(u"2 beats"_qs, u"2 temps"_qs));
        s->setExported(true);
        QVERIFY(!mark->isVisible());
        const QStringList problems = LayoutCheck::problems(w.window);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
    }

    // Remove, Duplicate and Rename sit in the Sample menu with their keys, each one step of
    // the edit history.
    void sampleMenuEditsTheSelectedRegion()
    {
        const MainWindow w = openLoadedWindow();
        QVERIFY(w.window);
        auto* history = projectObject(w.window, &ProjectContext::sampleHistory);
        QVERIFY(history);
        QTest::keyClick(w.window, Qt::Key_A);
        QCOMPARE(w.samples->rowCount(), 1);
        const QString first = w.samples->selectedSample()->name();

        QVERIFY(w.clickMenuItem(
            "sampleMenu", inLanguage(u"Duplicate sample"_qs, u"Dupliquer l'extrait"_qs)));
        QTRY_COMPARE(w.samples->rowCount(), 2);
        QCOMPARE(w.samples->selectedIndex(), 1);
        QTest::keyClick(w.window, Qt::Key_D, Qt::ControlModifier);
        QTRY_COMPARE(w.samples->rowCount(), 3);

        // F2 puts the keys in the name, ready to be typed over; Delete there is the text's.
        QTest::keyClick(w.window, Qt::Key_F2);
        QQuickItem* nameField = QuickDriver::findItem(w.window, "nameField");
        QTRY_VERIFY(nameField->hasActiveFocus());
        QuickDriver::typeText(w.window, QStringLiteral("Snare"));
        QTest::keyClick(w.window, Qt::Key_Left);
        QTest::keyClick(w.window, Qt::Key_Delete);
        QTest::keyClick(w.window, Qt::Key_Return);
        QCOMPARE(w.samples->rowCount(), 3);
        QCOMPARE(w.samples->selectedSample()->name(), u"Snar"_qs);

        QTest::keyClick(w.window, Qt::Key_Delete);
        QTRY_COMPARE(w.samples->rowCount(), 2);
        QVERIFY(w.clickMenuItem(
            "sampleMenu", inLanguage(u"Remove sample"_qs, u"Supprimer l'extrait"_qs)));
        QTRY_COMPARE(w.samples->rowCount(), 1);
        QVERIFY(w.clickMenuItem(
            "sampleMenu", inLanguage(u"Rename sample"_qs, u"Renommer l'extrait"_qs)));
        QTRY_VERIFY(nameField->hasActiveFocus());
        QTest::keyClick(w.window, Qt::Key_Escape);

        // Each was one step: two undos bring back both removed rows, a third the copy's name.
        history->undo();
        history->undo();
        QCOMPARE(w.samples->rowCount(), 3);
        QCOMPARE(w.samples->sampleAt(2)->name(), u"Snar"_qs);
        history->undo();
        QCOMPARE(w.samples->sampleAt(2)->name(),
            first + inLanguage(u" (copy) (copy)"_qs, u" (copie) (copie)"_qs));
    }

    // A long path in Open Recent keeps its file name and loses the middle of its folders; the
    // whole path is in the entry's tooltip, and choosing it opens it.
    void openRecentKeepsTheFileName()
    {
        QString folder = m_dir.path();
        for (int i = 0; i < 8; ++i)
            folder += u"/a rather long folder name number %1"_qs.arg(i);
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + u"/kick loop.wav"_qs;
        QVERIFY(QFile::copy(m_audioPath, path));
        const MainWindow w = openWindow();
        QVERIFY(w.window);
        QVERIFY(loadInto(w, path));
        QObject* recent = w.child("recentMenu");
        QVERIFY(recent);
        QVERIFY(w.clickMenuItem("fileMenu", inLanguage(u"Open Recent"_qs, u"Fichiers récents"_qs)));
        QTRY_VERIFY(recent->property("opened").toBool());
        auto* content = recent->property("contentItem").value<QQuickItem*>();
        QQuickItem* entry = MainWindow::findItem(content, [](QQuickItem* item) {
            return item->property("text").toString().endsWith(u"/kick loop.wav"_qs);
        });
        QVERIFY(entry);
        const QString shown = entry->property("text").toString();
        QVERIFY2(shown.contains(u'…') && shown.size() < path.size(), qPrintable(shown));
        QVERIFY(shown.startsWith(m_dir.path().left(5)));
        QVERIFY(entry->width() < w.window->width());
        QCOMPARE(toolTipOf(entry), path);
        QVERIFY(w.click(entry));
        QTRY_COMPARE_WITH_TIMEOUT(w.audio->filename(), path, 20000);
    }

    void frenchLocaleShowsFrenchTexts()
    {
        if (QLocale::system().name() != QLatin1String("fr_FR"))
            QSKIP("runs under LANG=fr_FR.UTF-8 (tst_mainwindow_fr_FR)");
        const MainWindow w = openLoadedWindow();
        QVERIFY(w.window);
        QCOMPARE(w.child("fileMenu")->property("title").toString(), QStringLiteral("&Fichier"));
        QTest::keyClick(w.window, Qt::Key_A);
        QVERIFY(w.samples->selectedSample());
        QCOMPARE(w.samples->selectedSample()->name(), QStringLiteral("Extrait 1"));
        QCOMPARE(w.child("editMenu")->property("title").toString(), QStringLiteral("&Édition"));
        auto* history = projectObject(w.window, &ProjectContext::sampleHistory);
        QTRY_COMPARE(history->undoText(), u"Annuler l'ajout de «\u00a0Extrait 1\u00a0»"_qs);
        QTest::keyClick(w.window, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(history->redoText(), u"Rétablir l'ajout de «\u00a0Extrait 1\u00a0»"_qs);
    }

    void bpmButtonShowsTheTempoOfATrimmedLoop()
    {
        // Four bars of drums at 126 BPM: two bars are exactly 168000 frames.
        const DrumLoops::Track drums
            = DrumLoops::render(DrumLoops::Style::SixteenthHats, 126.0, 16.0, 44100, 11);
        AudioFixtures::Signal signal;
        for (qsizetype f = 0; f < drums.left.size(); ++f)
            signal.interleaved << drums.left.at(f) << drums.right.at(f);
        const QString path = m_dir.filePath(QStringLiteral("drums.wav"));
        QCOMPARE(AudioFixtures::write(path, signal, SF_FORMAT_WAV | SF_FORMAT_FLOAT), QString());
        // The end goes on the bar line to the frame, which the frame format can type.
        OndrelleSettings::instance()->display()->setTimeFormat(TimeFormat::MinutesSecondsFrames);
        const MainWindow w = openWindow();
        QVERIFY(w.window);
        QVERIFY(loadInto(w, path));

        // A new region reads at the music's tempo, not at an octave of the default 60 BPM.
        w.player->setPosition(0);
        QTest::keyClick(w.window, Qt::Key_A);
        QCOMPARE(w.samples->rowCount(), 1);
        Sample* s = w.samples->selectedSample();
        QVERIFY(s);
        QVERIFY2(qAbs(s->bpm() / 126.0 - 1.0) < 0.01, qPrintable(QString::number(s->bpm())));

        // Seven beats counted, then the end trimmed to the second bar line: the editor reads
        // 110.25 BPM until the button is pressed.
        QVERIFY(QuickDriver::click(w.window, "beatsTab"));
        QVERIFY(QuickDriver::typeInto(
            QuickDriver::findItem(
                QuickDriver::findItem(w.window, "beatCountField"), QStringLiteral("beatInput")),
            QStringLiteral("7")));
        QTRY_COMPARE(s->beatCount(), 7.0);
        QVERIFY(QuickDriver::click(w.window, "freeTab"));
        QVERIFY(QuickDriver::typeInto(
            QuickDriver::findItem(w.window, "endField"), QStringLiteral("000335700")));
        QTRY_COMPARE(s->end(), qint64(168000));
        QVERIFY(QuickDriver::click(w.window, "beatsTab"));
        QQuickItem* shown = QuickDriver::findItem(
            QuickDriver::findItem(w.window, "beatsBpmField"), QStringLiteral("rateLabel"));
        QTRY_COMPARE(QuickDriver::text(shown), QStringLiteral("110.25"));

        QVERIFY(QuickDriver::click(w.window, "beatsAdjustButton"));
        QTRY_VERIFY2(qAbs(QuickDriver::text(shown).toDouble() / 126.0 - 1.0) < 0.01,
            qPrintable(QuickDriver::text(shown)));
        // The trim stays; the beat count follows.
        QCOMPARE(s->start(), qint64(0));
        QCOMPARE(s->end(), qint64(168000));
        QCOMPARE(s->beatCount(), 8.0);
    }

    void newRegionStartsOnTheBar()
    {
        MusicGrid* grid = nullptr;
        const MainWindow w = openDrumWindow(grid);
        QVERIFY(w.window);
        QVERIFY(QuickDriver::text(QuickDriver::findItem(w.window, "tempoReadout"))
                    .startsWith(u"126"_qs));

        w.player->setPosition(drumBar(5) + DrumBeat / 5);
        QTest::keyClick(w.window, Qt::Key_A);
        const Sample* added = w.samples->selectedSample();
        QVERIFY(added);
        // Within 15 ms of the bar's first kick.
        QVERIFY2(
            qAbs(added->start() - drumBar(5)) <= 661, qPrintable(QString::number(added->start())));
        QCOMPARE(added->beatCount(), 4.0);
        QVERIFY2(
            qAbs(added->bpm() / 126.0 - 1.0) < 0.01, qPrintable(QString::number(added->bpm())));
        QCOMPARE(added->durationMode(), Sample::DurationByBeatCount);

        // Snapping off: at the playhead, as without a grid.
        OndrelleSettings::instance()->interaction()->setSnapToGrid(false);
        w.player->setPosition(drumBar(7) + DrumBeat / 5);
        QTest::keyClick(w.window, Qt::Key_A);
        QCOMPARE(w.samples->selectedSample()->start(), drumBar(7) + DrumBeat / 5);
    }

    void draggedEdgeLandsOnABeatUnlessShiftIsHeld_data()
    {
        QTest::addColumn<bool>("shift");
        QTest::newRow("snapping") << false;
        QTest::newRow("shift held") << true;
    }

    void draggedEdgeLandsOnABeatUnlessShiftIsHeld()
    {
        QFETCH(bool, shift);
        MusicGrid* grid = nullptr;
        const MainWindow w = openDrumWindow(grid);
        QVERIFY(w.window);
        auto* view = qobject_cast<AudioView*>(w.child("audioView"));
        auto* viewport = projectObject(w.window, &ProjectContext::viewportModel);
        QVERIFY(view && viewport);

        w.player->setPosition(drumBar(5));
        QTest::keyClick(w.window, Qt::Key_A);
        Sample* sample = w.samples->selectedSample();
        QVERIFY(sample);
        // In the free mode the length follows the pointer, not whole beats.
        QVERIFY(QuickDriver::click(w.window, "freeTab"));
        QTRY_COMPARE(sample->durationMode(), Sample::FreeDuration);
        // 128 frames a pixel: a beat is 164 pixels, the snap reaches 1024 frames.
        viewport->setView(7, sample->start() - 10000);
        const qint64 start = sample->start();
        const qint64 end = sample->end();
        const auto isBeat = [grid](qint64 frame) {
            return std::any_of(grid->grid().beats.cbegin(), grid->grid().beats.cend(),
                [frame](const BeatGrid::Beat& beat) { return beat.frame == frame; });
        };
        QVERIFY(!isBeat(end + 160 * 128));

        const QPoint from
            = view->mapToScene(QPointF(viewport->frameToPixel(end), view->height() / 2)).toPoint();
        const Qt::KeyboardModifiers modifiers = shift ? Qt::ShiftModifier : Qt::NoModifier;
        QTest::mouseMove(w.window, from);
        QTest::mousePress(w.window, Qt::LeftButton, modifiers, from);
        for (int dx = 10; dx <= 160; dx += 10)
            QTest::mouseEvent(
                QTest::MouseMove, w.window, Qt::NoButton, modifiers, from + QPoint(dx, 0));
        QTest::mouseRelease(w.window, Qt::LeftButton, modifiers, from + QPoint(160, 0));

        if (shift) {
            QCOMPARE(sample->end(), end + 160 * 128);
        } else {
            QVERIFY2(isBeat(sample->end()), qPrintable(QString::number(sample->end())));
            QVERIFY(qAbs(sample->end() - (end + 160 * 128)) <= 1024);
        }
        QCOMPARE(sample->start(), start);
    }

    // A start typed a little off a bar lands on it; the field shows where it went.
    void typedStartLandsOnANearBar()
    {
        MusicGrid* grid = nullptr;
        const MainWindow w = openDrumWindow(grid);
        QVERIFY(w.window);
        auto* viewport = projectObject(w.window, &ProjectContext::viewportModel);
        QVERIFY(viewport);
        w.player->setPosition(drumBar(2));
        QTest::keyClick(w.window, Qt::Key_A);
        Sample* sample = w.samples->selectedSample();
        QVERIFY(sample);
        // 128 frames a pixel: the snap reaches 1024 frames.
        viewport->setView(7, drumBar(2));

        // Bar 6 plus 500 frames: 12 s and 5300 frames, typed to the frame.
        OndrelleSettings::instance()->display()->setTimeFormat(TimeFormat::MinutesSecondsFrames);
        const qint64 typed = drumBar(6) + 500;
        QVERIFY(QuickDriver::typeInto(
            QuickDriver::findItem(w.window, "startField"), QStringLiteral("001205300")));
        const qsizetype bar = grid->grid().nearestDownbeat(typed);
        QVERIFY(bar >= 0);
        const qint64 expected = grid->grid().beats.at(bar).frame;
        QVERIFY(std::abs(expected - typed) <= 1024);
        QTRY_COMPARE(sample->start(), expected);

        // Snapping off: the start is what was typed, 600 frames past the bar.
        OndrelleSettings::instance()->interaction()->setSnapToGrid(false);
        QVERIFY(QuickDriver::typeInto(
            QuickDriver::findItem(w.window, "startField"), QStringLiteral("001205400")));
        QTRY_COMPARE(sample->start(), typed + 100);
    }

    void findLoopsAddsNamedLoopsAsOneStep()
    {
        MusicGrid* grid = nullptr;
        const MainWindow w = openDrumWindow(grid);
        QVERIFY(w.window);
        auto* history = projectObject(w.window, &ProjectContext::sampleHistory);
        QVERIFY(history);

        QVERIFY(w.clickMenuItem("sampleMenu", u"Find Loops"_qs));
        QTRY_VERIFY_WITH_TIMEOUT(w.samples->rowCount() > 0, 20000);
        QVERIFY(!grid->findingLoops());
        for (int row = 0; row < w.samples->rowCount(); ++row) {
            const Sample* loop = w.samples->sampleAt(row);
            QCOMPARE(loop->name(), u"Loop %1"_qs.arg(row + 1));
            // Whole bars at the music's tempo.
            QCOMPARE(std::fmod(loop->beatCount(), 4.0), 0.0);
            QVERIFY2(
                qAbs(loop->bpm() / 126.0 - 1.0) < 0.01, qPrintable(QString::number(loop->bpm())));
        }
        QCOMPARE(w.samples->selectedIndex(), 0);
        QTRY_COMPARE(history->undoText(), u"Undo Find Loops"_qs);

        QTest::keyClick(w.window, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(w.samples->rowCount(), 0);
    }

    void audioWithoutAPulseHasNoGrid()
    {
        const MainWindow w = openLoadedWindow();
        QVERIFY(w.window);
        auto* grid = projectObject(w.window, &ProjectContext::musicGrid);
        QVERIFY(grid);
        QTRY_COMPARE_WITH_TIMEOUT(grid->status(), u"No steady beat found"_qs, 20000);
        QVERIFY(!grid->hasGrid());
        QVERIFY(!QuickDriver::findItem(w.window, "tempoReadout")->isVisible());

        grid->findLoops();
        QCOMPARE(w.samples->rowCount(), 0);
        QCOMPARE(grid->status(), u"No steady beat found: there are no loops to find"_qs);
        w.player->setPosition(44100 + 123);
        QTest::keyClick(w.window, Qt::Key_A);
        QCOMPARE(w.samples->selectedSample()->start(), qint64(44100 + 123));
    }

    // In bars and beats the playhead reads as the bar it is in, and a bar typed there takes
    // the playhead to it; lengths stay in minutes and seconds.
    void barsAndBeatsCountOnTheGrid()
    {
        OndrelleSettings::instance()->display()->setTimeFormat(TimeFormat::BarsBeats);
        MusicGrid* grid = nullptr;
        const MainWindow w = openDrumWindow(grid);
        QVERIFY(w.window);
        QQuickItem* position = QuickDriver::findItem(w.window, "positionField");
        w.player->setPosition(drumBar(2) + DrumBeat / 2);
        const QString shown = QuickDriver::text(position);
        QVERIFY2(QRegularExpression(u"^[0-9]+\\.[1-4]\\.[0-9]{2}$"_qs).match(shown).hasMatch(),
            qPrintable(shown));

        const QString bar = shown.section(u'.', 0, 0);
        QVERIFY(QuickDriver::typeInto(position, bar + u".1.00"_qs));
        QTRY_VERIFY(qAbs(w.player->position() - drumBar(2)) <= 661);
        QCOMPARE(QuickDriver::text(position), bar + u".1.00"_qs);
        // The arrow keys step beats, with Control bars.
        QVERIFY(QuickDriver::click(position));
        QTest::keyClick(w.window, Qt::Key_Up);
        QTRY_COMPARE(QuickDriver::text(position), bar + u".2.00"_qs);
        QTest::keyClick(w.window, Qt::Key_Up, Qt::ControlModifier);
        QTRY_COMPARE(QuickDriver::text(position), QString::number(bar.toInt() + 1) + u".2.00"_qs);
        QTest::keyClick(w.window, Qt::Key_Escape);

        QTest::keyClick(w.window, Qt::Key_A);
        QVERIFY(w.samples->selectedSample());
        QVERIFY(QuickDriver::text(QuickDriver::findItem(w.window, "rowDuration"))
                    .contains(QRegularExpression(u"[0-9]{2}:[0-9]{2}\\.[0-9]{3}$"_qs)));
    }

    // One beat over exactly two bars reads 15.75 BPM, no tempo to fold an estimate towards.
    void bpmButtonOnTwoBarsCountedAsOneBeat()
    {
        // The length goes on the bar line to the frame, which the frame format can type.
        OndrelleSettings::instance()->display()->setTimeFormat(TimeFormat::MinutesSecondsFrames);
        MusicGrid* grid = nullptr;
        const MainWindow w = openDrumWindow(grid);
        QVERIFY(w.window);
        w.player->setPosition(drumBar(2));
        QTest::keyClick(w.window, Qt::Key_A);
        Sample* s = w.samples->selectedSample();
        QVERIFY(s);
        const qint64 start = s->start();

        QVERIFY(QuickDriver::click(w.window, "beatsTab"));
        QVERIFY(QuickDriver::typeInto(
            QuickDriver::findItem(
                QuickDriver::findItem(w.window, "beatCountField"), QStringLiteral("beatInput")),
            QStringLiteral("1")));
        QTRY_COMPARE(s->beatCount(), 1.0);
        QVERIFY(QuickDriver::click(w.window, "freeTab"));
        // 168000 frames: 3 s and 35700 frames.
        QVERIFY(QuickDriver::typeInto(
            QuickDriver::findItem(w.window, "durationField"), QStringLiteral("000335700")));
        QTRY_COMPARE(s->duration(), 8 * DrumBeat);
        QVERIFY(QuickDriver::click(w.window, "bpmTab"));
        QQuickItem* shown = QuickDriver::findItem(
            QuickDriver::findItem(w.window, "bpmBpmField"), QStringLiteral("rateInput"));
        QTRY_COMPARE(QuickDriver::text(shown), QStringLiteral("15.75"));

        QVERIFY(QuickDriver::click(w.window, "bpmAdjustButton"));
        QTRY_COMPARE(s->beatCount(), 8.0);
        QVERIFY2(qAbs(s->bpm() - 126.0) < 0.01, qPrintable(QString::number(s->bpm())));
        QCOMPARE(s->start(), start);
        QCOMPARE(s->duration(), 8 * DrumBeat);
    }

private:
    // Opens a window on the drum track and waits for its grid.
    MainWindow openDrumWindow(MusicGrid*& grid)
    {
        const QString path = m_dir.filePath(QStringLiteral("drums126.wav"));
        if (!QFileInfo::exists(path)) {
            const DrumLoops::Track drums
                = DrumLoops::render(DrumLoops::Style::SixteenthHats, 126.0, 64.0, 44100, 7);
            AudioFixtures::Signal signal;
            for (qint64 f = 0; f < DrumLead; ++f)
                signal.interleaved << 0.0f << 0.0f;
            for (qsizetype f = 0; f < drums.left.size(); ++f)
                signal.interleaved << drums.left.at(f) << drums.right.at(f);
            if (!AudioFixtures::write(path, signal, SF_FORMAT_WAV | SF_FORMAT_FLOAT).isEmpty())
                return {};
        }
        MainWindow w = openWindow();
        grid = w.window ? projectObject(w.window, &ProjectContext::musicGrid) : nullptr;
        if (!grid || !loadInto(w, path)
            || !QTest::qWaitFor([grid] { return grid->hasGrid(); }, 20000))
            return {};
        return w;
    }

    MainWindow openWindow()
    {
        m_manager->createNewWindow();
        MainWindow w;
        if (m_manager->projects().isEmpty())
            return w;
        // The window manager makes the window's root object the owner of its project.
        w.window = qobject_cast<QQuickWindow*>(m_manager->projects().last()->parent());
        if (!w.window)
            return w;
        w.loader = projectObject(w.window, &ProjectContext::audioLoader);
        w.audio = projectObject(w.window, &ProjectContext::audioModel);
        w.player = projectObject(w.window, &ProjectContext::playerModel);
        w.samples = projectObject(w.window, &ProjectContext::sampleListModel);
        w.session = projectObject(w.window, &ProjectContext::sessionManager);
        if (!w.loader || !w.audio || !w.player || !w.samples || !w.session) {
            qWarning("context objects missing");
            return MainWindow();
        }
        w.window->requestActivate();
        if (!QTest::qWaitForWindowActive(w.window)) {
            qWarning("not active");
            return MainWindow();
        }
        return w;
    }

    // Delivers a drop of the given files in the middle of the window, as the desktop would.
    static void drop(const MainWindow& w, const QList<QUrl>& urls)
    {
        // May live on the stack: sendEvent() returns only after the event has been handled, so the
        // data outlasts both events that point to it.
        QMimeData data;
        data.setUrls(urls);
        const QPoint centre(w.window->width() / 2, w.window->height() / 2);
        // The enter event has to come first. Qt Quick uses it to find the item that accepts the
        // drag, and a drop without it would have no target.
        QDragEnterEvent enter(centre, Qt::CopyAction, &data, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w.window, &enter);
        QDropEvent dropped(centre, Qt::CopyAction, &data, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w.window, &dropped);
    }

    // Loads the given file, or the test tone for an empty path, and waits up to 20 seconds. A
    // false result means that the audio did not arrive or the loading dialog did not close in that
    // time.
    bool loadInto(const MainWindow& w, const QString& path = {})
    {
        w.loader->loadFile(QUrl::fromLocalFile(path.isEmpty() ? m_audioPath : path));
        // Waiting for the audio alone is not enough: as long as the loading dialog is up it can
        // keep clicks and shortcuts from reaching the window.
        return QTest::qWaitFor(
            [&w] { return w.audio->isAudioLoaded() && !w.isOpen("loadingDialog"); }, 20000);
    }

    // The usual start of a test: an active window with the six-second tone loaded, no regions and
    // a clean session. Any failure gives a MainWindow with a null window, just as in openWindow().
    MainWindow openLoadedWindow()
    {
        MainWindow w = openWindow();
        if (!w.window || !loadInto(w))
            return MainWindow();
        return w;
    }

    // A new region at the start of the loaded audio, added with its key.
    static Sample* addRegionAtStart(const MainWindow& w)
    {
        w.player->setPosition(0);
        QTest::keyClick(w.window, Qt::Key_A);
        return w.samples->selectedSample();
    }

    // What an item's attached tooltip would say.
    static QString toolTipOf(QQuickItem* item)
    {
        QQmlExpression expression(qmlContext(item), item, QStringLiteral("ToolTip.text"));
        return expression.evaluate().toString();
    }

    static QString inLanguage(const QString& english, const QString& french)
    {
        return QLocale::system().name() == QLatin1String("fr_FR") ? french : english;
    }

    QTranslator m_translator;
    QTranslator m_pluralForms;
    // Holds the settings file, so the folder has to exist until the last test has finished.
    QTemporaryDir m_configDir;
    // Serves as the music folder and holds the audio and session files of all the tests. It is
    // deleted with the test object, so a file name used in two tests refers to the same file.
    QTemporaryDir m_dir;
    QString m_audioPath;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    // Declared after the engine it is given, and so destroyed before it should a run end without
    // cleanup().
    std::unique_ptr<WindowManager> m_manager;
};

// With the widgets module in use this creates a QApplication, which the QFileDialog and
// QMessageBox in these tests need. The moc output is included after it because the class with
// Q_OBJECT is defined in a source file and not in a header.
QTEST_MAIN(tst_MainWindow)
#include "tst_mainwindow.moc"
