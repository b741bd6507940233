/*
 * Works out the tempo records that a ramp over a region should leave. ExpectedRamp converts both
 * tempi to host values, sums the region's ticks, then walks the same measures again and
 * interpolates a value at each record that falls due. FirstOf and LimitOf give both passes their
 * bounds, so that the distance walked and the total length are counted alike.
 */
#include "tests/windows/end_to_end/expected_ramp.h"

namespace {

constexpr int64_t GRID = 256;
constexpr int64_t SPACING = 20000;
constexpr int64_t FINE_LIMIT = 15000;
constexpr int64_t MIDDLE_LIMIT = 200000;

// Past each limit the division comes first, so the result is a multiple of 100 or 1000. With span
// 67108, position 16000 and length 32000, 671 * 16000 / 32000 gives 335, hence 33500 and not
// 33554.
int64_t Offset(int64_t span, int64_t position, int64_t length)
{
    if (position <= FINE_LIMIT)
        return span * position / length;
    if (position <= MIDDLE_LIMIT)
        return span / 100 * position / length * 100;
    return span / 1000 * position / length * 1000;
}

int32_t LimitOf(const SelectionRegion& region, int16_t measure, int32_t duration)
{
    // The region's end is inclusive and the limit is not: an end at 511 gives 512.
    if (measure == region.endMeasure && region.endPosition != END_OF_MEASURE)
        return region.endPosition + 1;
    return duration;
}

int32_t FirstOf(const SelectionRegion& region, int16_t measure)
{
    return measure == region.startMeasure ? region.startPosition : 0;
}

}  // namespace

int32_t ExpectedHostTempo(int16_t noteValue, bool dotted, int16_t bpm)
{
    int64_t ticks = int64_t{256} << noteValue;
    if (dotted)
        ticks = ticks * 3 / 2;
    // The product needs 64 bits: a dotted whole note at 120 reaches 3019898880 before the division
    // by 60. A plain quarter at 60 gives 67108.
    return static_cast<int32_t>(ticks * 4096 * bpm / 60 * 16 / 1000);
}

std::vector<ExpectedRecord> ExpectedRamp(const RampRequest& request, const SelectionRegion& region,
                                         const std::function<int32_t(int16_t)>& duration)
{
    const int32_t start = ExpectedHostTempo(request.startNoteValue, request.startDotted,
                                            request.startBpm);
    const int32_t stop = ExpectedHostTempo(request.stopNoteValue, request.stopDotted,
                                           request.stopBpm);
    int64_t length = 0;
    // A 16-bit counter could never pass an endMeasure of 32767.
    for (int32_t m = region.startMeasure; m <= region.endMeasure; ++m) {
        const auto measure = static_cast<int16_t>(m);
        length += LimitOf(region, measure, duration(measure)) - FirstOf(region, measure);
    }

    std::vector<ExpectedRecord> records;
    int64_t walked = 0;
    int64_t lastPosition = 0;
    int64_t lastValue = 0;
    for (int32_t m = region.startMeasure; m <= region.endMeasure; ++m) {
        const auto measure = static_cast<int16_t>(m);
        const int32_t ticks = duration(measure);
        if (ticks == 0)
            continue;
        const int32_t first = FirstOf(region, measure);
        const int32_t limit = LimitOf(region, measure, ticks);
        // The grid starts afresh in each measure, whatever remainder the previous one left.
        for (int64_t p = first; p < limit; p += GRID) {
            const int64_t at = walked + p - first;
            // The first point needs its own condition, since lastValue is still 0. After a value
            // of 67108, 256 ticks give 16777 and 512 give 33554, so the next record comes at 512.
            const bool due = (walked == 0 && p == first) || (at - lastPosition) * lastValue / 1024 > SPACING;
            if (!due)
                continue;
            const auto value = static_cast<int32_t>(start + Offset(stop - start, at, length));
            records.push_back({measure, static_cast<int32_t>(p), value});
            lastPosition = at;
            lastValue = value;
        }
        walked += limit - first;
    }

    const bool toTheEnd = region.endPosition == END_OF_MEASURE;
    const int32_t finalValue = request.afterAction == 2 ? start : stop;
    // Action 0 puts the stop tempo on the region's last tick, even if the grid has just written
    // there. Other actions write on the first tick after the region.
    if (request.afterAction == 0) {
        const int32_t position =
            toTheEnd ? duration(region.endMeasure) - 1 : region.endPosition;
        records.push_back({region.endMeasure, position, stop});
    } else if (toTheEnd) {
        records.push_back({static_cast<int16_t>(region.endMeasure + 1), 0, finalValue});
    } else {
        records.push_back({region.endMeasure, region.endPosition + 1, finalValue});
    }
    return records;
}
