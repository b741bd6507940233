// The ramp asks the host for exactly what it needs and no more: one duration
// per measure to measure the region and one per measure to walk it, one more
// for "None" at a region's full end; N + 1 counting loads and at most N loads
// and deletions for a measure of N records; one creation per written record.
#include <algorithm>

#include "engine_fixture.h"
#include "tempo/region_tempo.h"
#include "tempo/tempo_ramp.h"

namespace {

// Sparse records (every 15th to every 8th grid point) and dense ones (every
// grid point), the two ends of the spacing rule.
const Tempo kSlowFrom{NOTE_16TH, 20, MODIFIER_PLAIN};
const Tempo kSlowTo{NOTE_16TH, 40, MODIFIER_PLAIN};
const Tempo kFastFrom{NOTE_QUARTER, 300, MODIFIER_PLAIN};
const Tempo kFastTo{NOTE_QUARTER, 600, MODIFIER_PLAIN};

using HostCallCountsTest = EngineTest;

TEST_F(HostCallCountsTest, ARampOverAnEmptyRegionAsksOnlyWhatItNeeds)
{
    const struct {
        const char* name;
        Tempo from, to;
    } speeds[] = {{"slow", kSlowFrom, kSlowTo}, {"fast", kFastFrom, kFastTo}};
    const struct {
        int16_t afterAction;
        int32_t endPosition;
        size_t finalQueries;
    } ends[] = {
        {AFTER_NONE, END_OF_MEASURE, 1},
        {AFTER_NONE, 2047, 0},
        {AFTER_INSERT_STOP_TEMPO, END_OF_MEASURE, 0},
        {AFTER_INSERT_START_TEMPO, 2047, 0},
    };
    for (int16_t measures : {1, 100, 1000, 32767}) {
        for (const auto& speed : speeds) {
            for (const auto& end : ends) {
                SCOPED_TRACE(testing::Message() << measures << " measures, " << speed.name
                                                << ", afterAction " << end.afterAction
                                                << ", end " << end.endPosition);
                document().Reset();
                ClearHostCallLog();
                const TempoSettings settings =
                    MakeRampSettings(speed.from, speed.to, end.afterAction);
                // Ending at measure 32767 would drop the insert actions'
                // final record; the regions here end before it.
                const SelectionRegion region = MakeSelectionRegion(1, 0, measures, end.endPosition);
                BuildTempoRamp(&settings, &region);

                const size_t m = static_cast<size_t>(measures);
                EXPECT_EQ(CountHostCalls(HOST_ORDINAL_GET_MEASURE_DURATION),
                          2 * m + end.finalQueries);
                EXPECT_EQ(CountHostCalls(HOST_ORDINAL_LOAD_RECORD), m);
                EXPECT_EQ(CountHostCalls(HOST_ORDINAL_DELETE_RECORD), 0u);
                EXPECT_EQ(CountHostCalls(HOST_ORDINAL_SAVE_NEW_RECORD),
                          document().TempoRecordCount());
                EXPECT_EQ(HostCallLog().size(),
                          3 * m + end.finalQueries + document().TempoRecordCount());
                // At most one record per grid point, plus the final one.
                EXPECT_LE(document().TempoRecordCount(), 16 * m + 1);
            }
        }
    }
}

// A measure of N records costs N + 1 counting loads, then one load per
// record visited and one deletion per inside record.
TEST_F(HostCallCountsTest, TheRemovalCostsNPlusOneCountingLoadsAndAtMostNMore)
{
    const struct {
        int recordsPerMeasure;
        int insideFrom;  // the records from this incidence on lie inside
    } cases[] = {{0, 0}, {1, 0}, {1, 1}, {4, 2}, {16, 0}, {16, 16}};
    const int16_t measures = 10;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.recordsPerMeasure << " records, inside from "
                                        << c.insideFrom);
        document().Reset();
        ClearHostCallLog();
        // Records at -1 and below lie before the start position 0; the
        // deletion visits them all, since nothing fails to load.
        for (int16_t measure = 1; measure <= measures; ++measure) {
            for (int i = 0; i < c.recordsPerMeasure; ++i)
                document().AddTempoRecord(measure, i < c.insideFrom ? -1 - i : i);
        }
        for (int16_t measure = 1; measure <= measures; ++measure) {
            ClearHostCallLog();
            const SelectionRegion one = MakeSelectionRegion(measure, 0, measure, END_OF_MEASURE);
            const int16_t removed = RemoveRegionTempoData(&one);
            size_t counting = 0, loading = 0;
            for (const HostCall& call : HostCallLog()) {
                if (call.ordinal == HOST_ORDINAL_LOAD_RECORD)
                    ++(call.bufferNull ? counting : loading);
            }
            const size_t n = static_cast<size_t>(c.recordsPerMeasure);
            const size_t inside =
                n - static_cast<size_t>(std::min(c.insideFrom, c.recordsPerMeasure));
            EXPECT_EQ(counting, n + 1);
            EXPECT_EQ(loading, n);
            EXPECT_EQ(CountHostCalls(HOST_ORDINAL_DELETE_RECORD), inside);
            EXPECT_EQ(static_cast<size_t>(removed), inside);
        }
    }
}

}  // namespace
