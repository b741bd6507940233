// The ramp's grid rule as it reads, one grid point at a time: every point of
// every measure asks the spacing rule whether it is due. The engine's loop
// jumps from one due point to the next instead; the differential test runs
// both and requires the same host calls in the same order. Everything but
// the grid loop is the engine's own: only the loop is compared.
#pragma once

#include <cstdint>

#include "tempo/ramp_rules.h"
#include "tempo/record_access.h"
#include "tempo/region_tempo.h"
#include "tempo/region_walk.h"
#include "tempo/tempo_settings.h"

inline void BuildTempoRampPointByPoint(const TempoSettings* settings, const SelectionRegion* region)
{
    const std::int32_t startValue =
        NoteTempoToHostTempo(settings->startNoteValue, settings->startTempo, settings->startModifier);
    const std::int32_t stopValue =
        NoteTempoToHostTempo(settings->stopNoteValue, settings->stopTempo, settings->stopModifier);
    const std::int32_t regionLength = MeasureRegionLength(region);
    RemoveRegionTempoData(region);

    std::int64_t walkedLength = 0;
    std::int64_t lastRampPosition = 0;
    std::int32_t lastValue = 0;
    bool anyWritten = false;
    MeasureWalk walk = BeginMeasureWalk(region);
    std::int16_t measure;
    while (NextWalkMeasure(&walk, &measure)) {
        const std::int32_t duration = QueryMeasureDuration(measure);
        if (duration == 0)
            continue;
        const std::int32_t first = MeasureFirstPosition(region, measure);
        const std::int32_t limit = MeasureLimitPosition(region, measure, duration);
        for (std::int64_t gridPoint = first; gridPoint < limit; gridPoint += RAMP_GRID_STEP) {
            const std::int64_t rampPosition = walkedLength + (gridPoint - first);
            const bool due = (walkedLength == 0 && gridPoint == first) ||
                             IsSpacingPassed(rampPosition - lastRampPosition, lastValue);
            if (!due)
                continue;
            std::int32_t value = InterpolateTempoValue(startValue, stopValue, rampPosition, regionLength);
            if (anyWritten)
                value = HoldRampDirection(value, lastValue, startValue, stopValue);
            WriteTempoChange(measure, static_cast<std::int32_t>(gridPoint), value);
            lastRampPosition = rampPosition;
            lastValue = value;
            anyWritten = true;
        }
        walkedLength += std::int64_t{limit} - first;
    }

    const FinalRecordPlace last = PlaceFinalRecord(settings->afterAction, region, startValue, stopValue);
    if (last.written)
        WriteTempoChange(last.measure, last.position, last.tempoValue);
}
