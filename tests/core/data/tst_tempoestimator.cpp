/*
 * Checks the tempo estimator against generated drum tracks whose tempo is known in advance. The
 * tests render a track at a given BPM, pick a stretch of it in frames, and pass it to loopTempo or
 * freeTempo through a short-lived view of the two channels. Estimates are judged against the true
 * tempo with octave errors forgiven, except in the last test, which compares integer audio with
 * the floats it reads as. Seeds are fixed, so a changed result points to changed code and not to a
 * new draw.
 */
#include "core/data/TempoEstimator.h"

#include "DrumLoops.h"

#include <QTest>

#include <algorithm>
#include <cmath>

using DrumLoops::Style;

namespace {

// The table test picks from this with i % 5 and from Rates with (i / 5) % 3, so the divisors must
// change together with the array sizes.
constexpr Style Styles[] = { Style::EighthHats, Style::SixteenthHats, Style::Swing, Style::NoHats,
    Style::SyncopatedKicks };
// Same order as Styles: one index serves both when a miss is reported.
constexpr const char* StyleNames[]
    = { "eighth hats", "sixteenth hats", "swing 0.62", "no hats", "syncopated kicks" };
constexpr int Rates[] = { 22050, 44100, 48000 };

// A track's channels as blocks, and the estimator's view of them, for one call.
struct TrackAudio
{
    TrackAudio(const AudioBlock& l, const AudioBlock& r, int sampleRate)
        : left(l), right(r), audio { &left, &right, l.size(), sampleRate }
    { }
    // Any blocks converted from the track's channels live until the delegated constructor returns,
    // by which time left and right hold their own.
    explicit TrackAudio(const DrumLoops::Track& track)
        : TrackAudio(track.left, track.right, track.sampleRate)
    { }
    // audio points at this object's own left and right. A copied audio would still point into the
    // source object and dangle once that was gone.
    TrackAudio(const TrackAudio&) = delete;
    TrackAudio& operator=(const TrackAudio&) = delete;

    const AudioBlock left;
    const AudioBlock right;
    // Valid only as long as this object: in a call such as loopTempo(TrackAudio(track).audio, ...)
    // the temporary lasts until the end of the full expression, which covers the call.
    const TempoEstimator::Audio audio;
};

// values rounded to 16-bit integers, as a 16-bit file holds them.
QList<qint16> quantised(const QList<float>& values)
{
    QList<qint16> result(values.size());
    // Full scale is 32768, so +1.0 would become 32768, one more than qint16 holds; the clamp makes
    // it 32767, while -1.0 fits exactly as -32768.
    for (qsizetype i = 0; i < values.size(); ++i)
        result[i] = qint16(std::clamp(std::lround(values[i] * 32768.0f), -32768L, 32767L));
    return result;
}

// Within 1 % of the truth or of one of its octaves.
bool rightUpToOctaves(double estimate, double truth)
{
    // Written as a negation so that NaN is refused along with zero and negative values, before the
    // logarithm is taken.
    if (!(estimate > 0.0))
        return false;
    // The distance to the nearest whole octave decides. For a truth of 120, an estimate of 60.3
    // gives -0.993, which is 0.007 from -1 and within log2(1.01), about 0.014; 80 gives -0.585,
    // which is 0.415 away and is refused.
    const double octaves = std::log2(estimate / truth);
    return std::abs(octaves - std::round(octaves)) <= std::log2(1.01);
}

// Deterministic draws for the table, fixed before any result was seen.
class TableRandom
{
public:
    explicit TableRandom(quint32 seed) : m_state(seed) { }
    double between(double lo, double hi)
    {
        // Unsigned arithmetic wraps modulo 2^32 by definition. The low 8 bits, the least random
        // ones in such a generator, are dropped, and the remaining 24 give a fraction from 0 up to
        // but not including 1.
        m_state = m_state * 22695477u + 1u;
        return lo + (hi - lo) * double(m_state >> 8) / double(1u << 24);
    }

private:
    quint32 m_state;
};

} // namespace

class tst_TempoEstimator : public QObject
{
    Q_OBJECT

private slots:
    void generatedTable_data();
    void generatedTable();
    void freeTempoOfSteadyBeats_data();
    void freeTempoOfSteadyBeats();
    void shortAndSilentStretches_data();
    void shortAndSilentStretches();
    void integerBlocksReadAsTheirFloats();
};

void tst_TempoEstimator::generatedTable_data()
{
    QTest::addColumn<bool>("loops");
    QTest::addColumn<int>("cases");
    QTest::addColumn<int>("floor");

    // 5 styles x 48 loops of 1, 2 or 4 bars; 5 styles x 60 stretches of a whole number of
    // beats plus a quarter to three quarters of one, from a random point of the first beat.
    QTest::newRow("loops of whole bars") << true << 240 << 237;
    // At least 250 of 300 (83 %) must be right here, against 237 of 240 (99 %) for whole bars.
    QTest::newRow("stretches of no whole number of beats") << false << 300 << 250;
}

