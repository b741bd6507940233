// The tempo along a ramp of any shape but the straight line, which follows
// its own rule (tempo/ramp_line.h). With x the position in the region from 0
// to 1, a the start and b the stop value:
// - exponential:       a (b/a)^x
// - ease in:           a + (b - a) x^2
// - ease out:          a + (b - a) (2x - x^2)
// - ease in and out:   a + (b - a) (3x^2 - 2x^3)
// - the runner's curve (Friberg and Sundberg's model of a final
//   ritardando): (a^q + (b^q - a^q) x)^(1/q), for q = 2 and 3.
// Each value is rounded to the nearest host tempo unit. The region's first
// tick takes a, its end b; every value lies between them.
#pragma once

#include <stdint.h>

#include "tempo/fraction_root.h"
#include "tempo/ramp_shape.h"

struct RampCurve {
    int16_t shape;
    int32_t startValue;
    int32_t stopValue;
    int32_t regionLength;
    uint64_t lengthReciprocal;  // floor(2^63 / regionLength), for a length above 0
    uint32_t spanMagnitude;  // |b - a|, for the eased shapes
    bool falling;            // b lies below a
    int64_t logRatio;        // exponential: log2(b / a), in units of 2^-32
    FractionRoot root;       // the runner's q-th root
    int32_t topValue;        // the runner's larger end, max(a, b)
    uint64_t startPower;     // (a / top)^q and (b / top)^q, as Q62 fractions
    uint64_t stopPower;
};

// A ratio or a root needs both values above 0; with either at 0 or below, as
// only a settings record out of range gives, the curve is the straight line
// a + (b - a) x instead.
void BeginRampCurve(RampCurve* curve, int16_t shape, int32_t startValue, int32_t stopValue,
                    int32_t regionLength);

// The value `rampPosition` ticks into the ramp. The position is held to the
// region, 0 to its length; a region of length 0 or less keeps the start
// value, as the straight line does.
int32_t RampCurveValue(const RampCurve* curve, int64_t rampPosition);
