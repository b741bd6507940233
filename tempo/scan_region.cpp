#include "tempo/record_access.h"
#include "tempo/region_tempo.h"
#include "tempo/region_walk.h"
#include "shell/module_settings.h"

namespace {

// Loads the measure's records in incidence order until one lies inside the
// region or a load fails; the records after an inside one are not loaded.
bool MeasureHoldsInsideRecord(int16_t measure, const SelectionRegion* region)
{
    RecordKey key;
    key.measure = measure;
    key.incidence = 0;
    uint32_t size = TEMPO_RECORD_SIZE;
    for (int32_t incidence = 0; incidence <= LAST_INCIDENCE; ++incidence) {
        key.incidence = static_cast<int16_t>(incidence);
        TempoChangeRecord record = {};
        if (!LoadTempoRecord(&key, &record, &size))
            return false;
        if (IsInsideRegion(measure, &record.position, region))
            return true;
    }
    return false;
}

}  // namespace

// The walk runs to the end measure also after a find, and the flag, once set,
// stays 1.
void ScanRegionForTempoData(const SelectionRegion* region)
{
    moduleSettings.regionHasTempo = 0;
    MeasureWalk walk = BeginMeasureWalk(region);
    int16_t measure;
    while (NextWalkMeasure(&walk, &measure)) {
        if (MeasureHoldsInsideRecord(measure, region))
            moduleSettings.regionHasTempo = 1;
    }
}