void tst_TempoEstimator::generatedTable()
{
    QFETCH(bool, loops);
    QFETCH(int, cases);
    QFETCH(int, floor);

    TempoEstimator estimator;
    // Each case draws in a fixed order, tempo first. Adding, removing or reordering a draw changes
    // every later case, and the floors then no longer refer to the same table.
    TableRandom random(loops ? 1811u : 2027u);
    int right = 0;
    QStringList misses;
    for (int i = 0; i < cases; ++i) {
        // Style changes fastest and rate every fifth case, so any 15 cases in a row cover each
        // pairing of style and rate once.
        const int styleIndex = i % 5;
        const int rate = Rates[(i / 5) % 3];
        const double bpm = random.between(70.0, 180.0);
        const auto seed = quint32(1000 + i);
        TempoEstimator::Estimate estimate;
        QString what;
        if (loops) {
            // The draw truncates to 0, 1 or 2, which the shift turns into 1, 2 or 4 bars.
            const int bars = 1 << int(random.between(0.0, 3.0));
            const DrumLoops::Track track
                = DrumLoops::render(Styles[styleIndex], bpm, 4.0 * bars, rate, seed);
            estimate = estimator.loopTempo(TrackAudio(track).audio, 0, track.left.size());
            what = QStringLiteral("%1 bar(s)").arg(bars);
        } else {
            const double beats = std::floor(random.between(4.0, 17.0)) + random.between(0.25, 0.75);
            const double offset = random.between(0.0, 1.0);
            // The stretch starts less than one beat in, so two extra beats keep its end inside the
            // track.
            const DrumLoops::Track track
                = DrumLoops::render(Styles[styleIndex], bpm, beats + 2.0, rate, seed);
            const double framesPerBeat = 60.0 * rate / bpm;
            const auto from = qint64(offset * framesPerBeat);
            const auto to = from + qint64(beats * framesPerBeat);
            estimate = estimator.loopTempo(TrackAudio(track).audio, from, to);
            what = QStringLiteral("%1 beats").arg(beats, 0, 'f', 2);
        }
        if (rightUpToOctaves(estimate.bpm, bpm))
            ++right;
        else
            misses << QStringLiteral("%1 at %2 BPM, %3 Hz, %4: %5")
                          .arg(QLatin1String(StyleNames[styleIndex]))
                          .arg(bpm, 0, 'f', 2)
                          .arg(rate)
                          .arg(what)
                          .arg(estimate.bpm, 0, 'f', 2);
    }
    qInfo("%d of %d within 1 %%, octaves forgiven", right, cases);
    for (const QString& miss : misses)
        qInfo("miss: %s", qPrintable(miss));
    // Checked only after the loop, so that a failing run still lists every miss.
    QVERIFY2(right >= floor, qPrintable(QStringLiteral("%1 < %2").arg(right).arg(floor)));
}

void tst_TempoEstimator::freeTempoOfSteadyBeats_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<double>("bpm");
    QTest::addColumn<int>("rate");

    // A new region hears 20 s of the music around it, here from the start of a longer track.
    QTest::newRow("eighth hats, 126 BPM") << int(Style::EighthHats) << 126.0 << 44100;
    QTest::newRow("sixteenth hats, 92.5 BPM") << int(Style::SixteenthHats) << 92.5 << 48000;
    QTest::newRow("swing, 140 BPM") << int(Style::Swing) << 140.0 << 44100;
    QTest::newRow("no hats, 174 BPM") << int(Style::NoHats) << 174.0 << 22050;
    QTest::newRow("syncopated kicks, 75 BPM") << int(Style::SyncopatedKicks) << 75.0 << 44100;
}

void tst_TempoEstimator::freeTempoOfSteadyBeats()
{
    QFETCH(int, style);
    QFETCH(double, bpm);
    QFETCH(int, rate);

    // Beats for 30 seconds, 63 at 126 BPM, so the 20 seconds heard below end well before the track
    // does.
    const DrumLoops::Track track
        = DrumLoops::render(Style(style), bpm, 30.0 * bpm / 60.0, rate, quint32(bpm));
    TempoEstimator estimator;
    const double estimate = estimator.freeTempo(TrackAudio(track).audio, 0, 20LL * rate);
    QVERIFY2(rightUpToOctaves(estimate, bpm), qPrintable(QString::number(estimate)));
}

