#include "tempo/fixed_log2.h"

// round(2^31 / (1 + j/64)).
const uint32_t RECIPROCAL_STEPS[OCTAVE_STEPS] = {
    0x80000000, 0x7E07E07E, 0x7C1F07C2, 0x7A44C6B0,
    0x78787878, 0x76B981DB, 0x75075075, 0x73615A24,
    0x71C71C72, 0x70381C0E, 0x6EB3E453, 0x6D3A06D4,
    0x6BCA1AF3, 0x6A63BD82, 0x69069069, 0x67B23A54,
    0x66666666, 0x6522C3F3, 0x63E7063E, 0x62B2E43E,
    0x61861862, 0x60606060, 0x5F417D06, 0x5E293206,
    0x5D1745D1, 0x5C0B8170, 0x5B05B05B, 0x5A05A05A,
    0x590B2164, 0x58160581, 0x572620AE, 0x563B48C2,
    0x55555555, 0x54741FAC, 0x5397829D, 0x52BF5A81,
    0x51EB851F, 0x511BE196, 0x50505050, 0x4F88B2F4,
    0x4EC4EC4F, 0x4E04E04E, 0x4D4873ED, 0x4C8F8D29,
    0x4BDA12F7, 0x4B27ED36, 0x4A7904A8, 0x49CD42E2,
    0x49249249, 0x487EDE05, 0x47DC11F7, 0x473C1AB7,
    0x469EE584, 0x46046046, 0x456C797E, 0x44D72045,
    0x44444444, 0x43B3D5B0, 0x4325C53F, 0x429A042A,
    0x42108421, 0x4189374C, 0x41041041, 0x40810204,
};

namespace {

// An argument's top six bits of fraction pick a table's entry, and a short
// series covers the rest, which lies below 1/64: four terms for the
// logarithm, three for the power.

// round(2^(j/64) x 2^31).
constexpr uint32_t EXP2_STEPS[OCTAVE_STEPS] = {
    0x80000000, 0x8164D1F4, 0x82CD8699, 0x843A28C4,
    0x85AAC368, 0x871F6197, 0x88980E81, 0x8A14D575,
    0x8B95C1E4, 0x8D1ADF5B, 0x8EA4398B, 0x9031DC43,
    0x91C3D374, 0x935A2B2F, 0x94F4EFA9, 0x96942D37,
    0x9837F052, 0x99E04593, 0x9B8D39BA, 0x9D3ED9A7,
    0x9EF53261, 0xA0B05110, 0xA2704303, 0xA43515AE,
    0xA5FED6AA, 0xA7CD93B5, 0xA9A15AB5, 0xAB7A39B6,
    0xAD583EEA, 0xAF3B78AD, 0xB123F582, 0xB311C413,
    0xB504F334, 0xB6FD91E3, 0xB8FBAF47, 0xBAFF5AB2,
    0xBD08A39F, 0xBF1799B6, 0xC12C4CCA, 0xC346CCDA,
    0xC5672A11, 0xC78D74C9, 0xC9B9BD86, 0xCBEC14FF,
    0xCE248C15, 0xD06333DB, 0xD2A81D92, 0xD4F35AAC,
    0xD744FCCB, 0xD99D15C2, 0xDBFBB798, 0xDE60F482,
    0xE0CCDEEC, 0xE33F8973, 0xE5B906E7, 0xE8396A50,
    0xEAC0C6E8, 0xED4F301F, 0xEFE4B99C, 0xF281773C,
    0xF5257D15, 0xF7D0DF73, 0xFA83B2DB, 0xFD3E0C0D,
};

// round(log2(1 + j/64) x 2^32).
constexpr uint32_t LOG2_STEPS[OCTAVE_STEPS] = {
    0x00000000, 0x05B9E5A1, 0x0B5D69BB, 0x10EB38A0,
    0x1663F6FB, 0x1BC84241, 0x2118B11A, 0x2655D3C5,
    0x2B803474, 0x309857A0, 0x359EBC5B, 0x3A93DC98,
    0x3F782D72, 0x444C1F6B, 0x49101EAC, 0x4DC4933B,
    0x5269E12F, 0x570068E8, 0x5B888736, 0x6002958C,
    0x646EEA24, 0x68CDD82A, 0x6D1FAFDD, 0x7164BEB5,
    0x759D4F81, 0x79C9AA88, 0x7DEA15A3, 0x81FED45D,
    0x86082807, 0x8A064FD5, 0x8DF988F5, 0x91E20EA1,
    0x95C01A3A, 0x9993E356, 0x9D5D9FD5, 0xA11D83F5,
    0xA4D3C25E, 0xA8808C38, 0xAC241135, 0xAFBE7FA1,
    0xB3500472, 0xB6D8CB54, 0xBA58FEB2, 0xBDD0C7CA,
    0xC1404EAE, 0xC4A7BA58, 0xC80730B0, 0xCB5ED695,
    0xCEAECFEB, 0xD1F73F9C, 0xD53847AC, 0xD8720936,
    0xDBA4A47B, 0xDED038E6, 0xE1F4E517, 0xE512C6E5,
    0xE829FB69, 0xEB3A9F02, 0xEE44CD5A, 0xF148A170,
    0xF446359B, 0xF73DA38E, 0xFA2F045E, 0xFD1A708C,
};


// round(ln 2 x 2^32) and round(2^31 / ln 2).
constexpr uint32_t LN2_Q32 = 0xB17217F8;
constexpr uint32_t INV_LN2_Q31 = 0xB8AA3B29;

// 2^(fraction / 2^32) in Q31, from 2^31 up to 2^32: the table's step times
// e^y - 1 = y + y^2/2 + y^3/6 for the rest, y = rest x ln 2 < 1/92, whose
// next term would add less than 2^-30. A ramp asks for one power a record.
uint64_t Exp2Mantissa(uint32_t fraction)
{
    const uint32_t step = EXP2_STEPS[fraction >> (32 - OCTAVE_STEP_BITS)];
    const uint32_t rest = fraction & ((uint32_t{1} << (32 - OCTAVE_STEP_BITS)) - 1);
    const uint32_t y = static_cast<uint32_t>((uint64_t{rest} * LN2_Q32) >> 32);
    const uint32_t y2 = static_cast<uint32_t>((uint64_t{y} * y) >> 32);
    const uint32_t y3 = static_cast<uint32_t>((uint64_t{y2} * y) >> 32);
    const uint32_t series = y + y2 / 2 + y3 / 6;
    return step + ((uint64_t{step} * series) >> 32);
}

}  // namespace

