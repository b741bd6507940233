// Properties of the region operations over random documents and regions of
// every kind, the contradictory ones included: the removal deletes exactly
// what the inside rule admits and says how many, the scan finds an inside
// record exactly when there is one, and the length is the sum of the walked
// lengths. The expectations are stated from the rules, not from the engine.
#include <functional>

#include "engine_fixture.h"
#include "property_fixture.h"
#include "tests/support/random_document.h"
#include "tests/support/rule_model.h"
#include "shell/module_settings.h"
#include "tempo/region_tempo.h"

namespace {

class PropertyRegionTest : public EngineTest {
protected:
    // Runs `check` over the run's cases, each on a fresh random document and
    // a wild or consistent region, with the call log cleared. Reports at most
    // a few failing cases, each with the seed that replays it.
    void ForEachCase(const char* property,
                     const std::function<void(Random&, const SelectionRegion&)>& check)
    {
        const SeededRun run = PropertyRunFromEnvironment(property);
        int failingCases = 0;
        for (int i = 0; i < run.count && failingCases < MAX_REPORTED_CASES; ++i) {
            document().Reset();
            Random random(run.SeedOf(i));
            const SelectionRegion region = random.Percent(50)
                                               ? RandomWildRegion(random, document())
                                               : RandomConsistentRegion(random, document());
            AddRandomRecords(random, document(), region);
            ClearHostCallLog();
            SCOPED_TRACE(ReplayHint(run, i));
            const int failuresBefore = CurrentTestFailureCount();
            check(random, region);
            if (CurrentTestFailureCount() != failuresBefore)
                ++failingCases;
        }
    }
};

// The records inside the region by the rule, measure by measure.
std::size_t InsideCount(const model::MeasureRecords& records, const SelectionRegion& region)
{
    std::size_t inside = 0;
    for (const auto& entry : records)
        if (model::InWalk(region, entry.first))
            for (const TempoChangeRecord& record : entry.second)
                inside += model::IsInside(region, entry.first, record.position);
    return inside;
}

// What must be left: every record of a measure outside the walk, and in the
// walk every record the rule leaves outside, each in its order.
model::MeasureRecords WithoutInsideRecords(const model::MeasureRecords& records,
                                           const SelectionRegion& region)
{
    model::MeasureRecords left;
    for (const auto& entry : records)
        for (const TempoChangeRecord& record : entry.second)
            if (!model::InWalk(region, entry.first) ||
                !model::IsInside(region, entry.first, record.position))
                left[entry.first].push_back(record);
    return left;
}

TEST_F(PropertyRegionTest, RemovalDeletesExactlyTheInsideRecordsAndReportsTheirNumber)
{
    ForEachCase("removal", [this](Random&, const SelectionRegion& region) {
        const model::MeasureRecords before = model::Snapshot(document());
        const std::int16_t reported = RemoveRegionTempoData(&region);
        const model::MeasureRecords after = model::Snapshot(document());

        const model::MeasureRecords expected = WithoutInsideRecords(before, region);
        EXPECT_EQ(reported, model::ReportedCount(static_cast<std::int64_t>(InsideCount(before, region))));
        ASSERT_EQ(after.size(), expected.size()) << "measures still holding records";
        for (const auto& entry : expected)
            EXPECT_TRUE(model::SameRecords(model::RecordsOf(after, entry.first), entry.second))
                << "measure " << entry.first;
    });
}

// The counting costs one load per record and one that fails; the deletion
// loads every record once, from the top, and deletes the inside ones. No
// other call is made.
TEST_F(PropertyRegionTest, RemovalMakesOnlyTheCallsItsRulesName)
{
    ForEachCase("removal calls", [this](Random&, const SelectionRegion& region) {
        const model::MeasureRecords before = model::Snapshot(document());
        RemoveRegionTempoData(&region);

        std::size_t records = 0;
        for (std::int16_t m : model::WalkMeasures(region))
            records += model::RecordsOf(before, m).size();
        const std::size_t measures = model::WalkMeasures(region).size();
        EXPECT_EQ(CountHostCalls(HOST_ORDINAL_LOAD_RECORD), measures + 2 * records);
        EXPECT_EQ(CountHostCalls(HOST_ORDINAL_DELETE_RECORD), InsideCount(before, region));
        EXPECT_EQ(HostCallLog().size(), CountHostCalls(HOST_ORDINAL_LOAD_RECORD) +
                                            CountHostCalls(HOST_ORDINAL_DELETE_RECORD));
    });
}

// The scan changes nothing, goes on to the end measure after a find, and
// sets the flag to whether any record lies inside, whatever it held before.
TEST_F(PropertyRegionTest, ScanFindsAnInsideRecordExactlyWhenThereIsOne)
{
    ForEachCase("scan", [this](Random& random, const SelectionRegion& region) {
        const model::MeasureRecords before = model::Snapshot(document());
        moduleSettings.regionHasTempo = random.AnyInt16();
        ScanRegionForTempoData(&region);

        EXPECT_EQ(moduleSettings.regionHasTempo, InsideCount(before, region) > 0 ? 1 : 0);
        const model::MeasureRecords after = model::Snapshot(document());
        EXPECT_EQ(after.size(), before.size());
        for (const auto& entry : before)
            EXPECT_TRUE(model::SameRecords(model::RecordsOf(after, entry.first), entry.second))
                << "measure " << entry.first;
        // One load per record up to the first inside one of each measure, and
        // one that fails where a measure has none inside.
        EXPECT_EQ(HostCallLog().size(), CountHostCalls(HOST_ORDINAL_LOAD_RECORD));
        EXPECT_EQ(HostCallLog().size(), model::Scan(before, region, DocumentFaults{}).loads);
    });
}

// The length sums, over the walk, each measure's end (its duration, or the
// tick after the end position in the end measure) less its start (the start
// position in the start measure), asking for every measure once.
TEST_F(PropertyRegionTest, LengthIsTheSumOfTheWalkedLengths)
{
    ForEachCase("length", [this](Random&, const SelectionRegion& region) {
        std::int64_t exact = 0;
        for (std::int16_t m : model::WalkMeasures(region)) {
            const std::int64_t start = m == region.startMeasure ? region.startPosition : 0;
            const std::int64_t end = m == region.endMeasure && region.endPosition != END_OF_MEASURE
                                         ? std::int64_t{region.endPosition} + 1
                                         : document().MeasureDuration(m);
            exact += end - start;
        }
        const std::int32_t length = MeasureRegionLength(&region);

        if (exact >= INT32_MIN && exact <= INT32_MAX)
            EXPECT_EQ(length, exact);
        else
            EXPECT_EQ(length, exact > 0 ? INT32_MAX : INT32_MIN) << "a sum past 32 bits keeps its sign";
        EXPECT_EQ(QueriedMeasures(), model::WalkMeasures(region));
        EXPECT_EQ(HostCallLog().size(), model::WalkMeasures(region).size());
    });
}

}  // namespace
