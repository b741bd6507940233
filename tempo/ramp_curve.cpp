#include "tempo/ramp_curve.h"

#include "tempo/fixed_log2.h"

namespace {

// floor(position x 2^32 / length), the position as a Q32 fraction of the
// region, for 0 < position < length.
uint32_t RegionFraction(int64_t position, int32_t length)
{
    return static_cast<uint32_t>((static_cast<uint64_t>(position) << 32) /
                                 static_cast<uint32_t>(length));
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
// more for any two tempi of the dialog's range. The logarithm of z as a
// fraction is that of its Q62 integer less 62.
int32_t RunnerValue(const RampCurve* curve, uint32_t x)
{
    const bool falling = curve->stopPower < curve->startPower;
    const uint64_t span = falling ? curve->startPower - curve->stopPower
                                  : curve->stopPower - curve->startPower;
    const uint64_t change = ScaleByFraction32(span, x);
    uint64_t power = falling ? curve->startPower - change : curve->startPower + change;
    if (power == 0)
        power = 1;
    const int64_t logPower = Log2Fixed(power) - 62 * LOG2_ONE;
    return ScaleByExp2(curve->topValue, logPower / curve->root);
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
    curve->spanMagnitude = static_cast<uint32_t>(span < 0 ? -span : span);
    curve->falling = span < 0;
    curve->logRatio = 0;
    curve->root = curve->shape == RAMP_RUNNER_3 ? 3 : 2;
    curve->topValue = stopValue > startValue ? stopValue : startValue;
    curve->startPower = FRACTION_ONE;
    curve->stopPower = FRACTION_ONE;
    if (curve->shape == RAMP_LINEAR || !needsRatio)
        return;
    const int64_t logStart = Log2Fixed(static_cast<uint64_t>(startValue));
    const int64_t logStop = Log2Fixed(static_cast<uint64_t>(stopValue));
    const int64_t logTop = logStart > logStop ? logStart : logStop;
    curve->logRatio = logStop - logStart;
    curve->startPower = Exp2Fraction(curve->root * (logStart - logTop));
    curve->stopPower = Exp2Fraction(curve->root * (logStop - logTop));
}

int32_t RampCurveValue(const RampCurve* curve, int64_t rampPosition)
{
    if (curve->regionLength <= 0 || rampPosition <= 0)
        return curve->startValue;
    if (rampPosition >= curve->regionLength)
        return curve->stopValue;
    const uint32_t x = RegionFraction(rampPosition, curve->regionLength);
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
