/*
 * Finds the lowest and highest sample of each channel under one pixel column. getForPixel turns
 * the column into a half-open frame range, then reads a single frame, scans the samples, or folds
 * precomputed bucket extremes when a column spans at least one bucket. For a looping source the
 * range is first mapped into the loop. Ranges start from emptyResult() and are widened by fold, so
 * one that covers nothing returns that value unchanged.
 */
#include "core/data/ZoomOptimizer.h"

#include <algorithm>

namespace {

void fold(MinMaxPair& into, const MinMaxPair& value)
{
    into.first = std::min(into.first, value.first);
    into.second = std::max(into.second, value.second);
}

void fold(MinMaxPair& into, float value)
{
    into.first = std::min(into.first, value);
    into.second = std::max(into.second, value);
}

} // namespace

StereoMinMaxPair ZoomOptimizer::getForPixel(int pixel) const
{
    // 64-bit: the same value as the 32-bit sum wherever that one does not overflow, and no
    // wrap-around to frame 0 for columns far past the end of a long file.
    const qint64 start = qint64(pixel) * framesPerPixel + firstFrame;
    // One frame per column needs no scan: its value is both minimum and maximum, and without
    // samples the column reads as zero.
    if (framesPerPixel == 1) {
        const auto [l, r] = pcm ? pcm->frameAt(start) : std::pair<float, float>(0.0f, 0.0f);
        return { { l, l }, { r, r } };
    }
    const qint64 end = start + framesPerPixel;
    if (framesPerPixel >= SummaryBucketFrames && isAvailableSummaryData())
        return getFromSummary(start, end);
    return getFromPcm(start, end);
}

StereoMinMaxPair ZoomOptimizer::getFromPcm(qint64 start, qint64 end) const
{
    StereoMinMaxPair result = emptyResult();
    if (start >= end || !pcm)
        return result;
    for (qint64 f = start; f < end; ++f) {
        const auto [l, r] = pcm->frameAt(f);
        fold(result.left, l);
        fold(result.right, r);
    }
    return result;
}

StereoMinMaxPair ZoomOptimizer::getFromSummary(qint64 start, qint64 end) const
{
    Q_ASSERT(isAvailableSummaryData());
    if (pcm && pcm->looping)
        return getFromLoopedSummary(start, end);

    const qint64 first = start / SummaryBucketFrames;
    // The end is exclusive, so its last frame picks the bucket: with 512-frame buckets, frames 512
    // to 1024 touch bucket 1 only. Edge buckets count whole, even where the range covers them
    // partly.
    const qint64 last = (end - 1) / SummaryBucketFrames;
    StereoMinMaxPair result = emptyResult();
    for (qint64 b = first; b <= last; ++b) {
        if (b < 0 || b >= leftSummary->size() || !rightSummary || b >= rightSummary->size())
            break;
        fold(result.left, (*leftSummary)[b]);
        fold(result.right, (*rightSummary)[b]);
    }
    return result;
}

StereoMinMaxPair ZoomOptimizer::getFromLoopedSummary(qint64 start, qint64 end) const
{
    StereoMinMaxPair result = emptyResult();
    const qint64 length = pcm->loopEnd - pcm->loopStart;
    if (start >= end || length <= 0 || !pcm->left || length > pcm->left->size())
        return result;

    // Frames up to the loop start map to themselves.
    const qint64 directEnd = std::min(end, pcm->loopStart + 1);
    if (start < directEnd)
        foldExistingBuckets(start, directEnd, result);

    // The rest runs through the loop range, wrapping at most once unless it covers it all.
    const qint64 from = std::max(start, pcm->loopStart + 1);
    if (from >= end)
        return result;
    const qint64 count = end - from;
    // A range at least as long as the loop meets every loop frame, so its position no longer
    // matters.
    if (count >= length) {
        foldExistingBuckets(pcm->loopStart, pcm->loopEnd, result);
        return result;
    }
    const qint64 mapped = pcm->mapFrame(from);
    // For a loop from 1000 to 5000, 500 frames starting at 4800 split into 4800 to 5000 and 1000
    // to 1300.
    const qint64 untilWrap = pcm->loopEnd - mapped;
    if (count <= untilWrap) {
        foldExistingBuckets(mapped, mapped + count, result);
    } else {
        foldExistingBuckets(mapped, pcm->loopEnd, result);
        foldExistingBuckets(pcm->loopStart, pcm->loopStart + (count - untilWrap), result);
    }
    return result;
}

void ZoomOptimizer::foldExistingBuckets(qint64 start, qint64 end, StereoMinMaxPair& result) const
{
    // Negative frames and frames past the last whole bucket have no summary entry.
    start = std::max<qint64>(start, 0);
    // Only the right summary is tested here, since getForPixel takes the summary path only when
    // the left one is present and not empty.
    if (start >= end || !rightSummary)
        return;
    const qint64 first = start / SummaryBucketFrames;
    // Stopping at the shorter summary keeps both lookups in range; an empty one gives -1 and the
    // loop never runs.
    const qint64 last = std::min<qint64>(
        (end - 1) / SummaryBucketFrames, std::min(leftSummary->size(), rightSummary->size()) - 1);
    for (qint64 b = first; b <= last; ++b) {
        fold(result.left, (*leftSummary)[b]);
        fold(result.right, (*rightSummary)[b]);
    }
}

bool ZoomOptimizer::isAvailableSummaryData() const
{
    return leftSummary && !leftSummary->isEmpty();
}
