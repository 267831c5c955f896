#pragma once

#include <QLatin1String>

#include <array>

// The members of the sample list in a session file. This is the one list of them: Sample
// writes and reads every member, the session sanitiser rebuilds every member from its kind,
// and the tests hold both to this table, so a member cannot be added, renamed or dropped in
// one place only.
namespace SampleFileKeys {

// What a member holds, and so how a value read from a user-editable file is made safe.
enum class Kind {
    SampleRate, // a usable rate; the loaded audio's when missing or unusable
    Position, // a frame position, 0 when missing
    Length, // a positive frame count, the shortest length when missing or not positive
    BeatCount, // a finite number of beats, 0 when missing
    DurationMode, // one of Sample::DurationMode, FreeDuration when unknown
    Flag, // a boolean, false when missing
    Text, // a string, empty when missing
};

struct Member
{
    QLatin1String key;
    Kind kind;
};

inline constexpr QLatin1String SampleRate { "sampleRate" };
inline constexpr QLatin1String Name { "name" };
inline constexpr QLatin1String StartTime { "startTime" };
inline constexpr QLatin1String DurationTime { "durationTime" };
inline constexpr QLatin1String BeatCount { "beatCount" };
inline constexpr QLatin1String DurationMode { "durationMode" };
inline constexpr QLatin1String SpmOnlyInteger { "spmOnlyInteger" };
inline constexpr QLatin1String BpmOnlyInteger { "bpmOnlyInteger" };
inline constexpr QLatin1String ToExport { "toExport" };
inline constexpr QLatin1String Exported { "exported" };
inline constexpr QLatin1String StartLocked { "startLocked" };
inline constexpr QLatin1String EndLocked { "endLocked" };
inline constexpr QLatin1String DurationLocked { "durationLocked" };

// Every member of one sample object.
inline constexpr std::array<Member, 13> SampleMembers { {
    { SampleRate, Kind::SampleRate },
    { Name, Kind::Text },
    { StartTime, Kind::Position },
    { DurationTime, Kind::Length },
    { BeatCount, Kind::BeatCount },
    { DurationMode, Kind::DurationMode },
    { SpmOnlyInteger, Kind::Flag },
    { BpmOnlyInteger, Kind::Flag },
    { ToExport, Kind::Flag },
    { Exported, Kind::Flag },
    { StartLocked, Kind::Flag },
    { EndLocked, Kind::Flag },
    { DurationLocked, Kind::Flag },
} };

// The members of the sample list object: the sample objects and the selected row.
inline constexpr QLatin1String Samples { "samples" };
inline constexpr QLatin1String SelectedSampleIndex { "selectedSampleIndex" };

} // namespace SampleFileKeys
