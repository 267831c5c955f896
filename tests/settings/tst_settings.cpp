/*
 * Checks the application's settings against the QSettings store behind them: defaults, accepted
 * ranges, stored text forms, change signals and the reset. The tests share one settings singleton,
 * so init() empties the store before each run to keep values from leaking into the next. Some
 * tests call a setter and look at the key it wrote; others put a raw value into the store and ask
 * the getter. The second way works because the getters look at the store when they are called.
 */
#include "settings/OndrelleSettings.h"

#include <QGuiApplication>
#include <QPalette>
#include <QSignalSpy>
#include <QTest>

class tst_Settings : public QObject
{
    Q_OBJECT

private slots:
    // A failed check here makes Qt Test skip the test functions, so init() never gets to clear a
    // store outside the private folder.
    void initTestCase()
    {
        // The suite runs with private config folders; never touch a real user's store.
        QVERIFY(qEnvironmentVariableIsSet("XDG_CONFIG_HOME"));
    }
    void init() { settings()->store()->clear(); }

    void freshStoreGivesDefaults()
    {
        auto* s = settings();
        QCOMPARE(s->interaction()->zoomMode(), InteractionSettings::Mouse);
        QVERIFY(s->interaction()->focusOnSelectedSample());
        QVERIFY(s->playback()->followPlayhead());
        QVERIFY(s->display()->waveformColorAuto());
        QVERIFY(s->display()->tailColorAuto());
        QCOMPARE(s->display()->waveformColor(), QColor::fromString(QStringLiteral("#00ffff")));
        QCOMPARE(s->display()->tailColor(), QColor::fromString(QStringLiteral("#7e00ff")));
        QCOMPARE(s->display()->tailLength(), 7);
        QCOMPARE(s->exportSettings()->format(), ExportSettings::Wav);
        QCOMPARE(s->exportSettings()->filenameTemplate(), QStringLiteral("{name}_{bpm}bpm"));
        QCOMPARE(s->exportSettings()->sampleRate(), 48000);
        QVERIFY(s->exportSettings()->writeLoopMetadata());
        QVERIFY(!s->exportSettings()->keepSourceLevel());
        QVERIFY(s->exportSettings()->dither16());
        QCOMPARE(s->exportSettings()->seamCrossfadeMs(), 0);
        QCOMPARE(s->exportSettings()->oggQuality(), 6);
        // Reading must not write: a getter that stored its default would freeze that default in a
        // user's file and would leave a key here.
        QVERIFY(s->store()->allKeys().isEmpty());
    }

