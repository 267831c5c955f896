#pragma once

#include <QPoint>
#include <QPointF>
#include <QtGlobal>

#include <cmath>
#include <limits>

// Conversions between the double arithmetic of the zoom and the integer frames and pixels.
// Every exponent whose ratio is a finite positive number must be tolerated, so results that
// leave the target range saturate instead of overflowing (a cast out of range is undefined).
namespace PixelMath {

inline qint64 saturateToInt64(double value)
{
    if (std::isnan(value))
        return 0;
    // 2^63 is exactly representable; anything at or above it does not fit.
    constexpr double limit = 9223372036854775808.0;
    if (value >= limit)
        return std::numeric_limits<qint64>::max();
    if (value < -limit)
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(value);
}

inline int saturateToInt(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (value <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

// std::round rounds halves away from zero and, unlike adding 0.5, is exact for every value.
inline qint64 roundToInt64(double value) { return saturateToInt64(std::round(value)); }

inline int roundToInt(double value) { return saturateToInt(std::round(value)); }

// Truncation toward zero, as a frame count.
inline qint64 truncToInt64(double value) { return saturateToInt64(std::trunc(value)); }

inline QPoint roundedPoint(const QPointF& point)
{
    return QPoint(roundToInt(point.x()), roundToInt(point.y()));
}

} // namespace PixelMath
