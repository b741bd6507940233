// The ramp's walk: the grid of every measure of the region, the spacing rule
// between records, and the final record, along a curve that gives each
// record's value. The plug-in's straight line (RampLine) and the curved
// shapes (RampCurve) walk the same way; the walk is written once, for either
// curve, so that the straight line's values stay inline in its loop.
#pragma once

#include "tempo/ramp_curve.h"
#include "tempo/ramp_line.h"
#include "tempo/ramp_rules.h"
#include "tempo/record_access.h"
#include "tempo/region_tempo.h"
#include "tempo/region_walk.h"
#include "tempo/tempo_settings.h"

inline int32_t ValueOnRamp(RampLine* line, int64_t rampPosition)
{
    return RampLineValue(line, rampPosition);
}

inline int32_t ValueOnRamp(RampCurve* curve, int64_t rampPosition)
{
    return RampCurveValue(curve, rampPosition);
}

// The working values of one run. Lengths and positions along the ramp are 64
// bits wide: the walk adds up to 65536 measures of up to 2^32 ticks each.
template <typename Curve>
struct RampWalk {
    int32_t startValue;
    int32_t stopValue;
    Curve* curve;              // the values from startValue to stopValue
    int64_t walkedLength;      // summed lengths of the measures walked so far
    int64_t lastRampPosition;  // of the last record written
    int32_t lastValue;         // of the last record written
    bool anyWritten;           // whether the walk has written a record yet
    // For a positive last value, its spacing distance once it was needed,
    // else 0; and the last such distance worked out, which lies near the
    // next one.
    int32_t dueDistance;
    int32_t nearDistance;
};

// Writes the grid record at `gridPoint`, `rampPosition` ticks into the ramp.
// A record that the host refuses still counts as written.
template <typename Curve>
void WriteGridRecord(RampWalk<Curve>* ramp, int16_t measure, int64_t gridPoint,
                     int64_t rampPosition)
{
    int32_t value = ValueOnRamp(ramp->curve, rampPosition);
    if (ramp->anyWritten)
        value = HoldRampDirection(value, ramp->lastValue, ramp->startValue, ramp->stopValue);
    WriteTempoChange(measure, static_cast<int32_t>(gridPoint), value);
    ramp->lastRampPosition = rampPosition;
    ramp->lastValue = value;
    ramp->anyWritten = true;
    ramp->dueDistance = 0;
}

// The first grid point from `gridPoint` on that the spacing rule lets
// through; past the measure's grid when none does. A slow ramp writes about
// one point in eleven, so the points between are not visited one by one.
// Within a measure the distance from the last record grows by a grid step
// with every point. For a positive last value the rule passes from its
// spacing distance on, and the first point at or past it is due; a fast ramp
// passes at the next point, which one product shows. A last value of 0 never
// passes; a negative one passes only at negative distances, which only
// shrink, so once it fails it fails to the measure's end. Grid points that
// are skipped are exactly those the rule refuses.
template <typename Curve>
int64_t NextDueGridPoint(RampWalk<Curve>* ramp, int64_t gridPoint, int64_t rampPosition,
                         int32_t limitPosition)
{
    const int64_t distance = rampPosition - ramp->lastRampPosition;
    if (ramp->lastValue <= 0)
        return IsSpacingPassed(distance, ramp->lastValue) ? gridPoint : limitPosition;
    if (ramp->dueDistance == 0) {
        if (distance >= 0 && distance < EXACT_DISTANCE_LIMIT &&
            ReachesSpacing(static_cast<uint32_t>(distance), static_cast<uint32_t>(ramp->lastValue)))
            return gridPoint;
        ramp->dueDistance = SpacingDistanceNear(ramp->nearDistance, ramp->lastValue);
        ramp->nearDistance = ramp->dueDistance;
    }
    const int64_t shortBy = ramp->dueDistance - distance;
    if (shortBy <= 0)
        return gridPoint;
    return gridPoint + (shortBy + RAMP_GRID_STEP - 1) / RAMP_GRID_STEP * RAMP_GRID_STEP;
}

// The grid is anchored at the measure's first position. Grid points are
// counted in 64 bits, since the step past the last one can pass 2^31 - 1;
// every point that is written lies below the 32-bit limit. The ramp's first
// grid point (at walked length 0, the measure's first position) is always
// written; its ramp position is 0, so it takes the start value. Every other
// point waits until the spacing rule lets it through.
template <typename Curve>
void WriteMeasureGrid(RampWalk<Curve>* ramp, int16_t measure, int32_t firstPosition,
                      int32_t limitPosition)
{
    const int64_t offset = ramp->walkedLength - firstPosition;  // ramp position less grid point
    const bool firstOfRamp = ramp->walkedLength == 0;
    for (int64_t gridPoint = firstPosition; gridPoint < limitPosition;
         gridPoint += RAMP_GRID_STEP) {
        if (!(firstOfRamp && gridPoint == firstPosition)) {
            gridPoint = NextDueGridPoint(ramp, gridPoint, offset + gridPoint, limitPosition);
            if (gridPoint >= limitPosition)
                break;
        }
        WriteGridRecord(ramp, measure, gridPoint, offset + gridPoint);
    }
}

// A measure of duration 0 gets no grid point and adds nothing to the walked
// length: the ramp goes on in the next measure as if it were not there.
template <typename Curve>
void WalkRampMeasures(RampWalk<Curve>* ramp, const SelectionRegion* region)
{
    MeasureWalk walk = BeginMeasureWalk(region);
    int16_t measure;
    while (NextWalkMeasure(&walk, &measure)) {
        const int32_t duration = QueryMeasureDuration(measure);
        if (duration == 0)
            continue;
        const int32_t firstPosition = MeasureFirstPosition(region, measure);
        const int32_t limitPosition = MeasureLimitPosition(region, measure, duration);
        WriteMeasureGrid(ramp, measure, firstPosition, limitPosition);
        ramp->walkedLength += int64_t{limitPosition} - firstPosition;
    }
}

// Clears the region's tempo data, then writes the ramp's records along
// `curve`, begun over the region's measured length, measure by measure and
// the final record last, even when the walk wrote nothing. The removal's
// count and the host's answers to the creations are not used.
template <typename Curve>
void LayTempoRamp(Curve* curve, int32_t startValue, int32_t stopValue, int16_t afterAction,
                  const SelectionRegion* region)
{
    RemoveRegionTempoData(region);

    RampWalk<Curve> ramp;
    ramp.startValue = startValue;
    ramp.stopValue = stopValue;
    ramp.curve = curve;
    ramp.walkedLength = 0;
    ramp.lastRampPosition = 0;
    ramp.lastValue = 0;
    ramp.anyWritten = false;
    ramp.dueDistance = 0;
    ramp.nearDistance = 0;
    WalkRampMeasures(&ramp, region);

    const FinalRecordPlace last = PlaceFinalRecord(afterAction, region, startValue, stopValue);
    if (last.written)
        WriteTempoChange(last.measure, last.position, last.tempoValue);
}

// The host tempo values of the settings' start and stop tempo.
inline int32_t StartHostTempo(const TempoSettings* settings)
{
    return NoteTempoToHostTempo(settings->startNoteValue, settings->startTempo,
                                settings->startModifier);
}

inline int32_t StopHostTempo(const TempoSettings* settings)
{
    return NoteTempoToHostTempo(settings->stopNoteValue, settings->stopTempo,
                                settings->stopModifier);
}
