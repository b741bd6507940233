// The ramp's spacing rule: when the next record is due after the last one.
// It is asked at every grid point of the ramp, so it lives in a header, where
// the grid loop can inline it.
#pragma once

#include <stdint.h>

// distance x lastValue / SPACING_DIVISOR must pass SPACING_THRESHOLD; for the
// positive products of a ramp that is a product of at least 20,481,024.
constexpr int64_t SPACING_DIVISOR = 1024;
constexpr int64_t SPACING_THRESHOLD = 20000;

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
