// A host that answers oddly: loads that fail although the record is there,
// deletions that do nothing, creations it refuses, and measure durations that
// change from one query to the next. For each, what the module does: it
// never crashes, its walk ends, it never touches a record outside the region,
// and it goes on with what it has, as the rules for host failures say.
#include <map>
#include <memory>

#include "engine_fixture.h"
#include "tests/support/random_document.h"
#include "tests/support/rule_model.h"
#include "shell/module_settings.h"
#include "tempo/region_tempo.h"
#include "tempo/tempo_ramp.h"

namespace {

const Tempo kQuarter60{NOTE_QUARTER, 60, MODIFIER_PLAIN};
const Tempo kQuarter120{NOTE_QUARTER, 120, MODIFIER_PLAIN};
constexpr int32_t kQ60 = 67108;
constexpr int32_t kQ120 = 134217;

std::vector<int32_t> Positions(const std::vector<TempoChangeRecord>& records)
{
    std::vector<int32_t> positions;
    for (const TempoChangeRecord& record : records)
        positions.push_back(record.position);
    return positions;
}

class BadHostInputTest : public EngineTest {
protected:
    // Runs the ramp and checks it against the rules with the host's faults
    // in force: the calls in their order, the grid, the spacing, the values
    // (between the start and the stop value where the answers contradict
    // each other), the final record, and the document it leaves.
    model::RampCheck RampAndCheck(const TempoSettings& settings, const SelectionRegion& region)
    {
        const model::MeasureRecords before = model::Snapshot(document());
        ClearHostCallLog();
        BuildTempoRamp(&settings, &region);
        model::RampCheck check = model::CheckRampCalls(settings, region, HostCallLog());
        for (const std::string& problem : check.problems)
            ADD_FAILURE() << problem;
        for (const std::string& problem :
             model::CheckRampRemoval(before, region, document().faults, check.calls))
            ADD_FAILURE() << problem;
        for (const std::string& problem :
             model::CheckDocumentAfterRamp(before, model::Snapshot(document()), region,
                                           document().faults, model::AllCreations(check.calls)))
            ADD_FAILURE() << problem;
        return check;
    }

