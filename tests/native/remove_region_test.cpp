// The removal: each measure's records are counted by existence, then loaded
// from the highest incidence down and deleted when inside, so that the
// records not yet visited keep their numbers.
#include "engine_fixture.h"
#include "tempo/region_tempo.h"

namespace {

using RemoveRegionTest = EngineTest;

using Lines = std::vector<std::string>;

std::vector<int32_t> Positions(int16_t measure)
{
    std::vector<int32_t> positions;
    for (const TempoChangeRecord& record : CurrentDocument().TempoRecords(measure))
        positions.push_back(record.position);
    return positions;
}

// The start measure (not also the end measure) holds records at 0, 256, 512
// and 768, and the region starts at 300.
TEST_F(RemoveRegionTest, CountsThenDeletesFromTheTopDown)
{
    for (int32_t position : {0, 256, 512, 768})
        document().AddTempoRecord(1, position);
    const SelectionRegion region = MakeSelectionRegion(1, 300, 2, END_OF_MEASURE);

    EXPECT_EQ(RemoveRegionTempoData(&region), 2);

    EXPECT_EQ(DescribedLog(), (Lines{
                                  // counting, by existence only
                                  "load (1, 0) null -> 1",
                                  "load (1, 1) null -> 1",
                                  "load (1, 2) null -> 1",
                                  "load (1, 3) null -> 1",
                                  "load (1, 4) null -> 0",
                                  // deletion, from the top
                                  "load (1, 3) -> 1",
                                  "delete (1, 3) -> 1",
                                  "load (1, 2) -> 1",
                                  "delete (1, 2) -> 1",
                                  "load (1, 1) -> 1",
                                  "load (1, 0) -> 1",
                                  // a measure without records: one load
                                  "load (2, 0) null -> 0",
                              }));
    for (const HostCall& call : HostCallLog()) {
        if (call.ordinal == HOST_ORDINAL_LOAD_RECORD) {
            EXPECT_EQ(call.size, TEMPO_RECORD_SIZE) << DescribeHostCall(call);
        }
    }
    EXPECT_EQ(Positions(1), (std::vector<int32_t>{0, 256}));
}

TEST_F(RemoveRegionTest, StartAfterEndMakesNoCall)
{
    document().AddTempoRecord(2, 0);
    const SelectionRegion region = MakeSelectionRegion(3, 0, 1, END_OF_MEASURE);
    EXPECT_EQ(RemoveRegionTempoData(&region), 0);
    EXPECT_TRUE(HostCallLog().empty());
    EXPECT_EQ(document().TempoRecordCount(), 1u);
}

// Exactly the inside records go, wherever they sit in a middle measure; the
// records just outside the bounds stay.
TEST_F(RemoveRegionTest, DeletesExactlyTheInsideRecords)
{
    const int32_t startMeasure[] = {299, 300, 4095};
    const int32_t middleMeasure[] = {INT32_MIN, -1, 0, 4096, INT32_MAX};
    const int32_t endMeasure[] = {0, 2047, 2048, INT32_MAX};
    for (int32_t position : startMeasure)
        document().AddTempoRecord(2, position);
    for (int32_t position : middleMeasure)
        document().AddTempoRecord(3, position);
    for (int32_t position : endMeasure)
        document().AddTempoRecord(4, position);
    document().AddTempoRecord(1, 4095);
    document().AddTempoRecord(5, 0);
    const SelectionRegion region = MakeSelectionRegion(2, 300, 4, 2047);

    EXPECT_EQ(RemoveRegionTempoData(&region), 2 + 5 + 2);

    EXPECT_EQ(Positions(1), (std::vector<int32_t>{4095}));
    EXPECT_EQ(Positions(2), (std::vector<int32_t>{299}));
    EXPECT_TRUE(Positions(3).empty());
    EXPECT_EQ(Positions(4), (std::vector<int32_t>{2048, INT32_MAX}));
    EXPECT_EQ(Positions(5), (std::vector<int32_t>{0}));
}

// A failed load while deleting ends the work on the measure: the records
// below it are not visited.
TEST_F(RemoveRegionTest, AFailedLoadWhileDeletingLeavesTheLowerRecords)
{
    for (int32_t position : {0, 256, 512, 768})
        document().AddTempoRecord(3, position);
    document().faults.failingLoads = {{3, 2, true}};
    const SelectionRegion region = MakeSelectionRegion(2, 0, 4, END_OF_MEASURE);

    EXPECT_EQ(RemoveRegionTempoData(&region), 1);

    EXPECT_EQ(Positions(3), (std::vector<int32_t>{0, 256, 512}));
    EXPECT_EQ(CountHostCalls(HOST_ORDINAL_DELETE_RECORD), 1u);
}

// A failed counting load ends the count: only the records below it are
// deleted.
TEST_F(RemoveRegionTest, AFailedCountingLoadEndsTheCount)
{
    for (int32_t position : {0, 256, 512, 768})
        document().AddTempoRecord(3, position);
    document().faults.failingLoads = {{3, 2, false}};
    const SelectionRegion region = MakeSelectionRegion(3, 0, 3, END_OF_MEASURE);

    EXPECT_EQ(RemoveRegionTempoData(&region), 2);
    EXPECT_EQ(Positions(3), (std::vector<int32_t>{512, 768}));
}

// The host's answer to a deletion is not looked at: a host that keeps the
// record still has it counted, and the walk down goes on.
TEST_F(RemoveRegionTest, ARefusedDeletionStillCounts)
{
    for (int32_t position : {0, 256, 512})
        document().AddTempoRecord(3, position);
    document().faults.deletionsDoNothing = true;
    const SelectionRegion region = MakeSelectionRegion(3, 0, 3, END_OF_MEASURE);

    EXPECT_EQ(RemoveRegionTempoData(&region), 3);
    EXPECT_EQ(CountHostCalls(HOST_ORDINAL_DELETE_RECORD), 3u);
    EXPECT_EQ(document().TempoRecordCount(), 3u);
}

TEST_F(RemoveRegionTest, OnlyTheLowHalfOfTheAnswerCounts)
{
    document().faults.loadAnswerHighBits = 0x7FFF0000;
    document().AddTempoRecord(1, 0);
    const SelectionRegion region = MakeSelectionRegion(1, 0, 2, END_OF_MEASURE);
    EXPECT_EQ(RemoveRegionTempoData(&region), 1);
    EXPECT_EQ(DescribedLog(), (Lines{
                                  "load (1, 0) null -> 2147418113",
                                  "load (1, 1) null -> 2147418112",
                                  "load (1, 0) -> 2147418113",
                                  "delete (1, 0) -> 1",
                                  "load (2, 0) null -> 2147418112",
                              }));
}

TEST_F(RemoveRegionTest, TheWalkEndsAtMeasure32767)
{
    document().AddTempoRecord(32767, 0);
    document().AddTempoRecord(-32768, 0);  // where a wrapped walk would go on
    const SelectionRegion region = MakeSelectionRegion(32767, 0, 32767, END_OF_MEASURE);
    EXPECT_EQ(RemoveRegionTempoData(&region), 1);
    EXPECT_EQ(DescribedLog(), (Lines{
                                  "load (32767, 0) null -> 1",
                                  "load (32767, 1) null -> 0",
                                  "load (32767, 0) -> 1",
                                  "delete (32767, 0) -> 1",
                              }));
    EXPECT_EQ(Positions(-32768), (std::vector<int32_t>{0}));
}

// More deletions than a 16-bit count can hold report 32767, not a negative
// number.
TEST_F(RemoveRegionTest, TheCountSaturatesAt32767)
{
    for (int16_t measure = 1; measure <= 3; ++measure)
        for (int32_t i = 0; i < 12000; ++i)
            document().AddTempoRecord(measure, i);
    const SelectionRegion region = MakeSelectionRegion(1, 0, 3, END_OF_MEASURE);
    EXPECT_EQ(RemoveRegionTempoData(&region), 32767);
    EXPECT_EQ(document().TempoRecordCount(), 0u) << "all 36000 are deleted";
}

// A measure with more records than a 16-bit incidence can address: the
// count stops at incidence 32767 instead of wrapping to -32768, and the
// records past it stay.
TEST_F(RemoveRegionTest, AMeasureBeyondTheLastIncidenceIsClearedAsFarAsItCanBeAddressed)
{
    for (int32_t i = 0; i < 32770; ++i)
        document().AddTempoRecord(1, i);
    const SelectionRegion region = MakeSelectionRegion(1, 0, 1, END_OF_MEASURE);

    EXPECT_EQ(RemoveRegionTempoData(&region), 32767);

    EXPECT_EQ(Positions(1), (std::vector<int32_t>{32768, 32769}));
    for (const HostCall& call : HostCallLog())
        ASSERT_GE(call.key.incidence, 0) << DescribeHostCall(call);
    EXPECT_EQ(CountHostCalls(HOST_ORDINAL_DELETE_RECORD), 32768u);
}

}  // namespace
