#include "tempo/ramp_curve.h"

#include "tempo/fixed_log2.h"

namespace {

// The position as a Q32 fraction of the region, for 0 < position < length:
// position x floor(2^63 / length) / 2^31, which lies at most one 2^-32 below
// position / length and grows with the position. Asked for every record, so
// it takes two 32-bit products instead of a 64-bit division (a call into
// libgcc in 32-bit code).
uint32_t RegionFraction(const RampCurve* curve, int64_t position)
{
    const uint64_t p = static_cast<uint32_t>(position);
    const uint64_t high = p * static_cast<uint32_t>(curve->lengthReciprocal >> 32);
    const uint64_t low = (p * static_cast<uint32_t>(curve->lengthReciprocal)) >> 31;
    return static_cast<uint32_t>(2 * high + low);
}

// The eased shapes' share of the span at x, as a Q32 fraction (1.0 is 2^32).
uint64_t EasedShare(int16_t shape, uint32_t x)
{
    const uint64_t square = (uint64_t{x} * x) >> 32;
    switch (shape) {
    case RAMP_EASE_IN:
        return square;
    case RAMP_EASE_OUT:
        return 2 * uint64_t{x} - square;
    case RAMP_EASE_IN_OUT:
        return 3 * square - 2 * ((square * x) >> 32);
    default:
        return x;
    }
}

// a + (b - a) x share, the span's part rounded to the nearest unit: the
// span lies below 2^30 and the share at most 2^32, so the product fits.
int32_t EasedValue(const RampCurve* curve, uint64_t share)
{
    const uint64_t part = (curve->spanMagnitude * share + (uint64_t{1} << 31)) >> 32;
    const int64_t offset = static_cast<int64_t>(part);
    return static_cast<int32_t>(curve->startValue + (curve->falling ? -offset : offset));
}

// a 2^(x log2(b/a)).
int32_t ExponentialValue(const RampCurve* curve, uint32_t x)
{
    const bool falling = curve->logRatio < 0;
    const uint64_t magnitude = static_cast<uint64_t>(falling ? -curve->logRatio : curve->logRatio);
    const int64_t exponent = static_cast<int64_t>(ScaleByFraction32(magnitude, x));
    return ScaleByExp2(curve->startValue, falling ? -exponent : exponent);
}

// top z^(1/q), z = (a/top)^q + ((b/top)^q - (a/top)^q) x: z lies between the
// two powers, one of which is 1, so as a Q62 fraction it keeps 33 bits or
// more for any two tempi of the dialog's range.
int32_t RunnerValue(const RampCurve* curve, uint32_t x)
{
    const bool falling = curve->stopPower < curve->startPower;
    const uint64_t span = falling ? curve->startPower - curve->stopPower
                                  : curve->stopPower - curve->startPower;
    const uint64_t change = ScaleByFraction32(span, x);
    const uint64_t power = falling ? curve->startPower - change : curve->startPower + change;
    return ScaleByFractionRoot(&curve->root, curve->topValue, power);
}

int32_t HoldBetweenEnds(const RampCurve* curve, int32_t value)
{
    const int32_t low = curve->falling ? curve->stopValue : curve->startValue;
    const int32_t high = curve->falling ? curve->startValue : curve->stopValue;
    return value < low ? low : (value > high ? high : value);
}

}  // namespace

void BeginRampCurve(RampCurve* curve, int16_t shape, int32_t startValue, int32_t stopValue,
                    int32_t regionLength)
{
    const int64_t span = int64_t{stopValue} - startValue;
    const bool positive = startValue > 0 && stopValue > 0;
    const bool needsRatio =
        shape == RAMP_EXPONENTIAL || shape == RAMP_RUNNER_2 || shape == RAMP_RUNNER_3;
    curve->shape = needsRatio && !positive ? int16_t{RAMP_LINEAR} : shape;
    curve->startValue = startValue;
    curve->stopValue = stopValue;
    curve->regionLength = regionLength;
    curve->lengthReciprocal = regionLength > 0 ? (uint64_t{1} << 63) / static_cast<uint32_t>(regionLength) : 0;
    curve->spanMagnitude = static_cast<uint32_t>(span < 0 ? -span : span);
    curve->falling = span < 0;
    curve->logRatio = 0;
    curve->topValue = stopValue > startValue ? stopValue : startValue;
    curve->startPower = FRACTION_ONE;
    curve->stopPower = FRACTION_ONE;
    if (curve->shape == RAMP_LINEAR || !needsRatio)
        return;
    const int64_t logStart = Log2Fixed(static_cast<uint64_t>(startValue));
    const int64_t logStop = Log2Fixed(static_cast<uint64_t>(stopValue));
    const int64_t logTop = logStart > logStop ? logStart : logStop;
    curve->logRatio = logStop - logStart;
    if (curve->shape == RAMP_EXPONENTIAL)
        return;
    const int16_t q = curve->shape == RAMP_RUNNER_3 ? 3 : 2;
    BeginFractionRoot(&curve->root, q);
    curve->startPower = Exp2Fraction(q * (logStart - logTop));
    curve->stopPower = Exp2Fraction(q * (logStop - logTop));
}

int32_t RampCurveValue(const RampCurve* curve, int64_t rampPosition)
{
    if (curve->regionLength <= 0 || rampPosition <= 0)
        return curve->startValue;
    if (rampPosition >= curve->regionLength)
        return curve->stopValue;
    const uint32_t x = RegionFraction(curve, rampPosition);
    int32_t value;
    switch (curve->shape) {
    case RAMP_EXPONENTIAL:
        value = ExponentialValue(curve, x);
        break;
    case RAMP_RUNNER_2:
    case RAMP_RUNNER_3:
        value = RunnerValue(curve, x);
        break;
    default:
        value = EasedValue(curve, EasedShare(curve->shape, x));
    }
    return HoldBetweenEnds(curve, value);
}
