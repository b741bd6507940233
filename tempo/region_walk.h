// The walk of a region's measures and the bounds of each measure inside it,
// shared by the measuring, scanning, clearing and the ramp, so that all of
// them visit the same measures and cut them at the same positions.
#pragma once

#include <stdint.h>

#include "shell/host_interface.h"

// Measure numbers are signed 16-bit. The walk counts in 32 bits so that a
// region ending at 32767, the largest measure number, ends after that measure
// instead of wrapping to -32768 and running on.
struct MeasureWalk {
    int32_t next;
    int32_t last;
};

inline MeasureWalk BeginMeasureWalk(const SelectionRegion* region)
{
    MeasureWalk walk;
    walk.next = region->startMeasure;
    walk.last = region->endMeasure;
    return walk;
}

// Gives the next measure of the walk in `*measure`; false once the walk is
// over. A region whose start measure lies after its end measure has none.
inline bool NextWalkMeasure(MeasureWalk* walk, int16_t* measure)
{
    if (walk->next > walk->last)
        return false;
    *measure = static_cast<int16_t>(walk->next);
    ++walk->next;
    return true;
}

// Where the region begins inside `measure`: its start position in the start
// measure, else the measure's first tick.
inline int32_t MeasureFirstPosition(const SelectionRegion* region, int16_t measure)
{
    return measure == region->startMeasure ? region->startPosition : 0;
}

// Where the region stops inside `measure` (the first tick no longer in it):
// in the end measure the tick after the end position, unless the region runs
// to the end of the measure; else the measure's duration. The end position is
// below END_OF_MEASURE here, so the tick after it still fits in 32 bits.
inline int32_t MeasureLimitPosition(const SelectionRegion* region, int16_t measure,
                                    int32_t duration)
{
    if (measure == region->endMeasure && region->endPosition != END_OF_MEASURE)
        return region->endPosition + 1;
    return duration;
}

// The largest measure number: no measure follows it.
constexpr int16_t LAST_MEASURE = INT16_MAX;
