// The ramp generator over the in-memory document: the worked examples as one
// table, the order of its work, and the regions whose measures contradict
// each other or reach the ends of the 16- and 32-bit ranges.
#include <algorithm>
#include <map>

#include "engine_fixture.h"
#include "shell/module_settings.h"
#include "tempo/region_tempo.h"
#include "tempo/tempo_ramp.h"
#include "tests/support/ramp_examples.h"

namespace {

const Tempo kQuarter60{NOTE_QUARTER, 60, MODIFIER_PLAIN};
const Tempo kQuarter120{NOTE_QUARTER, 120, MODIFIER_PLAIN};

constexpr int32_t kQ120 = 134217;

struct Placed {
    int16_t measure;
    int32_t position;
    int32_t value;
};

using TempoRampTest = EngineTest;

// The worked examples' table, shared with the run through the dialog under
// Wine: each row's records against the row and the model of the rules.
TEST_F(TempoRampTest, WritesTheWorkedExamples)
{
    for (const RampExample& example : RampExamples()) {
        SCOPED_TRACE(example.name);
        document().Reset();
        ClearHostCallLog();
        for (const auto& [measure, duration] : example.durations)
            document().SetMeasureDuration(measure, duration);
        const TempoSettings settings = SettingsOf(example.request);

        BuildTempoRamp(&settings, &example.region);

        std::vector<model::RampRecord> written;
        for (const HostCall& creation : LoggedCreations())
            written.push_back({creation.key.measure, creation.record.position,
                               creation.record.tempoValue});
        for (const std::string& problem : CheckRampExample(example, written))
            ADD_FAILURE() << problem;
        // An empty document keeps exactly what was written, as the module
        // writes every record: scale 1000, reserved 0.
        const std::vector<PlacedTempoRecord> records = document().AllTempoRecords();
        EXPECT_EQ(records.size(), written.size());
        for (const PlacedTempoRecord& placed : records) {
            EXPECT_EQ(placed.record.scale, TEMPO_RECORD_SCALE);
            EXPECT_EQ(placed.record.reserved, 0);
        }
    }
}

// A measure of duration 0 is as if it were not there: the ramp over five
// measures with an empty third one writes the four-measure ramp's records,
// moved on by one measure from the third on.
TEST_F(TempoRampTest, AMeasureOfDurationZeroIsAsIfItWereNotThere)
{
    const TempoSettings settings = MakeRampSettings(kQuarter60, kQuarter120, AFTER_NONE);
    const SelectionRegion four = MakeSelectionRegion(1, 0, 4, END_OF_MEASURE);
    BuildTempoRamp(&settings, &four);
    std::vector<PlacedTempoRecord> expected = document().AllTempoRecords();
    for (PlacedTempoRecord& placed : expected) {
        if (placed.measure >= 3)
            ++placed.measure;
    }

    document().Reset();
    document().SetMeasureDuration(3, 0);
    const SelectionRegion five = MakeSelectionRegion(1, 0, 5, END_OF_MEASURE);
    BuildTempoRamp(&settings, &five);
    const std::vector<PlacedTempoRecord> actual = document().AllTempoRecords();

    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i) {
        EXPECT_EQ(actual[i].measure, expected[i].measure) << i;
        EXPECT_EQ(actual[i].record.position, expected[i].record.position) << i;
        EXPECT_EQ(actual[i].record.tempoValue, expected[i].record.tempoValue) << i;
    }
}

TEST_F(TempoRampTest, AFinalRecordOnTheLastGridPointIsWrittenAfterIt)
{
    const TempoSettings settings = MakeRampSettings(kQuarter60, kQuarter120, AFTER_NONE);
    const SelectionRegion region = MakeSelectionRegion(1, 0, 4, 3840);
    BuildTempoRamp(&settings, &region);
    const std::vector<TempoChangeRecord>& last = document().TempoRecords(4);
    ASSERT_GE(last.size(), 2u);
    EXPECT_EQ(last[last.size() - 2].position, 3840);
    EXPECT_NE(last[last.size() - 2].tempoValue, kQ120);
    EXPECT_EQ(last.back().position, 3840);
    EXPECT_EQ(last.back().tempoValue, kQ120);
}

// Measuring, clearing, then one duration query per measure followed by that
// measure's creations, and the final record's query and creation last.
TEST_F(TempoRampTest, WorksInItsOrder)
{
    document().AddTempoRecord(2, 100);
    document().SetMeasureDuration(2, 512);
    const TempoSettings settings = MakeRampSettings(kQuarter60, kQuarter120, AFTER_NONE);
    const SelectionRegion region = MakeSelectionRegion(1, 3584, 2, END_OF_MEASURE);
    BuildTempoRamp(&settings, &region);

    EXPECT_EQ(DescribedLog(), (std::vector<std::string>{
                                  "duration 1 -> 4096",
                                  "duration 2 -> 512",
                                  "load (1, 0) null -> 0",
                                  "load (2, 0) null -> 1",
                                  "load (2, 1) null -> 0",
                                  "load (2, 0) -> 1",
                                  "delete (2, 0) -> 1",
                                  "duration 1 -> 4096",
                                  "create (1, -1) -> 1",  // 3584; 3840 is too near
                                  "duration 2 -> 512",
                                  "create (2, -1) -> 1",
                                  "create (2, -1) -> 1",
                                  "duration 2 -> 512",
                                  "create (2, -1) -> 1",
                              }));
}

