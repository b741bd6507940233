// The ramp over regions that the worked examples do not reach: lengths of 0
// and below, host answers that contradict each other, the last measure
// number, and positions, durations and lengths at the ends of 32 bits. Under
// UBSan every overflow or division by zero here would end the run.
#include <algorithm>
#include <functional>
#include <map>
#include <optional>

#include "engine_fixture.h"
#include "tempo/tempo_ramp.h"

namespace {

constexpr int32_t kQ60 = 67108;
constexpr int32_t kQ120 = 134217;
const Tempo kQuarter60{NOTE_QUARTER, 60, MODIFIER_PLAIN};
const Tempo kQuarter120{NOTE_QUARTER, 120, MODIFIER_PLAIN};

struct FinalPlace {
    int16_t measure;
    int32_t position;
    int32_t value;
};

using DurationHook = std::function<int32_t(int16_t measure, int32_t stored)>;

// Answers the first `measured` queries (those of the length) with `first`,
// every later one with the stored duration.
DurationHook MeasuredAs(int32_t first, int measured)
{
    auto queries = std::make_shared<int>(0);
    return [=](int16_t, int32_t stored) { return ++*queries <= measured ? first : stored; };
}

struct LimitCase {
    const char* name;
    int16_t afterAction;
    int16_t startMeasure;
    int32_t startPosition;
    int16_t endMeasure;
    int32_t endPosition;
    std::map<int16_t, int32_t> durations;
    DurationHook durationOf;
    std::optional<FinalPlace> finalRecord;  // none: the last record is a grid record
    int minimumGridRecords;
};

// Every case: no record outside the walk's measures but the final one, and
// every value between the start and the stop tempo.
const LimitCase kLimitCases[] = {
    {"length 0: a later measure ends before its start", AFTER_NONE, 1, 0, 2, -4097, {}, {},
     FinalPlace{2, -4097, kQ120}, 8},
    {"length 0: the host measured 0, then walked 4/4", AFTER_NONE, 1, 0, 2, END_OF_MEASURE, {},
     MeasuredAs(0, 2), FinalPlace{2, 4095, kQ120}, 16},
    {"negative length: measured at -4096 a measure", AFTER_INSERT_STOP_TEMPO, 1, 0, 2,
     END_OF_MEASURE, {}, MeasuredAs(-4096, 2), FinalPlace{3, 0, kQ120}, 16},
    {"walked twice as long as measured", AFTER_NONE, 1, 0, 4, END_OF_MEASURE,
     {{1, 8192}, {2, 8192}, {3, 8192}, {4, 8192}}, MeasuredAs(4096, 4),
     FinalPlace{4, 8191, kQ120}, 100},
    {"a start measure of duration 0 shortens the length", AFTER_NONE, 1, 1000, 2, 1500,
     {{1, 0}}, {}, FinalPlace{2, 1500, kQ120}, 3},
    {"ending at measure 32767, Insert Stop Tempo", AFTER_INSERT_STOP_TEMPO, 32764, 0, 32767,
     END_OF_MEASURE, {}, {}, std::nullopt, 57},
    {"ending at measure 32767, Insert Start Tempo", AFTER_INSERT_START_TEMPO, 32764, 0, 32767,
     END_OF_MEASURE, {}, {}, std::nullopt, 57},
    {"ending at a position of measure 32767, Insert Stop Tempo", AFTER_INSERT_STOP_TEMPO,
     32764, 0, 32767, 2047, {}, {}, FinalPlace{32767, 2048, kQ120}, 40},
    {"ending at measure 32767, None", AFTER_NONE, 32764, 0, 32767, END_OF_MEASURE, {}, {},
     FinalPlace{32767, 4095, kQ120}, 57},
    {"the top of the 32-bit positions", AFTER_INSERT_STOP_TEMPO, 1, 0x7FFF0000, 1, 0x7FFFFFFE,
     {{1, INT32_MAX}}, {}, FinalPlace{1, INT32_MAX, kQ120}, 100},
    {"the top of the 32-bit positions, None", AFTER_NONE, 1, 0x7FFF0000, 1, END_OF_MEASURE,
     {{1, INT32_MAX}}, {}, FinalPlace{1, INT32_MAX - 1, kQ120}, 100},
    {"a negative start position", AFTER_NONE, 1, -1024, 1, END_OF_MEASURE, {}, {},
     FinalPlace{1, 4095, kQ120}, 16},
    {"measured past 2^31, walked 4/4", AFTER_NONE, 1, 0, 8, END_OF_MEASURE, {},
     MeasuredAs(INT32_MAX, 8), FinalPlace{8, 4095, kQ120}, 60},
    {"an end measure of INT32_MIN ticks, None", AFTER_NONE, 1, 0, 2, END_OF_MEASURE,
     {{2, INT32_MIN}}, {}, FinalPlace{2, INT32_MIN, kQ120}, 8},
};

using RampLimitsTest = EngineTest;

TEST_F(RampLimitsTest, StaysInsideTheRegionAndBetweenTheTempi)
{
    const int32_t low = std::min(kQ60, kQ120);
    const int32_t high = std::max(kQ60, kQ120);
    for (const LimitCase& c : kLimitCases) {
        SCOPED_TRACE(c.name);
        document().Reset();
        ClearHostCallLog();
        for (const auto& [measure, duration] : c.durations)
            document().SetMeasureDuration(measure, duration);
        document().faults.durationOf = c.durationOf;
        const TempoSettings settings = MakeRampSettings(kQuarter60, kQuarter120, c.afterAction);
        const SelectionRegion region =
            MakeSelectionRegion(c.startMeasure, c.startPosition, c.endMeasure, c.endPosition);

        BuildTempoRamp(&settings, &region);

        std::vector<HostCall> creations = LoggedCreations();
        ASSERT_FALSE(creations.empty());
        if (c.finalRecord) {
            const HostCall& last = creations.back();
            EXPECT_EQ(last.key.measure, c.finalRecord->measure);
            EXPECT_EQ(last.record.position, c.finalRecord->position);
            EXPECT_EQ(last.record.tempoValue, c.finalRecord->value);
            creations.pop_back();
        }
        EXPECT_GE(creations.size(), static_cast<size_t>(c.minimumGridRecords));
        for (const HostCall& grid : creations) {
            EXPECT_GE(grid.key.measure, c.startMeasure) << DescribeHostCall(grid);
            EXPECT_LE(grid.key.measure, c.endMeasure) << DescribeHostCall(grid);
            EXPECT_GE(grid.record.tempoValue, low);
            EXPECT_LE(grid.record.tempoValue, high);
        }
    }
}

// With no length to interpolate over, the grid records keep the start tempo
// and the final record alone sets the stop tempo.
TEST_F(RampLimitsTest, ARegionOfLengthZeroHoldsTheStartTempo)
{
    const TempoSettings settings = MakeRampSettings(kQuarter60, kQuarter120, AFTER_NONE);
    const SelectionRegion region = MakeSelectionRegion(1, 0, 2, -4097);
    BuildTempoRamp(&settings, &region);

    const std::vector<HostCall> creations = LoggedCreations();
    ASSERT_EQ(creations.size(), 8u + 1u) << "every second grid point of measure 1, and the final";
    for (size_t i = 0; i + 1 < creations.size(); ++i)
        EXPECT_EQ(creations[i].record.tempoValue, kQ60) << i;
    EXPECT_EQ(creations.back().record.tempoValue, kQ120);
}

// Nothing follows measure 32767, and measure 32767 + 1 would wrap to the
// score's first measure, -32768: the insert actions write no final record
// there, and the ramp's own records end the region.
TEST_F(RampLimitsTest, NoRecordIsWrittenAfterMeasure32767)
{
    for (int16_t action : {AFTER_INSERT_STOP_TEMPO, AFTER_INSERT_START_TEMPO}) {
        SCOPED_TRACE(testing::Message() << "afterAction " << action);
        document().Reset();
        ClearHostCallLog();
        const TempoSettings settings = MakeRampSettings(kQuarter60, kQuarter120, action);
        const SelectionRegion region = MakeSelectionRegion(32764, 0, 32767, END_OF_MEASURE);
        BuildTempoRamp(&settings, &region);

        EXPECT_TRUE(document().TempoRecords(-32768).empty());
        const std::vector<HostCall> creations = LoggedCreations();
        ASSERT_EQ(creations.size(), 57u) << "the 57 grid records of the four-measure ramp";
        EXPECT_EQ(creations.back().key.measure, 32767);
        EXPECT_EQ(creations.back().record.position, 3840);
        EXPECT_EQ(creations.back().record.tempoValue, 133108);
        EXPECT_EQ(CountHostCalls(HOST_ORDINAL_GET_MEASURE_DURATION), 8u)
            << "no query for a measure after the last";
    }
}

// Middle measures of INT32_MIN ticks pull the walked length down by 2^31
// each, so in the last measure the distance to the last record is near
// -2^46; times a quarter at 600 (671088) that would pass 64 bits.
TEST_F(RampLimitsTest, AFarDistanceDoesNotOverflowTheSpacing)
{
    document().faults.durationOf = [](int16_t measure, int32_t stored) {
        return measure == 1 || measure == 32767 ? stored : INT32_MIN;
    };
    const TempoSettings settings = MakeRampSettings(
        {NOTE_QUARTER, 600, MODIFIER_PLAIN}, {NOTE_QUARTER, 300, MODIFIER_PLAIN}, AFTER_NONE);
    const SelectionRegion region = MakeSelectionRegion(1, 0, 32767, END_OF_MEASURE);
    BuildTempoRamp(&settings, &region);

    // Measure 1 writes every grid point; in measure 32767 the distance is
    // negative, so the spacing lets nothing through, and the final record
    // ends the ramp.
    const std::vector<HostCall> creations = LoggedCreations();
    ASSERT_EQ(creations.size(), 16u + 1u);
    EXPECT_EQ(creations[15].key.measure, 1);
    EXPECT_EQ(creations.back().key.measure, 32767);
    EXPECT_EQ(creations.back().record.position, 4095);
}

// Every measure number, a slow ramp: the walk goes from -32768 through 32767
// and ends, and the values rise all the way.
TEST_F(RampLimitsTest, TheWholeRangeOfMeasuresIsWalkedOnce)
{
    const TempoSettings settings = MakeRampSettings(
        {NOTE_16TH, 20, MODIFIER_PLAIN}, {NOTE_16TH, 40, MODIFIER_PLAIN}, AFTER_NONE);
    const SelectionRegion region = MakeSelectionRegion(-32768, 0, 32767, END_OF_MEASURE);
    BuildTempoRamp(&settings, &region);

    const std::vector<int16_t> queried = QueriedMeasures();
    ASSERT_EQ(queried.size(), 2u * 65536u + 1u);
    EXPECT_EQ(queried.front(), -32768);
    EXPECT_EQ(queried[65535], 32767);
    EXPECT_EQ(queried[65536], -32768);
    EXPECT_EQ(queried.back(), 32767);

    const std::vector<HostCall> creations = LoggedCreations();
    ASSERT_GT(creations.size(), 65536u);
    for (size_t i = 1; i + 1 < creations.size(); ++i)
        ASSERT_GE(creations[i].record.tempoValue, creations[i - 1].record.tempoValue) << i;
    EXPECT_EQ(creations.back().key.measure, 32767);
    EXPECT_EQ(creations.back().record.tempoValue, 11184);
}

}  // namespace