    // Starts from the 48000 default. An accepted rate that differs from it gives one signal and
    // one stored key; a rejected one leaves the getter at 48000.
    void sampleRateFilter_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("expected");
        QTest::addColumn<int>("emitted");
        QTest::newRow("44100 accepted") << 44100 << 44100 << 1;
        // Equal to the default in effect, so the setter neither signals nor writes a key.
        QTest::newRow("48000 already stored") << 48000 << 48000 << 0;
        QTest::newRow("88200 accepted") << 88200 << 88200 << 1;
        QTest::newRow("96000 accepted") << 96000 << 96000 << 1;
        QTest::newRow("same as the source accepted")
            << ExportSettings::SourceRate << ExportSettings::SourceRate << 1;
        QTest::newRow("22050 rejected") << 22050 << 48000 << 0;
        QTest::newRow("192000 rejected") << 192000 << 48000 << 0;
        QTest::newRow("negative rejected") << -44100 << 48000 << 0;
    }
    void sampleRateFilter()
    {
        QFETCH(int, value);
        QFETCH(int, expected);
        QFETCH(int, emitted);
        auto* e = settings()->exportSettings();
        QSignalSpy spy(e, &ExportSettings::sampleRateChanged);
        e->setSampleRate(value);
        QCOMPARE(e->sampleRate(), expected);
        QCOMPARE(spy.count(), emitted);
        QCOMPARE(settings()->store()->contains(QStringLiteral("export/sampleRate")), emitted > 0);
    }

    // Pairs raw store text with the mode the getter makes of it. Matching is exact and
    // case-sensitive, and text that matches no name reads as Mouse, which is also the default.
    void zoomModeStoredForms_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("mode");
        QTest::newRow("mouse") << QStringLiteral("mouse") << int(InteractionSettings::Mouse);
        QTest::newRow("center") << QStringLiteral("center") << int(InteractionSettings::Center);
        QTest::newRow("head") << QStringLiteral("head") << int(InteractionSettings::Head);
        QTest::newRow("capitalised Head is not head")
            << QStringLiteral("Head") << int(InteractionSettings::Mouse);
        QTest::newRow("empty text") << QString() << int(InteractionSettings::Mouse);
        QTest::newRow("unknown text")
            << QStringLiteral("cursor") << int(InteractionSettings::Mouse);
    }
    void zoomModeStoredForms()
    {
        QFETCH(QString, stored);
        QFETCH(int, mode);
        settings()->store()->setValue(QStringLiteral("interaction/zoomMode"), stored);
        QCOMPARE(int(settings()->interaction()->zoomMode()), mode);
    }

    void zoomModeWritesText()
    {
        auto* i = settings()->interaction();
        QSignalSpy spy(i, &InteractionSettings::zoomModeChanged);
        // The default is Mouse, so Head is a real change: it writes the text form, not the enum
        // number, and signals once. The repeat finds the same mode and stays silent.
        i->setZoomMode(InteractionSettings::Head);
        QCOMPARE(settings()->store()->value(QStringLiteral("interaction/zoomMode")).toString(),
            QStringLiteral("head"));
        QCOMPARE(spy.count(), 1);
        i->setZoomMode(InteractionSettings::Head);
        QCOMPARE(spy.count(), 1);
        // An out-of-range number stores an empty text that reads back as the mouse anchor.
        i->setZoomMode(static_cast<InteractionSettings::ZoomMode>(7));
        QCOMPARE(spy.count(), 2);
        // The signal carries the number as passed, while the getter reads the stored text back as
        // Mouse, so the two differ for this input.
        QCOMPARE(spy.last().at(0).toInt(), 7);
        QCOMPARE(settings()->store()->value(QStringLiteral("interaction/zoomMode")).toString(),
            QString());
        QCOMPARE(i->zoomMode(), InteractionSettings::Mouse);
    }

    // A null string stands for a key that is not written at all. Milliseconds is both the default
    // and the fallback for text that does not match exactly, such as Frames with a capital.
    void timeFormatStoredForms_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("style");
        QTest::newRow("absent: milliseconds")
            << QString() << int(TimeFormat::MinutesSecondsMilliseconds);
        QTest::newRow("milliseconds")
            << QStringLiteral("milliseconds") << int(TimeFormat::MinutesSecondsMilliseconds);
        QTest::newRow("frames") << QStringLiteral("frames")
                                << int(TimeFormat::MinutesSecondsFrames);
        QTest::newRow("bars and beats")
            << QStringLiteral("barsBeats") << int(TimeFormat::BarsBeats);
        QTest::newRow("unknown text")
            << QStringLiteral("Frames") << int(TimeFormat::MinutesSecondsMilliseconds);
    }
    void timeFormatStoredForms()
    {
        QFETCH(QString, stored);
        QFETCH(int, style);
        // isNull() tells the absent row from stored text, so that row tests a missing key and not
        // an empty one.
        if (!stored.isNull())
            settings()->store()->setValue(QStringLiteral("display/timeFormat"), stored);
        QCOMPARE(int(settings()->display()->timeFormat()), style);

        // Written as the same text, announced once, and a reset announces the way back.
        DisplaySettings* d = settings()->display();
        QSignalSpy spy(d, &DisplaySettings::timeFormatChanged);
        // Picks a style that differs from the current one, so the setter has something to
        // announce, and that is never the milliseconds default, so the reset is a change too. A
        // row that reads frames gets BarsBeats; the others get frames.
        const auto other = TimeFormat::Style(style) == TimeFormat::MinutesSecondsFrames
            ? TimeFormat::BarsBeats
            : TimeFormat::MinutesSecondsFrames;
        d->setTimeFormat(other);
        d->setTimeFormat(other);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(settings()->store()->value(QStringLiteral("display/timeFormat")).toString(),
            other == TimeFormat::BarsBeats ? QStringLiteral("barsBeats")
                                           : QStringLiteral("frames"));
        // An unknown style is ignored: no signal, and the previous style remains. The zoom mode
        // setter, by contrast, lets an unknown number through to the store and the signal.
        d->setTimeFormat(static_cast<TimeFormat::Style>(9));
        QCOMPARE(d->timeFormat(), other);
        QCOMPARE(spy.count(), 1);
        settings()->resetToDefaults();
        QCOMPARE(spy.count(), 2);
        QCOMPARE(
            spy.last().at(0).value<TimeFormat::Style>(), TimeFormat::MinutesSecondsMilliseconds);
    }

    // Toggling an auto flag changes which colour is in effect, so the colour signal fires although
    // the stored colour is untouched. Its argument is the effective colour: the stored one with
    // the flag off, the automatic one with it on.
    void colourFlagsEmitEffectiveColour()
    {
        auto* d = settings()->display();
        QSignalSpy waveform(d, &DisplaySettings::waveformColorChanged);
        d->setWaveformColorAuto(false);
        QCOMPARE(waveform.count(), 1);
        QCOMPARE(
            waveform.last().at(0).value<QColor>(), QColor::fromString(QStringLiteral("#00ffff")));
        d->setWaveformColorAuto(true);
        QCOMPARE(waveform.count(), 2);
        // The automatic waveform colour is the palette's highlight made opaque, so the expected
        // value gets the same alpha before the comparison.
        QColor highlight = QGuiApplication::palette().color(QPalette::Highlight);
        highlight.setAlpha(255);
        QCOMPARE(waveform.last().at(0).value<QColor>(), highlight);
        QCOMPARE(d->effectiveWaveformColor().alpha(), 255);

        QSignalSpy tail(d, &DisplaySettings::tailColorChanged);
        d->setTailColorAuto(false);
        QCOMPARE(tail.last().at(0).value<QColor>(), QColor::fromString(QStringLiteral("#7e00ff")));
        d->setTailColorAuto(true);
        QCOMPARE(tail.count(), 2);
        QCOMPARE(tail.last().at(0).value<QColor>(), QColor(128, 128, 128));
        d->setTailColorAuto(true);
        QCOMPARE(tail.count(), 2);
    }

    void colourRoundTripsThroughStore()
    {
        auto* d = settings()->display();
        // The alpha of 40 has to survive the store as well; a text form such as #rrggbb would lose
        // it.
        const QColor translucent(10, 20, 30, 40);
        QSignalSpy spy(d, &DisplaySettings::tailColorChanged);
        d->setTailColor(translucent);
        d->setTailColor(translucent);
        // The first call signals even though the auto flag is on by default and the effective
        // colour stays grey; the repeat finds the same stored colour.
        QCOMPARE(spy.count(), 1);
        QCOMPARE(d->tailColor(), translucent);
        // The stored colour wins over the flag only when the flag is off.
        QCOMPARE(d->effectiveTailColor(), QColor(128, 128, 128));
        d->setTailColorAuto(false);
        QCOMPARE(d->effectiveTailColor(), translucent);
        settings()->store()->setValue(
            QStringLiteral("display/waveformColor"), QStringLiteral("not a colour"));
        // Text that is no colour gives an invalid QColor, not the default, and a caller of this
        // getter has to expect that.
        QVERIFY(!d->waveformColor().isValid());
    }

    // The setters compare with the value in effect, default included. Setting a default on an
    // empty store therefore neither signals nor writes a key.
    void unchangedValuesEmitNothing()
    {
        auto* s = settings();
        QSignalSpy focus(s->interaction(), &InteractionSettings::focusOnSelectedSampleChanged);
        QSignalSpy follow(s->playback(), &PlaybackSettings::followPlayheadChanged);
        QSignalSpy tail(s->display(), &DisplaySettings::tailLengthChanged);
        QSignalSpy format(s->exportSettings(), &ExportSettings::formatChanged);
        QSignalSpy name(s->exportSettings(), &ExportSettings::filenameTemplateChanged);
        s->interaction()->setFocusOnSelectedSample(true);
        s->playback()->setFollowPlayhead(true);
        s->display()->setTailLength(7);
        s->exportSettings()->setFormat(ExportSettings::Wav);
        s->exportSettings()->setFilenameTemplate(QStringLiteral("{name}_{bpm}bpm"));
        QCOMPARE(focus.count() + follow.count() + tail.count() + format.count() + name.count(), 0);
        QVERIFY(s->store()->allKeys().isEmpty());

        s->exportSettings()->setFilenameTemplate(QString());
        QCOMPARE(name.count(), 1);
        QCOMPARE(s->exportSettings()->filenameTemplate(), QString());
        // The number is cast into the enum and comes back as 42, so the getter does not limit what
        // a reader of the format may see.
        s->exportSettings()->setFormat(static_cast<ExportSettings::Format>(42));
        QCOMPARE(int(s->exportSettings()->format()), 42);
    }

    // A reset is not a plain clear: the stray key goes, yet eight keys are present afterwards. The
    // export keys are not among them; for those the getters' fallbacks supply the defaults.
    void resetLeavesOnlyTheWrittenKeys()
    {
        auto* s = settings();
        s->display()->setTailLength(3);
        s->exportSettings()->setSampleRate(44100);
        s->exportSettings()->setFilenameTemplate(QStringLiteral("{name}"));
        s->store()->setValue(QStringLiteral("stray/key"), 1);
        QSignalSpy tail(s->display(), &DisplaySettings::tailLengthChanged);
        QSignalSpy rate(s->exportSettings(), &ExportSettings::sampleRateChanged);
        s->resetToDefaults();
        // Tail length and sample rate go back without a signal, unlike the time format, snap to
        // grid and two export switches. A listener for these two has to read the value again after
        // a reset.
        QCOMPARE(tail.count(), 0);
        QCOMPARE(rate.count(), 0);
        QStringList keys = s->store()->allKeys();
        keys.sort();
        const QStringList expected { QStringLiteral("display/tailColor"),
            QStringLiteral("display/tailColorAuto"), QStringLiteral("display/tailLength"),
            QStringLiteral("display/waveformColor"), QStringLiteral("display/waveformColorAuto"),
            QStringLiteral("interaction/focusOnSelectedSample"),
            QStringLiteral("interaction/zoomMode"), QStringLiteral("playback/followPlayhead") };
        QCOMPARE(keys, expected);
        QCOMPARE(s->display()->tailLength(), 7);
        QCOMPARE(s->exportSettings()->sampleRate(), 48000);
        QCOMPARE(s->exportSettings()->filenameTemplate(), QStringLiteral("{name}_{bpm}bpm"));
        QCOMPARE(s->display()->waveformColor(), QColor::fromString(QStringLiteral("#00ffff")));
    }

    void exportSwitchesStoreAndReset()
    {
        auto* s = settings();
        ExportSettings* e = s->exportSettings();
        QSignalSpy metadata(e, &ExportSettings::writeLoopMetadataChanged);
        QSignalSpy level(e, &ExportSettings::keepSourceLevelChanged);
        // These are the defaults, on for the metadata and off for the source level, so setting
        // them first must stay silent.
        e->setWriteLoopMetadata(true);
        e->setKeepSourceLevel(false);
        QCOMPARE(metadata.count() + level.count(), 0);

        e->setWriteLoopMetadata(false);
        e->setKeepSourceLevel(true);
        QCOMPARE(s->store()->value(QStringLiteral("export/writeLoopMetadata")).toBool(), false);
        QCOMPARE(s->store()->value(QStringLiteral("export/keepSourceLevel")).toBool(), true);
        QCOMPARE(metadata.count(), 1);
        QCOMPARE(level.count(), 1);

        // The preferences' check boxes follow a reset through these signals.
        s->resetToDefaults();
        QCOMPARE(metadata.count(), 2);
        QCOMPARE(metadata.last().first().toBool(), true);
        QCOMPARE(level.count(), 2);
        QCOMPARE(level.last().first().toBool(), false);
    }

    // Stored numbers outside 0 to 50 are pulled to the nearer limit: 500 reads as 50, -3 as 0.
    // Text that is no number converts to 0, which is off.
    void seamCrossfadeRange_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("read");
        QTest::newRow("in range") << QVariant(20) << 20;
        QTest::newRow("the longest") << QVariant(50) << 50;
        QTest::newRow("longer than allowed reads as the longest") << QVariant(500) << 50;
        QTest::newRow("negative reads as off") << QVariant(-3) << 0;
        QTest::newRow("text reads as off") << QVariant(u"long"_qs) << 0;
    }

    // What the store holds is held to 0-50 ms as it is read; setting a value outside it is
    // ignored, as a rate outside the list is.
    void seamCrossfadeRange()
    {
        QFETCH(QVariant, stored);
        QFETCH(int, read);
        auto* e = settings()->exportSettings();
        settings()->store()->setValue(QStringLiteral("export/seamCrossfadeMs"), stored);
        QCOMPARE(e->seamCrossfadeMs(), read);

        QSignalSpy spy(e, &ExportSettings::seamCrossfadeMsChanged);
        // 51 and -1 sit just past the two limits. In each row at least one of them would change
        // the value, and so signal, if it were clamped rather than ignored.
        e->setSeamCrossfadeMs(51);
        e->setSeamCrossfadeMs(-1);
        QCOMPARE(spy.count(), 0);
        // The value set must differ from the one read, or no signal would come. With the rows
        // above that is 10; 11 is there for a row that reads 10.
        e->setSeamCrossfadeMs(read == 10 ? 11 : 10);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(settings()->store()->value(QStringLiteral("export/seamCrossfadeMs")).toInt(),
            read == 10 ? 11 : 10);
        settings()->store()->remove(QStringLiteral("export/seamCrossfadeMs"));
    }

    void snapToGridStoresAndResets()
    {
        auto* s = settings();
        InteractionSettings* i = s->interaction();
        QVERIFY(i->snapToGrid());
        QSignalSpy snap(i, &InteractionSettings::snapToGridChanged);
        i->setSnapToGrid(true);
        QCOMPARE(snap.count(), 0);
        QVERIFY(s->store()->allKeys().isEmpty());

        i->setSnapToGrid(false);
        QCOMPARE(s->store()->value(QStringLiteral("interaction/snapToGrid")).toBool(), false);
        QCOMPARE(snap.count(), 1);
        QVERIFY(!i->snapToGrid());

        s->resetToDefaults();
        QVERIFY(i->snapToGrid());
        QCOMPARE(snap.count(), 2);
        QCOMPARE(snap.last().first().toBool(), true);
    }

    // What a store holds, written by this program or by hand, and what a setter keeps.
    void oggQualityRange_data()
    {
        // Unlike the crossfade, a quality outside 0 to 10 is not pulled to the nearer limit but
        // read as the default: 11 gives 6, not 10, and text that is no number gives 6, not 0.
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("read");
        QTest::addColumn<int>("set");
        QTest::addColumn<int>("afterSet");
        QTest::newRow("lowest") << QVariant(0) << 0 << 10 << 10;
        // INI files hold text, so a number can come back from QSettings as a string and must still
        // read as 3. Setting 3 is then no change.
        QTest::newRow("text of a number") << QVariant(u"3"_qs) << 3 << 3 << 3;
        QTest::newRow("above the range") << QVariant(11) << 6 << 11 << 6;
        QTest::newRow("below the range") << QVariant(-1) << 6 << -1 << 6;
        QTest::newRow("not a number") << QVariant(u"best"_qs) << 6 << 2 << 2;
    }
    void oggQualityRange()
    {
        QFETCH(QVariant, stored);
        QFETCH(int, read);
        QFETCH(int, set);
        QFETCH(int, afterSet);
        ExportSettings* e = settings()->exportSettings();
        settings()->store()->setValue(QStringLiteral("export/oggQuality"), stored);
        QCOMPARE(e->oggQuality(), read);
        QSignalSpy changed(e, &ExportSettings::oggQualityChanged);
        e->setOggQuality(set);
        QCOMPARE(e->oggQuality(), afterSet);
        QCOMPARE(changed.count(), afterSet != read ? 1 : 0);
    }

    void secondReaderSeesChange()
    {
        settings()->display()->setTailLength(4);
        // sync() writes pending changes out and reads in what others have written; separate
        // processes sharing the file need it on both sides.
        settings()->store()->sync();
        // The two names select the file, so they have to match the ones the application's store is
        // opened with.
        QSettings other(QStringLiteral("NotreAtelier"), QStringLiteral("Ondrelle"));
        QCOMPARE(other.value(QStringLiteral("display/tailLength")).toInt(), 4);
        other.setValue(QStringLiteral("interaction/zoomMode"), QStringLiteral("center"));
        other.sync();
        settings()->store()->sync();
        QCOMPARE(settings()->interaction()->zoomMode(), InteractionSettings::Center);
    }

private:
    static OndrelleSettings* settings() { return OndrelleSettings::instance(); }
};

QTEST_MAIN(tst_Settings)
#include "tst_settings.moc"
