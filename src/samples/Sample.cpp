/*
 * Holds one region of audio as a start, a length in frames and a beat count, and derives its end,
 * loops per minute and BPM from these. An editing setter emits editRequested before it changes
 * anything, then looks at the locks. New lengths go through applyDuration or
 * applyDurationAndBeatCount, which apply the minimum length and the whole-number rules and report
 * whether anything changed. If so, sampleDataChanged follows, and markUnsaved clears the saved and
 * exported marks. The JSON methods write the fields directly, past those rules, and tempo
 * estimates from the analysis service are folded by octaves before use.
 */
#include "samples/Sample.h"

#include "samples/SampleFileKeys.h"

#include "core/audiotypes/IAudioAnalysisService.h"

#include <QJsonValue>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace {

constexpr double IntegerTolerance = 1e-6;
constexpr double BeatCountTolerance = 1e-9;
constexpr double SmallestFraction = 1.0 / 128.0;
// beatCountText can name fractions down to 1/65536, finer than the 1/128 where snapping and
// stepping stop, because setBeatCountFromString accepts smaller powers of two.
constexpr int LargestDenominatorExponent = 16;
// A new region's estimate is read in the octave from here to twice this: where most music's
// beat is felt, whatever the length the region starts with.
constexpr double NewRegionMinBpm = 80.0;
// A region's BPM outside this range (one beat counted over a two-bar loop reads 15.75) is no
// tempo anyone plays at, so an estimate is not folded towards it.
constexpr double MusicalMinBpm = 40.0;
constexpr double MusicalMaxBpm = 300.0;

// Doubles or halves until the value lies in 80..160, both ends included: 50 becomes 100, 190
// becomes 95.
double foldIntoNewRegionOctave(double bpm)
{
    // Nothing to fold, and no end to the folding of an infinite value.
    if (!(bpm > 0.0) || !std::isfinite(bpm))
        return bpm;
    while (bpm < NewRegionMinBpm)
        bpm *= 2.0;
    while (bpm > 2.0 * NewRegionMinBpm)
        bpm /= 2.0;
    return bpm;
}

// Lengths are whole frames, so a rounded tempo is often only nearly whole: 4 beats in 99849 frames
// at 44100 Hz read about 106.00006 BPM, which is outside the tolerance. NaN and infinite values
// fail the comparison and are not whole.
bool isWhole(double value) { return IntegerTolerance > std::abs(value - std::round(value)); }

// A frame count from a tempo computation. Values that are not finite or do not fit in 64 bits
// (a division by a tempo of 0, for instance) come back as 0, which the length rules then
// raise to the minimum length.
qint64 toFrames(double value)
{
    // The largest qint64 has no exact double, so the upper test compares with 2^63 itself and
    // excludes it, while -2^63 is representable and allowed.
    constexpr double limit = 9223372036854775808.0; // 2^63
    if (!std::isfinite(value) || value >= limit || value < -limit)
        return 0;
    return static_cast<qint64>(value);
}

// The displayed whole number and the +-1 steps work on 32-bit counts; saturating keeps beat
// counts beyond that range defined instead of overflowing.
qint64 roundedCount(double value)
{
    // Halves go up for positive values: 2.5 gives 3.
    const double rounded = std::trunc(value + 0.5);
    constexpr double maxInt = std::numeric_limits<qint32>::max();
    constexpr double minInt = std::numeric_limits<qint32>::min();
    // Written as a negated comparison so that NaN enters the branch too; it is not greater than
    // maxInt and comes back as 0.
    if (!(rounded <= maxInt))
        return rounded > maxInt ? std::numeric_limits<qint32>::max() : 0;
    return static_cast<qint64>(std::max(rounded, minInt));
}

