/*
 * Runs BeatGridAnalyzer on generated drum tracks whose beat and bar times are known, and on sounds
 * without a pulse, for which it must give an empty grid. GridTruth::render() supplies both the
 * audio and the true times; secondsOf() brings the found beats to the same unit, and fMeasure()
 * scores one against the other. Tempo, section starts and bar numbers are then checked on the grid
 * itself. The last test needs no audio: it builds a grid by hand to check the lookups by frame and
 * the folding of tempos.
 */
#include "core/data/BeatGridAnalyzer.h"

#include "DrumLoops.h"
#include "GridTruth.h"

#include <QTest>

#include <cmath>

using DrumLoops::Style;
using Sections = QList<GridTruth::Section>;

// QTest passes table columns through Qt's meta-type system, which has to know the type before
// addColumn<Sections>() uses it. The macro must stand outside the namespaces.
Q_DECLARE_METATYPE(Sections)

namespace {

// In the order of DrumLoops::Style.
constexpr const char* StyleNames[]
    = { "eighth hats", "sixteenth hats", "swing", "no hats", "syncopated kicks" };

// Beat positions in seconds, in the grid's order: frame 22050 at 44100 Hz becomes 0.5. An empty
// grid gives an empty list without its sample rate being used as a divisor. Callers that take
// front() have to check for beats first.
std::vector<double> secondsOf(const BeatGrid& grid, bool downbeatsOnly)
{
    std::vector<double> out;
    for (const BeatGrid::Beat& beat : grid.beats)
        if (!downbeatsOnly || beat.beatInBar == 0)
            out.push_back(double(beat.frame) / grid.sampleRate);
    return out;
}

// A deterministic noise source: the tables must not change with the standard library.
class Noise
{
public:
    explicit Noise(quint32 seed) : m_state(seed) { }
    float next()
    {
        // Unsigned arithmetic wraps at 2^32, which this generator relies on; a signed state would
        // overflow with undefined behaviour.
        m_state = m_state * 1664525u + 1013904223u;
        // Takes the upper 24 bits, since the low bits of such a generator repeat after short
        // cycles. They scale to 0 up to just below 1, then to -1 up to just below 1; a float holds
        // these steps exactly, so rounding cannot reach 1.
        return float(double(m_state >> 8) / double(1u << 24) * 2.0 - 1.0);
    }
    // From 0 up to just below 1. It advances the same state as next(), so adding or moving a call
    // to either changes the sound that follows.
    double uniform() { return 0.5 * (next() + 1.0); }

private:
    quint32 m_state;
};

} // namespace

class tst_BeatGridAnalyzer : public QObject
{
    Q_OBJECT

private slots:
    void steadyAndChangingTempo_data();
    void steadyAndChangingTempo();
    void followsADriftingTempo();
    void exactTiming_data();
    void exactTiming();
    void drumsUnderAChord_data();
    void drumsUnderAChord();
    void noGridWithoutPulse_data();
    void noGridWithoutPulse();
    void stopLeavesNoGrid();
    void readingOfTheGrid_data();
    void readingOfTheGrid();
};

void tst_BeatGridAnalyzer::steadyAndChangingTempo_data()
{
    // A section is a tempo and a number of bars: { 126.0, 13 } is 52 beats, or 24.8 s. The lead is
    // in seconds and comes before the first section.
    QTest::addColumn<int>("style");
    QTest::addColumn<Sections>("sections");
    QTest::addColumn<double>("lead");
    QTest::addColumn<int>("rate");

    // About 25 s each, as a loop repeated in a track; lead-ins of silence so that no bar
    // starts at frame 0.
    QTest::newRow("eighth hats 126, lead 0.7 s")
        << int(Style::EighthHats) << Sections { { 126.0, 13 } } << 0.7 << 44100;
    QTest::newRow("sixteenth hats 92.5, lead 1.3 s")
        << int(Style::SixteenthHats) << Sections { { 92.5, 9 } } << 1.3 << 48000;
    QTest::newRow("swing 140") << int(Style::Swing) << Sections { { 140.0, 15 } } << 0.0 << 44100;
    QTest::newRow("swing 97, lead 0.4 s")
        << int(Style::Swing) << Sections { { 97.0, 10 } } << 0.4 << 44100;
    QTest::newRow("no hats 174, lead 0.25 s")
        << int(Style::NoHats) << Sections { { 174.0, 18 } } << 0.25 << 22050;
    QTest::newRow("syncopated kicks 95, lead 2.1 s")
        << int(Style::SyncopatedKicks) << Sections { { 95.0, 10 } } << 2.1 << 44100;
    QTest::newRow("eighth hats 70, lead 0.9 s")
        << int(Style::EighthHats) << Sections { { 70.0, 8 } } << 0.9 << 44100;
    QTest::newRow("sixteenth hats 180, lead 0.6 s")
        << int(Style::SixteenthHats) << Sections { { 180.0, 19 } } << 0.6 << 44100;
    QTest::newRow("syncopated kicks 137")
        << int(Style::SyncopatedKicks) << Sections { { 137.0, 14 } } << 0.0 << 48000;
    QTest::newRow("two sections 120 then 140, lead 0.5 s")
        << int(Style::EighthHats) << Sections { { 120.0, 8 }, { 140.0, 9 } } << 0.5 << 44100;
    QTest::newRow("two sections 97 then 128")
        << int(Style::SixteenthHats) << Sections { { 97.0, 6 }, { 128.0, 8 } } << 0.0 << 44100;
    QTest::newRow("two sections 150 then 105, lead 1.1 s")
        << int(Style::SyncopatedKicks) << Sections { { 150.0, 10 }, { 105.0, 7 } } << 1.1 << 48000;
}

