/*
 * Checks the loops LoopFinder proposes for generated drum tracks whose bars are known. A track is
 * rendered, BeatGridAnalyzer makes its grid, and find() gets the same audio together with that
 * grid, so a wrong grid makes these tests fail as well. They ask that the first proposal starts on
 * a true bar and lasts whole bars, that proposals stay apart and come in order of score, and that
 * none come without a grid, after a stop or for a count of zero.
 */
#include "core/data/BeatGridAnalyzer.h"
#include "core/data/LoopFinder.h"

#include "DrumLoops.h"
#include "GridTruth.h"

#include <QTest>

#include <cmath>

using DrumLoops::Style;
using Sections = QList<GridTruth::Section>;

Q_DECLARE_METATYPE(Sections)

class tst_LoopFinder : public QObject
{
    Q_OBJECT

private slots:
    void firstProposalOnTheBar_data();
    void firstProposalOnTheBar();
    void proposalsDoNotOverlap();
    void nothingWithoutGrid();
};

void tst_LoopFinder::firstProposalOnTheBar_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<Sections>("sections");
    QTest::addColumn<double>("lead");

    QTest::newRow("eighth hats 126, lead 0.7 s")
        << int(Style::EighthHats) << Sections { { 126.0, 13 } } << 0.7;
    QTest::newRow("swing 97, lead 0.4 s") << int(Style::Swing) << Sections { { 97.0, 10 } } << 0.4;
    QTest::newRow("sixteenth hats 165")
        << int(Style::SixteenthHats) << Sections { { 165.0, 16 } } << 0.0;
    QTest::newRow("syncopated kicks 84, lead 1.6 s")
        << int(Style::SyncopatedKicks) << Sections { { 84.0, 9 } } << 1.6;
    QTest::newRow("two sections 120 then 140")
        << int(Style::EighthHats) << Sections { { 120.0, 8 }, { 140.0, 9 } } << 0.3;
}

void tst_LoopFinder::firstProposalOnTheBar()
{
    QFETCH(int, style);
    QFETCH(Sections, sections);
    QFETCH(double, lead);

    constexpr int rate = 44100;
    const GridTruth truth = GridTruth::render(Style(style), sections, lead, rate, 11);
    BeatGridAnalyzer analyzer;
    const BeatGrid grid = analyzer.analyse(truth.audio());
    QVERIFY(!grid.isEmpty());
    LoopFinder finder;
    const QList<LoopProposal> loops = finder.find(truth.audio(), grid);
    QVERIFY(!loops.isEmpty());
    // No count is passed here, so this also pins the default limit of find().
    QVERIFY(loops.size() <= 16);

    const LoopProposal& first = loops.first();
    const double start = double(first.startFrame) / rate;
    // The true downbeat closest to the start of the loop, on either side of it.
    const auto bar = std::min_element(truth.downbeats.begin(), truth.downbeats.end(),
        [&](double a, double b) { return std::abs(a - start) < std::abs(b - start); });
    // 5 ms is far tighter than the 70 ms with which the analyzer's own tests match beats.
    QVERIFY2(std::abs(*bar - start) <= 0.005,
        qPrintable(QStringLiteral("%1 s, bar at %2 s").arg(start).arg(*bar)));
    // A whole number of the bars of the section it starts in.
    qsizetype section = 0;
    // Finds the last section that has begun by the loop's start. The 0.1 s of slack covers a loop
    // found slightly early: one starting 4 ms before the change to 140 BPM is still measured in
    // bars of 140.
    while (
        section + 1 < sections.size() && truth.sectionStarts.at(size_t(section + 1)) <= start + 0.1)
        ++section;
    // Four beats of 60 / bpm seconds, so 2 s at 120 BPM.
    const double barSeconds = 240.0 / sections.at(section).bpm;
    const double bars = double(first.lengthFrames) / rate / barSeconds;
    // The distance from a whole number is turned back into seconds, so long loops get no more room
    // than short ones. At least one bar is asked for because a length of zero would also count as
    // whole.
    QVERIFY2(std::round(bars) >= 1 && std::abs(bars - std::round(bars)) * barSeconds <= 0.005,
        qPrintable(QString::number(bars)));
    QCOMPARE(first.beats, 4 * int(std::round(bars)));
    QVERIFY(std::abs(first.bpm / sections.at(section).bpm - 1.0) <= 0.01);
    // Every proposal starts on a downbeat of the grid.
    for (const LoopProposal& loop : loops) {
        // The nearest downbeat must lie on the very frame of the start, so a loop that begins
        // between downbeats fails.
        const qsizetype at = grid.nearestDownbeat(loop.startFrame);
        QCOMPARE(grid.beats.at(at).frame, loop.startFrame);
    }
}

void tst_LoopFinder::proposalsDoNotOverlap()
{
    // Forty bars at 128 BPM last 75 s, which leaves room for five separate loops.
    const GridTruth truth
        = GridTruth::render(Style::SixteenthHats, { { 128.0, 40 } }, 0.2, 44100, 3);
    BeatGridAnalyzer analyzer;
    const BeatGrid grid = analyzer.analyse(truth.audio());
    LoopFinder finder;
    const QList<LoopProposal> loops = finder.find(truth.audio(), grid, 5);
    QCOMPARE(loops.size(), 5);
    for (qsizetype i = 0; i < loops.size(); ++i) {
        // Scores must not rise along the list, which makes the first proposal the best one; equal
        // scores may follow each other.
        if (i > 0)
            QVERIFY(loops.at(i - 1).score >= loops.at(i).score);
        for (qsizetype j = i + 1; j < loops.size(); ++j) {
            const LoopProposal& a = loops.at(i);
            const LoopProposal& b = loops.at(j);
            // The end of a loop is its first frame outside, so one loop may begin exactly where
            // another ends.
            QVERIFY(a.startFrame + a.lengthFrames <= b.startFrame
                || b.startFrame + b.lengthFrames <= a.startFrame);
        }
    }
}

void tst_LoopFinder::nothingWithoutGrid()
{
    const GridTruth truth = GridTruth::render(Style::EighthHats, { { 120.0, 8 } }, 0.0, 44100, 3);
    LoopFinder finder;
    QVERIFY(finder.find(truth.audio(), BeatGrid {}).isEmpty());
    BeatGridAnalyzer analyzer;
    // From here on the grid comes from an analysis, so that the raised flag and then the count of
    // zero are tested, not an empty grid again.
    const BeatGrid grid = analyzer.analyse(truth.audio());
    const std::atomic<bool> stop { true };
    QVERIFY(finder.find(truth.audio(), grid, 16, &stop).isEmpty());
    QVERIFY(finder.find(truth.audio(), grid, 0).isEmpty());
}

QTEST_GUILESS_MAIN(tst_LoopFinder)
#include "tst_loopfinder.moc"
