// The scan: regionHasTempo tells whether a record lies inside the region,
// found by loading each measure's records in order until one is inside.
#include "engine_fixture.h"
#include "shell/module_settings.h"
#include "tempo/region_tempo.h"

namespace {

using ScanRegionTest = EngineTest;

using Lines = std::vector<std::string>;

int16_t Scan(const SelectionRegion& region)
{
    moduleSettings.regionHasTempo = 7;  // neither answer: an unwritten flag shows
    ScanRegionForTempoData(&region);
    return moduleSettings.regionHasTempo;
}

TEST_F(ScanRegionTest, StartAfterEndMakesNoCallAndClearsTheFlag)
{
    document().AddTempoRecord(2, 0);
    EXPECT_EQ(Scan(MakeSelectionRegion(3, 0, 1, END_OF_MEASURE)), 0);
    EXPECT_TRUE(HostCallLog().empty());
}

// Once a measure yields an inside record its later records are not loaded,
// but every later measure is still visited.
TEST_F(ScanRegionTest, AFindEndsTheMeasureButNotTheWalk)
{
    document().AddTempoRecord(1, 100);   // before the start: outside
    document().AddTempoRecord(1, 500);   // inside
    document().AddTempoRecord(1, 900);   // not loaded
    document().AddTempoRecord(3, 3000);  // after the end: outside
    EXPECT_EQ(Scan(MakeSelectionRegion(1, 300, 3, 2047)), 1);
    EXPECT_EQ(DescribedLog(), (Lines{
                                  "load (1, 0) -> 1",
                                  "load (1, 1) -> 1",
                                  "load (2, 0) -> 0",
                                  "load (3, 0) -> 1",
                                  "load (3, 1) -> 0",
                              }));
    for (const HostCall& call : HostCallLog()) {
        EXPECT_FALSE(call.bufferNull) << "the scan reads each record's position";
        EXPECT_EQ(call.size, TEMPO_RECORD_SIZE);
    }
}

TEST_F(ScanRegionTest, RecordsJustOutsideTheBoundsAreNotFound)
{
    const SelectionRegion region = MakeSelectionRegion(2, 300, 4, 2047);
    const struct {
        int16_t measure;
        int32_t position;
        int16_t expected;
    } cases[] = {
        {2, 299, 0}, {2, 300, 1}, {4, 2047, 1}, {4, 2048, 0},
        {1, 4095, 0}, {5, 0, 0}, {3, -1, 1}, {3, 4096, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "record at measure " << c.measure << " position "
                                        << c.position);
        document().Reset();
        document().AddTempoRecord(c.measure, c.position);
        EXPECT_EQ(Scan(region), c.expected);
    }
}

TEST_F(ScanRegionTest, AFailedLoadEndsTheMeasure)
{
    document().AddTempoRecord(1, 0);
    document().AddTempoRecord(1, 500);
    document().faults.failingLoads = {{1, 0, false}};
    EXPECT_EQ(Scan(MakeSelectionRegion(1, 0, 1, END_OF_MEASURE)), 0)
        << "the record behind the failed load is not seen";
    EXPECT_EQ(DescribedLog(), (Lines{"load (1, 0) -> 0"}));
}

// Only the low 16 bits of a load's answer count: a host that sets the high
// bits in every answer must not make a missing record look found.
TEST_F(ScanRegionTest, OnlyTheLowHalfOfTheAnswerCounts)
{
    document().faults.loadAnswerHighBits = 0x7FFF0000;
    EXPECT_EQ(Scan(MakeSelectionRegion(1, 0, 3, END_OF_MEASURE)), 0);
    EXPECT_EQ(HostCallLog().size(), 3u);
    document().AddTempoRecord(2, 0);
    EXPECT_EQ(Scan(MakeSelectionRegion(1, 0, 3, END_OF_MEASURE)), 1);
}

TEST_F(ScanRegionTest, TheWalkEndsAtMeasure32767)
{
    document().AddTempoRecord(32767, 0);
    document().AddTempoRecord(-32768, 0);  // where a wrapped walk would go on
    EXPECT_EQ(Scan(MakeSelectionRegion(32766, 0, 32767, END_OF_MEASURE)), 1);
    EXPECT_EQ(DescribedLog(), (Lines{"load (32766, 0) -> 0", "load (32767, 0) -> 1"}));
}

TEST_F(ScanRegionTest, ThePreviousAnswerDoesNotStay)
{
    document().AddTempoRecord(1, 0);
    EXPECT_EQ(Scan(MakeSelectionRegion(1, 0, 1, END_OF_MEASURE)), 1);
    EXPECT_EQ(Scan(MakeSelectionRegion(2, 0, 2, END_OF_MEASURE)), 0);
}

}  // namespace
