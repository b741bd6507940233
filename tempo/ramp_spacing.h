// The ramp's spacing rule: when the next record is due after the last one.
// The grid loop asks it once per record and jumps to the next due grid point
// with SpacingDistance, so both live in a header, where the loop can inline
// them.
#pragma once

#include <stdint.h>

// distance x lastValue / SPACING_DIVISOR must pass SPACING_THRESHOLD; for the
// positive products of a ramp that is a product of at least 20,481,024.
constexpr int64_t SPACING_DIVISOR = 1024;
constexpr int64_t SPACING_THRESHOLD = 20000;

// The smallest product that passes: 20001 x 1024.
constexpr int64_t SPACING_LEAST_PRODUCT = (SPACING_THRESHOLD + 1) * SPACING_DIVISOR;

// Below this distance the product with any 32-bit tempo value fits in 63 bits.
constexpr int64_t EXACT_DISTANCE_LIMIT = int64_t{1} << 32;

// True when a record is due `distance` ticks after the last written one, whose
// tempo value was `lastValue`: distance x lastValue / 1024, truncated toward
// zero, passes 20000. A higher last tempo thus makes the records denser.
//
// Distances far past the grid's do arise: a host that answers negative
// durations pulls the walked length down by up to 2^31 a measure, and 32767
// such measures put the distance near 2^46, whose product with a tempo value
// would pass 64 bits. At such a distance any nonzero tempo value passes the
// threshold in magnitude (2^32 / 1024 is far above 20000), so the sign of the
// product alone decides, and no product is formed.
inline bool IsSpacingPassed(int64_t distance, int32_t lastValue)
{
    if (distance > -EXACT_DISTANCE_LIMIT && distance < EXACT_DISTANCE_LIMIT)
        return distance * lastValue / SPACING_DIVISOR > SPACING_THRESHOLD;
    if (lastValue == 0)
        return false;
    return (distance > 0) == (lastValue > 0);
}

// For a positive last value the rule is a distance: a record is due exactly
// from ceil(20,481,024 / lastValue) ticks on, since the product passes once it
// reaches 20,481,024 and the distance only multiplies it. The sum below fits
// in 32 bits, so a 32-bit division gives it, where the module's 32-bit code
// would call into libgcc for a 64-bit one.
inline int32_t SpacingDistance(int32_t lastValue)
{
    const uint32_t value = static_cast<uint32_t>(lastValue);
    const uint32_t least = static_cast<uint32_t>(SPACING_LEAST_PRODUCT);
    return static_cast<int32_t>((least + value - 1) / value);
}

// The rule for a positive last value and a distance below 2^32: a product of
// two 32-bit numbers.
inline bool ReachesSpacing(uint32_t distance, uint32_t lastValue)
{
    return uint64_t{distance} * lastValue >= static_cast<uint64_t>(SPACING_LEAST_PRODUCT);
}

// SpacingDistance(lastValue), found from `near`, the distance of the value
// before it, when they differ by a tick at most, as they do from one record
// of a ramp to the next: two or three products cost less than a division.
// Each answer is checked by the rule itself, so any `near` gives the exact
// distance; one too far off falls back on the division.
inline int32_t SpacingDistanceNear(int32_t near, int32_t lastValue)
{
    const uint32_t value = static_cast<uint32_t>(lastValue);
    if (near > 2) {
        const uint32_t t = static_cast<uint32_t>(near);
        if (ReachesSpacing(t, value)) {
            if (!ReachesSpacing(t - 1, value))
                return near;
            if (!ReachesSpacing(t - 2, value))
                return near - 1;
        } else if (ReachesSpacing(t + 1, value)) {
            return near + 1;
        }
    }
    return SpacingDistance(lastValue);
}
