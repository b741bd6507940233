// The rules of the ramp generator, each a function of the ramp's working
// values: the grid, the spacing of the written records, the interpolation of
// their tempo values and the place of the final record.
#pragma once

#include <stdint.h>

#include "shell/host_interface.h"
#include "tempo/ramp_spacing.h"

// Candidate points lie every 16th note from the start of the ramp's measures.
constexpr int32_t RAMP_GRID_STEP = 256;

// The tempo value at `rampPosition` ticks into a ramp from `startValue` to
// `stopValue` over `regionLength` ticks.
int32_t InterpolateTempoValue(int32_t startValue, int32_t stopValue,
                              int64_t rampPosition, int32_t regionLength);

// `value`, unless it would step back against the ramp's direction from the
// last written value, which it then keeps.
//
// Past the finest form of the interpolation the span is cut to whole steps
// before it is scaled, and that truncation can give back more than the finer
// form had reached: a ramp of a quarter at 100 to 101 over 74 measures would
// rise to 111902 and fall back to the start value 111848 for its last two
// thirds. An accelerando that slows down on the way is plainly wrong, so a
// value that would step back holds the last one instead; the ramp's rising or
// falling values are otherwise left as the rule gives them. Asked for every
// record, so inline.
inline int32_t HoldRampDirection(int32_t value, int32_t lastValue, int32_t startValue,
                                 int32_t stopValue)
{
    if (stopValue > startValue && value < lastValue)
        return lastValue;
    if (stopValue < startValue && value > lastValue)
        return lastValue;
    return value;
}

// The record written after the walk, chosen by afterAction and by whether the
// region runs to the end of its end measure. `written` is false when there is
// no place for it.
struct FinalRecordPlace {
    bool written;
    int16_t measure;
    int32_t position;
    int32_t tempoValue;
};

// Asks the host for the end measure's duration only when the place needs it.
FinalRecordPlace PlaceFinalRecord(int16_t afterAction, const SelectionRegion* region,
                                  int32_t startValue, int32_t stopValue);