// The records the insert actions put directly after the region lie outside
// it: a later removal over the same region leaves exactly them.
TEST_F(TempoRampTest, TheRecordAfterTheRegionSurvivesALaterRemoval)
{
    const struct {
        int32_t endPosition;
        Placed kept;
    } cases[] = {
        {END_OF_MEASURE, {5, 0, kQ120}},
        {2047, {4, 2048, kQ120}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "end position " << c.endPosition);
        document().Reset();
        const TempoSettings settings =
            MakeRampSettings(kQuarter60, kQuarter120, AFTER_INSERT_STOP_TEMPO);
        const SelectionRegion region = MakeSelectionRegion(1, 0, 4, c.endPosition);
        BuildTempoRamp(&settings, &region);
        RemoveRegionTempoData(&region);
        ScanRegionForTempoData(&region);

        EXPECT_EQ(moduleSettings.regionHasTempo, 0);
        const std::vector<PlacedTempoRecord> left = document().AllTempoRecords();
        ASSERT_EQ(left.size(), 1u);
        EXPECT_EQ(left[0].measure, c.kept.measure);
        EXPECT_EQ(left[0].record.position, c.kept.position);
        EXPECT_EQ(left[0].record.tempoValue, c.kept.value);
    }
}

// The ramp clears what lay inside the region before it writes, and leaves
// what lay outside.
TEST_F(TempoRampTest, ReplacesTheRegionsTempoDataOnly)
{
    document().AddTempoRecord(1, 99, 1);    // before the start
    document().AddTempoRecord(1, 2000, 2);  // inside
    document().AddTempoRecord(2, 1001, 3);  // after the end
    const TempoSettings settings = MakeRampSettings(kQuarter60, kQuarter120, AFTER_NONE);
    const SelectionRegion region = MakeSelectionRegion(1, 100, 2, 1000);
    BuildTempoRamp(&settings, &region);

    const std::vector<PlacedTempoRecord> records = document().AllTempoRecords();
    EXPECT_EQ(records.size(), 18u + 2u);
    const auto hasValue = [&](int32_t value) {
        return std::any_of(records.begin(), records.end(), [&](const PlacedTempoRecord& r) {
            return r.record.tempoValue == value;
        });
    };
    EXPECT_TRUE(hasValue(1));
    EXPECT_FALSE(hasValue(2));
    EXPECT_TRUE(hasValue(3));
}

// A record that the host refuses still counts as written: the spacing goes
// on from it, so the host is asked for the same records as when it accepts.
TEST_F(TempoRampTest, ARefusedCreationStillCountsForTheSpacing)
{
    const TempoSettings settings = MakeRampSettings(kQuarter60, kQuarter120, AFTER_NONE);
    const SelectionRegion region = MakeSelectionRegion(1, 100, 2, 1000);
    BuildTempoRamp(&settings, &region);
    const std::vector<HostCall> accepted = LoggedCreations();

    document().Reset();
    ClearHostCallLog();
    document().faults.creationsRefused = true;
    BuildTempoRamp(&settings, &region);
    const std::vector<HostCall> refused = LoggedCreations();

    EXPECT_EQ(document().TempoRecordCount(), 0u);
    ASSERT_EQ(refused.size(), accepted.size());
    for (size_t i = 0; i < refused.size(); ++i) {
        EXPECT_EQ(refused[i].key.measure, accepted[i].key.measure) << i;
        EXPECT_EQ(refused[i].record.position, accepted[i].record.position) << i;
        EXPECT_EQ(refused[i].record.tempoValue, accepted[i].record.tempoValue) << i;
    }
}

}  // namespace

namespace {

// The coarser forms of the interpolation cut the span to whole steps before
// they scale it. A ramp of a small span over a long region would then fall
// back from what the finer form had reached, to the start value for most of
// the region; it holds the highest value reached instead, and the final
// record still brings the stop tempo.
TEST_F(TempoRampTest, NeverStepsBackAgainstItsDirection)
{
    const Tempo quarter100{NOTE_QUARTER, 100, MODIFIER_PLAIN};
    const Tempo quarter101{NOTE_QUARTER, 101, MODIFIER_PLAIN};
    const struct {
        const char* name;
        Tempo start;
        Tempo stop;
        bool rising;
    } ramps[] = {
        {"accelerando", quarter100, quarter101, true},
        {"ritardando", quarter101, quarter100, false},
    };
    for (const auto& ramp : ramps) {
        SCOPED_TRACE(ramp.name);
        document().Reset();
        const TempoSettings settings = MakeRampSettings(ramp.start, ramp.stop, AFTER_NONE);
        const SelectionRegion region = MakeSelectionRegion(1, 0, 74, END_OF_MEASURE);
        BuildTempoRamp(&settings, &region);

        const std::vector<PlacedTempoRecord> records = document().AllTempoRecords();
        ASSERT_GT(records.size(), 2u);
        const int32_t startValue = records.front().record.tempoValue;
        int32_t reached = startValue;
        for (size_t i = 1; i + 1 < records.size(); ++i) {
            const int32_t value = records[i].record.tempoValue;
            if (ramp.rising)
                EXPECT_GE(value, records[i - 1].record.tempoValue) << "record " << i;
            else
                EXPECT_LE(value, records[i - 1].record.tempoValue) << "record " << i;
            reached = value;
        }
        // Without the hold, the last two thirds would stand at the start value.
        EXPECT_NE(reached, startValue);
        EXPECT_EQ(records.back().record.position, 4095);
    }
}

}  // namespace
