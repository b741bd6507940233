#include "tempo/record_access.h"
#include "tempo/region_tempo.h"
#include "tempo/region_walk.h"
#include "tempo/saturate.h"

// Every measure of the walk is asked for its duration, the end measure too,
// and every answer is added as it comes, 0 included: in the start measure a
// duration of 0 takes startPosition off the total. The result is the one
// length the ramp interpolates over.
//
// The sum is formed in 64 bits: 65536 measures of up to 2^31 ticks, or one
// measure from a negative start to a far end, pass 32 bits. A total that does
// not fit is saturated rather than wrapped: a wrapped length could come out as
// 0 or with the wrong sign and turn the ramp around, a saturated one keeps the
// ramp's direction over its first 2^31 ticks.
int32_t MeasureRegionLength(const SelectionRegion* region)
{
    int64_t total = 0;
    MeasureWalk walk = BeginMeasureWalk(region);
    int16_t measure;
    while (NextWalkMeasure(&walk, &measure)) {
        const int32_t duration = QueryMeasureDuration(measure);
        const int64_t start = MeasureFirstPosition(region, measure);
        const int64_t limit = MeasureLimitPosition(region, measure, duration);
        total += limit - start;
    }
    return SaturateToInt32(total);
}
