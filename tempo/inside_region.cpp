#include "tempo/region_tempo.h"

// Both bounds are inclusive. Only the start and the end measure cut the
// positions: a record of a measure between them is inside wherever it sits,
// even before the measure's first tick or past its last. The callers pass
// only measures of the region's walk, so the measure range is not checked.
int16_t IsInsideRegion(int16_t measure, const int32_t* position,
                       const SelectionRegion* region)
{
    if (measure == region->startMeasure && *position < region->startPosition)
        return 0;
    if (measure == region->endMeasure && *position > region->endPosition)
        return 0;
    return 1;
}
