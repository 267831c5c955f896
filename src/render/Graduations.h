#pragma once

#include "core/audiotypes/TimeFormat.h"
#include "render/RenderingContexts.h"

#include <QString>

class QPainter;

// The time ruler: labelled major ticks and short minor ticks at rounded time steps.
class Graduations
{
public:
    // Major step in seconds for a ruler on which 200 pixels span spanSeconds: 1, 2 or 5 times a
    // power of ten up to 30 s, then whole minutes (1, 2, 5, 10, 20, 30, 60, 120, ... minutes).
    static double majorTickStep(double spanSeconds);
    // Major step divided by the first of 1, 5, 10, 20, 40, ... that brings the major step below
    // 1.5 * targetPx pixels.
    static double minorTickStep(int targetPx, double majorStep, double secondsPerPixel);
    // Below one-second steps "mm:ss.fffff" in the frame style and "mm:ss.mmm" otherwise (bars
    // and beats have their own lines); "mm:ss" for whole-second steps.
    static QString tickLabel(
        double seconds, double majorStep, int sampleRate, TimeFormat::Style style);
    // Without audio (sample rate 0) a three-minute scale at 44100 Hz.
    static void drawGraduations(QPainter& painter, const ViewGeometry& g, TimeFormat::Style style);
};