// value = 2^k (1 + j/64)(1 + t), and ln(1 + t) = t - t^2/2 + t^3/3 - t^4/4.
int64_t Log2Fixed(uint64_t value)
{
    if (value == 0)
        return 0;
    const OctaveSplit split = SplitOctave(value);
    const int32_t t = split.rest;
    const int32_t t2 = static_cast<int32_t>((int64_t{t} * t) >> 31);
    const int32_t t3 = static_cast<int32_t>((int64_t{t2} * t) >> 31);
    const int32_t t4 = static_cast<int32_t>((int64_t{t3} * t) >> 31);
    const int32_t ln = t - t2 / 2 + t3 / 3 - t4 / 4;
    const int64_t rest = (int64_t{ln} * INV_LN2_Q31) >> 30;
    return int64_t{split.exponent} * LOG2_ONE + LOG2_STEPS[split.step] + rest;
}

int32_t ScaleByExp2(int32_t base, int64_t exponent)
{
    if (base <= 0)
        return 0;
    const int64_t whole = exponent >> 32;  // the floor: the fraction below is never negative
    const uint64_t mantissa = Exp2Mantissa(static_cast<uint32_t>(exponent));
    if (whole >= 31)
        return INT32_MAX;
    const int64_t shift = 31 - whole;
    if (shift >= 64)
        return 0;
    const uint64_t product = static_cast<uint64_t>(base) * mantissa;
    const uint64_t rounded = (product + (uint64_t{1} << (shift - 1))) >> shift;
    return rounded > INT32_MAX ? INT32_MAX : static_cast<int32_t>(rounded);
}

uint64_t Exp2Fraction(int64_t exponent)
{
    if (exponent >= 0)
        return FRACTION_ONE;
    const int64_t whole = exponent >> 32;
    const uint64_t mantissa = Exp2Mantissa(static_cast<uint32_t>(exponent));
    const int64_t shift = whole + 31;
    if (shift >= 0)
        return mantissa << shift;
    return -shift >= 64 ? 0 : mantissa >> -shift;
}
