/*
 * Checks the undo history of a sample list by running edits on a model and comparing its
 * serialized state before them, after them, and after undo and redo. An edit goes straight to the
 * model or one of its regions; the history notices the change and turns it into a step on a
 * QUndoStack when it is committed, when a gesture ends, or when events are processed. Two tests
 * run from tables of edits, one for edits that must give a step and one for edits that must not.
 * The others cover chains of steps, gestures, step boundaries, list replacement, the saved state
 * and the step limit.
 */
#include "samples/SampleHistory.h"

#include "samples/Sample.h"
#include "samples/SampleListModel.h"

#include "FakeAnalysisService.h"

#include <QAbstractItemModelTester>
#include <QJsonArray>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>
#include <QUndoStack>

#include <functional>
#include <memory>

namespace {

constexpr int Rate = 44100;

using Edit = std::function<void(SampleListModel&)>;

// Three regions at 44100 Hz, made by the list's own operations, with Sample 2 selected:
// Sample 1 is not ticked for export, Sample 3 has been exported, Sample 2 is in the tempo mode
// with whole samples per minute.
// The history starts after them, as it would after a session load.
struct Fixture
{
    // Members are destroyed in reverse order, so the declaration order matters: the history goes
    // first, while the stack and the model it points to still exist, and the service outlives the
    // model that holds its address.
    FakeAnalysisService service { 130.0 };
    SampleListModel model;
    QAbstractItemModelTester tester { &model,
        QAbstractItemModelTester::FailureReportingMode::QtTest };
    QUndoStack stack;
    std::unique_ptr<SampleHistory> history;

    Fixture()
    {
        AudioMetadata meta;
        meta.sampleRate = Rate;
        meta.channelCount = 2;
        // One minute, 2646000 frames, leaves room for the latest region the tests make, which
        // starts at 30 s and lasts 88200 frames (2 s).
        meta.frameCount = 60 * Rate;
        model.resetForAudio(meta);
        model.setAnalysisService(&service);
        model.addSample(0);
        model.addSample(3 * Rate);
        model.addSample(6 * Rate);
        model.sampleAt(0)->setToExport(false);
        model.sampleAt(1)->setDurationMode(Sample::DurationByBeatPerMinute);
        model.sampleAt(1)->setSpmOnlyInteger(true);
        model.sampleAt(2)->setExported(true);
        model.setSelectedIndex(1);
        // A tempo estimate from now on differs from the one the regions were made with, for the
        // surroundings of a new region and for a region timed as a loop alike.
        service.answer = 97.0;
        service.loopAnswer = { 97.0, 0 };
        // Built last, so the setup calls above leave no steps and the tests can count from an
        // empty stack.
        history = std::make_unique<SampleHistory>(&model, &stack, nullptr);
    }

    // Looks the region up anew on each call. Undo and redo can re-create regions, so a pointer
    // kept across them may no longer belong to the list.
    Sample* selected() const { return model.selectedSample(); }
    // The whole list as a session stores it: every region's state, in order, and the selection.
    QByteArray state() const
    {
        // QJsonObject keeps its keys sorted, so equal states give equal bytes and two states can
        // be compared as plain QByteArrays.
        return QJsonDocument(model.toJson()).toJson(QJsonDocument::Compact);
    }
};

} // namespace