void tst_BeatGridAnalyzer::steadyAndChangingTempo()
{
    QFETCH(int, style);
    QFETCH(Sections, sections);
    QFETCH(double, lead);
    QFETCH(int, rate);

    const GridTruth truth = GridTruth::render(Style(style), sections, lead, rate, 26);
    BeatGridAnalyzer analyzer;
    const BeatGrid grid = analyzer.analyse(truth.audio());
    QCOMPARE(grid.sampleRate, rate);

    // With times in seconds, 0.07 allows 70 ms either way. The F-measure drops for missed and for
    // extra beats alike: a grid at half the tempo hits with each beat but finds half of the true
    // ones, which gives about 0.67, as does one at twice the tempo.
    const double beatF = fMeasure(secondsOf(grid, false), truth.beats, 0.07);
    // Scored apart from the beats, because a grid whose bars start one beat late has perfect beats
    // and no correct downbeat.
    const double downbeatF = fMeasure(secondsOf(grid, true), truth.downbeats, 0.07);
    QString found;
    for (const BeatGrid::Section& section : grid.sections)
        found += QStringLiteral(" %1 BPM from %2 s;")
                     .arg(section.bpm, 0, 'f', 2)
                     .arg(double(section.startFrame) / rate, 0, 'f', 3);
    // The text is put together before the checks run, so an empty grid has to be kept away from
    // front().
    if (!grid.isEmpty())
        found += QStringLiteral(" first downbeat %1 s (truth %2 s)")
                     .arg(secondsOf(grid, true).front(), 0, 'f', 3)
                     .arg(truth.downbeats.front(), 0, 'f', 3);
    QVERIFY2(beatF >= 0.95, qPrintable(QStringLiteral("F %1:%2").arg(beatF).arg(found)));
    QVERIFY2(downbeatF >= 0.90, qPrintable(QStringLiteral("F %1:%2").arg(downbeatF).arg(found)));

    // Comes before the loop, which uses the same index for both lists: QCOMPARE leaves the
    // function when the numbers differ.
    QCOMPARE(grid.sections.size(), sections.size());
    for (qsizetype s = 0; s < sections.size(); ++s) {
        const BeatGrid::Section& section = grid.sections.at(s);
        const double bpm = sections.at(s).bpm;
        // The tempo itself is compared, not its folded reading: the rows at 70, 174 and 180 BPM
        // would fail if a section reported 140, 87 or 90.
        QVERIFY2(std::abs(section.bpm / bpm - 1.0) <= 0.01,
            qPrintable(QStringLiteral("section %1: %2 for %3").arg(s).arg(section.bpm).arg(bpm)));
        // Its start is its first beat, within a beat of where the music changes.
        const double start = double(section.startFrame) / rate;
        // 60 / bpm is the length of one beat, so a section at 120 BPM may start up to half a
        // second from the true change.
        QVERIFY2(std::abs(start - truth.sectionStarts.at(size_t(s))) < 60.0 / bpm,
            qPrintable(QString::number(start)));
        QCOMPARE(grid.beats.at(section.firstBeat).frame, section.startFrame);
        // The local tempo in the middle of the section is the section's.
        const auto middle = grid.beats.at(section.firstBeat + section.beatCount / 2).frame;
        QVERIFY(std::abs(grid.localBpm(middle) / bpm - 1.0) <= 0.01);
    }
    // Bars count up from 1 through the file, four beats each.
    int bar = 0;
    for (const BeatGrid::Beat& beat : grid.beats) {
        // Bars are numbered from 1 but beats within a bar from 0. The counter is not reset at a
        // section change, so numbering that restarts there fails.
        if (beat.beatInBar == 0)
            QCOMPARE(beat.bar, ++bar);
        QVERIFY(beat.beatInBar >= 0 && beat.beatInBar < 4);
    }
}

