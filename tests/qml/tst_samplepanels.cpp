#include "LoadedAudio.h"
#include "QuickDriver.h"
#include "RegionsFollowAudio.h"
#include "app/QmlRegistration.h"
#include "core/audiotypes/TimeFormat.h"
#include "core/data/AudioModel.h"
#include "playback/PlayerModel.h"
#include "samples/Sample.h"
#include "samples/SampleHistory.h"
#include "samples/SampleListModel.h"
#include "settings/OndrelleSettings.h"

#include <QAbstractItemModelTester>
#include <QQmlEngine>
#include <QQuickItem>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QUndoStack>

using namespace QuickDriver;

namespace {
constexpr int Rate = 44100;
} // namespace

class tst_SamplePanels : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { m_engine = createEngine(); }

    void cleanupTestCase() { m_engine.reset(); }

    void init()
    {
        startTest();
        m_list = std::make_unique<SampleListModel>();
        m_tester = std::make_unique<QAbstractItemModelTester>(
            m_list.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        m_audio = std::make_unique<AudioModel>();
        m_follow = std::make_unique<RegionsFollowAudio>(*m_audio, *m_list);
        m_player = std::make_unique<PlayerModel>(m_audio.get(), m_list.get(), nullptr);
        LoadedAudio::fillConstant(
            *m_audio, QStringLiteral("/tmp/ondrelle-panels/tone.wav"), Rate, 10 * Rate);
    }

    void cleanup()
    {
        m_document = LoadedDocument();
        m_player.reset();
        m_audio.reset();
        m_tester.reset();
        m_list.reset();
    }

    // In the editor's fields the history's keys step the regions, unless typing is still
    // waiting for Return: then the field's own undo takes the keys.
    void editorFieldsHandTheHistoryKeysOn()
    {
        QUndoStack stack;
        SampleHistory history(m_list.get(), &stack, nullptr);
        m_list->addSample(Rate);
        Sample* sample = m_list->selectedSample();
        QVERIFY(sample);
        m_document = load(*m_engine, QStringLiteral("qrc:/qml/SampleWidget.qml"),
            { { QStringLiteral("sample"), object(sample) },
                { QStringLiteral("audioModel"), object(m_audio.get()) },
                { QStringLiteral("history"), object(&history) },
                { QStringLiteral("timeFormat"), object(&m_timeFormat) } },
            QSize(520, 420));
        QQuickWindow* w = m_document.window();
        QVERIFY(showAndActivate(w));
        QVERIFY(click(w, "freeTab"));

        QQuickItem* startField = findItem(w, "startField");
        QVERIFY(typeInto(startField, QStringLiteral("0002000")));
        QCOMPARE(sample->start(), qint64(2 * Rate));
        // Return gave the keys back to the window; back in the field, they step the history.
        QVERIFY(!startField->hasActiveFocus());
        QVERIFY(click(startField));
        QTest::keyClick(w, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(sample->start(), qint64(Rate));
        QCOMPARE(text(startField), QStringLiteral("00:01.000"));
        QTest::keyClick(w, Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(sample->start(), qint64(2 * Rate));
        QCOMPARE(text(startField), QStringLiteral("00:02.000"));

        // Typed, not entered: the text goes back, the region stays and no step is undone.
        QTest::keyClick(w, Qt::Key_Home);
        typeText(w, QStringLiteral("0003"));
        QTest::keyClick(w, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(sample->start(), qint64(2 * Rate));
        QCOMPARE(history.undoText(), u"Undo Move Sample 1"_qs);

        // A whole typed name is one step, and the name field hands the keys on too.
        QQuickItem* nameField = findItem(w, "nameField");
        QVERIFY(typeInto(nameField, QStringLiteral("Kick")));
        QCOMPARE(sample->name(), QStringLiteral("Kick"));
        QCOMPARE(history.undoText(), u"Undo Rename Sample 1"_qs);
        QVERIFY(click(nameField));
        QTest::keyClick(w, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(sample->name(), QStringLiteral("Sample 1"));
        QCOMPARE(text(nameField), QStringLiteral("Sample 1"));
        QTest::keyClick(w, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(text(nameField), QStringLiteral("Kick"));
    }

    void editorDrivesTheSelectedSample()
    {
        m_list->addSample(Rate);
        Sample* sample = m_list->selectedSample();
        QVERIFY(sample);
        QQuickWindow* w = showEditor(sample);
        QVERIFY(w);

        QVERIFY(click(w, "freeTab"));
        QCOMPARE(sample->durationMode(), Sample::FreeDuration);
        QVERIFY(!findItem(w, "beatsPage")->isVisible());
        QVERIFY(findItem(w, "freePage")->isVisible());

        // Typing a start moves the whole region.
        QVERIFY(typeInto(findItem(w, "startField"), QStringLiteral("0002000")));
        QCOMPARE(sample->start(), qint64(2 * Rate));
        QCOMPARE(sample->duration(), qint64(Rate));

        // Locking the end.
        QQuickItem* endLock = findItem(w, "endLock");
        QCOMPARE(text(endLock), QStringLiteral("\U0001F513"));
        QVERIFY(click(endLock));
        QVERIFY(sample->endLocked());
        QCOMPARE(text(endLock), QStringLiteral("\U0001F512"));
        QVERIFY(!findItem(w, "endField")->isEnabled());
        QVERIFY(click(endLock));
        QVERIFY(!sample->endLocked());
        QVERIFY(findItem(w, "endField")->isEnabled());
        QVERIFY(click(endLock));
        QVERIFY(sample->endLocked());

        // Beats page: a whole samples-per-minute figure turns its whole-number flag on.
        QVERIFY(click(w, "beatsTab"));
        QCOMPARE(sample->durationMode(), Sample::DurationByBeatCount);
        QVERIFY(sample->spmOnlyInteger());
        QVERIFY(findItem(w, "beatsSpmInteger")->property("checked").toBool());
        QVERIFY(click(w, "incrementButton"));
        QCOMPARE(sample->beatCount(), 2.0);
        QCOMPARE(sample->duration(), qint64(2 * Rate));
        QCOMPARE(text(findItem(w, "beatInput")), QStringLiteral("2"));
        QCOMPARE(text(findItem(w, "beatsDurationLabel")), QStringLiteral("00:02.000"));

        // Halving the BPM on the read-only field still reaches the sample.
        QQuickItem* bpmField = findItem(w, "beatsBpmField");
        QVERIFY(!findItem(bpmField, QStringLiteral("rateInput"))->isVisible());
        QCOMPARE(text(findItem(bpmField, QStringLiteral("rateLabel"))), QStringLiteral("60"));
        QVERIFY(click(findItem(bpmField, QStringLiteral("halveButton"))));
        QCOMPARE(sample->bpm(), 30.0);
        QCOMPARE(sample->duration(), qint64(4 * Rate));
        QCOMPARE(text(findItem(bpmField, QStringLiteral("rateLabel"))), QStringLiteral("30"));

        // Doubling samples per minute, also read-only here.
        QQuickItem* spmField = findItem(w, "beatsSpmField");
        QVERIFY(click(findItem(spmField, QStringLiteral("doubleButton"))));
        QCOMPARE(sample->loopsPerMinute(), 30.0);
        QCOMPARE(sample->duration(), qint64(2 * Rate));

        // Whole-number BPM: the two flags exclude each other and both buttons show it.
        QQuickItem* bpmInteger = findItem(w, "beatsBpmInteger");
        QQuickItem* spmInteger = findItem(w, "beatsSpmInteger");
        QVERIFY(click(bpmInteger));
        QVERIFY(sample->bpmOnlyInteger());
        QVERIFY(!sample->spmOnlyInteger());
        QVERIFY(bpmInteger->property("checked").toBool());
        QVERIFY(!spmInteger->property("checked").toBool());
        QVERIFY(bpmInteger->property("font").value<QFont>().strikeOut());
        QVERIFY(click(bpmInteger));
        QVERIFY(!sample->bpmOnlyInteger());
        QVERIFY(!bpmInteger->property("checked").toBool());
        QVERIFY(click(spmInteger));
        QVERIFY(sample->spmOnlyInteger());
        QVERIFY(click(bpmInteger));
        QVERIFY(sample->bpmOnlyInteger());
        QVERIFY(!sample->spmOnlyInteger());
        QVERIFY(!spmInteger->property("checked").toBool());
        // A change made elsewhere (the mouse, a session load) still shows.
        sample->setSpmOnlyInteger(true);
        QVERIFY(spmInteger->property("checked").toBool());
        QVERIFY(!bpmInteger->property("checked").toBool());
    }

    void typedTempoGoesThroughTheSampleRules()
    {
        m_list->addSample(0);
        Sample* sample = m_list->selectedSample();
        QQuickWindow* w = showEditor(sample);
        QVERIFY(w);
        QVERIFY(click(w, "bpmTab"));
        QCOMPARE(sample->durationMode(), Sample::DurationByBeatPerMinute);
        sample->setSpmOnlyInteger(false);
        sample->setBpmOnlyInteger(false);

        QQuickItem* bpmInput = findItem(findItem(w, "bpmBpmField"), QStringLiteral("rateInput"));
        QVERIFY(typeInto(bpmInput, QStringLiteral("97.5")));
        QVERIFY(qAbs(sample->bpm() - 97.5) < 1e-2);
        QCOMPARE(text(bpmInput), QStringLiteral("97.50"));
        QCOMPARE(sample->duration(), qint64(60.0 * Rate / 97.5));

        // Passing through the field without typing leaves the exact value alone, even though
        // the field shows it rounded to two decimals.
        sample->setBpm(97.123);
        const double bpm = sample->bpm();
        const qint64 duration = sample->duration();
        QVERIFY(click(bpmInput));
        QVERIFY(bpmInput->hasActiveFocus());
        QVERIFY(click(w, "nameField"));
        QVERIFY(!bpmInput->hasActiveFocus());
        QCOMPARE(sample->bpm(), bpm);
        QCOMPARE(sample->duration(), duration);

        // Text that is no number changes nothing and shows the model again.
        QVERIFY(typeInto(bpmInput, QStringLiteral("fast")));
        QCOMPARE(sample->duration(), duration);
        QCOMPARE(text(bpmInput), QString::number(bpm, 'f', 2));

        // With whole samples per minute the typed figure is rounded by the sample, and the
        // field shows what the sample made of it.
        QVERIFY(click(w, "bpmSpmInteger"));
        QVERIFY(sample->spmOnlyInteger());
        QQuickItem* spmInput = findItem(findItem(w, "bpmSpmField"), QStringLiteral("rateInput"));
        QVERIFY(typeInto(spmInput, QStringLiteral("48.4")));
        QCOMPARE(sample->loopsPerMinute(), 48.0);
        QCOMPARE(text(spmInput), QStringLiteral("48"));
        QCOMPARE(text(findItem(w, "bpmBeatCountLabel")), QStringLiteral("1"));

        // A halving the sample cannot follow (the length is locked) leaves no stale base for
        // the next step: halving then doubling returns to the model's own figure.
        QVERIFY(click(w, "bpmDurationLock"));
        QVERIFY(sample->durationLocked());
        QVERIFY(click(findItem(findItem(w, "bpmSpmField"), QStringLiteral("halveButton"))));
        QCOMPARE(sample->loopsPerMinute(), 48.0);
        QCOMPARE(findItem(w, "bpmSpmField")->property("rateCountInternal").toDouble(), 48.0);
    }

    void beatCountText_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<double>("beats");
        QTest::addColumn<QString>("shown");

        QTest::newRow("whole number") << QStringLiteral("4") << true << 4.0 << QStringLiteral("4");
        QTest::newRow("one third")
            << QStringLiteral("1/3") << true << 1.0 / 3 << QStringLiteral("1/3");
        QTest::newRow("one eighth")
            << QStringLiteral("1/8") << true << 0.125 << QStringLiteral("1/8");
        QTest::newRow("decimal shows rounded")
            << QStringLiteral("2.4") << true << 2.4 << QStringLiteral("2");
        QTest::newRow("letters") << QStringLiteral("abc") << false << 1.0 << QStringLiteral("1");
        QTest::newRow("fraction of six")
            << QStringLiteral("1/6") << false << 1.0 << QStringLiteral("1");
        QTest::newRow("division by zero")
            << QStringLiteral("1/0") << false << 1.0 << QStringLiteral("1");
        QTest::newRow("negative") << QStringLiteral("-1") << false << 1.0 << QStringLiteral("1");
    }

    void beatCountText()
    {
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        QFETCH(double, beats);
        QFETCH(QString, shown);

        m_list->addSample(0);
        Sample* sample = m_list->selectedSample();
        sample->setSpmOnlyInteger(false);
        QQuickWindow* w = showEditor(sample);
        QVERIFY(w);
        QCOMPARE(sample->durationMode(), Sample::DurationByBeatCount);
        const qint64 duration = sample->duration();

        QQuickItem* input = findItem(w, "beatInput");
        QVERIFY(typeInto(input, typed));
        QVERIFY(qAbs(sample->beatCount() - beats) < 1e-12);
        QCOMPARE(text(input), shown);
        // At 60 BPM a beat lasts a second.
        if (!accepted)
            QCOMPARE(sample->duration(), duration);
        else
            QVERIFY(qAbs(sample->duration() - Rate * beats) <= 1.0);
    }

    void editorFollowsTheSelection()
    {
        m_list->addSample(0);
        m_list->addSample(3 * Rate);
        Sample* first = m_list->sampleAt(0);
        Sample* second = m_list->sampleAt(1);
        first->setName(QStringLiteral("Kick"));
        first->setStartLocked(true);
        QQuickWindow* w = showEditor(second);
        QVERIFY(w);
        QQuickItem* editor = m_document.item();

        // The user picks the free page of the second sample...
        QVERIFY(click(w, "freeTab"));
        QCOMPARE(second->durationMode(), Sample::FreeDuration);
        QVERIFY(!findItem(w, "startLock")->property("checked").toBool());

        // ...and the editor then shows the first one as it is, page and locks included.
        editor->setProperty("sample", object(first));
        QCOMPARE(findItem(w, "modeTabs")->property("currentIndex").toInt(),
            int(Sample::DurationByBeatCount));
        QVERIFY(findItem(w, "beatsPage")->isVisible());
        QCOMPARE(text(findItem(w, "nameField")), QStringLiteral("Kick"));
        QVERIFY(findItem(w, "startLock")->property("checked").toBool());
        QVERIFY(!findItem(w, "startField")->isEnabled());
        QCOMPARE(second->durationMode(), Sample::FreeDuration);
        QCOMPARE(first->durationMode(), Sample::DurationByBeatCount);

        // Every keystroke of the name reaches the sample.
        QQuickItem* nameField = findItem(w, "nameField");
        QVERIFY(click(nameField));
        QTest::keyClick(w, Qt::Key_End);
        typeText(w, QStringLiteral(" 2"));
        QCOMPARE(first->name(), QStringLiteral("Kick 2"));
        QCOMPARE(second->name(), QStringLiteral("Sample 2"));

        // The three duration locks show and set the one lock.
        QVERIFY(click(w, "beatsDurationLock"));
        QVERIFY(first->durationLocked());
        QVERIFY(click(w, "bpmTab"));
        QVERIFY(findItem(w, "bpmDurationLock")->property("checked").toBool());
        QVERIFY(click(w, "bpmDurationLock"));
        QVERIFY(!first->durationLocked());

        // Without a sample the editor is disabled.
        editor->setProperty("sample", QVariant::fromValue<Sample*>(nullptr));
        QVERIFY(!editor->isEnabled());
        QCOMPARE(text(findItem(w, "nameField")), QString());
        QCOMPARE(text(findItem(w, "bpmBeatCountLabel")), QStringLiteral("-"));
    }

    void timeFieldsAreBoundedByTheAudio()
    {
        m_list->addSample(0);
        Sample* sample = m_list->selectedSample();
        QQuickWindow* w = showEditor(sample);
        QVERIFY(w);
        QVERIFY(click(w, "freeTab"));

        // The start may go no further than the audio's length less the sample's.
        QQuickItem* start = findItem(w, "startField");
        QCOMPARE(start->property("maximumFrameValue").toLongLong(), qint64(9 * Rate));
        QVERIFY(typeInto(start, QStringLiteral("0009001")));
        QCOMPARE(sample->start(), qint64(0));
        QCOMPARE(text(start), QStringLiteral("00:00.000"));
        QVERIFY(typeInto(start, QStringLiteral("0009000")));
        QCOMPARE(sample->start(), qint64(9 * Rate));

        // The length may go no further than the end of the audio from the start.
        QQuickItem* duration = findItem(w, "durationField");
        QCOMPARE(duration->property("maximumFrameValue").toLongLong(), qint64(Rate));
        QVERIFY(typeInto(duration, QStringLiteral("0002000")));
        QCOMPARE(sample->duration(), qint64(Rate));

        // The end may go no further than the end of the audio; with the start locked only
        // the end edge moves.
        QVERIFY(click(w, "startLock"));
        QQuickItem* end = findItem(w, "endField");
        QCOMPARE(end->property("maximumFrameValue").toLongLong(), qint64(10 * Rate));
        QVERIFY(typeInto(end, QStringLiteral("0010001")));
        QCOMPARE(sample->end(), qint64(10 * Rate));
        QVERIFY(typeInto(end, QStringLiteral("0009500")));
        QCOMPARE(sample->end(), qint64(9 * Rate + Rate / 2));
        QCOMPARE(sample->start(), qint64(9 * Rate));
        QCOMPARE(text(duration), QStringLiteral("00:00.500"));
    }

    void listShowsEveryRegion()
    {
        m_list->addSample(0);
        m_list->addSample(Rate);
        m_list->sampleAt(0)->setExported(true);
        m_list->sampleAt(1)->setBeatCount(0.5);
        QQuickWindow* w = showList();
        QVERIFY(w);

        const auto names = rows(w, "rowName");
        QCOMPARE(names.size(), 2);
        QCOMPARE(text(names[0]), QStringLiteral("Sample 1"));
        QCOMPARE(text(names[1]), QStringLiteral("Sample 2"));
        // Only the second row, which was never exported, is marked.
        const auto sameLine = [](QQuickItem* a, QQuickItem* b) {
            return qAbs(a->mapToScene(QPointF()).y() - b->mapToScene(QPointF()).y()) < 10;
        };
        auto marks = rows(w, "rowNotExported");
        QCOMPARE(marks.size(), 1);
        QVERIFY(sameLine(marks[0], names[1]));
        QCOMPARE(text(marks[0]), QStringLiteral("not exported"));
        const auto tempos = rows(w, "rowTempo");
        QCOMPARE(text(tempos[0]), QStringLiteral("60 Samples per Minute"));
        QCOMPARE(text(tempos[1]), QStringLiteral("120 Samples per Minute"));
        const auto durations = rows(w, "rowDuration");
        QCOMPARE(text(durations[0]), QStringLiteral("Duration: 00:01.000"));
        QCOMPARE(text(durations[1]), QStringLiteral("Duration: 00:00.500"));
        const auto beats = rows(w, "rowBeats");
        QCOMPARE(text(beats[0]), QStringLiteral("1 beat"));
        QCOMPARE(text(beats[1]), QStringLiteral("1/2 beat"));
        m_list->sampleAt(1)->setBeatCount(16);
        QCOMPARE(text(rows(w, "rowBeats")[1]), QStringLiteral("16 beats"));

        // A change of the exported region brings its mark back; its name stays as typed.
        m_list->sampleAt(0)->setDuration(2 * Rate);
        marks = rows(w, "rowNotExported");
        QCOMPARE(marks.size(), 2);
        QVERIFY(sameLine(marks[0], names[0]));
        QCOMPARE(text(rows(w, "rowName")[0]), QStringLiteral("Sample 1"));

        // A free length shows no tempo figure.
        m_list->sampleAt(0)->setDurationMode(Sample::FreeDuration);
        const auto shownTempos = rows(w, "rowTempo");
        QCOMPARE(shownTempos.size(), 1);
        QVERIFY(sameLine(shownTempos[0], names[1]));
    }

    void listShowsTheEditorsBeatCount()
    {
        // A count that is no power-of-two fraction: the list says what the editor says.
        m_list->addSample(0);
        m_list->sampleAt(0)->setBeatCount(0.3);
        QQuickWindow* w = showList();
        QVERIFY(w);
        QCOMPARE(m_list->sampleAt(0)->formatBeatCount(m_list->sampleAt(0)->beatCount()),
            QStringLiteral("1/4"));
        QCOMPARE(text(rows(w, "rowBeats")[0]), QStringLiteral("1/4 beat"));
    }

    // The tint under the selected row stays on it while the list scrolls.
    void selectedRowTintFollowsItsRow()
    {
        for (int i = 0; i < 30; ++i)
            m_list->addSample(i * Rate);
        QQuickWindow* w = showList();
        QVERIFY(w);
        QQuickItem* listView = findItem(w, "sampleList");
        QQuickItem* tint = findItem(w, "selectedRowTint");
        QVERIFY(listView && tint);
        const auto tintOnRow = [&] {
            const auto* row = listView->property("currentItem").value<QQuickItem*>();
            return row && tint->isVisible()
                && tint->mapToScene(QPointF()) == row->mapToScene(QPointF())
                && tint->height() == row->height();
        };
        m_list->setSelectedIndex(1);
        QTRY_VERIFY(tintOnRow());
        listView->setProperty("contentY", 200);
        QVERIFY(listView->property("contentY").toReal() > 0);
        QTRY_VERIFY(tintOnRow());
        m_list->setSelectedIndex(25);
        QTRY_VERIFY(tintOnRow());
    }

    void duplicateAndRemoveKeepTheSelectionRules()
    {
        for (int i = 0; i < 3; ++i)
            m_list->addSample(i * Rate);
        QQuickWindow* w = showList();
        QVERIFY(w);
        QQuickItem* listView = findItem(w, "sampleList");
        QCOMPARE(listView->property("currentIndex").toInt(), 2);

        // Clicking a row selects it and gives the list the keyboard focus.
        QVERIFY(click(rows(w, "sampleRow").value(1)));
        QCOMPARE(m_list->selectedIndex(), 1);
        QVERIFY(listView->hasActiveFocus());

        QVERIFY(click(w, "duplicateButton"));
        QCOMPARE(m_list->rowCount(), 4);
        QCOMPARE(m_list->selectedIndex(), 2);
        QCOMPARE(m_list->selectedSample()->name(), QStringLiteral("Sample 2 (copy)"));
        QCOMPARE(listView->property("currentIndex").toInt(), 2);
        QVERIFY(m_playerItem->hasActiveFocus());

        // Removing selects the row before the removed one.
        QVERIFY(click(w, "removeButton"));
        QCOMPARE(m_list->rowCount(), 3);
        QCOMPARE(m_list->selectedIndex(), 1);
        QCOMPARE(m_list->selectedSample()->name(), QStringLiteral("Sample 2"));
        QCOMPARE(listView->property("currentIndex").toInt(), 1);
        QVERIFY(m_playerItem->hasActiveFocus());

        // The arrow keys move the model's selection, not only the view's.
        QVERIFY(click(rows(w, "sampleRow").value(0)));
        QTest::keyClick(w, Qt::Key_Down);
        QCOMPARE(m_list->selectedIndex(), 1);
        QTest::keyClick(w, Qt::Key_Up);
        QTest::keyClick(w, Qt::Key_Up);
        QCOMPARE(m_list->selectedIndex(), 0);

        // Removing the first selects the new first row; the last leaves no selection.
        QVERIFY(click(w, "removeButton"));
        QCOMPARE(m_list->selectedIndex(), 0);
        QCOMPARE(m_list->selectedSample()->name(), QStringLiteral("Sample 2"));
        QVERIFY(click(w, "removeButton"));
        QVERIFY(click(w, "removeButton"));
        QCOMPARE(m_list->rowCount(), 0);
        QCOMPARE(m_list->selectedIndex(), -1);
        QVERIFY(!findItem(w, "duplicateButton")->isEnabled());
        QVERIFY(!findItem(w, "removeButton")->isEnabled());
        QCOMPARE(listView->property("currentIndex").toInt(), -1);
    }

    void addAndFocusRegions()
    {
        // The panel is up before any audio arrives, as in a new window.
        m_audio->clear();
        QQuickWindow* w = showList();
        QVERIFY(w);
        QVERIFY(!findItem(w, "addButton")->isEnabled());
        QTest::keyClick(w, Qt::Key_A);
        QCOMPARE(m_list->rowCount(), 0);

        LoadedAudio::fillConstant(
            *m_audio, QStringLiteral("/tmp/ondrelle-panels/tone.wav"), Rate, 10 * Rate);
        QVERIFY(findItem(w, "addButton")->isEnabled());
        m_player->setPosition(Rate / 2);

        // "A" adds a region at the playhead; so does the Add button.
        QTest::keyClick(w, Qt::Key_A);
        QCOMPARE(m_list->rowCount(), 1);
        QCOMPARE(m_list->selectedSample()->start(), qint64(Rate / 2));
        m_player->setPosition(3 * Rate);
        QVERIFY(click(w, "addButton"));
        QCOMPARE(m_list->rowCount(), 2);
        QCOMPARE(m_list->selectedIndex(), 1);
        QCOMPARE(m_list->selectedSample()->start(), qint64(3 * Rate));

        // "Focus" selects its row, asks the views to show it and hands the keys back.
        // The signal carries a sample by reference, which a QSignalSpy cannot copy.
        QList<const Sample*> focusRequests;
        connect(m_list.get(), &SampleListModel::requestFocusOnSample, this,
            [&focusRequests](const Sample& sample) { focusRequests.append(&sample); });
        const auto focusButtons = rows(w, "focusButton");
        QCOMPARE(focusButtons.size(), 2);
        QVERIFY(click(focusButtons[0]));
        QCOMPARE(focusRequests, QList<const Sample*> { m_list->sampleAt(0) });
        QCOMPARE(m_list->selectedIndex(), 0);
        QVERIFY(m_playerItem->hasActiveFocus());
    }

private:
    QQuickWindow* showEditor(Sample* sample)
    {
        m_document = load(*m_engine, QStringLiteral("qrc:/qml/SampleWidget.qml"),
            { { QStringLiteral("sample"), object(sample) },
                { QStringLiteral("audioModel"), object(m_audio.get()) },
                { QStringLiteral("timeFormat"), object(&m_timeFormat) } },
            QSize(520, 420));
        return showAndActivate(m_document.window()) ? m_document.window() : nullptr;
    }

    QQuickWindow* showList()
    {
        m_document = load(*m_engine, QStringLiteral("qrc:/qml/SampleListWidget.qml"),
            { { QStringLiteral("sampleListModel"), object(m_list.get()) },
                { QStringLiteral("playerModel"), object(m_player.get()) },
                { QStringLiteral("audioModel"), object(m_audio.get()) },
                { QStringLiteral("timeFormat"), object(&m_timeFormat) } },
            QSize(480, 360));
        QQuickWindow* w = m_document.window();
        if (!w)
            return nullptr;
        // Stands in for the audio view, which takes the keys back after the buttons.
        m_playerItem = new QQuickItem(w->contentItem());
        m_document.item()->setProperty("player", object(m_playerItem));
        return showAndActivate(w) ? w : nullptr;
    }

    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<SampleListModel> m_list;
    std::unique_ptr<QAbstractItemModelTester> m_tester;
    std::unique_ptr<AudioModel> m_audio;
    std::unique_ptr<RegionsFollowAudio> m_follow;
    std::unique_ptr<PlayerModel> m_player;
    // The default format, minutes, seconds and milliseconds, as a new window shows it.
    TimeFormat m_timeFormat;
    LoadedDocument m_document;
    QPointer<QQuickItem> m_playerItem;
};

QTEST_MAIN(tst_SamplePanels)
#include "tst_samplepanels.moc"