    // The grid records of the ramp that the host was asked to create.
    static std::vector<int32_t> Values(const model::RampCheck& check)
    {
        std::vector<int32_t> values;
        for (const model::GridRecord& record : check.records)
            values.push_back(record.value);
        return values;
    }
};

// ---- Loads that fail -------------------------------------------------------

// Measure 1 of the region 1:300 .. 2:end holds records at 0, 256, 512, 768
// (incidences 0 to 3); 512 and 768 lie inside. One load fails.
struct FailingLoadCase {
    const char* what;
    FailingLoad load;
    std::vector<int32_t> left;  // positions left in measure 1
    int16_t reported;
};

TEST_F(BadHostInputTest, ALoadThatFailsEndsTheRemovalsWorkOnItsMeasure)
{
    const FailingLoadCase cases[] = {
        {"a failed counting load at incidence 3 hides the records from it on: 768 stays",
         {1, 3, false}, {0, 256, 768}, 1},
        {"a failed counting load at incidence 0 hides the whole measure", {1, 0, false},
         {0, 256, 512, 768}, 0},
        {"a failed load of the contents at incidence 3, the first visited, leaves the measure "
         "as it is",
         {1, 3, true}, {0, 256, 512, 768}, 0},
        {"a failed load of the contents at incidence 2 stops the way down: 768 goes, 512 stays",
         {1, 2, true}, {0, 256, 512}, 1},
        {"a failed load of an outside record at incidence 1 changes nothing: it and the one "
         "below are outside",
         {1, 1, true}, {0, 256}, 2},
    };
    for (const FailingLoadCase& row : cases) {
        SCOPED_TRACE(row.what);
        document().Reset();
        for (int32_t position : {0, 256, 512, 768})
            document().AddTempoRecord(1, position);
        document().AddTempoRecord(2, 100);
        document().faults.failingLoads = {row.load};
        const SelectionRegion region = MakeSelectionRegion(1, 300, 2, END_OF_MEASURE);

        // The next measure is worked as if nothing had happened.
        EXPECT_EQ(RemoveRegionTempoData(&region), row.reported + 1);
        EXPECT_EQ(Positions(document().TempoRecords(1)), row.left);
        EXPECT_TRUE(document().TempoRecords(2).empty());
    }
}

// The scan reads a measure's records in order; a load that fails ends that
// measure, so an inside record behind it is not seen, and the walk goes on.
TEST_F(BadHostInputTest, ALoadThatFailsHidesTheRestOfItsMeasureFromTheScan)
{
    document().AddTempoRecord(1, 0);    // outside: before the start position
    document().AddTempoRecord(1, 512);  // inside, behind the failing load
    document().AddTempoRecord(3, 0);
    const SelectionRegion region = MakeSelectionRegion(1, 300, 2, END_OF_MEASURE);
    document().faults.failingLoads = {{1, 1, true}};

    ScanRegionForTempoData(&region);
    EXPECT_EQ(moduleSettings.regionHasTempo, 0) << "the only inside record was behind the failure";

    document().AddTempoRecord(2, 4095);
    ScanRegionForTempoData(&region);
    EXPECT_EQ(moduleSettings.regionHasTempo, 1) << "the measure after the failure is still scanned";
}

// The ramp clears what its removal can reach and writes its records all the
// same: an inside record behind a failed load stays, ahead of the new ones,
// and the ramp's own records are those of a healthy host.
TEST_F(BadHostInputTest, ARampOverLoadsThatFailWritesItsRecordsBesideWhatItCouldNotClear)
{
    const TempoSettings settings = MakeRampSettings(kQuarter60, kQuarter120, AFTER_NONE);
    const SelectionRegion region = MakeSelectionRegion(1, 0, 4, END_OF_MEASURE);
    document().AddTempoRecord(2, 1000, 7);
    const model::RampCheck healthy = RampAndCheck(settings, region);

    document().Reset();
    document().AddTempoRecord(2, 1000, 7);
    document().faults.failingLoads = {{2, 0, false}};
    const model::RampCheck failing = RampAndCheck(settings, region);

    EXPECT_EQ(Values(failing), Values(healthy));
    ASSERT_FALSE(document().TempoRecords(2).empty());
    EXPECT_EQ(document().TempoRecords(2).front().position, 1000);
    EXPECT_EQ(document().TempoRecords(2).front().tempoValue, 7);
    EXPECT_EQ(document().TempoRecords(2).size(), 1 + 16u);
}

// ---- Deletions that do nothing -----------------------------------------------

// The answer to a deletion is not looked at: every inside record is asked
// for once, counted as deleted, and stays. The walk down does not loop on a
// record that will not go.
TEST_F(BadHostInputTest, DeletionsThatDoNothingAreCountedOnceAndTheRecordsStay)
{
    for (int32_t position : {0, 256, 512, 768})
        document().AddTempoRecord(1, position);
    document().AddTempoRecord(2, -5);
    document().faults.deletionsDoNothing = true;
    const SelectionRegion region = MakeSelectionRegion(1, 300, 2, END_OF_MEASURE);

    EXPECT_EQ(RemoveRegionTempoData(&region), 3);
    EXPECT_EQ(CountHostCalls(HOST_ORDINAL_DELETE_RECORD), 3u);
    EXPECT_EQ(Positions(document().TempoRecords(1)), (std::vector<int32_t>{0, 256, 512, 768}));
    EXPECT_EQ(Positions(document().TempoRecords(2)), (std::vector<int32_t>{-5}));
}

// The ramp then writes after the records that would not go: its own records
// are those of a healthy host, and a later scan still finds tempo data.
TEST_F(BadHostInputTest, ARampOverDeletionsThatDoNothingWritesAfterTheOldRecords)
{
    const TempoSettings settings = MakeRampSettings(kQuarter120, kQuarter60, AFTER_INSERT_STOP_TEMPO);
    const SelectionRegion region = MakeSelectionRegion(1, 100, 2, 1000);
    const model::RampCheck healthy = RampAndCheck(settings, region);

    document().Reset();
    document().AddTempoRecord(1, 2000, 1);
    document().AddTempoRecord(1, 50, 2);  // outside
    document().faults.deletionsDoNothing = true;
    const model::RampCheck stubborn = RampAndCheck(settings, region);

    EXPECT_EQ(Values(stubborn), Values(healthy));
    const std::vector<TempoChangeRecord>& first = document().TempoRecords(1);
    ASSERT_GE(first.size(), 2u);
    EXPECT_EQ(first[0].tempoValue, 1);
    EXPECT_EQ(first[1].tempoValue, 2);
}

// ---- Creations that are refused -----------------------------------------------

// A refused record still counts as written: the host is asked for the same
// records, once each, as a healthy host would be, and the region is left
// cleared; nothing outside it changes.
TEST_F(BadHostInputTest, RefusedCreationsLeaveTheRegionClearedAndAreNotRetried)
{
    const SeededRun run = PropertyRunFromEnvironment("refused creations");
    const int cases = run.count < 50 ? run.count : 50;
    for (int i = 0; i < cases; ++i) {
        SCOPED_TRACE(ReplayHint(run, i));
        Random random(run.SeedOf(i));
        document().Reset();
        const SelectionRegion region = RandomConsistentRegion(random, document());
        const TempoSettings settings = RandomValidSettings(random);
        AddRandomRecords(random, document(), region);
        const model::MeasureRecords before = model::Snapshot(document());
        const model::RampCheck healthy = RampAndCheck(settings, region);

        // The same document again, now refusing every creation.
        document().ClearTempoRecords();
        for (const auto& entry : before)
            for (const TempoChangeRecord& record : entry.second)
                document().AddTempoRecord(entry.first, record);
        document().faults.creationsRefused = true;
        const model::RampCheck refused = RampAndCheck(settings, region);

        EXPECT_EQ(Values(refused), Values(healthy));
        EXPECT_EQ(model::AllCreations(refused.calls).size(), model::AllCreations(healthy.calls).size());
        ScanRegionForTempoData(&region);
        EXPECT_EQ(moduleSettings.regionHasTempo, 0) << "the region was cleared";
    }
}

// ---- Durations that change between two queries -------------------------------

// The ramp measures the region first and walks it after; a host whose second
// answer differs from its first contradicts itself. Rows: the walk's answer
// for measure 2 of a four-measure 4/4 region (the length saw 4096).
struct ChangingDurationCase {
    const char* what;
    int32_t walkDuration;
    size_t recordsInMeasure2;
};

TEST_F(BadHostInputTest, ADurationThatChangesAfterTheMeasuringNeverPushesAValuePastTheStopValue)
{
    const ChangingDurationCase cases[] = {
        {"longer: its grid follows the walk's answer; the points past the measured length keep "
         "the stop value",
         12288, 48},
        {"shorter: the ramp runs on from where the measure ended and falls short of the stop "
         "value by the grid; the final record sets it",
         1024, 4},
        {"zero: the measure is skipped as a measure of duration 0", 0, 0},
        {"negative: the measure has no grid point, and the ramp goes on from further back", -8192, 0},
        {"far longer: every point of its 4096 passes the spacing and keeps the stop value",
         1 << 20, 4096},
    };
    const TempoSettings settings = MakeRampSettings(kQuarter60, kQuarter120, AFTER_NONE);
    const SelectionRegion region = MakeSelectionRegion(1, 0, 4, END_OF_MEASURE);
    for (const ChangingDurationCase& row : cases) {
        SCOPED_TRACE(row.what);
        document().Reset();
        std::map<int16_t, int> queries;
        const int32_t walkDuration = row.walkDuration;
        document().faults.durationOf = [&queries, walkDuration](int16_t measure, int32_t stored) {
            return measure == 2 && queries[measure]++ > 0 ? walkDuration : stored;
        };
        const model::RampCheck check = RampAndCheck(settings, region);
        EXPECT_EQ(document().TempoRecords(2).size(), row.recordsInMeasure2);
        ASSERT_FALSE(document().TempoRecords(4).empty());
        EXPECT_EQ(document().TempoRecords(4).back().position, 4095);
        EXPECT_EQ(document().TempoRecords(4).back().tempoValue, kQ120);
        for (const model::GridRecord& record : check.records) {
            EXPECT_GE(record.value, kQ60);
            EXPECT_LE(record.value, kQ120);
        }
    }
}

// "None" at a region's full end asks for the end measure's duration a third
// time and puts the stop tempo on the tick before it, whatever that answer
// says; an answer with no tick before it in 32 bits holds at the lowest.
TEST_F(BadHostInputTest, TheFinalRecordOfNoneFollowsTheThirdAnswer)
{
    const struct {
        int32_t thirdAnswer;
        int32_t finalPosition;
    } cases[] = {{3072, 3071}, {0, -1}, {1, 0}, {INT32_MIN, INT32_MIN}, {INT32_MAX, INT32_MAX - 1}};
    const TempoSettings settings = MakeRampSettings(kQuarter60, kQuarter120, AFTER_NONE);
    const SelectionRegion region = MakeSelectionRegion(1, 0, 2, END_OF_MEASURE);
    for (const auto& row : cases) {
        SCOPED_TRACE(row.thirdAnswer);
        document().Reset();
        int endQueries = 0;
        const int32_t third = row.thirdAnswer;
        document().faults.durationOf = [&endQueries, third](int16_t measure, int32_t stored) {
            return measure == 2 && ++endQueries == 3 ? third : stored;
        };
        RampAndCheck(settings, region);
        ASSERT_EQ(endQueries, 3);
        const HostCall last = LoggedCreations().back();
        EXPECT_EQ(last.key.measure, 2);
        EXPECT_EQ(last.record.position, row.finalPosition);
        EXPECT_EQ(last.record.tempoValue, kQ120);
    }
}

// ---- All of it at once -------------------------------------------------------

// Random documents over a host that fails loads at random incidences, may
// ignore deletions or refuse creations, answers loads with high bits set and
// gives every measure a new duration at every query. The scan, the removal
// and the ramp each keep to their rules with the faults in force; nothing
// outside the region changes; the walk ends.
TEST_F(BadHostInputTest, EveryFaultAtOnceOverRandomDocuments)
{
    const SeededRun run = PropertyRunFromEnvironment("bad host");
    for (int i = 0; i < run.count; ++i) {
        SCOPED_TRACE(ReplayHint(run, i));
        Random random(run.SeedOf(i));
        document().Reset();
        const SelectionRegion region = random.Percent(50) ? RandomWildRegion(random, document())
                                                          : RandomConsistentRegion(random, document());
        AddRandomRecords(random, document(), region);
        TempoSettings settings = RandomValidSettings(random);

        DocumentFaults& faults = document().faults;
        const int failing = static_cast<int>(random.Between(0, 4));
        for (int f = 0; f < failing; ++f)
            faults.failingLoads.push_back(
                {static_cast<int16_t>(region.startMeasure + random.Between(0, 2)),
                 static_cast<int16_t>(random.Between(0, 4)), random.Percent(50)});
        faults.deletionsDoNothing = random.Percent(20);
        faults.creationsRefused = random.Percent(20);
        faults.loadAnswerHighBits = random.Percent(30) ? static_cast<int32_t>(random.Between(1, 0x7FFF)) << 16 : 0;
        // A duration between half and twice the stored one at each query,
        // 0 now and then, so that the grid stays small.
        const uint64_t durationSeed = random.Next();
        auto answers = std::make_shared<Random>(durationSeed);
        faults.durationOf = [answers](int16_t, int32_t stored) {
            if (answers->Percent(5))
                return int32_t{0};
            if (stored <= 0 || stored > 1 << 20)
                return stored;
            return static_cast<int32_t>(answers->Between(stored / 2, int64_t{stored} * 2));
        };

        const model::MeasureRecords before = model::Snapshot(document());
        ClearHostCallLog();
        ScanRegionForTempoData(&region);
        EXPECT_EQ(moduleSettings.regionHasTempo, model::Scan(before, region, faults).found ? 1 : 0);
        EXPECT_EQ(HostCallLog().size(), model::Scan(before, region, faults).loads);

        ClearHostCallLog();
        const model::RemovalOutcome removal = model::Remove(before, region, faults);
        EXPECT_EQ(RemoveRegionTempoData(&region), model::ReportedCount(removal.deleted));
        EXPECT_EQ(CountHostCalls(HOST_ORDINAL_LOAD_RECORD), removal.loads);
        EXPECT_EQ(CountHostCalls(HOST_ORDINAL_DELETE_RECORD), removal.deletions);
        const model::MeasureRecords afterRemoval = model::Snapshot(document());
        EXPECT_EQ(afterRemoval.size(), removal.after.size());
        for (const auto& entry : removal.after)
            EXPECT_TRUE(model::SameRecords(model::RecordsOf(afterRemoval, entry.first), entry.second))
                << "measure " << entry.first;

        // The ramp only where its grid stays small: a wild region can ask for
        // millions of points, which the fuzzers' bounded inputs cover.
        std::vector<int32_t> largest;
        for (int16_t m : model::WalkMeasures(region)) {
            const int32_t stored = document().MeasureDuration(m);
            largest.push_back(stored > 0 && stored <= 1 << 20 ? stored * 2 : stored);
        }
        if (model::GridSize(region, largest) <= 100000)
            RampAndCheck(settings, region);
        if (HasFailure())
            break;
    }
}

}  // namespace