// Each test function builds its own Fixture, so no steps, selection or regions carry over from one
// test or table row to the next.
class TestSampleHistory : public QObject
{
    Q_OBJECT

private slots:
    // A row holds an edit and the text its step must show after "Undo " and "Redo ". The edit has
    // to change something in the Fixture's state, or the test rejects the row.
    void everyEditUndoesAndRedoesExactly_data()
    {
        QTest::addColumn<Edit>("edit");
        QTest::addColumn<QString>("step");

        // The selected region is looked up when the edit runs, because no model exists yet while
        // the table is filled. The function is captured by value since the returned Edit outlives
        // this call.
        const auto onSelected = [](std::function<void(Sample&)> f) {
            return Edit([f](SampleListModel& m) { f(*m.selectedSample()); });
        };
        QTest::newRow("add") << Edit([](SampleListModel& m) { m.addSample(9 * Rate); })
                             << "Add Sample 4";
        QTest::newRow("duplicate")
            << Edit([](SampleListModel& m) { m.duplicateSample(1); }) << "Duplicate Sample 2";
        QTest::newRow("remove selected")
            << Edit([](SampleListModel& m) { m.removeSample(1); }) << "Remove Sample 2";
        // The selected region moves from row 1 to row 0 here. The compared state includes the
        // selection, so undo has to bring that back along with the region.
        QTest::newRow("remove before the selection")
            << Edit([](SampleListModel& m) { m.removeSample(0); }) << "Remove Sample 1";
        QTest::newRow("remove the exported")
            << Edit([](SampleListModel& m) { m.removeSample(2); }) << "Remove Sample 3";
        QTest::newRow("rename") << onSelected([](Sample& s) { s.setName(u"Kick"_qs); })
                                << "Rename Sample 2";
        QTest::newRow("move") << onSelected([](Sample& s) { s.setStart(s.start() + 777); })
                              << "Move Sample 2";
        // The edit cleared the export mark; undoing it brings the mark back with the region.
        QTest::newRow("move the exported")
            << Edit([](SampleListModel& m) { m.sampleAt(2)->setStart(7 * Rate); })
            << "Move Sample 3";
        // The same setter with false as its second argument must be recorded as a resize, not a
        // move. The start goes from 132300 to 127300.
        QTest::newRow("left edge")
            << onSelected([](Sample& s) { s.setStart(s.start() - 5000, false); })
            << "Resize Sample 2";
        QTest::newRow("end") << onSelected([](Sample& s) { s.setEnd(s.end() + 9000); })
                             << "Resize Sample 2";
        QTest::newRow("duration") << onSelected([](Sample& s) { s.setDuration(30000); })
                                  << "Resize Sample 2";
        // This is a change only because the Fixture put Sample 2 in the tempo mode.
        QTest::newRow("duration mode")
            << onSelected([](Sample& s) { s.setDurationMode(Sample::FreeDuration); })
            << "Change Duration Mode of Sample 2";
        QTest::newRow("typed beat count")
            << onSelected([](Sample& s) { s.setBeatCountFromString(u"3"_qs); })
            << "Change Beats of Sample 2";
        QTest::newRow("beat count +")
            << onSelected([](Sample& s) { s.incrementBeatCount(); }) << "Change Beats of Sample 2";
        QTest::newRow("beat count -")
            << onSelected([](Sample& s) { s.decrementBeatCount(); }) << "Change Beats of Sample 2";
        QTest::newRow("typed bpm")
            << onSelected([](Sample& s) { s.setBpm(97.5); }) << "Change BPM of Sample 2";
        QTest::newRow("bpm / 2") << onSelected([](Sample& s) { s.setBpm(s.bpm() / 2); })
                                 << "Change BPM of Sample 2";
        QTest::newRow("bpm x 2") << onSelected([](Sample& s) { s.setBpm(s.bpm() * 2); })
                                 << "Change BPM of Sample 2";
        QTest::newRow("typed samples per minute")
            << onSelected([](Sample& s) { s.setLoopsPerMinute(45.25); })
            << "Change Samples per Minute of Sample 2";
        QTest::newRow("samples per minute x 2")
            << onSelected([](Sample& s) { s.setLoopsPerMinute(s.loopsPerMinute() * 2); })
            << "Change Samples per Minute of Sample 2";
        // A whole BPM drops the whole samples per minute the tempo mode had turned on.
        QTest::newRow("integer bpm") << onSelected([](Sample& s) { s.setBpmOnlyInteger(true); })
                                     << "Integer BPM for Sample 2";
        QTest::newRow("decimal samples per minute")
            << onSelected([](Sample& s) { s.setSpmOnlyInteger(false); })
            << "Decimal Samples per Minute for Sample 2";
        QTest::newRow("start lock")
            << onSelected([](Sample& s) { s.setStartLocked(true); }) << "Lock Start of Sample 2";
        QTest::newRow("end lock") << onSelected([](Sample& s) { s.setEndLocked(true); })
                                  << "Lock End of Sample 2";
        QTest::newRow("duration lock") << onSelected([](Sample& s) { s.setDurationLocked(true); })
                                       << "Lock Duration of Sample 2";
        // QVERIFY returns from the lambda alone when it fails; the failure is still recorded for
        // the test.
        QTest::newRow("export tick") << Edit([](SampleListModel& m) {
            QVERIFY(m.setData(m.index(1), false, SampleListModel::ToExportRole));
        }) << "Untick Sample 2 for Export";
        // Sample 1 is the one region not ticked, so its tick is the whole change, yet the step is
        // named after the command and not after the region.
        QTest::newRow("select all")
            << Edit([](SampleListModel& m) { m.setToExportAll(true); }) << "Tick All for Export";
        QTest::newRow("select none")
            << Edit([](SampleListModel& m) { m.setToExportAll(false); }) << "Untick All for Export";
        QTest::newRow("select unexported")
            << Edit([](SampleListModel& m) { m.setToExportUnexported(true); })
            << "Tick Unexported for Export";
        QTest::newRow("tempo estimate")
            << onSelected([](Sample& s) { s.adjustBPM(); }) << "Estimate Tempo of Sample 2";
        // The lengths agree with the tempos: at 126 BPM a beat is 44100 * 60 / 126 = 21000 frames,
        // so 8 beats take 168000 and 4 take 84000; at 120 BPM 4 beats of 22050 take 88200. All of
        // them together must make a single step.
        QTest::newRow("found loops") << Edit([](SampleListModel& m) {
            m.addLoops({ { 10 * Rate, 168000, 8, 126.0, 0.9 }, { 20 * Rate, 84000, 4, 126.0, 0.5 },
                { 30 * Rate, 88200, 4, 120.0, 0.2 } });
        }) << "Find Loops";
    }

