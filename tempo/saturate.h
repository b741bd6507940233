// Narrowing of the engine's 64-bit working values into the widths of its
// results. A value that does not fit keeps its sign and becomes the nearest
// value that does, instead of wrapping into a number of the other sign.
#pragma once

#include <stdint.h>

inline int32_t SaturateToInt32(int64_t value)
{
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

// Counts are never negative; a count past the 16-bit range stays at 32767.
inline int16_t SaturateCount(int32_t count)
{
    return static_cast<int16_t>(count > INT16_MAX ? INT16_MAX : count);
}
