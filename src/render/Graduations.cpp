/*
 * Draws a time ruler: a base line, tall labelled major ticks and short minor ticks between them.
 * The scale in seconds per pixel gives the major step, the major step gives the minor one, and a
 * single loop then walks the minor steps and promotes those that fall on a major multiple. Without
 * a sample rate a default three-minute scale is drawn.
 */
#include "render/Graduations.h"

#include "core/audiotypes/DurationFormat.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

constexpr int DefaultSampleRate = 44100;
constexpr qint64 DefaultScaleFrames = 7938000; // three minutes at 44100 Hz
constexpr double MaxSecondStep = 30.0;

} // namespace

// Returns the first round step not shorter than the span, which must be above 0 for the logarithm.
// Below 30 s the steps are 1, 2, 5 or 10 times a power of ten, capped at 30: 12 s gives 20, 25 s
// gives 30. From there they are whole minutes: 90 s gives 120.
double Graduations::majorTickStep(double spanSeconds)
{
    if (spanSeconds < MaxSecondStep) {
        const double a = std::pow(10.0, std::floor(std::log10(spanSeconds)));
        for (const double factor : { 1.0, 2.0, 5.0 }) {
            if (factor * a >= spanSeconds)
                return std::min(factor * a, MaxSecondStep);
        }
        return std::min(10.0 * a, MaxSecondStep);
    }
    double minutes = 1.0;
    for (const double m : { 1.0, 2.0, 5.0, 10.0, 20.0, 30.0 }) {
        minutes = m;
        if (60.0 * m >= spanSeconds)
            return 60.0 * m;
    }
    while (60.0 * minutes < spanSeconds)
        minutes *= 2.0;
    return 60.0 * minutes;
}

// Takes the first divisor that brings ticks under 1.5 times the target. For 75 px the limit is
// 112.5, so a 2 s step 200 px wide is split by 5 into 0.4 s ticks 40 px apart.
double Graduations::minorTickStep(int targetPx, double majorStep, double secondsPerPixel)
{
    const double majorPx = majorStep / secondsPerPixel;
    const double limit = 1.5 * targetPx;
    double divisor = 1.0;
    for (const double d : { 1.0, 5.0, 10.0, 20.0 }) {
        divisor = d;
        if (majorPx / d < limit)
            return majorStep / d;
    }
    while (majorPx / divisor >= limit)
        divisor *= 2.0;
    return majorStep / divisor;
}

QString Graduations::tickLabel(
    double seconds, double majorStep, int sampleRate, TimeFormat::Style style)
{
    if (majorStep < 1.0) {
        return style == TimeFormat::MinutesSecondsFrames
            ? formatDurationSeconds(seconds, sampleRate)
            : TimeFormat::millisecondsText(seconds);
    }
    // The loop's time is a running sum, so 119.9999999 must read 02:00, not 01:59. Minutes do not
    // roll over into hours: 3725 s reads 62:05.
    const double ms = std::round(seconds * 1000.0);
    const auto whole = static_cast<qint64>(std::round(ms / 1000.0));
    return QStringLiteral("%1:%2")
        .arg(whole / 60, 2, 10, QChar(u'0'))
        .arg(whole % 60, 2, 10, QChar(u'0'));
}

void Graduations::drawGraduations(QPainter& painter, const ViewGeometry& g, TimeFormat::Style style)
{
    const QRect& r = g.rect;
    if (r.right() <= r.left())
        return;

    painter.save();
    painter.setPen(g.textColor);
    painter.drawLine(r.left(), r.bottom(), r.right(), r.bottom());

    int sampleRate = g.sampleRate;
    qint64 start = g.viewStart;
    qint64 end = g.viewEnd;
    if (sampleRate == 0) {
        sampleRate = DefaultSampleRate;
        start = 0;
        end = DefaultScaleFrames;
    }
    const double spp = g.framesPerPixel;
    // Steps of zero or no number would never advance.
    if (!(spp > 0.0) || !std::isfinite(spp) || sampleRate < 0) {
        painter.restore();
        return;
    }

    const double secondsPerPixel = spp / sampleRate;
    const double major = majorTickStep(secondsPerPixel * 200);
    const double minor = minorTickStep(75, major, secondsPerPixel);
    const double last
        = std::max(static_cast<double>(end), (r.right() - r.left()) * spp) / sampleRate;
    const QFontMetrics metrics = painter.fontMetrics();
    const double majorPx = major / secondsPerPixel;
    // Right end of the last label drawn: minor ticks stop there instead of crossing its text.
    int labelEnd = r.left() - 1;

    // Starting on a multiple of the minor step keeps ticks fixed to the audio while scrolling: at
    // 44100 Hz, start 44100 and step 0.4 give 2.5, rounded up to 3, so t = 1.2.
    for (double t = std::ceil(start / (minor * sampleRate)) * minor; t <= last; t += minor) {
        const double x = r.left() + (t * sampleRate - start) / spp;
        // Ticks further right are invisible; the default scale would otherwise walk three
        // minutes of millisecond ticks at every paint.
        if (x > r.right())
            break;
        const int X = static_cast<int>(x);
        // Allows about a microsecond of summing error either way: 1.9999999 with a 2 s step leaves
        // 0.0000009 and still counts as major.
        if (std::fmod(static_cast<long double>(t) + 0.000001L, static_cast<long double>(major))
            < 0.000002L) {
            painter.drawLine(X, r.top(), X, r.bottom());
            const QString label = tickLabel(t, major, sampleRate, style);
            const int advance = metrics.horizontalAdvance(label);
            // A label that would reach the right edge or the next major tick is left out.
            if (X + advance + 5 < r.right() && X + 3 + advance + 1 < x + majorPx) {
                painter.drawText(X + 3, r.bottom() - 2, label);
                labelEnd = X + 3 + advance;
            }
        } else if (X > labelEnd) {
            painter.drawLine(X, r.bottom() - (r.bottom() - r.top()) / 4, X, r.bottom());
        }
    }
    painter.restore();
}