// Rounds to a beat count the editor works with: a whole number from 1 up, otherwise 1/2, 1/3 or a
// power of two down to 1/128. The bounds around 1/3 are the arithmetic midpoints 5/12 and 7/24, so
// 0.3 gives 1/3 and 0.28 gives 1/4.
double snapBeatCount(double x)
{
    if (x >= 1.0)
        return std::round(x);
    if (x >= (1.0 / 2.0 + 1.0 / 3.0) / 2.0)
        return 1.0 / 2.0;
    if (x >= (1.0 / 3.0 + 1.0 / 4.0) / 2.0)
        return 1.0 / 3.0;
    // Geometric midpoints between the powers of two; 0, negative and NaN have no finite
    // exponent and land on the smallest fraction.
    const double exponent = std::round(std::log2(1.0 / x));
    // The comparison is false for NaN and infinity, so these take 7 without being cast to int, and
    // the shift below stays in range. For 0.2, log2(5) is about 2.32, which rounds to 2 and gives
    // 1/4.
    const int k = exponent < 7.0 ? static_cast<int>(exponent) : 7;
    return 1.0 / static_cast<double>(1 << k);
}

// Steps through 1/8, 1/4, 1/3, 1/2, 1. The third is no power of two, so its neighbours are named
// explicitly; qFuzzyCompare absorbs the rounding error of a computed 1/3.
double nextLargerFraction(double x)
{
    if (qFuzzyCompare(x, 1.0 / 4.0))
        return 1.0 / 3.0;
    if (qFuzzyCompare(x, 1.0 / 3.0))
        return 1.0 / 2.0;
    return x * 2.0;
}

// The same ladder downwards: 1, 1/2, 1/3, 1/4, 1/8 and on by halves, stopping at 1/128.
double nextSmallerFraction(double x)
{
    if (qFuzzyCompare(x, 1.0 / 2.0))
        return 1.0 / 3.0;
    if (qFuzzyCompare(x, 1.0 / 3.0))
        return 1.0 / 4.0;
    return std::max(x / 2.0, SmallestFraction);
}

bool isPowerOfTwo(qint32 value) { return value > 0 && (value & (value - 1)) == 0; }

} // namespace

// A new region is one second long, as its length in frames equals the sample rate, and so starts
// at 60 loops per minute.
Sample::Sample(int sampleRate, QObject* parent)
    : QObject(parent), m_sampleRate(sampleRate), m_duration(sampleRate)
{
    // Connected first so that saved/exported are already cleared when other slots run.
    connect(this, &Sample::sampleDataChanged, this, &Sample::markUnsaved);
}

qint64 Sample::framesPerMinute() const
{
    // A 32-bit product, wrapped rather than overflowing for nonsense rates read from a file.
    const auto product = static_cast<quint32>(m_sampleRate) * 60u;
    return static_cast<qint32>(product);
}

// The request goes out even when the name turns out to be the same, so a listener must not take
// editRequested as proof of a change.
void Sample::setName(const QString& name)
{
    emit editRequested(SampleEdit::Rename);
    if (name == m_name)
        return;
    m_name = name;
    emit sampleDataChanged();
}

qint64 Sample::end() const { return m_start + m_duration; }

// Start, end and length are tied by end = start + length, so two locked values fix the third. Each
// isEditable method therefore tests its own lock and the pair of the other two.
bool Sample::isEditableStart() const
{
    return !m_startLocked && !(m_endLocked && m_durationLocked);
}

bool Sample::isEditableEnd() const { return !m_endLocked && !(m_startLocked && m_durationLocked); }

bool Sample::isEditableDuration() const
{
    return !m_durationLocked && !(m_startLocked && m_endLocked);
}

bool Sample::isEditableLoopsPerMinute() const { return isEditableDuration(); }

// One loop is the whole region: 88200 frames at 44100 Hz give 2646000 / 88200 = 30 loops per
// minute, and with 4 beats bpm() reads 120.
double Sample::loopsPerMinute() const
{
    return static_cast<double>(framesPerMinute()) / static_cast<double>(m_duration);
}

double Sample::bpm() const { return loopsPerMinute() * m_beatCount; }

