#pragma once

#include "core/audiotypes/AudioTypes.h"

#include <QList>

class QAudioBuffer;

// The per-frame arithmetic of loading, kept apart from the decoder so that every sample
// format can be checked with hand-made buffers.
namespace AudioConversion {

// Appends one (left, right) value per frame of buffer: channel 0 and channel 1 converted to
// floats (unsigned 8-bit as (s - 128) / 255, signed 16-bit as s / 32768, signed 32-bit as
// s / 2^31, float as stored, an unknown format as 0); a mono frame gets a right value of 0.
// A non-finite float (infinity, NaN) reads as 0: it is no level at all, and kept it would
// turn the peak, and so every normalised value, into NaN.
// Every channel, also those beyond the second, raises maxAmplitude to its largest |value|.
void appendFrames(
    const QAudioBuffer& buffer, QList<float>& left, QList<float>& right, float& maxAmplitude);

// The same for frames interleaved floats of channels values each.
void appendFloatFrames(const float* in, qsizetype frames, int channels, QList<float>& left,
    QList<float>& right, float& maxAmplitude);

// The same into frames values at left and at right that are already there, to be overwritten.
// For a mono file right may be null: it is then left alone.
void convertFloatFrames(const float* in, qsizetype frames, int channels, float* left, float* right,
    float& maxAmplitude);

// The same for 16-bit integer frames, kept as they are; maxAmplitude is raised to the largest
// |value| as read (x / 32768).
void convertInt16Frames(const qint16* in, qsizetype frames, int channels, qint16* left,
    qint16* right, float& maxAmplitude);

// A block of frames zeros that costs no memory per frame: a read-only view of pages that are
// never written, shared by every block this returns and kept for the life of the process (so
// a copy of the list can never outlive its data). Reading it gives +0.0f everywhere, as a
// block filled with zeros would. Empty when frames <= 0 or the pages cannot be mapped.
QList<float> silentBlock(qsizetype frames);
// The same zeros as 16-bit integers.
QList<qint16> silentInt16Block(qsizetype frames);

// What the blocks are divided by to bring them to full scale: their largest |value|, or 1
// for audio so quiet (at most 10^-6) that it is kept as it is.
float normalisationPeak(float maxAmplitude);

// Divides every min and max of summary by peak. Rounding keeps their order, so they stay
// exactly the min and max of the divided values.
void divideSummary(QList<MinMaxPair>& summary, float peak);

// (smallest, largest) of list[start .. end - 1], end first lowered to the list's size; a
// start at or beyond the size gives (0, 0), start == end gives (list[start], list[start]).
MinMaxPair computeMinMax(const QList<float>& list, qsizetype start, qsizetype end);

// (smallest, largest) of values[0 .. count - 1]; count is at least 1.
MinMaxPair computeMinMax(const float* values, qsizetype count);
// The same of 16-bit integers, as read (x / 32768).
MinMaxPair computeMinMax(const qint16* values, qsizetype count);

} // namespace AudioConversion
