#include "tempo/ramp_rules.h"
#include "tempo/record_access.h"
#include "tempo/region_walk.h"
#include "tempo/saturate.h"
#include "tempo/tempo_settings.h"

namespace {

FinalRecordPlace Place(int16_t measure, int64_t position, int32_t tempoValue)
{
    FinalRecordPlace place;
    place.written = true;
    place.measure = measure;
    place.position = SaturateToInt32(position);
    place.tempoValue = tempoValue;
    return place;
}

// The insert actions put their record on the first tick after the region,
// outside it, so that a later scan or removal over the same region leaves it.
//
// After measure 32767 there is no measure to hold it: endMeasure + 1 would
// wrap to -32768, the score's first measure. Nothing can follow the last
// measure, so a tempo for what follows would change no music; any other place
// (the last tick of the region, or the measure's end inside it) would put the
// record inside the region, where it would override the ramp's end and where
// the next scan and removal would count it as the region's own. So there is
// no final record then.
FinalRecordPlace PlaceAfterRegion(const SelectionRegion* region, int32_t tempoValue)
{
    if (region->endPosition != END_OF_MEASURE)
        return Place(region->endMeasure, int64_t{region->endPosition} + 1, tempoValue);
    if (region->endMeasure == LAST_MEASURE) {
        FinalRecordPlace none = {};
        return none;
    }
    return Place(static_cast<int16_t>(region->endMeasure + 1), 0, tempoValue);
}

// "None" puts the stop tempo on the region's last tick. A duration of
// INT32_MIN has no tick before it in 32 bits; the place saturates there.
FinalRecordPlace PlaceOnLastTick(const SelectionRegion* region, int32_t stopValue)
{
    if (region->endPosition != END_OF_MEASURE)
        return Place(region->endMeasure, region->endPosition, stopValue);
    const int32_t duration = QueryMeasureDuration(region->endMeasure);
    return Place(region->endMeasure, int64_t{duration} - 1, stopValue);
}

}  // namespace

// An afterAction other than the two insert actions counts as "None", the one
// that writes nothing past the region.
FinalRecordPlace PlaceFinalRecord(int16_t afterAction, const SelectionRegion* region,
                                  int32_t startValue, int32_t stopValue)
{
    if (afterAction == AFTER_INSERT_STOP_TEMPO)
        return PlaceAfterRegion(region, stopValue);
    if (afterAction == AFTER_INSERT_START_TEMPO)
        return PlaceAfterRegion(region, startValue);
    return PlaceOnLastTick(region, stopValue);
}
