// Narrowing of the engine's 64-bit working values into the widths of its
// results. A value that does not fit keeps its sign and becomes the nearest
// value that does, instead of wrapping into a number of the other sign.
#pragma once

#include <stdint.h>

constexpr int64_t INT32_LOWEST = -2147483647 - 1;
constexpr int64_t INT32_HIGHEST = 2147483647;
constexpr int32_t INT16_HIGHEST = 32767;

inline int32_t SaturateToInt32(int64_t value)
{
    if (value > INT32_HIGHEST)
        return static_cast<int32_t>(INT32_HIGHEST);
    if (value < INT32_LOWEST)
        return static_cast<int32_t>(INT32_LOWEST);
    return static_cast<int32_t>(value);
}

// Counts are never negative; a count past the 16-bit range stays at 32767.
inline int16_t SaturateCount(int32_t count)
{
    return static_cast<int16_t>(count > INT16_HIGHEST ? INT16_HIGHEST : count);
}
