#include "session/SessionDataSanitizer.h"

#include "samples/Sample.h"
#include "session/SessionFile.h"

#include <QJsonArray>

#include <algorithm>
#include <cmath>

namespace {

const QLatin1String SampleRateKey { "sampleRate" };
const QLatin1String NameKey { "name" };
const QLatin1String StartTimeKey { "startTime" };
const QLatin1String DurationTimeKey { "durationTime" };
const QLatin1String BeatCountKey { "beatCount" };
const QLatin1String DurationModeKey { "durationMode" };
const QLatin1String BoolKeys[] = {
    QLatin1String("spmOnlyInteger"),
    QLatin1String("bpmOnlyInteger"),
    QLatin1String("toExport"),
    QLatin1String("exported"),
    QLatin1String("startLocked"),
    QLatin1String("endLocked"),
    QLatin1String("durationLocked"),
};

bool usableSampleRate(qint64 rate)
{
    return rate >= 1 && rate <= SessionDataSanitizer::MaximumSampleRate;
}

// A frame count read as a number, cut to whole frames and kept within [minimum, maximum];
// what is not a number reads as missing.
qint64 frames(const QJsonValue& value, qint64 missing, qint64 minimum, qint64 maximum)
{
    if (!value.isDouble())
        return missing;
    const double number = value.toDouble();
    if (!std::isfinite(number))
        return missing;
    const double clamped = std::clamp(std::trunc(number), double(minimum), double(maximum));
    return static_cast<qint64>(clamped);
}

} // namespace

QJsonObject SessionDataSanitizer::sampleData(const QJsonObject& sampleData, int fallbackSampleRate)
{
    QJsonObject result = sampleData;
    QJsonArray samples;
    for (const QJsonValue& value : sampleData.value(SessionFile::SamplesKey).toArray())
        samples.append(sample(value, fallbackSampleRate));
    result.insert(SessionFile::SamplesKey, samples);
    return result;
}

QJsonObject SessionDataSanitizer::sample(const QJsonValue& value, int fallbackSampleRate)
{
    const QJsonObject object = value.toObject();
    QJsonObject result;

    const int fallbackRate
        = usableSampleRate(fallbackSampleRate) ? fallbackSampleRate : DefaultSampleRate;
    const qint64 rate = frames(object.value(SampleRateKey), 0, 0, MaximumSampleRate + qint64(1));
    result.insert(SampleRateKey, usableSampleRate(rate) ? int(rate) : fallbackRate);

    result.insert(NameKey, object.value(NameKey).toString());
    result.insert(StartTimeKey, frames(object.value(StartTimeKey), 0, 0, MaximumFrames));
    // A length of zero or less has no tempo; the shortest length the tempo rules give
    // replaces it, while a short positive length (possible at low sample rates) stays.
    const QJsonValue duration = object.value(DurationTimeKey);
    const qint64 length = frames(duration, 0, 0, MaximumFrames);
    result.insert(DurationTimeKey, length > 0 ? length : Sample::MinimumDuration);

    const double beats = object.value(BeatCountKey).toDouble(0.0);
    result.insert(
        BeatCountKey, std::isfinite(beats) ? std::clamp(beats, 0.0, MaximumBeatCount) : 0.0);

    const QJsonValue mode = object.value(DurationModeKey);
    const double modeNumber = mode.toDouble(-1.0);
    const bool knownMode = modeNumber == Sample::FreeDuration
        || modeNumber == Sample::DurationByBeatCount
        || modeNumber == Sample::DurationByBeatPerMinute;
    result.insert(DurationModeKey, knownMode ? int(modeNumber) : int(Sample::FreeDuration));

    for (const QLatin1String& key : BoolKeys)
        result.insert(key, object.value(key).toBool(false));
    return result;
}
