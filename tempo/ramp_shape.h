// The shapes that a ramp's tempo can follow from its start to its stop tempo.
// The plug-in lays only the straight line; the MusicXML command and the page
// offer every shape.
#pragma once

#include <stdint.h>

// What each shape does is said once, in RAMP_SHAPE_WORDS below.
enum RampShape : int16_t {
    RAMP_LINEAR = 0,
    RAMP_EXPONENTIAL = 1,
    RAMP_EASE_IN = 2,
    RAMP_EASE_OUT = 3,
    RAMP_EASE_IN_OUT = 4,
    RAMP_RUNNER_2 = 5,  // the stopping runner's curve with q = 2
    RAMP_RUNNER_3 = 6,  // and with q = 3
};

// Each shape's name, as the command's --shape takes it and the page shows it.
inline constexpr const char* RAMP_SHAPE_NAMES[] = {
    "linear", "exponential", "ease-in", "ease-out", "ease-in-out", "runner2", "runner3",
};

// What each shape does, for the person choosing it: the command's usage
// and the page show these words beside the name.
inline constexpr const char* RAMP_SHAPE_WORDS[] = {
    "A straight line by musical position: the plug-in's own.",
    "Equal tempo ratios over equal distances: sounds even over a long accelerando or ritardando.",
    "The change starts gently and gathers pace.",
    "The change comes at once and settles gently.",
    "Gently at both ends.",
    "A stopping runner's curve (Friberg and Sundberg, 1999), for a final ritardando: the tempo holds, then slows into the end.",
    "The stopping runner's curve that holds the tempo longer before it slows.",
};

constexpr int16_t RAMP_SHAPE_COUNT = sizeof RAMP_SHAPE_NAMES / sizeof RAMP_SHAPE_NAMES[0];
static_assert(RAMP_RUNNER_3 == RAMP_SHAPE_COUNT - 1, "one RampShape for each row of RAMP_SHAPE_NAMES");
static_assert(sizeof RAMP_SHAPE_WORDS / sizeof RAMP_SHAPE_WORDS[0] == RAMP_SHAPE_COUNT,
              "words for each row of RAMP_SHAPE_NAMES");

// True for the shapes other than the straight line. A number that names no
// shape lays the straight line, as RAMP_LINEAR does.
constexpr bool IsCurvedShape(int32_t shape)
{
    return shape > RAMP_LINEAR && shape < RAMP_SHAPE_COUNT;
}
