#include "tempo/region_tempo.h"

// NOT BUILT YET: comes with the tempo engine.
int16_t RemoveRegionTempoData(const SelectionRegion*)
{
    return 0;
}
