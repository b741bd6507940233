/*
 * Builds a table of tempo ramps with the records expected from them, and compares the records a
 * ramp wrote with one row of it. A row is judged twice: against the literal numbers stored in it,
 * and against the rule model run on the same request, region and durations. Both depend on the
 * written records arriving in the order they were created, since the last one is taken as the
 * final record. Differences come back as text, and an empty list means the row matched.
 */
#include "tests/support/ramp_examples.h"

#include <algorithm>

#include "tests/support/selection_region.h"

namespace {

// The duration of a measure that a row's durations map leaves out.
constexpr std::int32_t FOUR_FOUR = 4096;
// Host value of a plain quarter at 60: 1024 ticks * 4096 * 60 / 60 * 16 / 1000 = 67108, truncated.
constexpr std::int32_t Q60 = 67108;
// Truncation comes last, so this is 134217 and not twice Q60, which would be 134216.
constexpr std::int32_t Q120 = 134217;

const ExampleTempo QUARTER_40{NOTE_QUARTER, false, 40};
const ExampleTempo QUARTER_60{NOTE_QUARTER, false, 60};
const ExampleTempo QUARTER_120{NOTE_QUARTER, false, 120};
const ExampleTempo QUARTER_240{NOTE_QUARTER, false, 240};

// Positions first, first + 256, ... below limit, then `more`.
std::vector<std::int32_t> Grid(std::int32_t first, std::int32_t limit,
                               const std::vector<std::int32_t>& more = {})
{
    std::vector<std::int32_t> points;
    for (std::int32_t p = first; p < limit; p += 256)
        points.push_back(p);
    // Appended without sorting, and the lists are compared in order, so `more` must hold what is
    // written after the grid, such as the final record at 4095.
    points.insert(points.end(), more.begin(), more.end());
    return points;
}

std::vector<std::int32_t> Concat(std::vector<std::int32_t> a, const std::vector<std::int32_t>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A record is due once distance * last value reaches 20001 * 1024, so 256 ticks suffice only from
// a value of 80004. At 3072 the value is 79690 and the next record waits until 3584; there it is
// 81788, so 3840 follows directly.
const std::vector<std::int32_t> FIRST_MEASURE = {0, 512, 1024, 1536, 2048, 2560, 3072, 3584, 3840};

// Values are literals worked through the ramp's truncating steps. Measure 4 position 3072 lies
// 15360 ticks into a ramp of 16384, past the 15000 where the coarser form starts: the span 67109
// is cut to 671, 671 * 15360 / 16384 gives 629, and 67108 + 62900 = 130008.
std::vector<RampExample> MakeExamples()
{
    const SelectionRegion four = MakeSelectionRegion(1, 0, 4, END_OF_MEASURE);
    // The end position is inclusive, so the length is 3 * 4096 + 2048 = 14336. The insert actions
    // then write at 2048, still in measure 4.
    const SelectionRegion fourTo2047 = MakeSelectionRegion(1, 0, 4, 2047);
    // An empty list or a count of -1 leaves that check out. Rows with Insert Start Tempo have
    // valuesRise false because the final record drops back to the start value. In the row from
    // position 100 to 1000, measure 2 has no record at 0: it lies only 156 ticks after the one at
    // 3940, and a value of 118678 needs 173. In the 40 to 240 row, 223696 * 9728 at measure 3
    // position 1536 already exceeds a signed 32-bit product.
    return {
        {"quarter 60 to 120 over four measures, None", {QUARTER_60, QUARTER_120, AFTER_NONE}, four,
         {}, 58,
         {{1, 0, Q60}, {1, 512, 69205}, {1, 1024, 71302}, {1, 3584, 81788}, {1, 3840, 82836},
          {2, 0, 83885}, {4, 2816, 128908}, {4, 3072, 130008}, {4, 3840, 133108}},
         {{1, FIRST_MEASURE}, {2, Grid(0, 4096)}, {3, Grid(0, 4096)}, {4, Grid(0, 4096, {4095})}},
         {5}, {4, 4095, Q120}, true},
        {"the same, Insert Stop Tempo", {QUARTER_60, QUARTER_120, AFTER_INSERT_STOP_TEMPO}, four, {},
         58, {{4, 3840, 133108}}, {{4, Grid(0, 4096)}, {5, {0}}}, {}, {5, 0, Q120}, true},
        {"the same, Insert Start Tempo", {QUARTER_60, QUARTER_120, AFTER_INSERT_START_TEMPO}, four,
         {}, 58, {{4, 3840, 133108}}, {{4, Grid(0, 4096)}, {5, {0}}}, {}, {5, 0, Q60}, false},
        {"ending at 2047 of measure 4, None", {QUARTER_60, QUARTER_120, AFTER_NONE}, fourTo2047, {},
         -1, {}, {}, {5}, {4, 2047, Q120}, true},
        {"ending at 2047 of measure 4, Insert Stop Tempo", {QUARTER_60, QUARTER_120,
         AFTER_INSERT_STOP_TEMPO}, fourTo2047, {}, -1, {}, {}, {5}, {4, 2048, Q120}, true},
        {"ending at 2047 of measure 4, Insert Start Tempo", {QUARTER_60, QUARTER_120,
         AFTER_INSERT_START_TEMPO}, fourTo2047, {}, -1, {}, {}, {5}, {4, 2048, Q60}, false},
        {"measures 1 and 2, measure 2 in 3/4, None", {QUARTER_60, QUARTER_120, AFTER_NONE},
         MakeSelectionRegion(1, 0, 2, END_OF_MEASURE), {{2, 3072}}, -1, {}, {}, {3},
         {2, 3071, Q120}, true},
        {"quarter 120 to 60: the ritardando mirrors the accelerando", {QUARTER_120, QUARTER_60,
         AFTER_NONE}, four, {}, 59, {{1, 0, Q120}, {4, 3072, Q60 + Q120 - 130008}}, {}, {5},
         {4, 4095, Q60}, false},
        {"quarter 40 to 240, past 32 bits", {QUARTER_40, QUARTER_240, AFTER_NONE}, four, {}, 59,
         {{1, 0, 44739}, {3, 1536, 177558}, {4, 2816, 250839}}, {}, {5}, {4, 4095, 268435}, true},
        {"from measure 1 position 100 to measure 2 position 1000", {QUARTER_60, QUARTER_120,
         AFTER_NONE}, MakeSelectionRegion(1, 100, 2, 1000), {}, 18,
         {{1, 100, Q60}, {1, 612, 73984}, {1, 1124, 80860}, {1, 3940, 118678}, {2, 256, 124211}},
         {{1, Concat({100, 612}, Grid(1124, 4096))}, {2, {256, 512, 768, 1000}}},
         {}, {2, 1000, Q120}, true},
        {"a middle measure of duration 0", {QUARTER_60, QUARTER_120, AFTER_NONE},
         MakeSelectionRegion(1, 0, 5, END_OF_MEASURE), {{3, 0}}, 58,
         {{2, 0, 83885}, {5, 2816, 128908}, {5, 3840, 133108}},
         {{1, FIRST_MEASURE}, {4, Grid(0, 4096)}}, {3}, {5, 4095, Q120}, true},
        {"start after end: only the final record", {QUARTER_60, QUARTER_120, AFTER_NONE},
         MakeSelectionRegion(4, 0, 1, END_OF_MEASURE), {}, 1, {}, {}, {2, 3, 4},
         {1, 4095, Q120}, true},
        {"an unknown afterAction acts as None", {QUARTER_60, QUARTER_120, 7}, four, {}, 58, {}, {},
         {5}, {4, 4095, Q120}, true},
        {"dotted 8th 90 to half 70 through a 3/4 measure, Insert Start Tempo",
         {{NOTE_8TH, true, 90}, {NOTE_HALF, false, 70}, AFTER_INSERT_START_TEMPO},
         MakeSelectionRegion(3, 512, 6, 1023), {{4, 3072}}, -1, {}, {}, {}, {6, 1024, 75497},
         false},
    };
}

std::string Describe(const model::RampRecord& r)
{
    return "(measure " + std::to_string(r.measure) + ", " + std::to_string(r.position) + ", " +
           std::to_string(r.tempoValue) + ")";
}

// Exact equality with no tolerance, used both to find a named record and to compare whole ramps.
bool Same(const model::RampRecord& a, const model::RampRecord& b)
{
    return a.measure == b.measure && a.position == b.position && a.tempoValue == b.tempoValue;
}

// Keeps the written order and any duplicates, so comparing the result with a row's list also
// catches records out of order or written twice.
std::vector<std::int32_t> PositionsIn(const std::vector<model::RampRecord>& written,
                                      std::int16_t measure)
{
    std::vector<std::int32_t> positions;
    for (const model::RampRecord& r : written)
        if (r.measure == measure)
            positions.push_back(r.position);
    return positions;
}

std::string Join(const std::vector<std::int32_t>& numbers)
{
    std::string text;
    for (std::int32_t n : numbers)
        text += (text.empty() ? "" : " ") + std::to_string(n);
    return text;
}

}  // namespace

const std::vector<RampExample>& RampExamples()
{
    // Built on the first call and kept until the program ends, so references to rows stay valid.
    static const std::vector<RampExample> examples = MakeExamples();
    return examples;
}

TempoSettings SettingsOf(const RampRequest& request)
{
    // The braces zero the fields that are not assigned below.
    TempoSettings settings{};
    settings.startNoteValue = request.start.noteValue;
    settings.startTempo = request.start.bpm;
    settings.startModifier = request.start.dotted ? MODIFIER_DOTTED : MODIFIER_PLAIN;
    settings.stopNoteValue = request.stop.noteValue;
    settings.stopTempo = request.stop.bpm;
    settings.stopModifier = request.stop.dotted ? MODIFIER_DOTTED : MODIFIER_PLAIN;
    settings.afterAction = request.afterAction;
    return settings;
}

// durationOf must answer consistently: the model asks it for each measure walked, and again for
// the end measure when the final record goes on that measure's last tick.
std::vector<model::RampRecord> ExpectedRamp(
    const RampRequest& request, const SelectionRegion& region,
    const std::function<std::int32_t(std::int16_t)>& durationOf)
{
    return model::ExpectedRamp(SettingsOf(request), region, durationOf);
}

std::int32_t ExampleDuration(const RampExample& example, std::int16_t measure)
{
    const auto found = example.durations.find(measure);
    // Tests for a missing entry and not for a zero value, because a stored 0 is a real duration:
    // the row with an empty middle measure relies on it.
    return found == example.durations.end() ? FOUR_FOUR : found->second;
}

// Gathers problems and carries on, so one run shows all the checks that failed; only an empty ramp
// ends it early.
std::vector<std::string> CheckRampExample(const RampExample& example,
                                          const std::vector<model::RampRecord>& written)
{
    std::vector<std::string> problems;
    // Must come first: written.back() below needs at least one record.
    if (written.empty())
        return {"no record was written"};
    // The sign is tested before the cast, which would turn -1 into a huge count.
    if (example.recordCount >= 0 && written.size() != static_cast<std::size_t>(example.recordCount))
        problems.push_back(std::to_string(written.size()) + " records, the example has " +
                           std::to_string(example.recordCount));
    // Named records may stand anywhere in the ramp; their order is left to the model comparison.
    for (const model::RampRecord& named : example.named)
        if (std::none_of(written.begin(), written.end(),
                         [&](const model::RampRecord& r) { return Same(r, named); }))
            problems.push_back("no record " + Describe(named));
    // A listed measure must match in full, including a final record that falls in it.
    for (const auto& [measure, positions] : example.positions)
        if (PositionsIn(written, measure) != positions)
            problems.push_back("measure " + std::to_string(measure) + " has records at " +
                               Join(PositionsIn(written, measure)) + ", the example at " +
                               Join(positions));
    for (std::int16_t measure : example.emptyMeasures)
        if (!PositionsIn(written, measure).empty())
            problems.push_back("records in measure " + std::to_string(measure) + " at " +
                               Join(PositionsIn(written, measure)));
    if (!Same(written.back(), example.last))
        problems.push_back("the last record is " + Describe(written.back()) + ", the example's " +
                           Describe(example.last));
    // Strict, so two equal neighbouring values fail as well, and the final record counts too.
    if (example.valuesRise)
        for (std::size_t i = 1; i < written.size(); ++i)
            if (written[i].tempoValue <= written[i - 1].tempoValue) {
                problems.push_back("record " + std::to_string(i) + " " + Describe(written[i]) +
                                   " does not rise above " + Describe(written[i - 1]));
                // One report is enough; later records often fail for the same reason.
                break;
            }
    const std::vector<model::RampRecord> expected =
        ExpectedRamp(example.request, example.region,
                     [&](std::int16_t m) { return ExampleDuration(example, m); });
    // Sizes are compared first because std::equal reads as many elements from `written` as
    // `expected` has.
    const bool sameAsModel =
        expected.size() == written.size() &&
        std::equal(expected.begin(), expected.end(), written.begin(), Same);
    if (!sameAsModel)
        problems.push_back("the records differ from the model's " +
                           std::to_string(expected.size()) + " records");
    return problems;
}
