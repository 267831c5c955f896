#pragma once

#include "core/audiotypes/AudioTypes.h"
#include "core/data/PcmView.h"

#include <QList>

// Min/max of each channel over the frames one pixel column covers, for one rendering pass:
// read frame by frame when a column covers fewer than SummaryBucketFrames frames, folded
// from the 512-frame summary otherwise, so a zoomed-out view of a long file costs one
// summary entry per 512 frames. Owns nothing; built on the renderer's stack.
class ZoomOptimizer
{
public:
    StereoMinMaxPair getForPixel(int pixel) const;
    // Frames [start, end), read one by one through the view.
    StereoMinMaxPair getFromPcm(qint64 start, qint64 end) const;
    // The summary buckets holding frames [start, end), widened to whole buckets. With a
    // looping view, the buckets holding the mapped frames.
    StereoMinMaxPair getFromSummary(qint64 start, qint64 end) const;
    bool isAvailableSummaryData() const;

    // Minimum above maximum: the neutral start of a fold, and the answer for no frames.
    static StereoMinMaxPair emptyResult() { return { { 1.0f, -1.0f }, { 1.0f, -1.0f } }; }

    const PcmView* pcm = nullptr;
    const QList<MinMaxPair>* leftSummary = nullptr;
    const QList<MinMaxPair>* rightSummary = nullptr;
    int framesPerPixel = 0;
    int firstFrame = 0;

private:
    // Folds the buckets holding frames [start, end) into result, skipping those that do not
    // exist; for the looping path, where mapped ranges may leave the summary.
    void foldExistingBuckets(qint64 start, qint64 end, StereoMinMaxPair& result) const;
    StereoMinMaxPair getFromLoopedSummary(qint64 start, qint64 end) const;
};