void tst_TempoEstimator::shortAndSilentStretches_data()
{
    QTest::addColumn<double>("bpm"); // 0: silence
    QTest::addColumn<double>("beats"); // of audio
    QTest::addColumn<double>("fromBeat");
    QTest::addColumn<double>("toBeat");
    QTest::addColumn<double>("expected"); // 0: no estimate

    // Two beats at 200 BPM is the shortest stretch that has a tempo.
    QTest::newRow("one bar at 180 BPM") << 180.0 << 4.0 << 0.0 << 4.0 << 180.0;
    QTest::newRow("two beats at 100 BPM") << 100.0 << 2.0 << 0.0 << 2.0 << 100.0;
    QTest::newRow("two beats at 200 BPM") << 200.0 << 2.0 << 0.0 << 2.0 << 200.0;
    QTest::newRow("under two beats at 200 BPM") << 200.0 << 4.0 << 0.0 << 1.95 << 0.0;
    // Half of this loop, beats 8 to 12, lies beyond the audio, and the tempo must still be found.
    QTest::newRow("loop running past the end of the audio") << 120.0 << 8.0 << 4.0 << 12.0 << 120.0;
    QTest::newRow("stretch past the end of the audio") << 120.0 << 8.0 << 9.0 << 17.0 << 0.0;
    QTest::newRow("silence") << 0.0 << 16.0 << 0.0 << 16.0 << 0.0;
}

void tst_TempoEstimator::shortAndSilentStretches()
{
    QFETCH(double, bpm);
    QFETCH(double, beats);
    QFETCH(double, fromBeat);
    QFETCH(double, toBeat);
    QFETCH(double, expected);

    constexpr int rate = 44100;
    // Silence is rendered at 120 BPM and then zeroed, which gives it a length and keeps the
    // division below away from zero.
    const double tempo = bpm > 0.0 ? bpm : 120.0;
    DrumLoops::Track track = DrumLoops::render(Style::EighthHats, tempo, beats, rate, 7);
    if (bpm == 0.0) {
        track.left.fill(0.0f);
        track.right.fill(0.0f);
    }
    const double framesPerBeat = 60.0 * rate / tempo;
    // Rounded so that a product a hair under a whole number loses no frame. At 200 BPM a beat is
    // 13230 frames, and the two-beat row sits right at the limit with 26460.
    const auto from = qint64(std::llround(fromBeat * framesPerBeat));
    const auto to = qint64(std::llround(toBeat * framesPerBeat));

    TempoEstimator estimator;
    const TempoEstimator::Estimate loop = estimator.loopTempo(TrackAudio(track).audio, from, to);
    const double free = estimator.freeTempo(TrackAudio(track).audio, from, to);
    if (expected == 0.0) {
        QCOMPARE(loop.bpm, 0.0);
        QCOMPARE(free, 0.0);
    } else {
        QVERIFY2(rightUpToOctaves(loop.bpm, expected), qPrintable(QString::number(loop.bpm)));
        QVERIFY(loop.beats >= 2);
    }
}

void tst_TempoEstimator::integerBlocksReadAsTheirFloats()
{
    // The same audio held as 16-bit integers on one side and as the floats they read as on
    // the other gives the very same estimates, on the direct path and through the wrap of a
    // loop. The left channel as integers, the right as floats: a reader that mixed the raw
    // integers in unscaled would hear another sound.
    constexpr int rate = 44100;
    const DrumLoops::Track track = DrumLoops::render(Style::Swing, 123.0, 16.0, rate, 3);
    const QList<qint16> left = quantised(track.left);
    const QList<qint16> right = quantised(track.right);
    // The reference is read back from the integers, not taken from the track, because quantising
    // has already changed the values.
    const AudioBlock leftFloats = AudioBlock(left).toFloatList();
    const AudioBlock rightFloats = AudioBlock(right).toFloatList();
    const qint64 frames = track.left.size();
    TempoEstimator estimator;
    const TrackAudio floats(leftFloats, rightFloats, rate);
    const TrackAudio mixed(AudioBlock(left), rightFloats, rate);
    const TrackAudio integers(AudioBlock(left), AudioBlock(right), rate);
    // From a third to four fifths of 16 beats is about 7.5 beats, so the loop wraps in the middle
    // of a beat.
    const qint64 from = frames / 3;
    const qint64 to = frames - frames / 5;
    // Pointers, because a list of TrackAudio values would need the deleted copy constructor.
    for (const TrackAudio* audio : { &mixed, &integers }) {
        const TempoEstimator::Estimate loop = estimator.loopTempo(audio->audio, from, to);
        const TempoEstimator::Estimate expected = estimator.loopTempo(floats.audio, from, to);
        // Without this, two failed estimates of 0 would pass as equal.
        QVERIFY(expected.bpm > 0.0);
        QCOMPARE(loop.bpm, expected.bpm);
        QCOMPARE(loop.beats, expected.beats);
        QCOMPARE(estimator.freeTempo(audio->audio, 0, frames),
            estimator.freeTempo(floats.audio, 0, frames));
    }
}

QTEST_GUILESS_MAIN(tst_TempoEstimator)
#include "tst_tempoestimator.moc"
