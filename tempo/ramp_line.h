// The interpolation rule followed along one ramp, whose positions mostly
// grow: the quotient and remainder of the last position are kept, and so is
// the share of the last distance between two values. A ramp's records mostly
// lie the same distance apart (every grid step, or the same few steps for a
// long while), so the next value within the same form mostly costs two
// additions, where each value alone would take two 64-bit divisions (calls
// into libgcc in the module's 32-bit code). It is asked for every record, so
// its common path is inline. Every value is InterpolateTempoValue's for the
// same position (tempo/ramp_rules.h), which is this line asked once.
#pragma once

#include <stdint.h>

// Held to 0..regionLength, a position fits in 32 bits, and so do the span's
// magnitude (two 32-bit values lie less than 2^32 apart), the quotient, which
// is at most the span, and the remainders, which lie below the length.
struct RampLine {
    int32_t startValue;
    int32_t regionLength;
    bool falling;             // the stop value lies below the start value
    uint32_t spanMagnitude;   // |stopValue - startValue|
    int32_t formLimit;        // the last position of the current form; -1 before the first
    uint32_t formSpan;        // spanMagnitude / the form's step
    int32_t formStep;         // 1, 100 or 1000
    int32_t position;         // the last position, held to 0..regionLength
    uint32_t quotient;        // formSpan x position / regionLength
    uint32_t remainder;       // and what is left of it
    int32_t shareDistance;    // the last distance advanced by within the form, or 0
    uint32_t shareQuotient;   // formSpan x shareDistance / regionLength
    uint32_t shareRemainder;  // and what is left of it
};

void BeginRampLine(RampLine* line, int32_t startValue, int32_t stopValue, int32_t regionLength);

// Starts the line afresh at `position`, in the form that the position takes.
void EnterRampForm(RampLine* line, int32_t position);

// Works out the share of `distance` ticks within the current form.
void ShareRampDistance(RampLine* line, int32_t distance);

// From the last position to a later one of the same form, the quotient grows
// by the distance's share, with its remainder added to the last one. Both
// remainders lie below the length, so their sum fits in 32 bits.
inline void AdvanceRampLine(RampLine* line, int32_t position)
{
    const int32_t distance = position - line->position;
    line->position = position;
    if (distance != line->shareDistance)
        ShareRampDistance(line, distance);
    const uint32_t length = static_cast<uint32_t>(line->regionLength);
    line->quotient += line->shareQuotient;
    const uint32_t remainder = line->remainder + line->shareRemainder;
    if (remainder >= length) {
        line->remainder = remainder - length;
        ++line->quotient;
    } else {
        line->remainder = remainder;
    }
}

// The ramp's position is held to the measured length, 0 to regionLength. The
// walk can pass the length only when the host's answers contradict each other
// (a measure that was measured at one duration and walked at another, or a
// start measure of duration 0), and beyond the length the line would run past
// the stop tempo, for large positions past 32 bits; held, such a point takes
// the value of the ramp's end. With the position held, every value lies
// between the start and the stop value.
//
// A region measured at 0 ticks or less while it still has grid points (its
// positions contradict its measures' durations) has no length to interpolate
// over: its points keep the start value, and the final record then sets the
// tempo that the after-selection action asks for.
//
// Positions that go back (only a walk over negative durations does that) or
// change the form start the line afresh.
inline int32_t RampLineValue(RampLine* line, int64_t rampPosition)
{
    if (line->regionLength <= 0)
        return line->startValue;
    int32_t position = line->regionLength;
    if (rampPosition < 0)
        position = 0;
    else if (rampPosition < line->regionLength)
        position = static_cast<int32_t>(rampPosition);
    if (position < line->position || position > line->formLimit)
        EnterRampForm(line, position);
    else if (position > line->position)
        AdvanceRampLine(line, position);
    const int64_t offset = int64_t{line->quotient} * line->formStep;
    return static_cast<int32_t>(line->startValue + (line->falling ? -offset : offset));
}
