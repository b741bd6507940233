// The region's length: every measure of the walk is asked for its duration,
// the end measure too, and the answers are summed as they come.
#include <cstdint>
#include <map>

#include "engine_fixture.h"
#include "tempo/region_tempo.h"

namespace {

constexpr int32_t kMax = INT32_MAX;
constexpr int32_t kMin = INT32_MIN;

struct LengthCase {
    const char* name;
    int16_t startMeasure;
    int32_t startPosition;
    int16_t endMeasure;
    int32_t endPosition;
    std::map<int16_t, int32_t> durations;  // measures that are not 4096 long
    int32_t expected;
};

const LengthCase kLengthCases[] = {
    {"one measure to its end", 1, 1000, 1, END_OF_MEASURE, {}, 4096 - 1000},
    {"one measure to a position", 1, 1000, 1, 2047, {}, 2047 + 1 - 1000},
    {"one measure to a position, whatever the duration", 1, 1000, 1, 2047, {{1, 12345}},
     1048},
    {"one measure to a position, duration 0", 1, 1000, 1, 2047, {{1, 0}}, 1048},
    {"four measures of 4/4", 1, 0, 4, END_OF_MEASURE, {}, 16384},
    {"from 100 to 1000 of the next measure", 1, 100, 2, 1000, {}, 4997},
    {"a middle measure of duration 0 adds nothing", 1, 0, 3, END_OF_MEASURE, {{2, 0}}, 8192},
    {"a start measure of duration 0 takes off the start", 1, 300, 2, END_OF_MEASURE,
     {{1, 0}}, 4096 - 300},
    {"an end measure of duration 0 still ends at its position", 1, 0, 2, 99, {{2, 0}},
     4096 + 100},
    {"a 3072-tick end measure", 1, 0, 2, END_OF_MEASURE, {{2, 3072}}, 7168},
    {"start after end: no measures", 4, 0, 1, END_OF_MEASURE, {}, 0},
    {"negative measure numbers", -3, 0, -1, END_OF_MEASURE, {}, 3 * 4096},
    {"the last tick but one as the end", 1, 0, 1, 0x7FFFFFFE, {}, kMax},
    {"past 2^31 saturates high", 1, 0, 2, END_OF_MEASURE, {{1, kMax}, {2, kMax}}, kMax},
    {"a start at INT32_MIN saturates high", 1, kMin, 1, END_OF_MEASURE, {{1, kMax}}, kMax},
    {"below -2^31 saturates low", 1, 0, 2, END_OF_MEASURE, {{1, kMin}, {2, kMin}}, kMin},
    {"a region ending at 32767", 32760, 0, 32767, END_OF_MEASURE, {}, 8 * 4096},
    {"every measure number", -32768, 0, 32767, END_OF_MEASURE, {}, 65536 * 4096},
};

using MeasureRegionLengthTest = EngineTest;

TEST_F(MeasureRegionLengthTest, SumsEveryMeasureOfTheWalk)
{
    for (const LengthCase& c : kLengthCases) {
        SCOPED_TRACE(c.name);
        document().Reset();
        for (const auto& [measure, duration] : c.durations)
            document().SetMeasureDuration(measure, duration);
        ClearHostCallLog();
        const SelectionRegion region =
            MakeSelectionRegion(c.startMeasure, c.startPosition, c.endMeasure, c.endPosition);

        EXPECT_EQ(MeasureRegionLength(&region), c.expected);

        // One duration query for each measure of the walk, in order, and no
        // other call.
        EXPECT_EQ(QueriedMeasures(), MeasureRange(c.startMeasure, c.endMeasure));
        EXPECT_EQ(HostCallLog().size(), QueriedMeasures().size());
    }
}

// What 32 bits would make of the sum: 32767 measures of 2^17 ticks pass 2^31,
// and a wrapped sum would come out negative.
TEST_F(MeasureRegionLengthTest, ALengthPastThirtyTwoBitsKeepsItsSign)
{
    document().SetAllMeasureDurations(1 << 17);
    const SelectionRegion region = MakeSelectionRegion(1, 0, 32767, END_OF_MEASURE);
    EXPECT_EQ(MeasureRegionLength(&region), kMax);
}

}  // namespace