    void everyEditUndoesAndRedoesExactly()
    {
        QFETCH(Edit, edit);
        QFETCH(QString, step);
        Fixture f;
        const QByteArray before = f.state();
        QVERIFY(!f.history->canUndo());
        QCOMPARE(f.history->undoText(), u"Undo"_qs);

        edit(f.model);
        // Closes the step at once, without waiting for the event loop.
        f.history->commit();
        const QByteArray after = f.state();
        QVERIFY2(after != before, "the edit must change something to be worth a step");
        QCOMPARE(f.stack.count(), 1);
        QCOMPARE(f.history->undoText(), u"Undo "_qs + step);

        // Twice round: the second redo and undo act on regions the first ones re-created.
        for (int round = 0; round < 2; ++round) {
            f.history->undo();
            QCOMPARE(f.state(), before);
            QVERIFY(!f.history->canUndo());
            QCOMPARE(f.history->redoText(), u"Redo "_qs + step);
            f.history->redo();
            QCOMPARE(f.state(), after);
            QVERIFY(!f.history->canRedo());
        }
    }

    // These edits either set a value that is already there or end where they began. What counts is
    // the difference at the commit, not the number of setter calls.
    void editsThatChangeNothingAddNoStep_data()
    {
        QTest::addColumn<Edit>("edit");
        QTest::newRow("same name")
            << Edit([](SampleListModel& m) { m.sampleAt(1)->setName(u"Sample 2"_qs); });
        QTest::newRow("same start")
            << Edit([](SampleListModel& m) { m.sampleAt(1)->setStart(3 * Rate); });
        QTest::newRow("lock already off")
            << Edit([](SampleListModel& m) { m.sampleAt(1)->setStartLocked(false); });
        // Row 0 is ticked first so that the call under test finds nothing to tick, then unticked
        // again to restore the Fixture's state.
        QTest::newRow("select all when none is left out") << Edit([](SampleListModel& m) {
            m.sampleAt(0)->setToExport(true);
            m.setToExportAll(true);
            m.sampleAt(0)->setToExport(false);
        });
        QTest::newRow("move and back") << Edit([](SampleListModel& m) {
            m.sampleAt(1)->setStart(5 * Rate);
            m.sampleAt(1)->setStart(3 * Rate);
        });
        // The new region becomes row 3, although it starts at 0 like Sample 1, and it takes the
        // selection. That is why row 3 is removed and row 1 selected again.
        QTest::newRow("add and remove") << Edit([](SampleListModel& m) {
            m.addSample(0);
            m.removeSample(3);
            m.setSelectedIndex(1);
        });
        // Row 7 does not exist in a list of three, so the call must leave the list as it is.
        QTest::newRow("duplicate of nothing")
            << Edit([](SampleListModel& m) { m.duplicateSample(7); });
        // The selection is part of the stored state, but changing it alone must not give the user
        // a step to undo.
        QTest::newRow("selection alone") << Edit([](SampleListModel& m) { m.setSelectedIndex(2); });
    }

    void editsThatChangeNothingAddNoStep()
    {
        QFETCH(Edit, edit);
        Fixture f;
        edit(f.model);
        f.history->commit();
        QCOMPARE(f.stack.count(), 0);
        QVERIFY(!f.history->canUndo());
    }

