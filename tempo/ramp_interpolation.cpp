#include "tempo/ramp_line.h"
#include "tempo/ramp_rules.h"

namespace {

// Up to FINE_FORM_LIMIT ticks into the ramp the values follow the straight
// line but for the truncation; up to MEDIUM_FORM_LIMIT they move in steps of
// MEDIUM_STEP, beyond it in steps of COARSE_STEP.
constexpr int32_t FINE_FORM_LIMIT = 15000;
constexpr int32_t MEDIUM_FORM_LIMIT = 200000;
constexpr uint32_t MEDIUM_STEP = 100;
constexpr uint32_t COARSE_STEP = 1000;

}  // namespace

// Each form is evaluated left to right, every division truncating toward
// zero: span / step x position / length x step. With a position of 0 or
// more and a positive length, truncating toward zero gives the quotient of
// the magnitudes with the span's sign, so a ritardando's values mirror the
// matching accelerando's. The line keeps the magnitudes and the sign apart.
void EnterRampForm(RampLine* line, int32_t position)
{
    if (position <= FINE_FORM_LIMIT) {
        line->formLimit = FINE_FORM_LIMIT;
        line->formSpan = line->spanMagnitude;
        line->formStep = 1;
    } else if (position <= MEDIUM_FORM_LIMIT) {
        line->formLimit = MEDIUM_FORM_LIMIT;
        line->formSpan = line->spanMagnitude / MEDIUM_STEP;
        line->formStep = MEDIUM_STEP;
    } else {
        line->formLimit = INT32_MAX;
        line->formSpan = line->spanMagnitude / COARSE_STEP;
        line->formStep = COARSE_STEP;
    }
    const uint64_t length = static_cast<uint32_t>(line->regionLength);
    const uint64_t share = uint64_t{line->formSpan} * static_cast<uint32_t>(position);
    line->quotient = static_cast<uint32_t>(share / length);
    line->remainder = static_cast<uint32_t>(share % length);
    line->position = position;
    line->shareDistance = 0;
}

// formSpan x distance / regionLength: one division, of 32 bits for every ramp
// of valid tempi over a few grid steps; a 64-bit one is left for the rest.
// The distance is at most the length, so the quotient is at most the span.
void ShareRampDistance(RampLine* line, int32_t distance)
{
    const uint32_t length = static_cast<uint32_t>(line->regionLength);
    const uint64_t share = uint64_t{line->formSpan} * static_cast<uint32_t>(distance);
    if (share <= UINT32_MAX) {
        line->shareQuotient = static_cast<uint32_t>(share) / length;
        line->shareRemainder = static_cast<uint32_t>(share) % length;
    } else {
        line->shareQuotient = static_cast<uint32_t>(share / length);
        line->shareRemainder = static_cast<uint32_t>(share % length);
    }
    line->shareDistance = distance;
}

void BeginRampLine(RampLine* line, int32_t startValue, int32_t stopValue, int32_t regionLength)
{
    const int64_t span = int64_t{stopValue} - startValue;
    line->startValue = startValue;
    line->regionLength = regionLength;
    line->falling = span < 0;
    line->spanMagnitude = static_cast<uint32_t>(span < 0 ? -span : span);
    line->formLimit = -1;  // no form entered yet
    line->formSpan = 0;
    line->formStep = 1;
    line->position = 0;
    line->quotient = 0;
    line->remainder = 0;
    line->shareDistance = 0;
    line->shareQuotient = 0;
    line->shareRemainder = 0;
}

int32_t InterpolateTempoValue(int32_t startValue, int32_t stopValue,
                              int64_t rampPosition, int32_t regionLength)
{
    RampLine line;
    BeginRampLine(&line, startValue, stopValue, regionLength);
    return RampLineValue(&line, rampPosition);
}
