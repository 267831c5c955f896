#pragma once

#include <QtGlobal>

#include <optional>

// Where a new region goes when the music's bars are known, so that the region list needs
// nothing of the analysis that finds them.
class IBarPlacement
{
public:
    struct Bar
    {
        qint64 start = 0;
        qint64 length = 0;
        double bpm = 0.0;
        int beats = 0;
    };

    virtual ~IBarPlacement() = default;
    // The bar a new region asked for at frame takes; nothing when it should be placed as
    // without a grid.
    virtual std::optional<Bar> barForNewRegion(qint64 frame) const = 0;
};