    // Add, drag, remove; undo three times, redo twice: every position shows its exact state,
    // though the dragged region was removed and re-created on the way.
    void chainsOfStepsRestoreEachState()
    {
        Fixture f;
        // Indexed by the number of steps done: 0 is the start, 1 after the add, 2 after the drag,
        // 3 after the removal.
        QList<QByteArray> states { f.state() };

        f.model.addSample(10 * Rate);
        f.history->commit();
        states << f.state();

        // The open gesture holds back the twenty commits below, so the drag from 441000 to 461000
        // frames becomes one step.
        const int drag = f.history->beginGesture();
        Sample* added = f.selected();
        for (int i = 1; i <= 20; ++i) {
            added->setStart(10 * Rate + i * 1000);
            f.history->commit();
        }
        f.history->endGesture(drag);
        states << f.state();
        QCOMPARE(f.stack.count(), 2);
        QCOMPARE(f.history->undoText(), u"Undo Move Sample 4"_qs);

        f.model.removeSample(3);
        f.history->commit();
        states << f.state();
        QCOMPARE(f.history->undoText(), u"Undo Remove Sample 4"_qs);

        // After the first undo two steps remain done, so with i = 3 the state must equal
        // states.at(2), and so on down to states.at(0).
        for (int i = 3; i > 0; --i) {
            f.history->undo();
            QCOMPARE(f.state(), states.at(i - 1));
        }
        QCOMPARE(f.history->redoText(), u"Redo Add Sample 4"_qs);
        f.history->redo();
        f.history->redo();
        QCOMPARE(f.state(), states.at(2));
        QCOMPARE(f.history->redoText(), u"Redo Remove Sample 4"_qs);

        // A new edit replaces what could have been redone.
        f.selected()->setName(u"Snare"_qs);
        f.history->commit();
        QVERIFY(!f.history->canRedo());
        // The two steps still done plus the rename make three; the undone removal was dropped from
        // the stack.
        QCOMPARE(f.stack.count(), 3);
    }

    // Steps refer to regions by identity: an edit of a region, its removal and a removal of an
    // earlier row all come back in the right places.
    void stepsFollowRegionsThroughRemovals()
    {
        Fixture f;
        const QByteArray start = f.state();
        f.model.sampleAt(2)->setName(u"Last"_qs);
        f.history->commit();
        f.model.removeSample(0);
        f.history->commit();
        // With row 0 gone, row 1 is the region that was row 2 and was renamed above. A step that
        // stored only row numbers would reach the wrong region.
        f.model.sampleAt(1)->setStart(20 * Rate);
        f.history->commit();
        f.model.removeSample(1);
        f.history->commit();
        const QByteArray end = f.state();

        while (f.history->canUndo())
            f.history->undo();
        QCOMPARE(f.state(), start);
        while (f.history->canRedo())
            f.history->redo();
        QCOMPARE(f.state(), end);
    }

