#include "tempo/region_tempo.h"
#include "tempo/tempo_settings.h"

// NOT BUILT YET: the region scan comes with the tempo engine. Until then no
// region counts as holding tempo data.
void ScanRegionForTempoData(const SelectionRegion*)
{
    moduleSettings.regionHasTempo = 0;
}
