#include "tempo/record_access.h"
#include "tempo/region_tempo.h"
#include "tempo/region_walk.h"
#include "tempo/saturate.h"

namespace {

// Counts the measure's records by existence alone (no buffer), from incidence
// 0 up to the first that fails to load; the size is set once, before the
// first load. The key stays on the measure for the deletion. A count stops at
// LAST_INCIDENCE + 1: a 16-bit key cannot reach further.
int32_t CountMeasureRecords(int16_t measure, RecordKey* key, uint32_t* size)
{
    key->measure = measure;
    key->incidence = 0;
    *size = TEMPO_RECORD_SIZE;
    int32_t count = 0;
    while (count <= LAST_INCIDENCE) {
        key->incidence = static_cast<int16_t>(count);
        if (!LoadTempoRecord(key, nullptr, size))
            break;
        ++count;
    }
    return count;
}

// Deletes the inside records among the first `count`, from the highest
// incidence down: deleting a record keeps the numbers of those below it, so
// the records not yet visited stay where the count found them. A failed load
// ends the work on the measure; the lower incidences stay unvisited.
int32_t DeleteInsideRecords(int16_t measure, int32_t count, RecordKey* key,
                            uint32_t* size, const SelectionRegion* region)
{
    int32_t deleted = 0;
    for (int32_t incidence = count - 1; incidence >= 0; --incidence) {
        key->incidence = static_cast<int16_t>(incidence);
        *size = TEMPO_RECORD_SIZE;
        TempoChangeRecord record = {};
        if (!LoadTempoRecord(key, &record, size))
            break;
        if (IsInsideRegion(measure, &record.position, region)) {
            DeleteTempoRecord(key);
            ++deleted;
        }
    }
    return deleted;
}

}  // namespace

// The count saturates at 32767: a region can hold far more records than a
// 16-bit count can say, and a wrapped count would report a negative number of
// deletions.
int16_t RemoveRegionTempoData(const SelectionRegion* region)
{
    int16_t removed = 0;
    MeasureWalk walk = BeginMeasureWalk(region);
    int16_t measure;
    while (NextWalkMeasure(&walk, &measure)) {
        RecordKey key;
        uint32_t size;
        const int32_t count = CountMeasureRecords(measure, &key, &size);
        if (count <= 0)
            continue;
        removed = SaturateCount(removed + DeleteInsideRecords(measure, count, &key, &size, region));
    }
    return removed;
}
