// The q-th root of a fraction, for the runner's curve, which takes one for
// every record. A logarithm and a power would do it (tempo/fixed_log2.h), at
// twice the cost; instead each ramp works out a table for its own q once:
// with z = 2^-d m, m in [1, 2), and d = q s + r,
//   z^(1/q) = 2^-s x 2^(-r/q) (1 + j/64)^(1/q) x (1 + t)^(1/q),
// where j is m's top six bits of fraction, (1 + j/64)(1 + t) = m and t lies
// below 1/64, so that three terms of the binomial series finish it.
#pragma once

#include <stdint.h>

#include "tempo/fixed_log2.h"

constexpr int MOST_ROOT = 3;
constexpr int ROOT_DEFICITS = 63;  // d of a Q62 fraction from 1 down to 2^-62

struct FractionRoot {
    // 2^(-r/q) (1 + j/64)^(1/q) in Q31, for r below q.
    uint32_t steps[MOST_ROOT][OCTAVE_STEPS];
    uint8_t wholeShift[ROOT_DEFICITS];  // s = d / q
    uint8_t stepRow[ROOT_DEFICITS];     // r = d % q
    // The series (1 + t)^(1/q) - 1 = c1 t + c2 t^2 + c3 t^3, in Q31.
    int32_t c1, c2, c3;
};

// For q = 2 or 3.
void BeginFractionRoot(FractionRoot* root, int16_t q);

// round(base x z^(1/q)) for base >= 0 and a Q62 fraction 0 < z <= 1 (z of 0
// counts as 2^-62); a fifth of a millionth of the value at most off.
int32_t ScaleByFractionRoot(const FractionRoot* root, int32_t base, uint64_t fraction);
