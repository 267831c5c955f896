/*
 * Tests how WindowManager opens windows, ties a project to each, tracks unsaved work and routes
 * the URL it is given. Each test runs on a fresh engine and manager, and an interceptor swaps the
 * main window's document for a small one written to a temporary folder. Tests that need a failure
 * point the interceptor at a bad document before calling createNewWindow(). The audio tests either
 * feed the model directly or decode a generated WAV file and wait for the result.
 */
#include "app/ProjectContext.h"
#include "app/QmlRegistration.h"
#include "app/WindowManager.h"
#include "core/data/AudioModel.h"
#include "samples/Sample.h"
#include "samples/SampleListModel.h"

#include "AudioFixtures.h"

#include <QPointer>
#include <QQmlAbstractUrlInterceptor>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Sends the main window's document to a replacement, to exercise the failure paths.
class MainRedirect : public QQmlAbstractUrlInterceptor
{
public:
    // An invalid URL means no redirection, so the main document would then load from its usual
    // place.
    QUrl target;
    QUrl intercept(const QUrl& url, DataType) override
    {
        // Only an exact match is replaced; other URLs the engine resolves pass through unchanged.
        if (target.isValid() && url == QUrl(QStringLiteral("qrc:/qml/Main.qml")))
            return target;
        return url;
    }
};

// A window document that takes what the window manager gives every window, with `more`.
QByteArray windowDocument(const QByteArray& more)
{
    // With "visible: true" the second line becomes "Window { property QtObject project; property
    // QtObject windowManager; visible: true }".
    return QByteArrayLiteral("import QtQuick\nWindow { property QtObject project; "
                             "property QtObject windowManager; ")
        + more + QByteArrayLiteral(" }\n");
}

// Hidden windows are included, so an empty result means that no Quick window exists, not merely
// that none is shown.
QList<QQuickWindow*> quickWindows()
{
    QList<QQuickWindow*> result;
    for (QWindow* w : QGuiApplication::topLevelWindows()) {
        if (auto* q = qobject_cast<QQuickWindow*>(w))
            result.append(q);
    }
    return result;
}
} // namespace