    void anOpenGestureIsOneStep()
    {
        Fixture f;
        const QByteArray before = f.state();
        // Zero stands for no gesture yet: the first beginGesture(gesture) opens one, and passing
        // its id back on later keystrokes continues it.
        int gesture = 0;
        // Typing a name: every keystroke continues the gesture, and a key press in between
        // (which otherwise ends a step) does not cut it.
        for (const QString& text : { u"K"_qs, u"Ki"_qs, u"Kic"_qs, u"Kick"_qs }) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_K, Qt::NoModifier);
            QCoreApplication::sendEvent(&f.model, &press);
            gesture = f.history->beginGesture(gesture);
            f.selected()->setName(text);
            // Gives the end-of-event commit its chance to run; the open gesture must hold it back.
            QCoreApplication::processEvents();
        }
        QCOMPARE(f.stack.count(), 0);
        f.history->endGesture(gesture);
        QCOMPARE(f.stack.count(), 1);
        QCOMPARE(f.history->undoText(), u"Undo Rename Sample 2"_qs);
        f.history->undo();
        QCOMPARE(f.state(), before);

        // Ending a gesture that another one replaced does not end the new one.
        const int first = f.history->beginGesture();
        f.selected()->setStart(f.selected()->start() + 100);
        const int second = f.history->beginGesture();
        QVERIFY(second != first);
        // Opening the second gesture has finished the first move as a step. The count is still 1
        // because that step replaced the undone rename, which the stack had kept for redo.
        QCOMPARE(f.stack.count(), 1);
        f.selected()->setStart(f.selected()->start() + 100);
        f.history->endGesture(first);
        // The second gesture is still open, so this commit must add nothing.
        f.history->commit();
        QCOMPARE(f.stack.count(), 1);
        f.history->endGesture(second);
        QCOMPARE(f.stack.count(), 2);
    }

    // Without a gesture, a step ends with the event being handled, or earlier at the next
    // key or button press, however soon that comes.
    void stepsEndWithTheEventOrAtTheNextPress()
    {
        Fixture f;
        f.selected()->setStart(f.selected()->start() + 100);
        // Runs the event loop until the step appears, with no call to commit().
        QTRY_COMPARE(f.stack.count(), 1);

        f.selected()->setStartLocked(true);
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton,
            Qt::LeftButton, Qt::NoModifier);
        // sendEvent delivers at once, before control returns to the event loop, so the press
        // itself has to close the start lock's step. Otherwise both locks would fall into one
        // step.
        QCoreApplication::sendEvent(&f.model, &press);
        f.selected()->setEndLocked(true);
        QCoreApplication::processEvents();
        QCOMPARE(f.stack.count(), 3);
        QCOMPARE(f.history->undoText(), u"Undo Lock End of Sample 2"_qs);
    }

    void undoFinishesAPendingEditFirst()
    {
        Fixture f;
        const QByteArray before = f.state();
        f.selected()->setName(u"Hat"_qs);
        // Neither a commit nor the event loop has run since the rename. Undo must first make it a
        // step and then take that step back, which is why a redo is available afterwards.
        f.history->undo();
        QCOMPARE(f.state(), before);
        QVERIFY(f.history->canRedo());
    }

    void replacingTheListEndsTheHistory()
    {
        Fixture f;
        f.selected()->setName(u"Hat"_qs);
        f.history->commit();
        QVERIFY(f.history->canUndo());
        const QJsonObject session = f.model.toJson();
        // Attached after the first commit, so that only signals sent from the reload onwards are
        // counted.
        QSignalSpy changed(f.history.get(), &SampleHistory::historyChanged);

        f.model.fromJson(session);
        QVERIFY(!f.history->canUndo());
        QVERIFY(changed.count() > 0);
        // The history goes on from the loaded regions.
        f.model.removeSample(0);
        f.history->commit();
        f.history->undo();
        QCOMPARE(QJsonDocument(f.model.toJson()), QJsonDocument(session));

        AudioMetadata meta = f.model.audioMetadata();
        // The metadata is the same as before, so it is the reset itself that must clear the
        // history. The undo above left a step to redo, which has to go too.
        f.model.resetForAudio(meta);
        QVERIFY(!f.history->canUndo());
        QVERIFY(!f.history->canRedo());
    }

    // Back at the saved step the regions count as saved again; anywhere else they do not.
    void theSavedStepIsCleanAgain()
    {
        Fixture f;
        // The model and the history are told separately: one answers for unsaved regions, the
        // other for the stack's clean position, and the checks below expect the two to agree after
        // each undo and redo.
        f.model.handleSavedSession();
        f.history->handleSavedSession();
        QVERIFY(f.stack.isClean());

        f.selected()->setStart(f.selected()->start() + 500);
        f.history->commit();
        QVERIFY(f.model.hasUnsavedSamples());
        QVERIFY(!f.stack.isClean());

        f.history->undo();
        QVERIFY(f.stack.isClean());
        QVERIFY(!f.model.hasUnsavedSamples());
        f.history->redo();
        QVERIFY(!f.stack.isClean());
        QVERIFY(f.model.hasUnsavedSamples());
        f.history->undo();
        QVERIFY(!f.model.hasUnsavedSamples());

        // An export's marks belong to the session file too: no step leads back to it now.
        const int steps = f.stack.count();
        f.model.sampleAt(0)->setExported(true);
        // An export mark set this way makes no step, but it must still take away the clean
        // position.
        f.history->commit();
        QCOMPARE(f.stack.count(), steps);
        QVERIFY(!f.stack.isClean());
        f.selected()->setName(u"Hat"_qs);
        f.history->commit();
        // Goes back to the position that was clean after the save. It must not count as clean now,
        // and the export mark must survive the undo.
        f.history->undo();
        QVERIFY(!f.stack.isClean());
        QVERIFY(f.model.sampleAt(0)->exported());
    }

    void theHistoryIsBounded()
    {
        Fixture f;
        for (int i = 0; i < SampleHistory::StepLimit + 10; ++i) {
            // Alternates between 132400 and 132300, beginning with the value that differs from the
            // Fixture's 132300, so each commit has a real change to record.
            f.selected()->setStart(3 * Rate + (i % 2 == 0 ? 100 : 0));
            f.history->commit();
        }
        // Ten more steps were made than the limit allows, so the stack must have dropped steps to
        // stay at it.
        QCOMPARE(f.stack.count(), SampleHistory::StepLimit);
    }
};

// Runs the tests under a QCoreApplication, which provides the event loop without a window system.
// The .moc include after it is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestSampleHistory)
#include "tst_samplehistory.moc"
