#include "app/DocumentLifecycle.h"
#include "app/ProjectContext.h"

#include "LoadedAudio.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// What a window may do when it is asked to close or quit, and what the saves asked for then
// lead to; the dialogs that ask are driven through the real window in the main window's test.
class TestDocumentLifecycle : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_project = std::make_unique<ProjectContext>();
        LoadedAudio::fillConstant(
            *m_project->audioModel(), m_dir.filePath(QStringLiteral("a.wav")), 44100, 441000);
    }
    void cleanup() { m_project.reset(); }

    void onlyUnsavedWorkIsAskedAbout()
    {
        DocumentLifecycle* document = m_project->documentLifecycle();
        QSignalSpy approved(document, &DocumentLifecycle::closeApproved);
        QCOMPARE(document->requestClose(), DocumentLifecycle::CloseNow);

        m_project->sampleListModel()->addSample(1000);
        QCOMPARE(document->requestClose(), DocumentLifecycle::AskToSave);
        document->closeWithoutAsking();
        QCOMPARE(approved.count(), 1);
        // The window retries its close, which now goes through.
        QCOMPARE(document->requestClose(), DocumentLifecycle::CloseNow);
    }

    // Save in the close confirmation closes only once a save succeeded: a failed or abandoned
    // one keeps the window and its work, and a later ordinary save closes nothing.
    void closeWaitsForASuccessfulSave()
    {
        DocumentLifecycle* document = m_project->documentLifecycle();
        SessionManager* session = m_project->sessionManager();
        QSignalSpy approved(document, &DocumentLifecycle::closeApproved);
        QSignalSpy saveAsked(document, &DocumentLifecycle::saveRequested);
        m_project->sampleListModel()->addSample(1000);

        document->saveAndClose();
        QCOMPARE(saveAsked.count(), 1);
        session->saveSession(QUrl::fromLocalFile(m_dir.path())); // a folder: fails
        QCOMPARE(approved.count(), 0);
        QCOMPARE(document->requestClose(), DocumentLifecycle::AskToSave);

        document->saveAndClose();
        document->saveAbandoned();
        session->saveSession(QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("s.odr"))));
        QVERIFY(!session->isDirty());
        QCOMPARE(approved.count(), 0);

        m_project->sampleListModel()->addSample(5000);
        document->saveAndClose();
        session->saveSession();
        QCOMPARE(approved.count(), 1);
    }

    void quitHearsHowTheSaveEnded()
    {
        DocumentLifecycle* document = m_project->documentLifecycle();
        SessionManager* session = m_project->sessionManager();
        QSignalSpy finished(document, &DocumentLifecycle::saveForQuitFinished);
        QSignalSpy approved(document, &DocumentLifecycle::closeApproved);
        m_project->sampleListModel()->addSample(1000);

        document->saveForQuit();
        session->saveSession(QUrl::fromLocalFile(m_dir.path()));
        document->saveForQuit();
        document->saveAbandoned();
        document->saveForQuit();
        session->saveSession(QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("q.odr"))));
        QCOMPARE(finished.count(), 3);
        QCOMPARE(finished.at(0).first().toBool(), false);
        QCOMPARE(finished.at(1).first().toBool(), false);
        QCOMPARE(finished.at(2).first().toBool(), true);
        // The window manager decides whether the quit goes on; the save alone closes nothing.
        QCOMPARE(approved.count(), 0);
    }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<ProjectContext> m_project;
};

QTEST_MAIN(TestDocumentLifecycle)
#include "tst_documentlifecycle.moc"
