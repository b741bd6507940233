#include "tempo/ramp_rules.h"

namespace {

// Up to FINE_FORM_LIMIT ticks into the ramp the values follow the straight
// line but for the truncation; up to MEDIUM_FORM_LIMIT they move in steps of
// MEDIUM_STEP, beyond it in steps of COARSE_STEP.
constexpr int64_t FINE_FORM_LIMIT = 15000;
constexpr int64_t MEDIUM_FORM_LIMIT = 200000;
constexpr int64_t MEDIUM_STEP = 100;
constexpr int64_t COARSE_STEP = 1000;

// Each form is evaluated left to right, every division truncating toward
// zero, so that a ritardando's values mirror the matching accelerando's.
int64_t RampOffset(int64_t valueSpan, int64_t rampPosition, int64_t regionLength)
{
    if (rampPosition <= FINE_FORM_LIMIT)
        return valueSpan * rampPosition / regionLength;
    if (rampPosition <= MEDIUM_FORM_LIMIT)
        return valueSpan / MEDIUM_STEP * rampPosition / regionLength * MEDIUM_STEP;
    return valueSpan / COARSE_STEP * rampPosition / regionLength * COARSE_STEP;
}

}  // namespace

// The ramp's position is held to the measured length, 0 to regionLength. The
// walk can pass the length only when the host's answers contradict each other
// (a measure that was measured at one duration and walked at another, or a
// start measure of duration 0), and beyond the length the line would run past
// the stop tempo, for large positions past 32 bits; held, such a point takes
// the value of the ramp's end. With the position held, every value lies
// between the start and the stop value, and span x position stays below
// 2^32 x 2^31.
//
// A region measured at 0 ticks or less while it still has grid points (its
// positions contradict its measures' durations) has no length to interpolate
// over: its points keep the start value, and the final record then sets the
// tempo that the after-selection action asks for.
int32_t InterpolateTempoValue(int32_t startValue, int32_t stopValue,
                              int64_t rampPosition, int32_t regionLength)
{
    if (regionLength <= 0)
        return startValue;
    int64_t position = rampPosition;
    if (position < 0)
        position = 0;
    if (position > regionLength)
        position = regionLength;
    const int64_t valueSpan = int64_t{stopValue} - startValue;
    return static_cast<int32_t>(startValue + RampOffset(valueSpan, position, regionLength));
}

// Past FINE_FORM_LIMIT the span is cut to whole steps before it is scaled, and
// that truncation can give back more than the finer form had reached: a ramp
// of a quarter at 100 to 101 over 74 measures would rise to 111902 and fall
// back to the start value 111848 for its last two thirds. An accelerando
// that slows down on the way is plainly wrong, so a value that would step
// back holds the last one instead; the ramp's rising or falling values are
// otherwise left as the rule gives them.
int32_t HoldRampDirection(int32_t value, int32_t lastValue, int32_t startValue,
                          int32_t stopValue)
{
    if (stopValue > startValue && value < lastValue)
        return lastValue;
    if (stopValue < startValue && value > lastValue)
        return lastValue;
    return value;
}
