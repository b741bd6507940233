#include "tempo/tempo_ramp.h"

// NOT BUILT YET: comes with the tempo engine.
void BuildTempoRamp(const TempoSettings*, const SelectionRegion*)
{
}
