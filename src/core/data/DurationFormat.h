#pragma once

#include <QChar>
#include <QString>

#include <cmath>

// "mm:ss.fffff": minutes, seconds and the frame count within the second. Shared by the
// time ruler's fine labels and the export filename placeholder, so both agree on rounding.
// The time is first rounded to whole milliseconds, then the frames within the second are
// rounded; a frame count that rounds up to a whole second carries into the seconds.
inline QString formatDurationSeconds(double seconds, int sampleRate)
{
    if (sampleRate <= 0) {
        // No rate to count frames in; a zero text beats a division by zero.
        seconds = 0.0;
        sampleRate = 1;
    }
    const auto ms = static_cast<qint32>(std::round(seconds * 1000.0));
    const double t = ms / 1000.0;
    const auto wholeSeconds = static_cast<qint32>(std::floor(t));
    qint32 minutes = wholeSeconds / 60;
    qint32 secs = wholeSeconds - 60 * minutes;
    auto frames = static_cast<qint64>(std::round((t - wholeSeconds) * sampleRate));
    if (frames == sampleRate) {
        frames = 0;
        ++secs;
        if (secs == 60) {
            secs = 0;
            ++minutes;
        }
    }
    return QStringLiteral("%1:%2.%3")
        .arg(minutes, 2, 10, QChar(u'0'))
        .arg(secs, 2, 10, QChar(u'0'))
        .arg(frames, 5, 10, QChar(u'0'));
}

inline QString formatDuration(qint64 frames, int sampleRate)
{
    const double seconds = sampleRate > 0 ? static_cast<double>(frames) / sampleRate : 0.0;
    return formatDurationSeconds(seconds, sampleRate);
}
