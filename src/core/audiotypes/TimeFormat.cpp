/*
 * Turns frame positions and lengths into text and reads typed text back into frames, as minutes
 * and seconds or as bars and beats. The chosen style and the grid are the shared state, and
 * activeStyle() reduces them to the style that can be used now. The instance methods hand that
 * style to static format() and parse(), which depend on their arguments alone. Both fall back from
 * bars to minutes and seconds where the grid gives no answer.
 */
#include "core/audiotypes/TimeFormat.h"

#include "core/audiotypes/DurationFormat.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Expects milliseconds below 1000, so callers carry first: the width of 3 pads but does not cut.
// Minutes are not folded into hours, so 3600 seconds give "60:00.000".
QString minutesSecondsText(bool negative, quint64 wholeSeconds, quint64 milliseconds)
{
    return QStringLiteral("%1%2:%3.%4")
        .arg(negative ? QStringLiteral("-") : QString())
        .arg(wholeSeconds / 60, 2, 10, QChar(u'0'))
        .arg(wholeSeconds % 60, 2, 10, QChar(u'0'))
        .arg(milliseconds, 3, 10, QChar(u'0'));
}

// Digits beyond these add nothing a frame could hold, and more would overflow on the way.
constexpr qsizetype MaxFractionDigits = 9;

