// The ramp end to end: the user selects a region, enters the tempi in the
// dialog and presses OK, and the host's document then holds exactly the
// records the ramp should write, in order, next to the records outside the
// region, which stay as they were.
#include "tests/windows/dialog/tempo_dialog_fixture.h"

#include <algorithm>
#include <map>

#include "host/document/host_call_log.h"
#include "tests/windows/end_to_end/expected_ramp.h"

namespace {

struct RampExample {
    const char* name;
    TempoChoice start;
    TempoChoice stop;
    int16_t afterAction;
    SelectionRegion region;
    std::map<int16_t, int32_t> durations;  // the measures that are not 4/4
    size_t count;                          // records in all, where the example says
    std::vector<ExpectedRecord> named;     // records the example names
    ExpectedRecord last;                   // the final record
};

std::vector<RampExample> Examples()
{
    const SelectionRegion four = FourMeasures();
    const SelectionRegion fourTo2047 = MakeSelectionRegion(1, 0, 4, 2047);
    const TempoChoice q40 = Tempo(NOTE_QUARTER, "40");
    const TempoChoice q60 = Tempo(NOTE_QUARTER, "60");
    const TempoChoice q120 = Tempo(NOTE_QUARTER, "120");
    const TempoChoice q240 = Tempo(NOTE_QUARTER, "240");
    return {
        {"quarter 60 to 120 over four measures, None", q60, q120, AFTER_NONE, four, {}, 58,
         {{1, 0, 67108}, {1, 512, 69205}, {1, 1024, 71302}, {1, 3584, 81788}, {1, 3840, 82836},
          {2, 0, 83885}, {4, 2816, 128908}, {4, 3072, 130008}, {4, 3840, 133108}},
         {4, 4095, 134217}},
        {"the same, Insert Stop Tempo", q60, q120, AFTER_INSERT_STOP_TEMPO, four, {}, 0, {},
         {5, 0, 134217}},
        {"the same, Insert Start Tempo", q60, q120, AFTER_INSERT_START_TEMPO, four, {}, 0, {},
         {5, 0, 67108}},
        {"ending at 2047 of measure 4, None", q60, q120, AFTER_NONE, fourTo2047, {}, 0, {},
         {4, 2047, 134217}},
        {"ending at 2047 of measure 4, Insert Stop Tempo", q60, q120, AFTER_INSERT_STOP_TEMPO,
         fourTo2047, {}, 0, {}, {4, 2048, 134217}},
        {"ending at 2047 of measure 4, Insert Start Tempo", q60, q120, AFTER_INSERT_START_TEMPO,
         fourTo2047, {}, 0, {}, {4, 2048, 67108}},
        {"measures 1 and 2, measure 2 in 3/4, None", q60, q120, AFTER_NONE,
         MakeSelectionRegion(1, 0, 2, END_OF_MEASURE), {{2, 3072}}, 0, {}, {2, 3071, 134217}},
        {"ritardando quarter 120 to 60", q120, q60, AFTER_NONE, four, {}, 59, {{4, 3072, 71317}},
         {4, 4095, 67108}},
        {"quarter 40 to 240", q40, q240, AFTER_NONE, four, {}, 59,
         {{3, 1536, 177558}, {4, 2816, 250839}}, {4, 4095, 268435}},
        {"from measure 1 position 100 to measure 2 position 1000", q60, q120, AFTER_NONE,
         MakeSelectionRegion(1, 100, 2, 1000), {}, 18,
         {{1, 100, 67108}, {1, 612, 73984}, {1, 1124, 80860}, {1, 3940, 118678},
          {2, 256, 124211}},
         {2, 1000, 134217}},
        {"a measure of duration 0 in the middle", q60, q120, AFTER_NONE, four, {{2, 0}}, 0, {},
         {4, 4095, 134217}},
        {"dotted 8th 90 to half 70 through a 3/4 measure, Insert Start Tempo",
         Tempo(NOTE_8TH, "90", true), Tempo(NOTE_HALF, "70"), AFTER_INSERT_START_TEMPO,
         MakeSelectionRegion(3, 512, 6, 1023), {{4, 3072}}, 0, {}, {6, 1024, 75497}},
    };
}

RampRequest RequestOf(const RampExample& example)
{
    return {example.start.noteValue, example.start.dotted,
            static_cast<int16_t>(std::stoi(example.start.bpm)), example.stop.noteValue,
            example.stop.dotted, static_cast<int16_t>(std::stoi(example.stop.bpm)),
            example.afterAction};
}

// Records the user's score already holds: outside the region (with a scale
// and reserved word the module never writes, so that a rewrite would show)
// and inside it.
std::vector<ExpectedRecord> OutsideRecords(const SelectionRegion& region)
{
    std::vector<ExpectedRecord> outside = {{static_cast<int16_t>(region.startMeasure - 1), 0, 44739},
                                           {static_cast<int16_t>(region.endMeasure + 2), 100, 55924}};
    if (region.startPosition > 0)
        outside.push_back({region.startMeasure, region.startPosition - 1, 89478});
    if (region.endPosition != END_OF_MEASURE)
        outside.push_back({region.endMeasure, region.endPosition + 500, 89478});
    return outside;
}

std::vector<ExpectedRecord> InsideRecords(const SelectionRegion& region)
{
    return {{region.startMeasure, region.startPosition, 33554},
            {region.endMeasure, region.endPosition == END_OF_MEASURE ? 4000 : region.endPosition,
             33554}};
}

constexpr int16_t FOREIGN_SCALE = 777;
constexpr int16_t FOREIGN_RESERVED = 5;

struct DocumentRecord {
    int16_t measure;
    TempoChangeRecord record;
};

bool operator==(const DocumentRecord& a, const DocumentRecord& b)
{
    return a.measure == b.measure && a.record.position == b.record.position &&
           a.record.tempoValue == b.record.tempoValue && a.record.scale == b.record.scale &&
           a.record.reserved == b.record.reserved;
}

void PrintTo(const DocumentRecord& r, std::ostream* out)
{
    *out << "(measure " << r.measure << ", " << r.record.position << ", " << r.record.tempoValue
         << ", scale " << r.record.scale << ", " << r.record.reserved << ")";
}

// By measure; in each, the records kept in their order, then the new ones in
// the order they were written.
std::vector<DocumentRecord> ExpectedDocument(const std::vector<ExpectedRecord>& outside,
                                             const std::vector<ExpectedRecord>& ramp)
{
    std::map<int16_t, std::vector<DocumentRecord>> byMeasure;
    for (const ExpectedRecord& r : outside)
        byMeasure[r.measure].push_back(
            {r.measure, {r.position, r.tempoValue, FOREIGN_SCALE, FOREIGN_RESERVED}});
    for (const ExpectedRecord& r : ramp)
        byMeasure[r.measure].push_back({r.measure, {r.position, r.tempoValue, TEMPO_RECORD_SCALE, 0}});
    std::vector<DocumentRecord> all;
    for (const auto& [measure, records] : byMeasure)
        all.insert(all.end(), records.begin(), records.end());
    return all;
}

std::vector<DocumentRecord> DocumentRecords()
{
    std::vector<DocumentRecord> all;
    for (const PlacedTempoRecord& placed : CurrentDocument().AllTempoRecords())
        all.push_back({placed.measure, placed.record});
    return all;
}

std::vector<ExpectedRecord> WrittenRecords()
{
    std::vector<ExpectedRecord> written;
    for (const HostCall& call : HostCallLog())
        if (call.ordinal == HOST_ORDINAL_SAVE_NEW_RECORD && call.hasRecord)
            written.push_back({call.key.measure, call.record.position, call.record.tempoValue});
    return written;
}

bool Holds(const std::vector<ExpectedRecord>& records, const ExpectedRecord& wanted)
{
    return std::any_of(records.begin(), records.end(), [&](const ExpectedRecord& r) {
        return r.measure == wanted.measure && r.position == wanted.position &&
               r.tempoValue == wanted.tempoValue;
    });
}

using RampExampleTest = TempoDialogTest;

TEST_F(RampExampleTest, OkWritesTheRampOfEachWorkedExample)
{
    for (const RampExample& example : Examples()) {
        SCOPED_TRACE(example.name);
        ScoreDocument& document = CurrentDocument();
        document.Reset();
        for (const auto& [measure, ticks] : example.durations)
            document.SetMeasureDuration(measure, ticks);
        const std::vector<ExpectedRecord> outside = OutsideRecords(example.region);
        for (const ExpectedRecord& r : outside)
            document.AddTempoRecord(r.measure, TempoChangeRecord{r.position, r.tempoValue,
                                                                 FOREIGN_SCALE, FOREIGN_RESERVED});
        for (const ExpectedRecord& r : InsideRecords(example.region))
            document.AddTempoRecord(r.measure, r.position, r.tempoValue);
        ClearHostCallLog();

        ASSERT_EQ(Invoke(example.region,
                         EnterTempoSettings(example.start, example.stop, example.afterAction) +
                             DialogScript{PressOk(), Look("after OK")}),
                  1);
        EXPECT_FALSE(View("after OK").open) << "OK did not end the dialog";

        const std::vector<ExpectedRecord> written = WrittenRecords();
        ASSERT_FALSE(written.empty()) << "no ramp was written";
        if (example.count)
            EXPECT_EQ(written.size(), example.count);
        for (const ExpectedRecord& r : example.named)
            EXPECT_TRUE(Holds(written, r))
                << "no record (" << r.measure << ", " << r.position << ", " << r.tempoValue << ")";
        EXPECT_EQ(written.back().measure, example.last.measure);
        EXPECT_EQ(written.back().position, example.last.position);
        EXPECT_EQ(written.back().tempoValue, example.last.tempoValue);

        const auto duration = [&](int16_t measure) { return document.MeasureDuration(measure); };
        EXPECT_EQ(DocumentRecords(),
                  ExpectedDocument(outside, ExpectedRamp(RequestOf(example), example.region, duration)));
    }
}

}  // namespace