// Sets the length under the locks, the minimum and the whole-number rules, and returns true only
// when it changed, so callers know whether to emit. It emits nothing itself, which lets setStart
// correct the start before listeners run.
bool Sample::applyDuration(qint64 frames, bool quantize)
{
    if (!isEditableDuration())
        return false;
    const auto fpm = static_cast<double>(framesPerMinute());
    qint64 d = std::max(frames, MinimumDuration);

    // When the length is set by beats, the tempo is held and the length moves to a full beat. At
    // 120 BPM and 44100 Hz, 100000 frames are about 4.54 beats, which round to 5 and give 110250
    // frames.
    if (m_durationMode == DurationByBeatCount && quantize) {
        const double b = bpm();
        const double e = static_cast<double>(static_cast<float>(d)) * b / fpm;
        const double n = e > 1.0 ? std::round(e) : snapBeatCount(e);
        return applyDurationAndBeatCount(toFrames(fpm * n / b), n);
    }

    // The beat count stays and the length gives way: 4 beats in 100000 frames at 44100 Hz are
    // 105.84 BPM, rounded to 106, so the length becomes 99849. The lower bound of 1 keeps the
    // division below away from zero.
    if (m_bpmOnlyInteger) {
        const double t = std::max(1.0, std::round(fpm * m_beatCount / static_cast<double>(d)));
        d = std::max(toFrames(std::round(fpm * m_beatCount / t)), MinimumDuration);
    }
    // Runs after the BPM step and works from its result, so if both flags are on, whole loops per
    // minute have the last word.
    if (m_spmOnlyInteger) {
        const double s = std::max(1.0, std::round(fpm / static_cast<double>(d)));
        d = std::max(toFrames(std::round(fpm / s)), MinimumDuration);
    }
    if (d == m_duration)
        return false;
    m_duration = d;
    return true;
}

// Sets both values in one step, so the tempo they imply together can be kept. It does not look at
// the locks: callers must have checked isEditableDuration first.
bool Sample::applyDurationAndBeatCount(qint64 frames, double beats)
{
    const auto fpm = static_cast<double>(framesPerMinute());
    qint64 d = std::max(frames, MinimumDuration);
    double n = beats;

    // Unlike in applyDuration, the length is kept here and the beat count is derived again from
    // the rounded tempo. A tempo that rounds below 1 is taken as 1 BPM.
    if (m_bpmOnlyInteger) {
        const double t = std::round(fpm * n / static_cast<double>(d));
        const double v = t < 1.0 ? static_cast<double>(d) : t * static_cast<double>(d);
        n = snapBeatCount(v / fpm);
    }
    if (m_spmOnlyInteger) {
        const double s = std::max(1.0, std::round(fpm / static_cast<double>(d)));
        d = std::max(toFrames(std::round(fpm / s)), MinimumDuration);
    }
    if (d == m_duration && std::abs(m_beatCount - n) < BeatCountTolerance)
        return false;
    m_duration = d;
    m_beatCount = n;
    return true;
}

void Sample::setStart(qint64 position, bool moveWhole)
{
    emit editRequested(moveWhole ? SampleEdit::Move : SampleEdit::Resize);
    const qint64 p = std::max<qint64>(position, 0);
    // A move keeps the length, so the end travels with the start and no length rule applies.
    if (moveWhole) {
        if (p == m_start)
            return;
        m_start = p;
        emit sampleDataChanged();
        return;
    }
    // With only the length locked this test passes, but applyDuration then refuses and the region
    // stays as it is. A position past the end gives a negative length, which is raised to the
    // minimum.
    if (!isEditableStart() || p == m_start)
        return;
    const qint64 currentEnd = end();
    // The end stays put, also when the new length was clamped or quantised.
    if (applyDuration(currentEnd - p, true)) {
        m_start = currentEnd - m_duration;
        emit sampleDataChanged();
    }
}

void Sample::setEnd(qint64 position)
{
    emit editRequested(SampleEdit::Resize);
    if (!isEditableEnd())
        return;
    // A position at or before the start leaves 0 here, which applyDuration raises to the minimum.
    // The subtraction can overflow only when the start is negative, and then saturates.
    qint64 d = 0;
    if (position > m_start && __builtin_sub_overflow(position, m_start, &d))
        d = std::numeric_limits<qint64>::max();
    if (applyDuration(std::max<qint64>(d, 0), true))
        emit sampleDataChanged();
}

void Sample::setDuration(qint64 frames)
{
    emit editRequested(SampleEdit::Resize);
    if (applyDuration(frames, true))
        emit sampleDataChanged();
}

