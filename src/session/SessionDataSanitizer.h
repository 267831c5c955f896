#pragma once

#include <QJsonObject>
#include <QJsonValue>

// Brings the sample list of a session file into values the sample arithmetic can work with,
// member by member, so that one bad value costs that value and not the file. The session file
// is user-editable text: a rate of 0 divides by zero, a negative or zero length makes the
// tempo figures infinite, a rate beyond a 32-bit frames-per-minute product wraps it, and a
// beat count beyond the 32-bit range leaves its whole-number steps undefined.
class SessionDataSanitizer
{
public:
    // Largest sample rate whose frames per minute fit the 32-bit product the tempo rules use.
    static constexpr int MaximumSampleRate = 2147483647 / 60;
    // Frame positions and lengths stay exactly representable in the double-precision tempo
    // arithmetic, and their sum stays far inside 64 bits.
    static constexpr qint64 MaximumFrames = qint64(1) << 53;
    // Far beyond any region of a loadable file at any playable tempo, and far below the
    // 32-bit range of the whole-number beat steps.
    static constexpr double MaximumBeatCount = 1e6;

    // fallbackSampleRate is used for a sample whose own rate is missing or unusable, normally
    // the loaded audio's rate; when that is unusable too, DefaultSampleRate is used.
    static constexpr int DefaultSampleRate = 44100;

    // The "sampleData" object with every sample object rebuilt from safe values; the other
    // members are passed on unchanged.
    static QJsonObject sampleData(const QJsonObject& sampleData, int fallbackSampleRate);
    // One sample object: each member of the file format present with a usable value. value
    // may be anything; what is not an object counts as an empty one.
    static QJsonObject sample(const QJsonValue& value, int fallbackSampleRate);
};
