// The ramp end to end: the user selects a region, enters the tempi in the
// dialog and presses OK, and the host's document then holds exactly the
// records the ramp should write, in order, next to the records outside the
// region, which stay as they were.
#include "tests/windows/dialog/tempo_dialog_fixture.h"

#include <string>

#include "host/document/host_call_log.h"
#include "tests/support/ramp_examples.h"

namespace {

using Record = model::RampRecord;

// The example's tempo as the user types it.
TempoChoice ChoiceOf(const ExampleTempo& tempo)
{
    return Tempo(tempo.noteValue, std::to_string(tempo.bpm), tempo.dotted);
}

// The dialog offers only the after-actions of its set; a row with any other
// value shows what the ramp makes of a stored one, which only the engine's
// own run can give it.
bool EnteredThroughTheDialog(const RampExample& example)
{
    return example.request.afterAction >= 0 && example.request.afterAction < AFTER_ACTION_COUNT;
}

// Records the user's score already holds: outside the region (with a scale
// and reserved word the module never writes, so that a rewrite would show)
// and inside it.
std::vector<Record> OutsideRecords(const SelectionRegion& region)
{
    std::vector<Record> outside = {{static_cast<int16_t>(region.startMeasure - 1), 0, 44739},
                                           {static_cast<int16_t>(region.endMeasure + 2), 100, 55924}};
    if (region.startPosition > 0)
        outside.push_back({region.startMeasure, region.startPosition - 1, 89478});
    if (region.endPosition != END_OF_MEASURE)
        outside.push_back({region.endMeasure, region.endPosition + 500, 89478});
    return outside;
}

std::vector<Record> InsideRecords(const SelectionRegion& region)
{
    return {{region.startMeasure, region.startPosition, 33554},
            {region.endMeasure, region.endPosition == END_OF_MEASURE ? 4000 : region.endPosition,
             33554}};
}

constexpr int16_t FOREIGN_SCALE = 777;
constexpr int16_t FOREIGN_RESERVED = 5;

// What the score must hold after OK: what the model's removal leaves of it,
// then in each measure the model's ramp records in the order they are
// written, with the scale and reserved word the module writes.
model::MeasureRecords ExpectedScore(const model::MeasureRecords& before,
                                    const RampExample& example)
{
    model::MeasureRecords expected = model::Remove(before, example.region, DocumentFaults{}).after;
    const auto duration = [](int16_t measure) { return CurrentDocument().MeasureDuration(measure); };
    for (const Record& r : ExpectedRamp(example.request, example.region, duration))
        expected[r.measure].push_back(
            TempoChangeRecord{r.position, r.tempoValue, TEMPO_RECORD_SCALE, 0});
    return expected;
}

std::string Describe(const model::MeasureRecords& score)
{
    std::string text;
    for (const auto& [measure, records] : score)
        for (const TempoChangeRecord& r : records)
            text += "(" + std::to_string(measure) + ", " + std::to_string(r.position) + ", " +
                    std::to_string(r.tempoValue) + ", scale " + std::to_string(r.scale) + ", " +
                    std::to_string(r.reserved) + ") ";
    return text;
}

std::vector<Record> WrittenRecords()
{
    std::vector<Record> written;
    for (const HostCall& call : HostCallLog())
        if (call.ordinal == HOST_ORDINAL_SAVE_NEW_RECORD && call.hasRecord)
            written.push_back({call.key.measure, call.record.position, call.record.tempoValue});
    return written;
}

using RampExampleTest = TempoDialogTest;

// The worked examples' table, shared with the engine's native run: each
// row entered in the real dialog, its records against the row and the model
// of the rules, and the whole score against what the model leaves.
TEST_F(RampExampleTest, OkWritesTheRampOfEachWorkedExample)
{
    for (const RampExample& example : RampExamples()) {
        if (!EnteredThroughTheDialog(example))
            continue;
        SCOPED_TRACE(example.name);
        ScoreDocument& document = CurrentDocument();
        document.Reset();
        for (const auto& [measure, ticks] : example.durations)
            document.SetMeasureDuration(measure, ticks);
        const std::vector<Record> outside = OutsideRecords(example.region);
        for (const Record& r : outside)
            document.AddTempoRecord(r.measure, TempoChangeRecord{r.position, r.tempoValue,
                                                                 FOREIGN_SCALE, FOREIGN_RESERVED});
        for (const Record& r : InsideRecords(example.region))
            document.AddTempoRecord(r.measure, r.position, r.tempoValue);
        const model::MeasureRecords before = model::Snapshot(document);
        ClearHostCallLog();

        const RampRequest& request = example.request;
        ASSERT_EQ(Invoke(example.region,
                         EnterTempoSettings(ChoiceOf(request.start), ChoiceOf(request.stop),
                                            request.afterAction) +
                             DialogScript{PressOk(), Look("after OK")}),
                  1);
        EXPECT_FALSE(View("after OK").open) << "OK did not end the dialog";

        for (const std::string& problem : CheckRampExample(example, WrittenRecords()))
            ADD_FAILURE() << problem;
        const model::MeasureRecords expected = ExpectedScore(before, example);
        const model::MeasureRecords after = model::Snapshot(document);
        EXPECT_TRUE(model::SameDocument(after, expected))
            << "the score holds " << Describe(after) << "\nexpected " << Describe(expected);
    }
}

}  // namespace
