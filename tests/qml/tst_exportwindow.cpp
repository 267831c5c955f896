#include "AudioFixtures.h"
#include "DialogDriver.h"
#include "LayoutCheck.h"
#include "LoadedAudio.h"
#include "QuickDriver.h"
#include "RegionsFollowAudio.h"
#include "app/QmlRegistration.h"
#include "core/data/AudioModel.h"
#include "export/ExportFormats.h"
#include "export/ExportPreviewModel.h"
#include "export/SamplesExporter.h"
#include "samples/Sample.h"
#include "samples/SampleListModel.h"
#include "settings/OndrelleSettings.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QQmlEngine>
#include <QQuickItem>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStyleHints>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTranslator>

using namespace QuickDriver;

namespace {
// Also serves as the number of frames in one second, so positions and lengths are written as
// seconds times Rate: 2 * Rate is frame 88200.
constexpr int Rate = 44100;
} // namespace

class tst_ExportWindow : public QObject
{
    Q_OBJECT

private slots:
    // The translator has to be installed before any window is loaded, because texts are translated
    // when the QML is evaluated.
    void initTestCase()
    {
        // As start-up does: the catalogue of the system locale, if there is one.
        if (m_translator.load(
                QStringLiteral("Ondrelle_") + QLocale::system().name(), QStringLiteral(":/i18n")))
            QCoreApplication::installTranslator(&m_translator);
        // One engine serves all the tests; what changes from test to test is the loaded document.
        m_engine = createEngine();
    }

    // At its default size, in the language of the system, everything is there to be read.
    void fitsAtItsDefaultSize()
    {
        QQuickWindow* w = showWindow();
        QVERIFY(w);
        // Gives the layout a few event-loop turns to settle before its geometry is measured.
        QTest::qWait(50);
        const QStringList problems = LayoutCheck::problems(w);
        // The problems are joined one per line, so that a failure reports them all and not just
        // the first.
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
    }

    // Every format and rate the table offers is chosen as a user chooses it, reaches the
    // exporter, and reads whole in the closed box, in the language of the system.
    void everyFormatAndRateShowsWhole()
    {
        QQuickWindow* w = showWindow();
        QVERIFY(w);
        // A user's next click on the box comes later than a double click would.
        const int pause = QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50;
        const QStringList formats = ExportFormats::names();
        QCOMPARE(formats.size(), ExportFormats::all().size());
        // Chosen from the last, so that every entry changes the choice.
        for (int i = int(formats.size()) - 1; i >= 0; --i) {
            QTest::qWait(pause);
            QVERIFY2(choose(w, "formatBox", formats.at(i)), qPrintable(formats.at(i)));
            QCOMPARE(int(m_exporter->format()), ExportFormats::valueAt(i));
            QCOMPARE(text(findItem(w, "extensionLabel")),
                u'.' + QLatin1String(ExportFormats::all().at(i).extension));
            QVERIFY2(showsWhole(findItem(w, "formatBox")), qPrintable(formats.at(i)));
            const QStringList problems = LayoutCheck::problems(w);
            QVERIFY2(problems.isEmpty(), qPrintable(formats.at(i) + u'\n' + problems.join(u'\n')));
        }
        const QStringList rates = ExportFormats::sampleRateNames();
        const QVariantList values = ExportFormats::sampleRates();
        QCOMPARE(rates.size(), values.size());
        for (int i = int(rates.size()) - 1; i >= 0; --i) {
            QTest::qWait(pause);
            QVERIFY2(choose(w, "rateBox", rates.at(i)), qPrintable(rates.at(i)));
            QCOMPARE(m_exporter->sampleRate(), values.at(i).toInt());
            QVERIFY2(showsWhole(findItem(w, "rateBox")), qPrintable(rates.at(i)));
            const QStringList problems = LayoutCheck::problems(w);
            QVERIFY2(problems.isEmpty(), qPrintable(rates.at(i) + u'\n' + problems.join(u'\n')));
        }
        // The source's own rate is named in the language of the system.
        const bool french = QLocale::system().language() == QLocale::French;
        QCOMPARE(rates.last(), french ? u"Identique à la source"_qs : u"Same as the source"_qs);
        QCOMPARE(
            formats.first(), french ? u"WAV (32 bits flottants)"_qs : u"WAV (32-bit float)"_qs);
    }

    // By now cleanup() has dropped the last document, so no window made by the engine is left when
    // the engine goes.
    void cleanupTestCase() { m_engine.reset(); }