// A player speeding up from 112 to 124 BPM over sixteen bars, a bar at a time.
void tst_BeatGridAnalyzer::followsADriftingTempo()
{
    Sections bars;
    // Steps of 0.8 BPM: bar 0 has 112, bar 5 has 116 and bar 15 has 124. How many sections the
    // analyzer makes of this is left open; the test asks for the beats and the local tempo.
    for (int i = 0; i < 16; ++i)
        bars.append({ 112.0 + 12.0 * i / 15.0, 1 });
    const GridTruth truth = GridTruth::render(Style::SixteenthHats, bars, 0.5, 44100, 12);
    BeatGridAnalyzer analyzer;
    const BeatGrid grid = analyzer.analyse(truth.audio());
    const double beatF = fMeasure(secondsOf(grid, false), truth.beats, 0.07);
    QVERIFY2(beatF >= 0.95, qPrintable(QString::number(beatF)));
    QVERIFY(fMeasure(secondsOf(grid, true), truth.downbeats, 0.07) >= 0.90);
    // The local tempo of the second and the fifteenth bar, within 1.5 % of the player's.
    for (const int bar : { 1, 14 }) {
        // 30 / bpm is half a beat, so the frame lies between the first two beats of the bar and
        // not on one. For the second bar, at 112.8 BPM, that is 0.27 s after its downbeat.
        const auto middle
            = qint64((truth.downbeats.at(size_t(bar)) + 30.0 / bars.at(bar).bpm) * 44100);
        const double local = grid.localBpm(middle);
        QVERIFY2(std::abs(local / bars.at(bar).bpm - 1.0) <= 0.015,
            qPrintable(
                QStringLiteral("bar %1: %2 for %3").arg(bar + 1).arg(local).arg(bars.at(bar).bpm)));
    }
}

void tst_BeatGridAnalyzer::exactTiming_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<double>("bpm");

    // The index serves as the style and as the place of its name, so StyleNames has to follow the
    // enum. Fourteen tempos from 84 to 175 for five styles make 70 rows.
    for (size_t style = 0; style < std::size(StyleNames); ++style)
        for (int bpm = 84; bpm <= 175; bpm += 7)
            QTest::addRow("%s %d", StyleNames[style], bpm) << int(style) << double(bpm);
}

// Hits on the exact frame, as a drum machine or a sequencer places them: the repetition
// peaks are then a single envelope value wide, and a hit falls between two values
// differently from bar to bar; neither may cost the beat, its phase or its level.
void tst_BeatGridAnalyzer::exactTiming()
{
    QFETCH(int, style);
    QFETCH(double, bpm);

    // The sixth argument is passed here alone; the other tests leave it at its default.
    const GridTruth truth = GridTruth::render(Style(style), { { bpm, 12 } }, 0.0, 44100, 4, 0.0);
    BeatGridAnalyzer analyzer;
    const BeatGrid grid = analyzer.analyse(truth.audio());
    // Besides the score, the message needs a tempo, and 0 stands in for it when there is no
    // section to ask.
    QVERIFY2(fMeasure(secondsOf(grid, false), truth.beats, 0.07) >= 0.95,
        qPrintable(QString::number(grid.sections.isEmpty() ? 0.0 : grid.sections.first().bpm)));
    QCOMPARE(grid.sections.size(), 1);
    QVERIFY(std::abs(grid.sections.first().bpm / bpm - 1.0) <= 0.01);
}

void tst_BeatGridAnalyzer::drumsUnderAChord_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<double>("bpm");
    QTest::addColumn<double>("level");

    QTest::newRow("eighth hats 118, chord at half the drums' peak")
        << int(Style::EighthHats) << 118.0 << 0.5;
    QTest::newRow("swing 103, chord as loud as the drums") << int(Style::Swing) << 103.0 << 1.0;
}

