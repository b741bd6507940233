// The shapes that a ramp's tempo can follow from its start to its stop tempo.
// The plug-in lays only the straight line; the MusicXML command and the page
// offer every shape.
#pragma once

#include <stdint.h>

enum RampShape : int16_t {
    RAMP_LINEAR = 0,       // the plug-in's straight line, by musical position
    RAMP_EXPONENTIAL = 1,  // equal tempo ratios over equal distances
    RAMP_EASE_IN = 2,      // the change starts gently and gathers pace
    RAMP_EASE_OUT = 3,     // the change comes at once and settles gently
    RAMP_EASE_IN_OUT = 4,  // gently at both ends
    RAMP_RUNNER_2 = 5,     // the stopping runner's curve with q = 2
    RAMP_RUNNER_3 = 6,     // and with q = 3
};

// Each shape's name, as the command's --shape takes it and the page shows it.
inline constexpr const char* RAMP_SHAPE_NAMES[] = {
    "linear", "exponential", "ease-in", "ease-out", "ease-in-out", "runner2", "runner3",
};

constexpr int16_t RAMP_SHAPE_COUNT = sizeof RAMP_SHAPE_NAMES / sizeof RAMP_SHAPE_NAMES[0];
static_assert(RAMP_RUNNER_3 == RAMP_SHAPE_COUNT - 1, "one RampShape for each row of RAMP_SHAPE_NAMES");

// True for the shapes other than the straight line. A number that names no
// shape lays the straight line, as RAMP_LINEAR does.
constexpr bool IsCurvedShape(int32_t shape)
{
    return shape > RAMP_LINEAR && shape < RAMP_SHAPE_COUNT;
}
