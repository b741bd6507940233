// Properties of the ramp over random documents: consistent regions of one to
// eighty measures of mixed meters, empty measures among them, with records
// inside, at and just beyond the bounds, and random valid settings. Each
// property is checked against the rules as a model states them, with the
// host calls and the document the ramp left.
#include <functional>

#include "engine_fixture.h"
#include "property_fixture.h"
#include "tests/support/random_document.h"
#include "tests/support/rule_model.h"
#include "tempo/tempo_ramp.h"

namespace {

struct RampRun {
    TempoSettings settings;
    SelectionRegion region;
    model::MeasureRecords before;
    model::MeasureRecords after;
    model::RampCheck check;  // the calls taken apart, and every rule's findings
};

class PropertyRampTest : public EngineTest {
protected:
    // Runs a ramp on each case of the run and hands it to `property`.
    // Reports at most a few failing cases, each with the seed that replays it.
    void ForEachRamp(const char* name, const std::function<void(const RampRun&)>& property)
    {
        const SeededRun run = PropertyRunFromEnvironment(name);
        int failingCases = 0;
        for (int i = 0; i < run.count && failingCases < MAX_REPORTED_CASES; ++i) {
            document().Reset();
            Random random(run.SeedOf(i));
            RampRun ramp;
            ramp.region = RandomConsistentRegion(random, document());
            ramp.settings = RandomValidSettings(random);
            AddRandomRecords(random, document(), ramp.region);
            ramp.before = model::Snapshot(document());
            ClearHostCallLog();
            BuildTempoRamp(&ramp.settings, &ramp.region);
            ramp.after = model::Snapshot(document());
            ramp.check = model::CheckRampCalls(ramp.settings, ramp.region, HostCallLog());

            SCOPED_TRACE(ReplayHint(run, i));
            const int failuresBefore = CurrentTestFailureCount();
            // A ramp whose calls come in another order than the rules give
            // cannot be taken apart, and fails every property.
            for (const std::string& problem : ramp.check.calls.problems)
                ADD_FAILURE() << problem;
            if (ramp.check.calls.problems.empty())
                property(ramp);
            if (CurrentTestFailureCount() != failuresBefore)
                ++failingCases;
        }
    }
};

void ExpectNone(const std::vector<std::string>& problems)
{
    for (const std::string& problem : problems)
        ADD_FAILURE() << problem;
}

// The records of `records` that lie outside the region: all of them in a
// measure outside the walk.
std::vector<TempoChangeRecord> OutsideRecords(const std::vector<TempoChangeRecord>& records,
                                              const SelectionRegion& region, std::int16_t measure)
{
    std::vector<TempoChangeRecord> outside;
    for (const TempoChangeRecord& record : records)
        if (!model::InWalk(region, measure) || !model::IsInside(region, measure, record.position))
            outside.push_back(record);
    return outside;
}

// Every record that lay outside the region is still there, byte for byte and
// in its order, ahead of anything the ramp added to its measure.
TEST_F(PropertyRampTest, EveryRecordOutsideTheRegionIsUnchanged)
{
    ForEachRamp("outside records", [](const RampRun& ramp) {
        for (const auto& entry : ramp.before) {
            const std::vector<TempoChangeRecord> outside =
                OutsideRecords(entry.second, ramp.region, entry.first);
            const std::vector<TempoChangeRecord>& now = model::RecordsOf(ramp.after, entry.first);
            ASSERT_GE(now.size(), outside.size()) << "measure " << entry.first << " lost records";
            EXPECT_TRUE(model::SameRecords(
                std::vector<TempoChangeRecord>(now.begin(), now.begin() + outside.size()), outside))
                << "measure " << entry.first;
        }
    });
}

// Past the records that lay outside, a measure holds exactly the records the
// ramp created in it, in the order of their creation: nothing that lay inside
// before survives, and nothing else is added.
TEST_F(PropertyRampTest, InsideTheRegionStandOnlyTheRecordsTheRampWrote)
{
    ForEachRamp("inside records", [](const RampRun& ramp) {
        std::map<std::int16_t, std::vector<TempoChangeRecord>> created;
        for (const HostCall& creation : model::AllCreations(ramp.check.calls))
            created[creation.key.measure].push_back(creation.record);
        std::map<std::int16_t, bool> measures;
        for (const auto& entry : ramp.after)
            measures[entry.first] = true;
        for (const auto& entry : created)
            measures[entry.first] = true;
        for (const auto& entry : measures) {
            const std::int16_t m = entry.first;
            const std::size_t kept =
                OutsideRecords(model::RecordsOf(ramp.before, m), ramp.region, m).size();
            const std::vector<TempoChangeRecord>& now = model::RecordsOf(ramp.after, m);
            ASSERT_GE(now.size(), kept) << "measure " << m;
            EXPECT_TRUE(model::SameRecords(std::vector<TempoChangeRecord>(now.begin() + kept, now.end()),
                                           created[m]))
                << "measure " << m;
        }
    });
}

TEST_F(PropertyRampTest, TheFinalRecordIsWhereTheTablePutsIt)
{
    ForEachRamp("final record", [](const RampRun& ramp) {
        ExpectNone(model::CheckFinalRecord(ramp.settings, ramp.region, ramp.check.calls));
    });
}

// Every grid record stands on the grid, every pair of consecutive ones meets
// the spacing rule, and no grid point left out would have met it.
TEST_F(PropertyRampTest, GridRecordsFollowTheSpacingRule)
{
    ForEachRamp("spacing", [](const RampRun& ramp) {
        const model::GridMatch match = model::MatchGrid(ramp.check.points, ramp.check.calls);
        ExpectNone(match.problems);
        if (match.problems.empty()) {
            ExpectNone(model::CheckSpacing(ramp.check.points, match.records));
        }
        if (!ramp.check.points.empty()) {
            EXPECT_FALSE(match.records.empty()) << "the ramp's first grid point is always written";
        }
    });
}

TEST_F(PropertyRampTest, GridValuesFollowTheInterpolationRule)
{
    ForEachRamp("values", [](const RampRun& ramp) {
        ExpectNone(model::CheckValues(ramp.settings, ramp.check.records, ramp.check.calls.regionLength));
    });
}

// The values rise through an accelerando and fall through a ritardando, and
// stay between the start and the stop value, across the changes of the
// interpolation's form at 15,000 and 200,000 ticks into the ramp too.
TEST_F(PropertyRampTest, ValuesRiseForAnAccelerandoAndFallForARitardando)
{
    ForEachRamp("monotonic", [](const RampRun& ramp) {
        const model::RampValues values = model::ValuesOf(ramp.settings);
        const std::int32_t lowest = std::min(values.startValue, values.stopValue);
        const std::int32_t highest = std::max(values.startValue, values.stopValue);
        const std::vector<model::GridRecord>& records = ramp.check.records;
        for (std::size_t i = 0; i < records.size(); ++i) {
            EXPECT_GE(records[i].value, lowest) << "record " << i;
            EXPECT_LE(records[i].value, highest) << "record " << i;
            if (i == 0)
                continue;
            if (values.stopValue > values.startValue) {
                EXPECT_GE(records[i].value, records[i - 1].value) << "accelerando, record " << i;
            } else {
                EXPECT_LE(records[i].value, records[i - 1].value) << "ritardando, record " << i;
            }
        }
        if (!records.empty()) {
            EXPECT_EQ(records.front().value, values.startValue);
        }
    });
}

}  // namespace
