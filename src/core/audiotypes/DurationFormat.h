#pragma once

#include <QChar>
#include <QString>

#include <cmath>
#include <limits>

// "mm:ss.fffff": minutes, seconds and the frame count within the second. formatDuration and
// formatDurationSeconds are shared by the time ruler's fine labels and the export filename
// placeholder, so both agree on rounding; formatFramePosition is the exact form the time
// fields show and read back.
// The time is first rounded to whole milliseconds, then the frames within the second are
// rounded; a frame count that rounds up to a whole second carries into the seconds.
// Every length a region can have is formatted: the minutes take as many digits as they need,
// and a negative length is written with a leading "-".

namespace DurationFormatDetail {

inline QString text(bool negative, quint64 wholeSeconds, quint64 frames)
{
    return QStringLiteral("%1%2:%3.%4")
        .arg(negative ? QStringLiteral("-") : QString())
        .arg(wholeSeconds / 60, 2, 10, QChar(u'0'))
        .arg(wholeSeconds % 60, 2, 10, QChar(u'0'))
        .arg(frames, 5, 10, QChar(u'0'));
}

// wholeSeconds and milliseconds (0 to 1000, 1000 carrying) of a time's magnitude.
inline QString format(bool negative, quint64 wholeSeconds, quint64 milliseconds, int sampleRate)
{
    if (milliseconds >= 1000) {
        milliseconds = 0;
        ++wholeSeconds;
    }
    // Rounded half up, exactly: the product stays far inside 64 bits.
    quint64 frames = (milliseconds * quint64(sampleRate) * 2 + 1000) / 2000;
    if (frames == quint64(sampleRate)) {
        frames = 0;
        ++wholeSeconds;
    }
    return text(negative, wholeSeconds, frames);
}

inline QString zero() { return QStringLiteral("00:00.00000"); }

} // namespace DurationFormatDetail

inline QString formatDurationSeconds(double seconds, int sampleRate)
{
    // No rate to count frames in, or no time at all: a zero text beats a division by zero.
    if (sampleRate <= 0 || !std::isfinite(seconds))
        return DurationFormatDetail::zero();
    const double ms = std::round(std::abs(seconds) * 1000.0);
    // Times beyond what 64 bits of milliseconds hold (half a billion years) are shown as that.
    constexpr double limit = 18446744073709549568.0; // the largest double below 2^64
    const quint64 whole
        = ms >= limit ? std::numeric_limits<quint64>::max() : static_cast<quint64>(ms);
    return DurationFormatDetail::format(
        seconds < 0.0 && whole > 0, whole / 1000, whole % 1000, sampleRate);
}

inline QString formatDuration(qint64 frames, int sampleRate)
{
    if (sampleRate <= 0)
        return DurationFormatDetail::zero();
    // Whole seconds and the rest in integers: no length overflows on the way to the text.
    const quint64 magnitude = frames < 0 ? 0 - static_cast<quint64>(frames) : quint64(frames);
    const quint64 rate = quint64(sampleRate);
    const quint64 rest = magnitude % rate;
    const quint64 milliseconds = (rest * 2000 / rate + 1) / 2;
    return DurationFormatDetail::format(frames < 0, magnitude / rate, milliseconds, sampleRate);
}

// The exact frame: whole seconds and the frames left over, nothing rounded.
inline QString formatFramePosition(qint64 frame, int sampleRate)
{
    if (sampleRate <= 0)
        return DurationFormatDetail::zero();
    const quint64 magnitude = frame < 0 ? 0 - static_cast<quint64>(frame) : quint64(frame);
    const quint64 rate = quint64(sampleRate);
    return DurationFormatDetail::text(frame < 0, magnitude / rate, magnitude % rate);
}
