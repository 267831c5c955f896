#pragma once

// A user's edit of the regions, announced before it changes anything so that the edit history
// can name the step it records. When one edit runs others (a new region is named, moved and
// tuned), the first announcement of a step names it.
enum class SampleEdit {
    Add,
    Duplicate,
    Remove,
    Rename,
    Move,
    Resize,
    ChangeBeatCount,
    ChangeBpm,
    ChangeLoopsPerMinute,
    ChangeDurationMode,
    ToggleIntegerBpm,
    ToggleIntegerLoopsPerMinute,
    ToggleStartLock,
    ToggleEndLock,
    ToggleDurationLock,
    ToggleExport,
    ToggleExportAll,
    ToggleExportUnexported,
    EstimateTempo,
    FindLoops,
};