// The lock setters emit sampleLockChanged even when the value is the same. A lock also changes
// whether the other two values are editable, so listeners should query all three again.
void Sample::setStartLocked(bool locked)
{
    emit editRequested(SampleEdit::ToggleStartLock);
    m_startLocked = locked;
    emit sampleLockChanged();
}

void Sample::setEndLocked(bool locked)
{
    emit editRequested(SampleEdit::ToggleEndLock);
    m_endLocked = locked;
    emit sampleLockChanged();
}

void Sample::setDurationLocked(bool locked)
{
    emit editRequested(SampleEdit::ToggleDurationLock);
    m_durationLocked = locked;
    emit sampleLockChanged();
}

void Sample::setLoopsPerMinute(double loopsPerMinute)
{
    emit editRequested(SampleEdit::ChangeLoopsPerMinute);
    if (!isEditableDuration())
        return;
    // Rounding may give 0; the division then yields infinity, toFrames turns that into 0 and
    // applyDuration into the minimum length.
    const double v = m_spmOnlyInteger ? std::round(loopsPerMinute) : loopsPerMinute;
    const auto fpm = static_cast<double>(framesPerMinute());
    if (applyDuration(toFrames(fpm / v), true))
        emit sampleDataChanged();
}

void Sample::setBpm(double bpm)
{
    emit editRequested(SampleEdit::ChangeBpm);
    // NaN fails the comparison and counts as 1 too.
    double b = bpm > 1.0 ? bpm : 1.0;
    const auto fpm = static_cast<double>(framesPerMinute());
    // With a fixed length only the beat count can follow the tempo: 88200 frames at 44100 Hz and a
    // requested 90 BPM give 3 beats. Snapping means the resulting tempo may differ from the one
    // asked for.
    if (!isEditableDuration()) {
        m_beatCount = snapBeatCount(static_cast<double>(m_duration) * b / fpm);
        emit sampleDataChanged();
        return;
    }
    if (m_bpmOnlyInteger)
        b = std::round(b);
    // Not quantised: the length follows the tempo and the beat count stays.
    if (applyDuration(toFrames(fpm * m_beatCount / b), false))
        emit sampleDataChanged();
}

void Sample::setBeatCount(double beatCount)
{
    emit editRequested(SampleEdit::ChangeBeatCount);
    if (!isEditableDuration()) {
        m_beatCount = snapBeatCount(beatCount);
        emit sampleDataChanged();
        return;
    }
    // The tempo is read while the old beat count is still stored, so the length scales with the
    // beats: going from 4 to 8 doubles 88200 frames to 176400.
    const auto fpm = static_cast<double>(framesPerMinute());
    if (applyDurationAndBeatCount(toFrames(fpm * beatCount / bpm()), beatCount))
        emit sampleDataChanged();
}

void Sample::setBpmOnlyInteger(bool onlyInteger)
{
    emit editRequested(SampleEdit::ToggleIntegerBpm);
    if (onlyInteger == m_bpmOnlyInteger)
        return;
    // The flag is set before setBpm runs, since setBpm and applyDuration round only when they see
    // it. That nested call emits an editRequested of its own, so one toggle can announce several
    // edits.
    m_bpmOnlyInteger = onlyInteger;
    if (onlyInteger && !isWhole(bpm()))
        setBpm(bpm());
    emit sampleOnlyIntegerChanged();
    // The two flags exclude each other. The nested setter clears its flag before making the same
    // test, so the calls do not bounce back and forth.
    if (m_bpmOnlyInteger && m_spmOnlyInteger)
        setSpmOnlyInteger(false);
}

void Sample::setSpmOnlyInteger(bool onlyInteger)
{
    emit editRequested(SampleEdit::ToggleIntegerLoopsPerMinute);
    if (onlyInteger == m_spmOnlyInteger)
        return;
    m_spmOnlyInteger = onlyInteger;
    if (onlyInteger && !isWhole(loopsPerMinute()))
        setLoopsPerMinute(loopsPerMinute());
    emit sampleOnlyIntegerChanged();
    if (m_bpmOnlyInteger && m_spmOnlyInteger)
        setBpmOnlyInteger(false);
}