// Minutes are optional and seconds may exceed 59: "1:75" is 135 seconds. With decimal set, the
// digits after the point are a fraction of a second, otherwise a count of frames.
std::optional<qint64> minutesSecondsFrame(const QString& text, int sampleRate, bool decimal)
{
    static const QRegularExpression pattern(QStringLiteral(R"(^(?:(\d+):)?(\d+)(?:\.(\d+))?$)"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch() || sampleRate <= 0)
        return std::nullopt;
    bool minutesOk = true;
    bool secondsOk = true;
    const qint64 minutes = match.hasCaptured(1) ? match.captured(1).toLongLong(&minutesOk) : 0;
    const qint64 seconds = match.captured(2).toLongLong(&secondsOk);
    // Half the 64-bit range goes to the minutes and half to the seconds, so their sum times the
    // rate cannot overflow.
    const qint64 limit = std::numeric_limits<qint64>::max() / 2 / sampleRate / 60;
    if (!minutesOk || !secondsOk || minutes > limit || seconds > limit * 60)
        return std::nullopt;
    const qint64 whole = (minutes * 60 + seconds) * sampleRate;
    const QString digits = match.captured(3);
    if (digits.isEmpty())
        return whole;
    if (!decimal) {
        // The frame offset within the second, as the frame style writes it.
        bool ok = false;
        const qint64 frames = digits.toLongLong(&ok);
        if (!ok || frames > limit)
            return std::nullopt;
        return whole + frames;
    }
    // At 44100 Hz, "1.5" keeps "5" with a scale of 10: (5 * 44100 * 2 + 10) / 20 = 22050 frames on
    // top of 44100.
    const QString kept = digits.left(MaxFractionDigits);
    qint64 scale = 1;
    for (qsizetype i = 0; i < kept.size(); ++i)
        scale *= 10;
    // The nearest frame to the decimal fraction, half up, in integers.
    const qint64 frames = (kept.toLongLong() * sampleRate * 2 + scale) / (2 * scale);
    return whole + frames;
}

// The last beat has no successor and borrows the gap before it; a lone beat has no period,
// reported as 0.
qint64 beatPeriod(const BeatGrid& grid, qsizetype index)
{
    if (index + 1 < grid.beats.size())
        return grid.beats.at(index + 1).frame - grid.beats.at(index).frame;
    if (index > 0)
        return grid.beats.at(index).frame - grid.beats.at(index - 1).frame;
    return 0;
}

// Inverse of barsBeatsText(), which rounds down. With a period of 22050, hundredth 33 lies at
// 7276.5 frames: 7277 reads back as 33, whereas 7276 would read as 32.
std::optional<qint64> barsBeatsFrame(const QString& text, const BeatGrid& grid)
{
    static const QRegularExpression pattern(QStringLiteral(R"(^(\d+)\.(\d+)(?:\.(\d{1,2}))?$)"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch() || grid.isEmpty())
        return std::nullopt;
    const int bar = match.captured(1).toInt();
    const int beatInBar = match.captured(2).toInt() - 1;
    const auto found = std::find_if(grid.beats.cbegin(), grid.beats.cend(),
        [&](const BeatGrid::Beat& beat) { return beat.bar == bar && beat.beatInBar == beatInBar; });
    if (found == grid.beats.cend())
        return std::nullopt;
    const qint64 period = beatPeriod(grid, found - grid.beats.cbegin());
    // A hundredth typed as one digit means tenths, as a decimal would.
    const QString hundredths = match.captured(3);
    const qint64 share = hundredths.isEmpty() ? 0
        : hundredths.size() == 1              ? hundredths.toLongLong() * 10
                                              : hundredths.toLongLong();
    // Rounded up, so that the position reads back as the hundredth typed.
    return found->frame + (share * period + 99) / 100;
}

} // namespace

TimeFormat::TimeFormat(QObject* parent) : QObject(parent) { }

void TimeFormat::setStyle(Style style)
{
    if (style == m_style)
        return;
    m_style = style;
    emit styleChanged();
}

// The chosen style stays in m_style while there is no grid, so bars return by themselves once
// setGrid() supplies one.
TimeFormat::Style TimeFormat::activeStyle() const
{
    return m_style == BarsBeats && m_grid.isEmpty() ? MinutesSecondsMilliseconds : m_style;
}

void TimeFormat::setGrid(const BeatGrid& grid)
{
    // Taken before the assignment, because losing the grid changes the texts as much as gaining
    // one does.
    const bool hadGrid = !m_grid.isEmpty();
    m_grid = grid;
    // Every text in the window changes when bars appear or move.
    if (m_style == BarsBeats && (hadGrid || !m_grid.isEmpty()))
        emit styleChanged();
}

QString TimeFormat::inputMask() const
{
    switch (activeStyle()) {
    case MinutesSecondsFrames:
        return QStringLiteral("99:99.99999");
    case BarsBeats:
        // Bar numbers of any length, and positions outside the grid in minutes and seconds.
        return QString();
    case MinutesSecondsMilliseconds:
        break;
    }
    return QStringLiteral("99:99.999");
}

QString TimeFormat::widestText() const
{
    switch (activeStyle()) {
    case MinutesSecondsFrames:
        return QStringLiteral("00:00.00000");
    case BarsBeats:
        return QStringLiteral("0000.0.00");
    case MinutesSecondsMilliseconds:
        break;
    }
    return QStringLiteral("00:00.000");
}

QString TimeFormat::position(qint64 frame, int sampleRate) const
{
    return format(activeStyle(), frame, sampleRate, m_grid);
}

// A length has no place in the grid: barsBeatsText() would read it as a position counted from the
// start of the file.
QString TimeFormat::length(qint64 frames, int sampleRate) const
{
    const Style style = activeStyle() == BarsBeats ? MinutesSecondsMilliseconds : activeStyle();
    return format(style, frames, sampleRate, m_grid);
}

// -1 stands for unreadable text. No pattern accepts a minus sign, so the negative texts position()
// can write are unreadable too.
qint64 TimeFormat::parse(const QString& text, int sampleRate) const
{
    return parse(activeStyle(), text, sampleRate, m_grid).value_or(-1);
}

qint64 TimeFormat::stepBeats(qint64 frame, int beats) const
{
    // Besides the style, this makes sure that a beat lies at or before frame, so the index found
    // below is never -1.
    if (activeStyle() != BarsBeats || !barsBeatsText(frame, m_grid))
        return -1;
    const QList<BeatGrid::Beat>& all = m_grid.beats;
    const auto after = std::upper_bound(all.cbegin(), all.cend(), frame,
        [](qint64 f, const BeatGrid::Beat& beat) { return f < beat.frame; });
    qsizetype index = (after - all.cbegin()) - 1;
    // Between beats, a step back first reaches the beat just passed. With beats at 0, 100 and 200,
    // frame 150 has index 1; raised to 2, a step of -1 lands on 100, not 0.
    if (beats < 0 && all.at(index).frame < frame)
        ++index;
    const qsizetype target = std::clamp<qsizetype>(index + beats, 0, all.size() - 1);
    return all.at(target).frame;
}

QString TimeFormat::millisecondsText(qint64 frame, int sampleRate)
{
    if (sampleRate <= 0)
        return minutesSecondsText(false, 0, 0);
    // Whole seconds and the rest in integers: no position overflows on the way to the text.
    const quint64 magnitude = frame < 0 ? 0 - static_cast<quint64>(frame) : quint64(frame);
    const quint64 rate = quint64(sampleRate);
    quint64 wholeSeconds = magnitude / rate;
    // Rounds half up, which can reach a full second: frame 44099 at 44100 Hz gives (1999 + 1) / 2
    // = 1000, carried below into "00:01.000".
    quint64 milliseconds = ((magnitude % rate) * 2000 / rate + 1) / 2;
    if (milliseconds == 1000) {
        milliseconds = 0;
        ++wholeSeconds;
    }
    return minutesSecondsText(frame < 0, wholeSeconds, milliseconds);
}

QString TimeFormat::millisecondsText(double seconds)
{
    if (!std::isfinite(seconds))
        return minutesSecondsText(false, 0, 0);
    const double ms = std::round(std::abs(seconds) * 1000.0);
    constexpr double limit = 18446744073709549568.0; // the largest double below 2^64
    // Converting a double outside the integer's range is undefined, so larger times are held at
    // the maximum.
    const quint64 whole
        = ms >= limit ? std::numeric_limits<quint64>::max() : static_cast<quint64>(ms);
    // The sign depends on the rounded value: -0.0004 seconds is written "00:00.000", without a
    // minus.
    return minutesSecondsText(seconds < 0.0 && whole > 0, whole / 1000, whole % 1000);
}

// Gives nothing before the first beat or once the last beat's period has run out; format() then
// writes minutes and seconds, and stepBeats() declines to step.
std::optional<QString> TimeFormat::barsBeatsText(qint64 frame, const BeatGrid& grid)
{
    if (grid.isEmpty())
        return std::nullopt;
    const auto after = std::upper_bound(grid.beats.cbegin(), grid.beats.cend(), frame,
        [](qint64 f, const BeatGrid::Beat& beat) { return f < beat.frame; });
    if (after == grid.beats.cbegin())
        return std::nullopt;
    const qsizetype index = (after - grid.beats.cbegin()) - 1;
    const BeatGrid::Beat& beat = grid.beats.at(index);
    const qint64 period = beatPeriod(grid, index);
    const qint64 into = frame - beat.frame;
    // Past the last beat's own length there is no beat left to count in.
    if (period <= 0 || into >= period)
        return std::nullopt;
    // Beats are stored from 0 but written from 1. The division truncates and into is below period,
    // so the hundredths stay within 0 to 99.
    return QStringLiteral("%1.%2.%3")
        .arg(beat.bar)
        .arg(beat.beatInBar + 1)
        .arg(into * 100 / period, 2, 10, QChar(u'0'));
}

QString TimeFormat::format(Style style, qint64 frame, int sampleRate, const BeatGrid& grid)
{
    switch (style) {
    case MinutesSecondsFrames:
        return formatFramePosition(frame, sampleRate);
    case BarsBeats:
        if (const std::optional<QString> text = barsBeatsText(frame, grid))
            return *text;
        break;
    case MinutesSecondsMilliseconds:
        break;
    }
    return millisecondsText(frame, sampleRate);
}

std::optional<qint64> TimeFormat::parse(
    Style style, const QString& text, int sampleRate, const BeatGrid& grid)
{
    const QString input = text.trimmed();
    // A plain number without a leading zero is a frame in every style: "90" is frame 90, while
    // "090" goes on to be read as ninety seconds.
    static const QRegularExpression wholeNumber(QStringLiteral(R"(^(0|[1-9]\d*)$)"));
    if (wholeNumber.match(input).hasMatch()) {
        bool ok = false;
        const qint64 frame = input.toLongLong(&ok);
        return ok ? std::optional<qint64>(frame) : std::nullopt;
    }
    // Text that names no beat of the grid is tried as a time next: without a bar 9, "9.1" means
    // 9.1 seconds, while "9.1.50" fits neither form and fails.
    if (style == BarsBeats) {
        if (const std::optional<qint64> frame = barsBeatsFrame(input, grid))
            return frame;
    }
    return minutesSecondsFrame(input, sampleRate, style != MinutesSecondsFrames);
}