    void init()
    {
        startTest();
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_list = std::make_unique<SampleListModel>();
        m_tester = std::make_unique<QAbstractItemModelTester>(
            m_list.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        m_audio = std::make_unique<AudioModel>();
        m_follow = std::make_unique<RegionsFollowAudio>(*m_audio, *m_list);
        m_exporter = std::make_unique<SamplesExporter>(m_list.get(), m_audio.get(), nullptr);

        LoadedAudio::fillConstant(
            *m_audio, m_dir->filePath(QStringLiteral("source.wav")), Rate, 10 * Rate);
        for (int i = 0; i < 3; ++i)
            m_list->addSample(i * Rate);
        QCOMPARE(m_exporter->exportDirectory(), m_dir->path());

        m_main = mainWindowStandIn(*m_engine);
        QVERIFY(m_main);
    }

    // The reverse of init(). The document goes first because its QML uses the list, the exporter
    // and m_main; the exporter and the tester go before the list they were given as a plain
    // pointer. The folder is last, and its files are deleted with it.
    void cleanup()
    {
        m_document = LoadedDocument();
        m_main.reset();
        m_exporter.reset();
        m_audio.reset();
        m_tester.reset();
        m_list.reset();
        m_dir.reset();
    }

    // Ticks and unticks through the window and compares three views of the same choice: the row
    // boxes, the "Select all" box and the state in the model.
    void exportNeedsATickedSample()
    {
        QQuickWindow* w = showWindow();
        QVERIFY(w);
        QQuickItem* exportButton = findItem(w, "exportButton");
        QQuickItem* selectAll = findItem(w, "selectAllBox");
        QVERIFY(exportButton->isEnabled());
        QCOMPARE(selectAll->property("checkState").toInt(), int(Qt::Checked));

        // Everything is ticked at first, so this click clears all three rows.
        QVERIFY(click(selectAll));
        QCOMPARE(m_list->exportState(), Qt::Unchecked);
        QVERIFY(!exportButton->isEnabled());
        for (QQuickItem* check : rows(w, "exportCheck"))
            QVERIFY(!check->property("checked").toBool());

        // One ticked row: the export is possible and "Select all" shows a partial choice.
        QVERIFY(click(rows(w, "exportCheck").value(1)));
        QVERIFY(m_list->sampleAt(1)->toExport());
        QVERIFY(!m_list->sampleAt(0)->toExport());
        QVERIFY(exportButton->isEnabled());
        QCOMPARE(selectAll->property("checkState").toInt(), int(Qt::PartiallyChecked));
        // The same row is switched off and on again, to show that a click toggles it in the model
        // and in the box. The last click leaves only row 1 ticked, the partial choice needed next.
        QVERIFY(click(rows(w, "exportCheck").value(1)));
        QVERIFY(!m_list->sampleAt(1)->toExport());
        QVERIFY(!rows(w, "exportCheck").value(1)->property("checked").toBool());
        QVERIFY(click(rows(w, "exportCheck").value(1)));

        // From a partial choice a click ticks everything.
        QVERIFY(click(selectAll));
        QCOMPARE(m_list->exportState(), Qt::Checked);
        QCOMPARE(selectAll->property("checkState").toInt(), int(Qt::Checked));
        for (QQuickItem* check : rows(w, "exportCheck"))
            QVERIFY(check->property("checked").toBool());

        // A choice made elsewhere shows in the rows.
        m_list->sampleAt(2)->setToExport(false);
        // Checked without waiting: the row has to follow the model's change signal directly, with
        // no event-loop turn in between.
        QVERIFY(!rows(w, "exportCheck").value(2)->property("checked").toBool());
    }

    // With Sample 1 already exported, the box for unexported samples may change rows 1 and 2 only.
    void selectUnexportedLeavesExportedRowsAlone()
    {
        m_list->sampleAt(0)->setExported(true);
        QQuickWindow* w = showWindow();
        QVERIFY(w);
        // A star after the name marks a sample that has not been exported yet.
        const auto names = rows(w, "exportName");
        QCOMPARE(names.size(), 3);
        QCOMPARE(text(names[0]), QStringLiteral("Sample 1"));
        QCOMPARE(text(names[1]), QStringLiteral("Sample 2*"));

        QQuickItem* selectUnexported = findItem(w, "selectUnexportedBox");
        QCOMPARE(selectUnexported->property("checkState").toInt(), int(Qt::Checked));
        // Clears rows 1 and 2 but leaves row 0 ticked. One ticked row out of three is why "Select
        // all" turns partial and the export stays possible.
        QVERIFY(click(selectUnexported));
        QVERIFY(m_list->sampleAt(0)->toExport());
        QVERIFY(!m_list->sampleAt(1)->toExport());
        QVERIFY(!m_list->sampleAt(2)->toExport());
        QCOMPARE(selectUnexported->property("checkState").toInt(), int(Qt::Unchecked));
        QCOMPARE(
            findItem(w, "selectAllBox")->property("checkState").toInt(), int(Qt::PartiallyChecked));
        QVERIFY(findItem(w, "exportButton")->isEnabled());

        QVERIFY(click(selectUnexported));
        QCOMPARE(m_list->exportUnexportedState(), Qt::Checked);
        QCOMPARE(selectUnexported->property("checkState").toInt(), int(Qt::Checked));

        // Once everything is exported there is nothing for the box to tick: a click must not
        // leave it showing a choice the model does not have.
        for (Sample* sample : m_list->samples())
            sample->setExported(true);
        QCOMPARE(selectUnexported->property("checkState").toInt(), int(Qt::Unchecked));
        // A check box flips its own state when clicked, so it has to be brought back to the
        // model's value even though the model did not change.
        QVERIFY(click(selectUnexported));
        QCOMPARE(m_list->exportUnexportedState(), Qt::Unchecked);
        QCOMPARE(selectUnexported->property("checkState").toInt(), int(Qt::Unchecked));
        QCOMPARE(text(rows(w, "exportName").value(1)), QStringLiteral("Sample 2"));
    }

    // Runs the export three times over the same files: into an empty folder, cancelled at the
    // overwrite question, and confirmed. The two spies count across all three, so the expected
    // number of successes goes from 1 to 2 and errors stay at 0.
    void existingFilesAskBeforeOverwriting()
    {
        QQuickWindow* w = showWindow();
        QVERIFY(w);
        QSignalSpy succeeded(m_exporter.get(), &SamplesExporter::exportSuccess);
        QSignalSpy failed(m_exporter.get(), &SamplesExporter::exportError);
        QObject* status = w->findChild<QObject*>(QStringLiteral("statusDialog"));
        QObject* overwrite = w->findChild<QObject*>(QStringLiteral("overwriteDialog"));

        // Nothing exists yet: the export runs at once and its OK closes both windows.
        QVERIFY(click(w, "exportButton"));
        QTRY_COMPARE(succeeded.count(), 1);
        QTRY_VERIFY(isOpen(status));
        // Checked once the status is open, when the question would have had to appear already.
        QVERIFY(!isOpen(overwrite));
        QCOMPARE(status->property("title").toString(), QStringLiteral("Success"));
        QCOMPARE(
            status->property("text").toString(), QStringLiteral("3 samples have been exported."));
        QVERIFY(clickDialogButton(status, QStringLiteral("OK")));
        QTRY_VERIFY(!isOpen(status));
        QTRY_VERIFY(!w->isVisible());
        // Closing by way of the status dialog has to give the main window its actions back, just
        // as the other ways of closing do.
        QVERIFY(m_main->property("enabledActions").toBool());

        // A file changed since then must survive a cancelled export.
        const QString firstPath = m_exporter->filePathForSample(*m_list->sampleAt(0));
        QFile first(firstPath);
        QVERIFY(first.open(QIODevice::WriteOnly | QIODevice::Truncate));
        first.write("not audio");
        first.close();

        // Reopened, the window shows every sample as exported.
        m_main->setProperty("enabledActions", false);
        // Shows the same window again instead of loading a new one through showWindow(), which is
        // why enabledActions had to be switched off by hand just before.
        QVERIFY(showAndActivate(w));
        QCOMPARE(text(rows(w, "exportName").value(2)), QStringLiteral("Sample 3"));
        // Being exported and being ticked are separate: no unexported sample is left, so this box
        // is empty, while all three samples are still ticked for export.
        QCOMPARE(
            findItem(w, "selectUnexportedBox")->property("checkState").toInt(), int(Qt::Unchecked));
        QCOMPARE(findItem(w, "selectAllBox")->property("checkState").toInt(), int(Qt::Checked));
        QVERIFY(click(w, "exportButton"));
        QTRY_VERIFY(isOpen(overwrite));
        QVERIFY(clickDialogButton(overwrite, QStringLiteral("Cancel")));
        QTRY_VERIFY(!isOpen(overwrite));
        QCOMPARE(succeeded.count(), 1);
        QCOMPARE(failed.count(), 0);
        // "not audio" is 9 bytes long, so this size shows that the cancelled export did not touch
        // the file.
        QCOMPARE(QFileInfo(firstPath).size(), qint64(9));
        QVERIFY(w->isVisible());
        QVERIFY(!m_main->property("enabledActions").toBool());

        // Overwriting replaces every file.
        QVERIFY(click(w, "exportButton"));
        QTRY_VERIFY(isOpen(overwrite));
        QVERIFY(clickDialogButton(overwrite, QStringLiteral("Overwrite")));
        QTRY_COMPARE(succeeded.count(), 2);
        // The signal's first argument is the number of samples exported.
        QCOMPARE(succeeded.last().first().toInt(), 3);
        QTRY_VERIFY(isOpen(status));
        QVERIFY(!isOpen(overwrite));
        // One second at the default export rate of 48000 Hz.
        const AudioFixtures::Signal written = AudioFixtures::read(firstPath);
        QCOMPARE(written.channels, 2);
        // The 44100 frames of the first sample become 48000 after resampling. One frame of
        // rounding is accepted either way, so 47999 to 48001 pass.
        QVERIFY(qAbs(written.frames() - 48000) <= 1);
    }

    // The singular is a sentence of its own, not the plural with a 1 in it, so both forms need a
    // row.
    void successTextCountsTheFiles_data()
    {
        QTest::addColumn<int>("ticked");
        QTest::addColumn<QString>("expected");
        QTest::newRow("one file") << 1 << QStringLiteral("One sample has been exported.");
        QTest::newRow("two files") << 2 << QStringLiteral("2 samples have been exported.");
    }

    void successTextCountsTheFiles()
    {
        QFETCH(int, ticked);
        QFETCH(QString, expected);
        // Unticks the rows from index ticked on, leaving that many at the top: for 1, rows 1 and 2
        // are cleared; for 2, only row 2.
        for (int row = ticked; row < m_list->rowCount(); ++row)
            m_list->sampleAt(row)->setToExport(false);
        QQuickWindow* w = showWindow();
        QVERIFY(w);
        QVERIFY(click(w, "exportButton"));
        QObject* status = w->findChild<QObject*>(QStringLiteral("statusDialog"));
        QTRY_VERIFY(isOpen(status));
        QCOMPARE(status->property("text").toString(), expected);
    }

    // A folder that does not exist makes the export fail, since the exporter does not create it.
    // The window has to stay open after the failure is acknowledged, so that the user can choose
    // another folder and try again.
    void failureKeepsTheWindowOpen()
    {
        const QString missing = m_dir->filePath(QStringLiteral("missing"));
        m_exporter->setExportDirectory(missing);
        QQuickWindow* w = showWindow();
        QVERIFY(w);
        QCOMPARE(text(findItem(w, "directoryField")), missing);

        QVERIFY(click(w, "exportButton"));
        QObject* status = w->findChild<QObject*>(QStringLiteral("statusDialog"));
        QTRY_VERIFY(isOpen(status));
        QCOMPARE(status->property("title").toString(), QStringLiteral("Export Failed"));
        // Asked for while the missing folder is still set, so that it is the path the export tried
        // to write.
        const QString path = m_exporter->filePathForSample(*m_list->sampleAt(0));
        QCOMPARE(
            status->property("text").toString(), QStringLiteral("Failed to write file: ") + path);
        QVERIFY(clickDialogButton(status, QStringLiteral("OK")));
        QTRY_VERIFY(!isOpen(status));
        QVERIFY(w->isVisible());
        QVERIFY(!m_main->property("enabledActions").toBool());

        // The next attempt, after a success, closes the window again.
        m_exporter->setExportDirectory(m_dir->path());
        QVERIFY(click(w, "exportButton"));
        // The failure dialog was seen to close above, so an open dialog here belongs to the new
        // attempt.
        QTRY_VERIFY(isOpen(status));
        QCOMPARE(status->property("title").toString(), QStringLiteral("Success"));
        QVERIFY(clickDialogButton(status, QStringLiteral("OK")));
        QTRY_VERIFY(!w->isVisible());
    }

    // Follows a naming conflict from its appearance, through a shrinking group, to its end, and
    // then exports the one sample left.
    void samplesSharingAFileAreShownAndNotExported()
    {
        // Starts from a template that keeps the names apart, so that the conflict comes from the
        // typing below.
        m_exporter->setFilenameTemplate(QStringLiteral("loop_{name}"));
        QQuickWindow* w = showWindow();
        QVERIFY(w);
        QQuickItem* conflicts = findItem(w, "conflictsLabel");
        QQuickItem* exportButton = findItem(w, "exportButton");
        QVERIFY(!conflicts->isVisible());
        QVERIFY(exportButton->isEnabled());
        // The colour of a row without a conflict, taken now to compare with later. The colour
        // itself does not matter, only whether a row differs from it.
        const QColor plain = rows(w, "exportName").value(0)->property("color").value<QColor>();

        // A template without the name gives the three samples one file.
        QVERIFY(typeInto(findItem(w, "templateField"), QStringLiteral("take")));
        QTRY_VERIFY(conflicts->isVisible());
        QCOMPARE(text(conflicts),
            QStringLiteral("These samples would be written to the same file:\n"
                           "take.wav: Sample 1, Sample 2, Sample 3"));
        QVERIFY(!exportButton->isEnabled());
        for (QQuickItem* name : rows(w, "exportName"))
            QVERIFY(name->property("color").value<QColor>() != plain);

        // Two left out: the last one exports alone.
        QVERIFY(click(rows(w, "exportCheck").value(0)));
        // The window learns of conflicts from its preview, a few event-loop turns later.
        QTRY_COMPARE(text(conflicts).count(QStringLiteral("Sample")), 2);
        QTRY_COMPARE(rows(w, "exportName").value(0)->property("color").value<QColor>(), plain);
        // Leaves only Sample 3 ticked. A single sample cannot clash with itself, so the label goes
        // and the button comes back.
        QVERIFY(click(rows(w, "exportCheck").value(1)));
        QTRY_VERIFY(!conflicts->isVisible());
        QVERIFY(exportButton->isEnabled());
        QSignalSpy succeeded(m_exporter.get(), &SamplesExporter::exportSuccess);
        QVERIFY(click(exportButton));
        QTRY_COMPARE(succeeded.count(), 1);
        // One file from one sample: only row 2 may be marked as exported, although all three
        // samples would have had the same file name.
        QCOMPARE(succeeded.first().first().toInt(), 1);
        QVERIFY(m_list->sampleAt(2)->exported());
        QVERIFY(!m_list->sampleAt(0)->exported());
        QVERIFY(QFileInfo::exists(m_dir->filePath(QStringLiteral("take.wav"))));
    }

    // Typed in the window, the crossfade is saved at once; a region that starts closer to the
    // audio's start than the fade is long says that it goes without.
    void seamCrossfadeNamesTheRowsWithoutIt()
    {
        QQuickWindow* w = showWindow();
        QVERIFY(w);
        const auto noted = [w] {
            QList<int> rowsNoted;
            const QList<QQuickItem*> notes = rows(w, "noCrossfadeNote");
            for (qsizetype i = 0; i < notes.size(); ++i) {
                if (notes[i]->isVisible())
                    rowsNoted << int(i);
            }
            return rowsNoted;
        };
        QCOMPARE(noted(), QList<int> {});

        QVERIFY(typeInto(findItem(w, "seamCrossfadeBox"), QStringLiteral("20")));
        QCOMPARE(OndrelleSettings::instance()->exportSettings()->seamCrossfadeMs(), 20);
        QTRY_COMPARE(noted(), QList<int> { 0 });
        QCOMPARE(text(findItem(w, "noCrossfadeNote")),
            QStringLiteral("no crossfade: starts too close to the beginning"));

        QVERIFY(typeInto(findItem(w, "seamCrossfadeBox"), QStringLiteral("0")));
        QCOMPARE(OndrelleSettings::instance()->exportSettings()->seamCrossfadeMs(), 0);
        QTRY_COMPARE(noted(), QList<int> {});
    }

    void previewNamesTheFilesAndMarksThem()
    {
        m_exporter->setFilenameTemplate(QStringLiteral("{name}"));
        QFile existing(m_dir->filePath(QStringLiteral("Sample 2.wav")));
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.close();
        QQuickWindow* w = showWindow();
        QVERIFY(w);
        ExportPreviewModel* preview = m_exporter->preview();
        const auto shown = [w]() {
            QStringList lines;
            const QList<QQuickItem*> names = rows(w, "previewName");
            const QList<QQuickItem*> marks = rows(w, "previewMark");
            for (qsizetype i = 0; i < names.size(); ++i)
                lines << (text(names[i]) + u'|' + text(marks.value(i))).trimmed();
            return lines;
        };
        const QString exists = QStringLiteral("exists: replaced only if you confirm");
        const QString shared = QStringLiteral("same file as another sample");

        QTRY_VERIFY(!preview->busy());
        QCOMPARE(shown(),
            QStringList(
                { u"Sample 1.wav|"_qs, u"Sample 2.wav|"_qs + exists, u"Sample 3.wav|"_qs }));
        QCOMPARE(text(findItem(w, "previewTitle")), QStringLiteral("Files to write: 3"));

        // The names follow the template as it is typed; none of the new names exists.
        QVERIFY(typeInto(findItem(w, "templateField"), QStringLiteral("loop {name}")));
        QTRY_COMPARE(shown(),
            QStringList(
                { u"loop Sample 1.wav|"_qs, u"loop Sample 2.wav|"_qs, u"loop Sample 3.wav|"_qs }));

        // Two samples of one name within this export, marked both; the format gives the
        // extension.
        m_list->sampleAt(2)->setName(QStringLiteral("Sample 1"));
        QVERIFY(choose(w, "formatBox", QStringLiteral("FLAC (16-bit)")));
        QTRY_COMPARE(shown(),
            QStringList({ u"loop Sample 1.flac|"_qs + shared, u"loop Sample 2.flac|"_qs,
                u"loop Sample 1.flac|"_qs + shared }));
        QCOMPARE(preview->sharedCount(), 2);

        // Only the chosen samples give a file; a file written meanwhile is seen.
        QVERIFY(click(rows(w, "exportCheck").value(0)));
        QFile written(m_dir->filePath(QStringLiteral("loop Sample 2.flac")));
        QVERIFY(written.open(QIODevice::WriteOnly));
        written.close();
        m_exporter->setSampleRate(44100); // any change brings the folder's state in again
        QTRY_COMPARE(shown(),
            QStringList({ u"loop Sample 2.flac|"_qs + exists, u"loop Sample 1.flac|"_qs }));
        QTRY_COMPARE(text(findItem(w, "previewTitle")), QStringLiteral("Files to write: 2"));
    }

    // Checks that a long recalculation lets other events through, and that its result is complete
    // and right at the end.
    void previewStaysResponsiveWithTenThousandRegions()
    {
        constexpr int regionCount = 10000;
        // The model tester walks every row on every change: too slow at this size.
        m_tester.reset();
        // Added while no window is shown, so that nothing is computed for each one.
        for (int i = 0; i < regionCount; ++i)
            m_list->addSample(3 * Rate + i * 30);
        const int total = m_list->rowCount();
        QCOMPARE(total, regionCount + 3);
        m_exporter->setFilenameTemplate(QStringLiteral("{name}"));
        QQuickWindow* w = showWindow();
        QVERIFY(w);
        ExportPreviewModel* preview = m_exporter->preview();
        // Waits for the first pass to end, so that a busy preview seen later can only come from
        // the template typed below.
        QTRY_VERIFY_WITH_TIMEOUT(!preview->busy(), 30000);
        QCOMPARE(preview->count(), total);

        QVERIFY(typeInto(findItem(w, "templateField"), QStringLiteral("x {name}")));
        // The names are computed a slice per event-loop turn: an event queued now is handled
        // long before the last slice, with the window still showing the pass under way.
        bool busyMeanwhile = false;
        QString titleMeanwhile;
        // Runs as soon as the wait below starts to process events. It notes the state in local
        // variables of this function; busyMeanwhile starts as false, so the check also fails if
        // the preview had already finished by then.
        QTimer::singleShot(0, this, [&]() {
            busyMeanwhile = preview->busy();
            titleMeanwhile = text(findItem(w, "previewTitle"));
        });
        QTRY_VERIFY_WITH_TIMEOUT(!preview->busy(), 30000);
        QVERIFY(busyMeanwhile);
        QVERIFY(titleMeanwhile.endsWith(QStringLiteral("(updating…)")));
        QCOMPARE(preview->count(), total);
        // The last row is the one reached last, so its new name shows that the pass went all the
        // way through.
        const QModelIndex last = preview->index(total - 1);
        QCOMPARE(last.data(ExportPreviewModel::FileNameRole).toString(),
            u"x "_qs + m_list->sampleAt(total - 1)->name() + u".wav"_qs);
        QCOMPARE(preview->sharedCount(), 0);
        QCOMPARE(text(rows(w, "previewName").value(0)), QStringLiteral("x Sample 1.wav"));
    }

    void settingsRowShowsOnlyWhileModified()
    {
        QQuickWindow* w = showWindow();
        QVERIFY(w);
        QQuickItem* defaults = findItem(w, "defaultsRow");
        QQuickItem* templateField = findItem(w, "templateField");
        QVERIFY(!defaults->isVisible());
        QCOMPARE(text(templateField), QStringLiteral("{name}_{bpm}bpm"));
        QCOMPARE(text(findItem(w, "extensionLabel")), QStringLiteral(".wav"));

        QVERIFY(typeInto(templateField, QStringLiteral("loop_{name}")));
        QCOMPARE(m_exporter->filenameTemplate(), QStringLiteral("loop_{name}"));
        QVERIFY(defaults->isVisible());
        QVERIFY(click(w, "resetButton"));
        QCOMPARE(m_exporter->filenameTemplate(), QStringLiteral("{name}_{bpm}bpm"));
        QCOMPARE(text(templateField), QStringLiteral("{name}_{bpm}bpm"));
        QVERIFY(!defaults->isVisible());

        // Format and rate go to the working copy only, until saved as the defaults.
        QVERIFY(choose(w, "formatBox", QStringLiteral("FLAC (16-bit)")));
        QCOMPARE(m_exporter->format(), ExportSettings::Flac);
        QCOMPARE(text(findItem(w, "extensionLabel")), QStringLiteral(".flac"));
        QVERIFY(choose(w, "rateBox", QStringLiteral("44100")));
        QCOMPARE(m_exporter->sampleRate(), 44100);
        ExportSettings* saved = OndrelleSettings::instance()->exportSettings();
        QCOMPARE(saved->format(), ExportSettings::Wav);
        QVERIFY(defaults->isVisible());
        QVERIFY(click(w, "saveDefaultButton"));
        QCOMPARE(saved->format(), ExportSettings::Flac);
        QCOMPARE(saved->sampleRate(), 44100);
        QVERIFY(!defaults->isVisible());

        // The placeholders are described under the template.
        QVERIFY(text(findItem(w, "placeholderHelp")).startsWith(QStringLiteral("Placeholders: {")));
    }

    // A folder is chosen as a user does: double-click into it from where the dialog starts
    // and accept what it shows, even when it is empty.
    void outputFolderComesFromTheFolderDialog()
    {
        const QString chosen = m_dir->filePath(QStringLiteral("new loops"));
        QVERIFY(QDir().mkpath(chosen));
        QQuickWindow* w = showWindow();
        QVERIFY(w);
        QObject* dialog = w->findChild<QObject*>(QStringLiteral("folderDialog"));
        QVERIFY(click(w, "selectDirectoryButton"));
        QFileDialog* shown = DialogDriver::shownFileDialog(dialog);
        QVERIFY(shown);
        // The dialog reports the resolved path, while a temporary folder may be reached through a
        // symbolic link, as /tmp is on macOS. The expected path is resolved too, so that the two
        // can be compared.
        QCOMPARE(DialogDriver::currentFolder(shown), QFileInfo(m_dir->path()).canonicalFilePath());

        QVERIFY(DialogDriver::chooseFolder(dialog, chosen));
        QCOMPARE(m_exporter->exportDirectory(), chosen);
        QCOMPARE(text(findItem(w, "directoryField")), chosen);

        // Cancelling keeps the folder.
        QVERIFY(click(w, "selectDirectoryButton"));
        shown = DialogDriver::shownFileDialog(dialog);
        QVERIFY(shown);
        QTest::keyClick(shown, Qt::Key_Escape);
        // The folder is read only after the dialog has gone, when a late change would already have
        // arrived.
        QVERIFY(DialogDriver::waitUntilClosed(dialog));
        QCOMPARE(m_exporter->exportDirectory(), chosen);
    }

    void escapeClosesAndGivesTheActionsBack()
    {
        QQuickWindow* w = showWindow();
        QVERIFY(w);
        QVERIFY(!m_main->property("enabledActions").toBool());
        QTest::keyClick(w, Qt::Key_Escape);
        QTRY_VERIFY(!w->isVisible());
        QVERIFY(m_main->property("enabledActions").toBool());

        // The button does the same; the working copy outlives the closing.
        m_exporter->setFormat(ExportSettings::Ogg);
        m_main->setProperty("enabledActions", false);
        QVERIFY(showAndActivate(w));
        QCOMPARE(findItem(w, "formatBox")->property("displayText").toString(), u"OGG"_qs);
        QVERIFY(click(w, "cancelButton"));
        QTRY_VERIFY(!w->isVisible());
        QVERIFY(m_main->property("enabledActions").toBool());
        QCOMPARE(m_exporter->format(), ExportSettings::Ogg);
    }

    // Three short samples, then one long enough to be stopped on its way.
    void progressShowsAndCancelKeepsTheCompletedFiles()
    {
        QStringList written = longExport();
        QQuickWindow* w = showWindow();
        QVERIFY(w);
        QQuickItem* progressRow = findItem(w, "progressRow");
        QQuickItem* bar = findItem(w, "exportProgress");
        QQuickItem* exportButton = findItem(w, "exportButton");
        QVERIFY(!progressRow->isVisible());
        QSignalSpy cancelled(m_exporter.get(), &SamplesExporter::exportCancelled);

        QVERIFY(click(exportButton));
        QTRY_VERIFY(progressRow->isVisible());
        QVERIFY(!exportButton->isEnabled());
        // Three regions done means that the short samples are on disk and the long one is being
        // written, so the cancel below lands in the middle of the fourth.
        QTRY_VERIFY_WITH_TIMEOUT(m_exporter->regionsDone() >= 3, 60000);
        QTRY_VERIFY(bar->property("value").toDouble() > 0.0);
        // The label names the sample under way, one more than the number done: 3 done gives
        // "Sample 4 of 4".
        QCOMPARE(text(findItem(w, "progressLabel")), QStringLiteral("Sample 4 of 4"));
        // While an export runs, this button stops the export and does not close the window.
        QVERIFY(click(w, "cancelButton"));

        QObject* status = w->findChild<QObject*>(QStringLiteral("statusDialog"));
        QTRY_VERIFY_WITH_TIMEOUT(isOpen(status), 60000);
        QCOMPARE(cancelled.count(), 1);
        QCOMPARE(status->property("title").toString(), QStringLiteral("Export Cancelled"));
        QCOMPARE(status->property("text").toString(),
            QStringLiteral("The export was cancelled. 3 samples had been exported."));
        QVERIFY(!progressRow->isVisible());
        QVERIFY(exportButton->isEnabled());
        QVERIFY(clickDialogButton(status, QStringLiteral("OK")));
        QTRY_VERIFY(!isOpen(status));
        QVERIFY(w->isVisible());
        // The last name is the long sample's. Its file must not be there, and as filesIn() lists
        // hidden files too, a partial file left under another name would also be noticed.
        written.removeLast();
        QCOMPARE(filesIn(), written);
    }

    // Closing while the export runs asks first; kept running, it goes on; stopped, the window
    // closes once it has ended, with no status to acknowledge.
    void closingDuringTheExportAsksThenStops()
    {
        // The long fourth sample keeps the export running while the question is answered twice.
        QStringList written = longExport();
        QQuickWindow* w = showWindow();
        QVERIFY(w);
        QObject* stop = w->findChild<QObject*>(QStringLiteral("stopDialog"));
        QObject* status = w->findChild<QObject*>(QStringLiteral("statusDialog"));
        QVERIFY(click(w, "exportButton"));
        QTRY_VERIFY_WITH_TIMEOUT(m_exporter->regionsDone() >= 3, 60000);

        QTest::keyClick(w, Qt::Key_Escape);
        QTRY_VERIFY(isOpen(stop));
        QVERIFY(clickDialogButton(stop, QStringLiteral("Continue")));
        QTRY_VERIFY(!isOpen(stop));
        // The question alone must not end the export: after "Continue" it is still running and the
        // window is still shown.
        QVERIFY(m_exporter->exporting());
        QVERIFY(w->isVisible());

        // The second attempt closes the window itself, as its title bar button would. The result
        // is false because the window refuses to close while the export runs, and asks instead.
        QVERIFY(!w->close());
        QTRY_VERIFY(isOpen(stop));
        QVERIFY(clickDialogButton(stop, QStringLiteral("Stop Export")));
        // The window goes only when the exporter has stopped, hence the long limit. That is why
        // exporting() can be checked right after it without another wait.
        QTRY_VERIFY_WITH_TIMEOUT(!w->isVisible(), 60000);
        QVERIFY(!m_exporter->exporting());
        QVERIFY(!isOpen(status));
        QVERIFY(m_main->property("enabledActions").toBool());
        written.removeLast();
        QCOMPARE(filesIn(), written);
    }

private:
    // Audio of three minutes and more, with three short samples and a long one after them;
    // returns the names of their files, in order.
    QStringList longExport()
    {
        // Replaces the ten seconds from init(). The long sample starts at second 3 and lasts 180
        // seconds, so it ends at 183, inside the 190 seconds available.
        LoadedAudio::fillConstant(
            *m_audio, m_dir->filePath(QStringLiteral("source.wav")), Rate, 190 * Rate);
        m_exporter->setFilenameTemplate(QStringLiteral("{name}"));
        QStringList names;
        for (int i = 0; i < 4; ++i) {
            m_list->addSample(i * Rate);
            // Takes the sample just added by its row, which holds as long as the samples land in
            // rows 0 to 3 in the order of their start positions.
            Sample* sample = m_list->sampleAt(i);
            // Lets the length be set by hand, so that each sample gets exactly the duration given
            // in the next line.
            sample->setDurationMode(Sample::FreeDuration);
            sample->setDuration(i < 3 ? Rate : 180 * Rate);
            sample->setName(i < 3 ? QStringLiteral("short%1").arg(i) : QStringLiteral("long"));
            names << sample->name() + QStringLiteral(".wav");
        }
        return names;
    }

    // Every file of the export folder but the source, hidden ones too.
    QStringList filesIn() const
    {
        QStringList names = QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
        names.removeAll(QStringLiteral("source.wav"));
        // Sorts by plain character order, so that the result does not depend on how QDir compares
        // names. The lists it is compared with, short0.wav to short2.wav, are already in that
        // order once the long one is removed.
        std::sort(names.begin(), names.end());
        return names;
    }

    // Shown as the main window's export action does: the actions are off until it closes.
    // A closed choice box shows its entry in a text field, which the layout check does not
    // look into: the text must fit between the field's paddings.
    static bool showsWhole(QQuickItem* combo)
    {
        auto* field = combo ? combo->property("contentItem").value<QQuickItem*>() : nullptr;
        if (!field)
            return false;
        const qreal room = field->width() - field->property("leftPadding").toReal()
            - field->property("rightPadding").toReal();
        const qreal needed = field->property("contentWidth").toReal();
        if (needed > room + 0.5)
            qWarning() << "needs" << needed << "has" << room;
        return needed > 0 && needed <= room + 0.5;
    }

    // Shown as the main window's export action does: the actions are off until it closes.
    QQuickWindow* showWindow()
    {
        // The names on the left are those under which the QML finds the objects. Loading again
        // replaces the document, so a window pointer from an earlier call must not be used
        // afterwards.
        m_document = load(*m_engine, QStringLiteral("qrc:/qml/ExportWindow.qml"),
            { { QStringLiteral("main"), object(m_main.get()) },
                { QStringLiteral("sampleListModel"), object(m_list.get()) },
                { QStringLiteral("samplesExporter"), object(m_exporter.get()) } });
        QQuickWindow* w = m_document.window();
        // The window has to be loaded hidden, as it is shown on request only. One that is missing
        // or already visible gives null, which the callers check with QVERIFY.
        if (!w || w->isVisible())
            return nullptr;
        m_main->setProperty("enabledActions", false);
        return showAndActivate(w) ? w : nullptr;
    }

    QTranslator m_translator;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<SampleListModel> m_list;
    std::unique_ptr<QAbstractItemModelTester> m_tester;
    std::unique_ptr<AudioModel> m_audio;
    std::unique_ptr<RegionsFollowAudio> m_follow;
    std::unique_ptr<SamplesExporter> m_exporter;
    std::unique_ptr<QObject> m_main;
    // Declared last and so destroyed first, before the engine and the objects that its QML uses,
    // in keeping with cleanup().
    LoadedDocument m_document;
};

// The test class is declared in this source file and not in a header, so the moc output has to be
// included below for its signals and slots to be linked.
QTEST_MAIN(tst_ExportWindow)
#include "tst_exportwindow.moc"