void Sample::setDurationMode(DurationMode mode)
{
    emit editRequested(SampleEdit::ChangeDurationMode);
    if (mode == m_durationMode)
        return;
    m_durationMode = mode;
    if (mode == FreeDuration) {
        setSpmOnlyInteger(false);
        setBpmOnlyInteger(false);
    } else {
        // Keep whichever figure already is whole, samples per minute first.
        setSpmOnlyInteger(isWhole(loopsPerMinute()));
        if (!isWhole(loopsPerMinute()))
            setBpmOnlyInteger(isWhole(bpm()));
    }
    emit sampleDurationModeChanged();
}

// Returns whether the mark changed, so a caller can tell a real toggle from a repeated one.
bool Sample::setToExport(bool toExport)
{
    emit editRequested(SampleEdit::ToggleExport);
    if (toExport == m_toExport)
        return false;
    m_toExport = toExport;
    emit sampleToExportChanged();
    return true;
}

void Sample::markSaved()
{
    m_saved = true;
    emit saveStatusChanged();
}

void Sample::setExported(bool exported)
{
    if (exported == m_exported)
        return;
    m_exported = exported;
    emit exportedChanged();
    // The exported mark is part of what toJson writes, so changing it makes the saved copy out of
    // date.
    if (m_saved) {
        m_saved = false;
        emit saveStatusChanged();
    }
}

void Sample::markUnsaved()
{
    if (m_saved) {
        m_saved = false;
        emit saveStatusChanged();
    }
    if (m_exported) {
        m_exported = false;
        emit exportedChanged();
    }
}

// Accepts a whole number, 1/3 or 1 over a power of two, or a decimal with a point whatever the
// user's locale; "1/5" and "-1" are refused. True means the text was understood, not that the
// count changed, as the locks and rounding still apply in setBeatCount.
bool Sample::setBeatCountFromString(const QString& text)
{
    const QString trimmed = text.trimmed();
    bool ok = false;

    const qint32 whole = trimmed.toInt(&ok, 10);
    if (ok && whole >= 0) {
        setBeatCount(whole);
        return true;
    }

    if (trimmed.startsWith(u"1/")) {
        const qint32 denominator = trimmed.mid(2).toInt(&ok, 10);
        if (ok && (denominator == 3 || isPowerOfTwo(denominator))) {
            setBeatCount(1.0 / denominator);
            return true;
        }
    }

    const double value = QLocale::c().toDouble(trimmed, &ok);
    if (ok && std::isfinite(value) && !(value < 0.0)) {
        setBeatCount(value);
        return true;
    }
    return false;
}

QString Sample::beatsText(double value)
{
    const QString count = beatCountText(value);
    // roundedCount saturates at 32 bits, so toInt can always read the text back for the plural
    // form.
    if (value >= 1.0)
        return tr("%n beat(s)", nullptr, count.toInt());
    return tr("%1 beat", "a fraction of one beat, such as 1/2").arg(count);
}

QString Sample::beatCountText(double value)
{
    if (value >= 1.0)
        return QString::number(roundedCount(value));
    // Tested before the search, which knows only powers of two and would name 1/3 as 1/4.
    if (qFuzzyCompare(value, 1.0 / 3.0))
        return QStringLiteral("1/3");
    int bestExponent = 0;
    double bestDistance = std::abs(value - 1.0);
    for (int k = 1; k <= LargestDenominatorExponent; ++k) {
        const double distance = std::abs(value - 1.0 / static_cast<double>(1 << k));
        // The strict comparison keeps the larger fraction on a tie. For 0.2 the distances to 1/4
        // and 1/8 are 0.05 and 0.075, so it reads 1/4.
        if (distance < bestDistance) {
            bestDistance = distance;
            bestExponent = k;
        }
    }
    return QStringLiteral("1/%1").arg(1 << bestExponent);
}

void Sample::incrementBeatCount()
{
    // The sum is made in 64 bits, so adding 1 to a saturated count does not overflow.
    if (m_beatCount >= 1.0)
        setBeatCount(static_cast<double>(roundedCount(m_beatCount) + 1));
    else
        setBeatCount(nextLargerFraction(m_beatCount));
}

