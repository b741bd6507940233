// Base-2 logarithms and powers in fixed point, for the ramp's curved shapes:
// integers only, as the rest of the engine, so that it stays free of the
// floating-point runtime in every build.
//
// A logarithm or an exponent is an int64_t in units of 2^-32 (LOG2_ONE is
// 1.0). Each function is a table of 64 entries and a short series: a
// logarithm good to 2^-28, a power to 2^-28 of its value, which for the
// largest host tempo value of the dialog's range (a dotted whole at 600,
// 4,026,531) is a sixtieth of a unit.
#pragma once

#include <stdint.h>

constexpr int64_t LOG2_ONE = int64_t{1} << 32;

// The tables split an octave into 64 steps.
constexpr int OCTAVE_STEPS = 64;
constexpr int OCTAVE_STEP_BITS = 6;

// round(2^31 / (1 + j/64)), j = 0 to 63: the factor that takes a mantissa
// of the j-th 64th of an octave to within 1/64 of 1.0.
extern const uint32_t RECIPROCAL_STEPS[OCTAVE_STEPS];

// A value >= 1 as 2^exponent (1 + step/64)(1 + rest): its octave, the 64th
// of it that its top six bits of fraction pick, and what is left, a Q31
// fraction below 1/64 (a little below 0 where the reciprocal's rounding
// leaves it so). The mantissa is taken to 32 bits. Both the logarithm and
// the runner's root start from it, the root for every record, so it is
// inline.
struct OctaveSplit {
    int exponent;
    uint32_t step;
    int32_t rest;
};

inline OctaveSplit SplitOctave(uint64_t value)
{
    OctaveSplit split;
    split.exponent = 63 - __builtin_clzll(value);
    const uint32_t mantissa = static_cast<uint32_t>((value << (63 - split.exponent)) >> 32);
    split.step = (mantissa >> (31 - OCTAVE_STEP_BITS)) & (OCTAVE_STEPS - 1);
    split.rest = static_cast<int32_t>(
        static_cast<int64_t>((uint64_t{mantissa} * RECIPROCAL_STEPS[split.step]) >> 31) - (int64_t{1} << 31));
    return split;
}

// The fixed-point 1.0 of the fractions that the curves work in (Q62).
constexpr uint64_t FRACTION_ONE = uint64_t{1} << 62;

// log2(value) for value >= 1; 0 for 0.
int64_t Log2Fixed(uint64_t value);

// round(base x 2^exponent) for base >= 0. A result past 2^31 - 1 gives
// INT32_MAX.
int32_t ScaleByExp2(int32_t base, int64_t exponent);

// 2^exponent as a Q62 fraction, for exponent <= 0: FRACTION_ONE for 0, and
// 0 below 2^-62.
uint64_t Exp2Fraction(int64_t exponent);

// floor(value x fraction / 2^32) for a Q32 fraction below 1.0:
// a 64-by-32-bit product taken in 32-bit halves, so that no part passes
// 64 bits.
inline uint64_t ScaleByFraction32(uint64_t value, uint32_t fraction)
{
    const uint64_t high = (value >> 32) * fraction;
    const uint64_t low = ((value & 0xFFFFFFFFu) * fraction) >> 32;
    return high + low;
}