// A steady pad carries no onsets of its own: the grid is the drums'.
void tst_BeatGridAnalyzer::drumsUnderAChord()
{
    QFETCH(int, style);
    QFETCH(double, bpm);
    QFETCH(double, level);

    // Not const, since the chord is added to the rendered audio. That has to happen before audio()
    // is handed to the analyzer; the true beat times stay those of the drums.
    GridTruth truth = GridTruth::render(Style(style), { { bpm, 10 } }, 0.8, 44100, 9);
    truth.addChord(level);
    BeatGridAnalyzer analyzer;
    const BeatGrid grid = analyzer.analyse(truth.audio());
    const double beatF = fMeasure(secondsOf(grid, false), truth.beats, 0.07);
    const double downbeatF = fMeasure(secondsOf(grid, true), truth.downbeats, 0.07);
    QVERIFY2(beatF >= 0.95, qPrintable(QString::number(beatF)));
    QVERIFY2(downbeatF >= 0.90, qPrintable(QString::number(downbeatF)));
    // A chord that sounds throughout must not split a steady tempo into several sections.
    QCOMPARE(grid.sections.size(), 1);
    QVERIFY(std::abs(grid.sections.first().bpm / bpm - 1.0) <= 0.01);
}

void tst_BeatGridAnalyzer::noGridWithoutPulse_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("silence") << QStringLiteral("silence");
    QTest::newRow("white noise") << QStringLiteral("noise");
    QTest::newRow("speech-like bursts") << QStringLiteral("speech");
    QTest::newRow("sustained chord") << QStringLiteral("pad");
    QTest::newRow("clicks at random") << QStringLiteral("clicks");
    QTest::newRow("too short for a grid") << QStringLiteral("short");
}

void tst_BeatGridAnalyzer::noGridWithoutPulse()
{
    QFETCH(QString, kind);
    constexpr int rate = 44100;
    const qint64 frames = kind == QLatin1String("short") ? rate * 2 : rate * 25;
    // Starts as silence, and the row of that name relies on it: no branch below matches "silence".
    // A kind misspelled in the table would therefore also be tested as silence.
    QList<float> left(frames, 0.0f);
    // Seeded anew for each row, so the sound of a row does not depend on which rows ran before it.
    Noise noise(7);
    if (kind == QLatin1String("noise")) {
        for (float& v : left)
            v = 0.5f * noise.next();
    } else if (kind == QLatin1String("speech")) {
        // Syllables of 60 to 250 ms with pauses of 20 to 600 ms, voiced and hissed.
        qint64 at = 0;
        while (at < frames) {
            // Drawn as 0.06 s plus up to 0.19 s. The order of the draws, length, pitch, samples
            // and then pause, determines the whole signal.
            const auto syllable = qint64((0.06 + 0.19 * noise.uniform()) * rate);
            const double pitch = 100.0 + 80.0 * noise.uniform();
            for (qint64 i = 0; i < syllable && at + i < frames; ++i) {
                const double t = double(i) / rate;
                // Half a sine wave, from 0 to 1 and back, so that a syllable swells and fades
                // without a hard edge that would act as a click.
                const double shape = std::sin(M_PI * double(i) / double(syllable));
                left[at + i]
                    = float(shape * (0.4 * std::sin(2 * M_PI * pitch * t) + 0.1 * noise.next()));
            }
            // Syllable and pause together last at least 0.08 s, so the loop moves on. The pauses
            // vary in length, which keeps the bursts from falling into a regular beat.
            at += syllable + qint64((0.02 + 0.58 * noise.uniform()) * rate);
        }
    } else if (kind == QLatin1String("pad")) {
        for (qint64 i = 0; i < frames; ++i) {
            const double t = double(i) / rate;
            // Three steady tones whose sum stays within 0.6. The last factor swells between 0.6
            // and 1.0 about every 3.3 s, so the level moves although nothing is struck.
            left[i] = float(0.2
                * (std::sin(2 * M_PI * 220 * t) + std::sin(2 * M_PI * 277.2 * t)
                    + std::sin(2 * M_PI * 329.6 * t))
                * (0.8 + 0.2 * std::sin(2 * M_PI * 0.3 * t)));
        }
    } else if (kind == QLatin1String("clicks")) {
        qint64 at = 0;
        // The position moves on in the condition, before a click is written, so none falls on
        // frame 0. Gaps are 0.05 to 0.95 s; even the shortest, 2205 frames, is longer than the 200
        // frames of a click, so clicks do not overlap.
        while ((at += qint64((0.05 + 0.9 * noise.uniform()) * rate)) < frames)
            for (qint64 i = 0; i < 200 && at + i < frames; ++i)
                left[at + i] = float(noise.next() * std::exp(-double(i) / 40.0));
    } else if (kind == QLatin1String("short")) {
        // These drums do have a pulse; it is their length that must rule out a grid. The list is
        // replaced as a whole, which is why the length below is taken from it and not from frames.
        const DrumLoops::Track drums = DrumLoops::render(Style::EighthHats, 120.0, 4.0, rate, 3);
        left = drums.left;
    }
    const AudioBlock block(left);
    // Both channels point to the same block, which has to outlive the analysis.
    const TempoEstimator::Audio audio { &block, &block, left.size(), rate };
    BeatGridAnalyzer analyzer;
    const BeatGrid grid = analyzer.analyse(audio);
    QVERIFY2(grid.isEmpty(), qPrintable(QStringLiteral("%1 beats").arg(grid.beats.size())));
    QVERIFY(grid.sections.isEmpty());
}

