#include "tempo/tempo_ramp.h"

#include "tempo/ramp_walk.h"

// The straight line is the plug-in's own ramp, call for call; so is a shape
// that no RampShape names.
void BuildShapedTempoRamp(const TempoSettings* settings, const SelectionRegion* region,
                          int16_t shape)
{
    if (!IsCurvedShape(shape)) {
        BuildTempoRamp(settings, region);
        return;
    }
    const int32_t startValue = StartHostTempo(settings);
    const int32_t stopValue = StopHostTempo(settings);
    RampCurve curve;
    BeginRampCurve(&curve, shape, startValue, stopValue, MeasureRegionLength(region));
    LayTempoRamp(&curve, startValue, stopValue, settings->afterAction, region);
}
