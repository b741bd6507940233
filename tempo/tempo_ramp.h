// The ramp generator: clears the region's tempo data and writes a gradual
// tempo change through it, ending with one record chosen by afterAction.
#pragma once

#include "shell/host_interface.h"
#include "tempo/ramp_shape.h"
#include "tempo/tempo_settings.h"

// The plug-in's ramp: the tempo in a straight line by musical position.
void BuildTempoRamp(const TempoSettings* settings, const SelectionRegion* region);

// The same ramp along `shape` (RampShape): the same grid, spacing, direction
// hold, removal and final record; only the values between the two ends
// follow the shape. The plug-in itself builds none but the straight line, so
// its module leaves this out.
void BuildShapedTempoRamp(const TempoSettings* settings, const SelectionRegion* region,
                          int16_t shape);