class tst_WindowManager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        registerQmlTypes();
        QVERIFY(m_dir.isValid());
        // The window manager is tested on its own, against a plain window document that takes
        // what the main window's document is given.
        m_plainWindow = writeDocument(m_dir, windowDocument("visible: true"));
        QVERIFY(m_plainWindow.isValid());
    }

    // Runs before each test. The target is set again here because the failure tests change it and
    // m_redirect outlives the engine.
    void init()
    {
        m_engine.reset(new QQmlApplicationEngine);
        m_engine->addUrlInterceptor(&m_redirect);
        m_redirect.target = m_plainWindow;
        m_manager.reset(new WindowManager(m_engine.get()));
    }
    // Windows go first, while the engine and manager they were created with still exist. The
    // manager goes before the engine because it was built on a plain pointer to it.
    void cleanup()
    {
        qDeleteAll(quickWindows());
        // No event loop runs here, so pending deleteLater() calls have to be delivered by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_manager.reset();
        m_engine.reset();
    }

    void emptyUrlOpensOneWindowOwningItsProject()
    {
        m_manager->createNewWindow();
        const auto windows = quickWindows();
        QCOMPARE(windows.size(), 1);
        QCOMPARE(m_manager->projects().size(), 1);
        ProjectContext* project = m_manager->projects().first();
        // The window as QObject parent is what ends the project's life together with the window's.
        QCOMPARE(project->parent(), windows.first());
        QVERIFY(!m_manager->hasUnsavedSessions());
    }

    void destroyingTheRootDestroysItsProject()
    {
        m_manager->createNewWindow();
        m_manager->createNewWindow();
        QCOMPARE(m_manager->projects().size(), 2);
        QPointer<ProjectContext> first = m_manager->projects().first();
        QPointer<ProjectContext> second = m_manager->projects().last();
        // Were the parent not a Quick window, the cast would give null, nothing would be deleted
        // and the check on the first pointer would fail.
        delete qobject_cast<QQuickWindow*>(first->parent());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(first.isNull());
        QCOMPARE(m_manager->projects(), QList<ProjectContext*> { second.data() });
    }

    void brokenDocumentLogsAndShowsNothing()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        m_redirect.target
            = writeDocument(dir, QByteArrayLiteral("import QtQuick\nWindow { this is not qml }\n"));
        // Must come before the call that logs; the test also fails if no matching warning appears.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^QML Error: ")));
        m_manager->createNewWindow();
        QVERIFY(quickWindows().isEmpty());
        // The project stays alive under the manager, still listed.
        QCOMPARE(m_manager->projects().size(), 1);
        QCOMPARE(m_manager->projects().first()->parent(), m_manager.get());
    }

    // Unlike a document that does not parse, one that compiles but yields no object leaves no
    // project in the list.
    void failedCreationDropsTheProject()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // A required property nobody sets makes creation give nothing.
        m_redirect.target = writeDocument(dir, windowDocument("required property int neverSet"));
        m_manager->createNewWindow();
        QVERIFY(quickWindows().isEmpty());
        QVERIFY(m_manager->projects().isEmpty());
    }

    void unsavedSamplesInAnyWindowCount()
    {
        m_manager->createNewWindow();
        m_manager->createNewWindow();
        QVERIFY(!m_manager->hasUnsavedSessions());
        // The change is made in the last window only, so a check of just the first project would
        // miss it.
        SampleListModel* second = m_manager->projects().last()->sampleListModel();
        AudioMetadata meta;
        meta.sampleRate = 44100;
        meta.frameCount = 441000;
        second->resetForAudio(meta);
        second->addSample(1000);
        QCOMPARE(second->rowCount(), 1);
        // Windows are independent: the first one's list is untouched.
        QCOMPARE(m_manager->projects().first()->sampleListModel()->rowCount(), 0);
        QVERIFY(m_manager->hasUnsavedSessions());
        second->handleSavedSession();
        QVERIFY(!m_manager->hasUnsavedSessions());
    }

    // The regions belong to the audio they were marked on: new audio empties the list, and
    // once its length is known a region added near its end stays inside it.
    void newAudioReplacesTheRegions()
    {
        m_manager->createNewWindow();
        ProjectContext* project = m_manager->projects().first();
        AudioModel* audio = project->audioModel();
        SampleListModel* list = project->sampleListModel();
        // Hands the model its metadata, then the waveform, then the end of loading, without
        // needing a file on disk.
        const auto load = [audio](const QString& name, int rate, qint64 frames) {
            AudioMetadata meta;
            meta.filename = name;
            meta.sampleRate = rate;
            meta.channelCount = 2;
            meta.decoderDurationMs = 1000;
            audio->setMetadata(meta);
            audio->setWaveForm(QList<float>(frames, 0.1f), QList<float>(frames, 0.1f));
            audio->loadingFinished();
        };
        load(QStringLiteral("/music/a.wav"), 44100, 441000);
        list->addSample(1000);
        list->addSample(2000);
        QCOMPARE(list->rowCount(), 2);

        load(QStringLiteral("/music/b.wav"), 48000, 48000);
        QCOMPARE(list->rowCount(), 0);
        QCOMPARE(list->audioMetadata().sampleRate, 48000);
        // Only 1000 of the 48000 frames remain after this start, so the region's end has to
        // respect the new length.
        list->addSample(47000);
        QCOMPARE(list->rowCount(), 1);
        QVERIFY(list->samples().first()->end() <= 48000);
    }

    // A session file, in any letter case of its suffix, goes to the session manager, which
    // decodes its audio and then restores its regions; anything else is decoded as audio.
    void urlIsRoutedBySuffix()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString wav = dir.filePath(QStringLiteral("take.wav"));
        QCOMPARE(AudioFixtures::write(wav, AudioFixtures::sine(44100, 2, 44100, 440.0, 0.5f),
                     SF_FORMAT_WAV | SF_FORMAT_PCM_16),
            QString());

        m_manager->createNewWindow(QUrl::fromLocalFile(wav));
        ProjectContext* audioWindow = m_manager->projects().last();
        // Decoding finishes later, so the check is retried while events are processed.
        QTRY_VERIFY(audioWindow->audioModel()->isAudioLoaded());
        QCOMPARE(audioWindow->audioModel()->frameCount(), 44100);
        QCOMPARE(audioWindow->sampleListModel()->rowCount(), 0);

        audioWindow->sampleListModel()->addSample(4410);
        // The upper-case suffix tests that letter case is ignored.
        const QString session = dir.filePath(QStringLiteral("take.ODR"));
        audioWindow->sessionManager()->saveSession(QUrl::fromLocalFile(session));
        QVERIFY(QFileInfo::exists(session));
        QVERIFY(!m_manager->hasUnsavedSessions());

        m_manager->createNewWindow(QUrl::fromLocalFile(session));
        ProjectContext* sessionWindow = m_manager->projects().last();
        QVERIFY(sessionWindow != audioWindow);
        // The region appears only after the audio is decoded, hence another wait; its start must
        // still be 4410.
        QTRY_COMPARE(sessionWindow->sampleListModel()->rowCount(), 1);
        QCOMPARE(sessionWindow->sampleListModel()->sampleAt(0)->start(), 4410);
        QCOMPARE(sessionWindow->audioModel()->filename(), wav);
    }

    // No window is opened, so the signal must come even with an empty project list.
    void quitBroadcastsForceQuit()
    {
        QSignalSpy spy(m_manager.get(), &WindowManager::appForceQuitting);
        m_manager->quitApplication();
        QCOMPARE(spy.count(), 1);
    }

private:
    static QUrl writeDocument(const QTemporaryDir& dir, const QByteArray& text)
    {
        // Numbers the files Main1.qml, Main2.qml and so on, so documents sharing a folder never
        // overwrite each other.
        static int counter = 0;
        QFile file(dir.filePath(QStringLiteral("Main%1.qml").arg(++counter)));
        // A failed open or short write gives an invalid URL, which MainRedirect would take as no
        // redirection; initTestCase() checks for it.
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
            return QUrl();
        return QUrl::fromLocalFile(file.fileName());
    }

    QTemporaryDir m_dir;
    QUrl m_plainWindow;
    // Declared before the engine, which holds a plain pointer to it, so it is destroyed after the
    // engine.
    MainRedirect m_redirect;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    std::unique_ptr<WindowManager> m_manager;
};

QTEST_MAIN(tst_WindowManager)
#include "tst_windowmanager.moc"