void tst_BeatGridAnalyzer::stopLeavesNoGrid()
{
    const GridTruth truth = GridTruth::render(Style::EighthHats, { { 120.0, 12 } }, 0.0, 44100, 5);
    BeatGridAnalyzer analyzer;
    // Set before the analysis begins, so the outcome does not hang on timing between threads.
    const std::atomic<bool> stop { true };
    QVERIFY(analyzer.analyse(truth.audio(), &stop).isEmpty());
    const std::atomic<bool> go { false };
    // The same audio with the flag down gives a grid, so the empty result above came from the
    // flag. It also shows that a stopped analyzer can be used again.
    QVERIFY(!analyzer.analyse(truth.audio(), &go).isEmpty());
}

void tst_BeatGridAnalyzer::readingOfTheGrid_data()
{
    QTest::addColumn<double>("bpm");
    QTest::addColumn<double>("reading");

    QTest::newRow("in the range") << 126.0 << 126.0;
    QTest::newRow("the range's start") << 80.0 << 80.0;
    // The range is half open: 80 belongs to it and 160 does not, so a tempo has one reading and
    // not two.
    QTest::newRow("its end folds down") << 160.0 << 80.0;
    QTest::newRow("slow") << 63.0 << 126.0;
    QTest::newRow("fast") << 174.0 << 87.0;
    // Takes three doublings: 31.5, 63, 126. One step up or down would not do.
    QTest::newRow("very slow") << 15.75 << 126.0;
}

void tst_BeatGridAnalyzer::readingOfTheGrid()
{
    QFETCH(double, bpm);
    QFETCH(double, reading);

    // Two bars at bpm from frame 1000, then two at twice the tempo.
    BeatGrid grid;
    grid.sampleRate = 48000;
    // Frames per beat. At 80 BPM and 48000 Hz this is 36000, so beat 8 lies at frame 289000 and
    // beat 9, at twice the tempo, at 307000.
    const double period = 60.0 * grid.sampleRate / bpm;
    for (int i = 0; i < 16; ++i) {
        const double at = i < 8 ? 1000.0 + i * period : 1000.0 + 8 * period + (i - 8) * period / 2;
        // Rounded from the exact position rather than from the beat before, so rounding errors do
        // not add up along the grid.
        grid.beats.append({ qint64(std::llround(at)), i / 4 + 1, i % 4 });
    }
    // The first section ends on the frame where the second starts, and the second ends one of its
    // beats past the last beat. The closing pair in each is the index of its first beat and its
    // number of beats.
    grid.sections = { { 1000, grid.beats.at(8).frame, bpm, 0, 8 },
        { grid.beats.at(8).frame, grid.beats.last().frame + qint64(period / 2), 2 * bpm, 8, 8 } };
    // Beats on whole frames read within a ten-thousandth of the tempo.
    const auto near = [reading](double value) { return std::abs(value / reading - 1.0) < 1e-4; };
    QVERIFY(std::abs(BeatGrid::foldedBpm(bpm) - reading) < 1e-9);
    QVERIFY(near(grid.readingBpm(grid.beats.at(2).frame)));
    // Beat 14 lies in the second section, at twice the tempo, and must give the same reading: 252
    // folds down to 126.
    QVERIFY(near(grid.readingBpm(grid.beats.at(14).frame)));
    // Doubling cannot lift zero into the range, so it has to come back as it is, or the folding
    // would not end.
    QCOMPARE(BeatGrid::foldedBpm(0.0), 0.0);
    QCOMPARE(BeatGrid {}.readingBpm(0), 0.0);
    // Just before the third bar's downbeat, and well into the first bar.
    QCOMPARE(grid.nearestDownbeat(grid.beats.at(8).frame - 10), 8);
    QCOMPARE(grid.nearestDownbeat(grid.beats.at(1).frame), 0);
    // Frame 0 lies before the first beat at frame 1000 and still belongs to the first section.
    QCOMPARE(grid.sectionAt(0), 0);
    QCOMPARE(grid.sectionAt(grid.beats.at(9).frame), 1);
}

QTEST_GUILESS_MAIN(tst_BeatGridAnalyzer)
#include "tst_beatgridanalyzer.moc"
