#include "tempo/fraction_root.h"

// Each step from the logarithm and the power, to 2^-28 of its value: the
// exponent (log2(1 + j/64) - r) / q, the logarithm being the table's own
// entry, which Log2Fixed gives exactly for 1 + j/64.
void BeginFractionRoot(FractionRoot* root, int16_t q)
{
    const int64_t stepsPerOctave = OCTAVE_STEPS;
    for (int r = 0; r < q; ++r) {
        for (int j = 0; j < OCTAVE_STEPS; ++j) {
            const int64_t logStep = Log2Fixed(static_cast<uint64_t>(stepsPerOctave + j)) - 6 * LOG2_ONE;
            const int64_t exponent = (logStep - r * LOG2_ONE) / q;
            root->steps[r][j] = static_cast<uint32_t>(ScaleByExp2(1 << 30, exponent)) << 1;
        }
    }
    for (int d = 0; d < ROOT_DEFICITS; ++d) {
        root->wholeShift[d] = static_cast<uint8_t>(d / q);
        root->stepRow[d] = static_cast<uint8_t>(d % q);
    }
    const int64_t one = int64_t{1} << 31;
    root->c1 = static_cast<int32_t>(one / q);
    root->c2 = static_cast<int32_t>(-(q - 1) * one / (2 * q * q));
    root->c3 = static_cast<int32_t>((q - 1) * (2 * q - 1) * one / (6 * q * q * q));
}

// In 32-bit products, each one multiplication also for a 32-bit compiler:
// t lies below 2^25 in size and the series below 2^26, a step and the
// mantissa below 2^32.
int32_t ScaleByFractionRoot(const FractionRoot* root, int32_t base, uint64_t fraction)
{
    if (base <= 0)
        return 0;
    const uint64_t z = fraction == 0 ? 1 : (fraction > FRACTION_ONE ? FRACTION_ONE : fraction);
    const OctaveSplit split = SplitOctave(z);
    const int deficit = 62 - split.exponent;  // 0 for z = 1.0
    const int32_t t = split.rest;
    const int32_t t2 = static_cast<int32_t>((int64_t{t} * t) >> 31);
    const int32_t t3 = static_cast<int32_t>((int64_t{t2} * t) >> 31);
    const int32_t series = static_cast<int32_t>((int64_t{root->c1} * t) >> 31)
                         + static_cast<int32_t>((int64_t{root->c2} * t2) >> 31)
                         + static_cast<int32_t>((int64_t{root->c3} * t3) >> 31);
    const uint32_t step = root->steps[root->stepRow[deficit]][split.step];
    const uint32_t size = static_cast<uint32_t>(series < 0 ? -series : series);
    const uint32_t change = static_cast<uint32_t>((uint64_t{step} * size) >> 31);
    const uint32_t mantissa = series < 0 ? step - change : step + change;
    const int shift = 31 + root->wholeShift[deficit];
    const uint64_t rounded = (uint64_t{static_cast<uint32_t>(base)} * mantissa + (uint64_t{1} << (shift - 1))) >> shift;
    return rounded > INT32_MAX ? INT32_MAX : static_cast<int32_t>(rounded);
}
