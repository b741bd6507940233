// The ramp generator over the in-memory document: the worked examples as one
// table, the order of its work, and the regions whose measures contradict
// each other or reach the ends of the 16- and 32-bit ranges.
#include <algorithm>
#include <map>

#include "engine_fixture.h"
#include "shell/module_settings.h"
#include "tempo/region_tempo.h"
#include "tempo/tempo_ramp.h"

namespace {

const Tempo kQuarter40{NOTE_QUARTER, 40, MODIFIER_PLAIN};
const Tempo kQuarter60{NOTE_QUARTER, 60, MODIFIER_PLAIN};
const Tempo kQuarter120{NOTE_QUARTER, 120, MODIFIER_PLAIN};
const Tempo kQuarter240{NOTE_QUARTER, 240, MODIFIER_PLAIN};

constexpr int32_t kQ60 = 67108;
constexpr int32_t kQ120 = 134217;

struct Placed {
    int16_t measure;
    int32_t position;
    int32_t value;
};

struct MeasurePositions {
    int16_t measure;
    std::vector<int32_t> positions;  // of all its records, in incidence order
};

// Positions first, first + 256, ... below limit.
std::vector<int32_t> Grid(int32_t first, int32_t limit)
{
    std::vector<int32_t> points;
    for (int32_t p = first; p < limit; p += 256)
        points.push_back(p);
    return points;
}

std::vector<int32_t> Join(std::vector<int32_t> a, const std::vector<int32_t>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct RampExample {
    const char* name;
    Tempo start;
    Tempo stop;
    int16_t afterAction;
    int16_t startMeasure;
    int32_t startPosition;
    int16_t endMeasure;
    int32_t endPosition;
    std::map<int16_t, int32_t> durations;  // measures that are not 4096 long
    int recordCount;                       // -1 when the example gives none
    std::vector<Placed> listed;            // records the example names
    std::vector<MeasurePositions> positions;
    std::vector<int16_t> emptyMeasures;
    Placed finalRecord;  // the last record written
    bool valuesRise;     // every record above the one before
};

const std::vector<int32_t> kFirstMeasure = {0, 512, 1024, 1536, 2048, 2560, 3072, 3584, 3840};

const RampExample kExamples[] = {
    {"quarter 60 to 120 over four measures, None", kQuarter60, kQuarter120, AFTER_NONE,
     1, 0, 4, END_OF_MEASURE, {}, 58,
     {{1, 0, kQ60}, {1, 512, 69205}, {1, 1024, 71302}, {1, 3584, 81788}, {1, 3840, 82836},
      {2, 0, 83885}, {4, 2816, 128908}, {4, 3072, 130008}, {4, 3840, 133108}},
     {{1, kFirstMeasure}, {2, Grid(0, 4096)}, {3, Grid(0, 4096)},
      {4, Join(Grid(0, 4096), {4095})}},
     {5}, {4, 4095, kQ120}, true},
    {"the same, Insert Stop Tempo", kQuarter60, kQuarter120, AFTER_INSERT_STOP_TEMPO,
     1, 0, 4, END_OF_MEASURE, {}, 58,
     {{4, 3840, 133108}}, {{4, Grid(0, 4096)}, {5, {0}}}, {}, {5, 0, kQ120}, true},
    {"the same, Insert Start Tempo", kQuarter60, kQuarter120, AFTER_INSERT_START_TEMPO,
     1, 0, 4, END_OF_MEASURE, {}, 58,
     {{4, 3840, 133108}}, {{4, Grid(0, 4096)}, {5, {0}}}, {}, {5, 0, kQ60}, false},
    {"ending at 2047 of measure 4, None", kQuarter60, kQuarter120, AFTER_NONE,
     1, 0, 4, 2047, {}, -1, {}, {}, {5}, {4, 2047, kQ120}, true},
    {"ending at 2047 of measure 4, Insert Stop Tempo", kQuarter60, kQuarter120,
     AFTER_INSERT_STOP_TEMPO, 1, 0, 4, 2047, {}, -1, {}, {}, {5}, {4, 2048, kQ120}, true},
    {"ending at 2047 of measure 4, Insert Start Tempo", kQuarter60, kQuarter120,
     AFTER_INSERT_START_TEMPO, 1, 0, 4, 2047, {}, -1, {}, {}, {5}, {4, 2048, kQ60}, false},
    {"a 3072-tick end measure, None", kQuarter60, kQuarter120, AFTER_NONE,
     1, 0, 2, END_OF_MEASURE, {{2, 3072}}, -1, {}, {}, {3}, {2, 3071, kQ120}, true},
    {"quarter 120 to 60: the ritardando", kQuarter120, kQuarter60, AFTER_NONE,
     1, 0, 4, END_OF_MEASURE, {}, 59,
     {{1, 0, kQ120}, {4, 3072, kQ60 + kQ120 - 130008}}, {}, {5}, {4, 4095, kQ60}, false},
    {"quarter 40 to 240, past 32 bits", kQuarter40, kQuarter240, AFTER_NONE,
     1, 0, 4, END_OF_MEASURE, {}, 59,
     {{1, 0, 44739}, {3, 1536, 177558}, {4, 2816, 250839}}, {}, {5}, {4, 4095, 268435}, true},
    {"from 100 of measure 1 to 1000 of measure 2", kQuarter60, kQuarter120, AFTER_NONE,
     1, 100, 2, 1000, {}, 18,
     {{1, 100, kQ60}, {1, 612, 73984}, {1, 1124, 80860}, {1, 3940, 118678},
      {2, 256, 124211}},
     {{1, Join({100, 612}, Grid(1124, 4096))}, {2, {256, 512, 768, 1000}}},
     {}, {2, 1000, kQ120}, true},
    {"a middle measure of duration 0", kQuarter60, kQuarter120, AFTER_NONE,
     1, 0, 5, END_OF_MEASURE, {{3, 0}}, 58,
     {{2, 0, 83885}, {5, 2816, 128908}, {5, 3840, 133108}},
     {{1, kFirstMeasure}, {4, Grid(0, 4096)}}, {3}, {5, 4095, kQ120}, true},
    {"start after end: only the final record", kQuarter60, kQuarter120, AFTER_NONE,
     4, 0, 1, END_OF_MEASURE, {}, 1, {}, {}, {2, 3, 4}, {1, 4095, kQ120}, true},
    {"an unknown afterAction acts as None", kQuarter60, kQuarter120, 7,
     1, 0, 4, END_OF_MEASURE, {}, 58, {}, {}, {5}, {4, 4095, kQ120}, true},
};

using TempoRampTest = EngineTest;

void CheckExample(const RampExample& example, ScoreDocument& document)
{
    for (const auto& [measure, duration] : example.durations)
        document.SetMeasureDuration(measure, duration);
    const TempoSettings settings =
        MakeRampSettings(example.start, example.stop, example.afterAction);
    const SelectionRegion region = MakeSelectionRegion(example.startMeasure, example.startPosition,
                                              example.endMeasure, example.endPosition);

    BuildTempoRamp(&settings, &region);

    const std::vector<PlacedTempoRecord> records = document.AllTempoRecords();
    if (example.recordCount >= 0) {
        EXPECT_EQ(records.size(), static_cast<size_t>(example.recordCount));
    }
    for (const PlacedTempoRecord& placed : records) {
        EXPECT_EQ(placed.record.scale, 1000);
        EXPECT_EQ(placed.record.reserved, 0);
    }
    for (const Placed& listed : example.listed) {
        const auto found = std::find_if(records.begin(), records.end(),
                                        [&](const PlacedTempoRecord& r) {
                                            return r.measure == listed.measure &&
                                                   r.record.position == listed.position;
                                        });
        if (found == records.end()) {
            ADD_FAILURE() << "no record at measure " << listed.measure << " position "
                          << listed.position;
            continue;
        }
        EXPECT_EQ(found->record.tempoValue, listed.value)
            << "at measure " << listed.measure << " position " << listed.position;
    }
    for (const MeasurePositions& expected : example.positions) {
        std::vector<int32_t> positions;
        for (const TempoChangeRecord& record : document.TempoRecords(expected.measure))
            positions.push_back(record.position);
        EXPECT_EQ(positions, expected.positions) << "in measure " << expected.measure;
    }
    for (int16_t measure : example.emptyMeasures)
        EXPECT_TRUE(document.TempoRecords(measure).empty()) << "measure " << measure;

    const std::vector<HostCall> creations = LoggedCreations();
    ASSERT_FALSE(creations.empty());
    const HostCall& last = creations.back();
    EXPECT_EQ(last.key.measure, example.finalRecord.measure);
    EXPECT_EQ(last.record.position, example.finalRecord.position);
    EXPECT_EQ(last.record.tempoValue, example.finalRecord.value);

    if (example.valuesRise) {
        for (size_t i = 1; i < creations.size(); ++i) {
            EXPECT_GT(creations[i].record.tempoValue, creations[i - 1].record.tempoValue)
                << "record " << i;
        }
    }
}

TEST_F(TempoRampTest, WritesTheWorkedExamples)
{
    for (const RampExample& example : kExamples) {
        SCOPED_TRACE(example.name);
        document().Reset();
        ClearHostCallLog();
        CheckExample(example, document());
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
