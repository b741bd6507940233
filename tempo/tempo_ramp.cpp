#include "tempo/tempo_ramp.h"

#include "tempo/ramp_walk.h"

// The plug-in's ramp: the straight line, measured over the region before
// the region is cleared.
void BuildTempoRamp(const TempoSettings* settings, const SelectionRegion* region)
{
    const int32_t startValue = StartHostTempo(settings);
    const int32_t stopValue = StopHostTempo(settings);
    RampLine line;
    BeginRampLine(&line, startValue, stopValue, MeasureRegionLength(region));
    LayTempoRamp(&line, startValue, stopValue, settings->afterAction, region);
}
