#include "session/SessionDataSanitizer.h"

#include "samples/Sample.h"
#include "samples/SampleFileKeys.h"

#include <QJsonArray>

#include <algorithm>
#include <cmath>

namespace {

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
    for (const QJsonValue& value : sampleData.value(SampleFileKeys::Samples).toArray())
        samples.append(sample(value, fallbackSampleRate));
    result.insert(SampleFileKeys::Samples, samples);
    return result;
}

QJsonObject SessionDataSanitizer::sample(const QJsonValue& value, int fallbackSampleRate)
{
    const QJsonObject object = value.toObject();
    QJsonObject result;
    const int fallbackRate
        = usableSampleRate(fallbackSampleRate) ? fallbackSampleRate : DefaultSampleRate;

    // Every member of the table, whatever the file holds: the reader finds each one usable.
    for (const SampleFileKeys::Member& member : SampleFileKeys::SampleMembers) {
        const QJsonValue read = object.value(member.key);
        switch (member.kind) {
        case SampleFileKeys::Kind::SampleRate: {
            const qint64 rate = frames(read, 0, 0, MaximumSampleRate + qint64(1));
            result.insert(member.key, usableSampleRate(rate) ? int(rate) : fallbackRate);
            break;
        }
        case SampleFileKeys::Kind::Position:
            result.insert(member.key, frames(read, 0, 0, MaximumFrames));
            break;
        case SampleFileKeys::Kind::Length: {
            // A length of zero or less has no tempo; the shortest length the tempo rules give
            // replaces it, while a short positive length (possible at low sample rates) stays.
            const qint64 length = frames(read, 0, 0, MaximumFrames);
            result.insert(member.key, length > 0 ? length : Sample::MinimumDuration);
            break;
        }
        case SampleFileKeys::Kind::BeatCount: {
            const double beats = read.toDouble(0.0);
            result.insert(
                member.key, std::isfinite(beats) ? std::clamp(beats, 0.0, MaximumBeatCount) : 0.0);
            break;
        }
        case SampleFileKeys::Kind::DurationMode: {
            const double modeNumber = read.toDouble(-1.0);
            const bool knownMode = modeNumber == Sample::FreeDuration
                || modeNumber == Sample::DurationByBeatCount
                || modeNumber == Sample::DurationByBeatPerMinute;
            result.insert(member.key, knownMode ? int(modeNumber) : int(Sample::FreeDuration));
            break;
        }
        case SampleFileKeys::Kind::Flag:
            result.insert(member.key, read.toBool(false));
            break;
        case SampleFileKeys::Kind::Text:
            result.insert(member.key, read.toString());
            break;
        }
    }
    return result;
}
