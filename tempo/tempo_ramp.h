// The ramp generator: clears the region's tempo data and writes a gradual
// tempo change through it, ending with one record chosen by afterAction.
#pragma once

#include "shell/host_interface.h"
#include "tempo/tempo_settings.h"

void BuildTempoRamp(const TempoSettings* settings, const SelectionRegion* region);
