#include "tempo/fraction_root.h"

#include "tempo/fixed_log2.h"

// Each step from the logarithm and the power, to 2^-28 of its value: the
// exponent (log2(1 + j/64) - r) / q, the logarithm being the table's own
// entry, which Log2Fixed gives exactly for 1 + j/64.
void BeginFractionRoot(FractionRoot* root, int16_t q)
{
    const int64_t stepsPerOctave = ROOT_TABLE_STEPS;
    for (int r = 0; r < q; ++r) {
        for (int j = 0; j < ROOT_TABLE_STEPS; ++j) {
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
    root->c1 = one / q;
    root->c2 = -(q - 1) * one / (2 * q * q);
    root->c3 = (q - 1) * (2 * q - 1) * one / (6 * q * q * q);
}

int32_t ScaleByFractionRoot(const FractionRoot* root, int32_t base, uint64_t fraction)
{
    if (base <= 0)
        return 0;
    const uint64_t z = fraction == 0 ? 1 : (fraction > FRACTION_ONE ? FRACTION_ONE : fraction);
    const int lead = __builtin_clzll(z);  // 1 for z = 1.0
    const int deficit = lead - 1;
    const uint32_t m = static_cast<uint32_t>((z << lead) >> 32);
    const uint32_t j = (m >> 25) & (ROOT_TABLE_STEPS - 1);
    const int64_t t = static_cast<int64_t>((uint64_t{m} * RECIPROCAL_STEPS[j]) >> 31) - (int64_t{1} << 31);
    const int64_t t2 = (t * t) >> 31;
    const int64_t t3 = (t2 * t) >> 31;
    const int64_t series = ((root->c1 * t) >> 31) + ((root->c2 * t2) >> 31) + ((root->c3 * t3) >> 31);
    const int64_t step = root->steps[root->stepRow[deficit]][j];
    const uint64_t mantissa = static_cast<uint64_t>(step + ((step * series) >> 31));
    const int shift = 31 + root->wholeShift[deficit];
    const uint64_t rounded = (static_cast<uint64_t>(base) * mantissa + (uint64_t{1} << (shift - 1))) >> shift;
    return rounded > INT32_MAX ? INT32_MAX : static_cast<int32_t>(rounded);
}