void Sample::decrementBeatCount()
{
    // Exactly 1 belongs to the fractions here, so the step below one beat is 1/2 and not 0.
    if (m_beatCount > 1.0)
        setBeatCount(static_cast<double>(roundedCount(m_beatCount) - 1));
    else
        setBeatCount(nextSmallerFraction(m_beatCount));
}

void Sample::adjustBPM()
{
    emit editRequested(SampleEdit::EstimateTempo);
    if (!m_analysisService)
        return;
    // Read first, as it decides whether the estimate is folded towards the present tempo or into
    // the octave for new regions.
    const double current = bpm();
    const IAudioAnalysisService::LoopTempo tempo
        = m_analysisService->estimateLoopBpm(m_start, m_start + m_duration);
    double estimate = tempo.bpm;
    if (!(estimate > 0.0))
        return;
    // With a current 120, an estimate of 62 doubles to 124, since 4 is nearer than 58. The
    // tolerance demands a real gain, so a tie such as 80 against 120 stays put and rounding errors
    // cannot make the value flip.
    if (current >= MusicalMinBpm && current <= MusicalMaxBpm) {
        // Fold by octaves towards the current tempo, so a half- or double-time estimate is
        // kept in the user's range.
        while (
            std::abs(estimate - current) - BeatCountTolerance > std::abs(2.0 * estimate - current))
            estimate *= 2.0;
        while (
            std::abs(estimate - current) - BeatCountTolerance > std::abs(estimate / 2.0 - current))
            estimate /= 2.0;
    } else {
        estimate = foldIntoNewRegionOctave(estimate);
    }
    // A whole number of beats describes the region as it is: changing its length would make
    // the answer wrong. A whole-BPM region cannot keep both, and takes the rounded tempo.
    if (tempo.beats > 0 && !m_bpmOnlyInteger) {
        const auto fpm = static_cast<double>(framesPerMinute());
        const double beats = snapBeatCount(static_cast<double>(m_duration) * estimate / fpm);
        if (std::abs(beats - m_beatCount) < BeatCountTolerance)
            return;
        m_beatCount = beats;
        emit sampleDataChanged();
        return;
    }
    // Here the length follows the tempo if it is editable; otherwise setBpm adapts the beat count.
    setBpm(estimate);
}

void Sample::adjustBPMToSurroundings()
{
    emit editRequested(SampleEdit::EstimateTempo);
    if (!m_analysisService)
        return;
    // Asks about the audio around the start rather than the region's own span, so the present
    // length and tempo play no part in the estimate.
    const double estimate = m_analysisService->estimateBpm(m_start);
    if (!(estimate > 0.0))
        return;
    setBpm(foldIntoNewRegionOctave(estimate));
}

// The copy gets the same QObject parent, which owns it if there is one; otherwise the caller does.
// Locks, whole-number flags, the export marks and the analysis service are not carried over.
Sample* Sample::clone() const
{
    auto* copy = new Sample(m_sampleRate, parent());
    copy->m_name = m_name;
    copy->m_sampleRate = m_sampleRate;
    copy->m_start = m_start;
    copy->m_duration = m_duration;
    copy->m_beatCount = m_beatCount;
    copy->m_durationMode = m_durationMode;
    return copy;
}

double Sample::roundedBpm(int decimals) const
{
    // Two decimals give a factor of 100, so 119.996 becomes 120; a negative count is treated as 0.
    const auto p = static_cast<qint64>(std::pow(10.0, std::max(decimals, 0)));
    return std::round(bpm() * static_cast<double>(p)) / static_cast<double>(p);
}

// A field added here must also be read in fromJson and both compared and copied in restoreState,
// or it is lost on the way back. The saved mark is left out, as it describes the copy and not the
// region.
QJsonObject Sample::toJson() const
{
    namespace Key = SampleFileKeys;
    QJsonObject object;
    object.insert(Key::SampleRate, m_sampleRate);
    object.insert(Key::Name, m_name);
    object.insert(Key::StartTime, m_start);
    object.insert(Key::DurationTime, m_duration);
    object.insert(Key::BeatCount, m_beatCount);
    object.insert(Key::DurationMode, static_cast<int>(m_durationMode));
    object.insert(Key::SpmOnlyInteger, m_spmOnlyInteger);
    object.insert(Key::BpmOnlyInteger, m_bpmOnlyInteger);
    object.insert(Key::ToExport, m_toExport);
    object.insert(Key::Exported, m_exported);
    object.insert(Key::StartLocked, m_startLocked);
    object.insert(Key::EndLocked, m_endLocked);
    object.insert(Key::DurationLocked, m_durationLocked);
    return object;
}

Sample* Sample::fromJson(const QJsonObject& object, QObject* parent)
{
    namespace Key = SampleFileKeys;
    // A missing key, or one of the wrong type, reads as 0, false or an empty name. The fields are
    // set directly, so nothing is emitted, and without a parent the caller owns the result.
    auto* sample = new Sample(object.value(Key::SampleRate).toInt(0), parent);
    sample->m_name = object.value(Key::Name).toString();
    sample->m_start = object.value(Key::StartTime).toInteger(0);
    sample->m_duration = object.value(Key::DurationTime).toInteger(0);
    sample->m_beatCount = object.value(Key::BeatCount).toDouble(0.0);
    // A mode number this program does not know would leave the editor without a page.
    const int mode = object.value(Key::DurationMode).toInt(0);
    sample->m_durationMode = (mode == DurationByBeatCount || mode == DurationByBeatPerMinute)
        ? static_cast<DurationMode>(mode)
        : FreeDuration;
    sample->m_spmOnlyInteger = object.value(Key::SpmOnlyInteger).toBool(false);
    sample->m_bpmOnlyInteger = object.value(Key::BpmOnlyInteger).toBool(false);
    sample->m_toExport = object.value(Key::ToExport).toBool(false);
    sample->m_exported = object.value(Key::Exported).toBool(false);
    sample->m_startLocked = object.value(Key::StartLocked).toBool(false);
    sample->m_endLocked = object.value(Key::EndLocked).toBool(false);
    sample->m_durationLocked = object.value(Key::DurationLocked).toBool(false);
    sample->m_saved = true;
    return sample;
}

void Sample::restoreState(const QJsonObject& state)
{
    // Read by the session reader, so that only one place knows the keys.
    const std::unique_ptr<Sample> source(fromJson(state, nullptr));
    // The differences are noted before any field is overwritten, and the signals wait until all
    // are copied, so a slot sees the complete new state. The sample rate is neither compared nor
    // restored.
    const bool dataChanged = m_name != source->m_name || m_start != source->m_start
        || m_duration != source->m_duration || m_beatCount != source->m_beatCount;
    const bool locksChanged = m_startLocked != source->m_startLocked
        || m_endLocked != source->m_endLocked || m_durationLocked != source->m_durationLocked;
    const bool modeChanged = m_durationMode != source->m_durationMode;
    const bool flagsChanged = m_spmOnlyInteger != source->m_spmOnlyInteger
        || m_bpmOnlyInteger != source->m_bpmOnlyInteger;
    const bool toExportChanged = m_toExport != source->m_toExport;

    m_name = source->m_name;
    m_start = source->m_start;
    m_duration = source->m_duration;
    m_beatCount = source->m_beatCount;
    m_durationMode = source->m_durationMode;
    m_spmOnlyInteger = source->m_spmOnlyInteger;
    m_bpmOnlyInteger = source->m_bpmOnlyInteger;
    m_toExport = source->m_toExport;
    m_startLocked = source->m_startLocked;
    m_endLocked = source->m_endLocked;
    m_durationLocked = source->m_durationLocked;

    if (dataChanged)
        emit sampleDataChanged();
    if (locksChanged)
        emit sampleLockChanged();
    if (modeChanged)
        emit sampleDurationModeChanged();
    if (flagsChanged)
        emit sampleOnlyIntegerChanged();
    if (toExportChanged)
        emit sampleToExportChanged();
    // The data change cleared the exported mark; the restored state says what it was.
    if (m_exported != source->m_exported) {
        m_exported = source->m_exported;
        emit exportedChanged();
    }
    // Also needed when only locks, mode or flags changed, since these do not emit
    // sampleDataChanged and so never reach markUnsaved.
    if (m_saved) {
        m_saved = false;
        emit saveStatusChanged();
    }
}
