// The engine's grid loop, which jumps from one due grid point to the next,
// against the rule read one grid point at a time (point_by_point_ramp.h):
// over thousands of seeded random regions, documents and settings, both must
// make the same host calls, in the same order, with the same records.
//
// Each seed runs every variant below, so that the loop meets positive,
// zero and negative tempo values, walks that go backwards (negative measure
// lengths) and walks that contradict the measuring.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "point_by_point_ramp.h"
#include "property_fixture.h"
#include "tests/support/random_document.h"
#include "tests/support/rule_model.h"
#include "tempo/tempo_ramp.h"

namespace {

// Grids above this are left out: the point-by-point loop visits every point.
constexpr std::int64_t MAX_COMPARED_GRID = 1 << 15;

// Settings with any tempo at all: note values and modifiers out of range,
// beats per minute of 0, negative or at the ends of 16 bits, so that the
// tempo values can be 0 or negative.
TempoSettings RandomAnySettings(Random& random)
{
    TempoSettings settings = RandomValidSettings(random);
    for (std::int16_t* note : {&settings.startNoteValue, &settings.stopNoteValue})
        *note = static_cast<std::int16_t>(random.Between(-1, 5));
    for (std::int16_t* modifier : {&settings.startModifier, &settings.stopModifier})
        *modifier = random.OneOf<std::int16_t>({MODIFIER_PLAIN, MODIFIER_DOTTED, 1});
    for (std::int16_t* bpm : {&settings.startTempo, &settings.stopTempo})
        *bpm = random.OneOf<std::int16_t>({0, -1, -20, -600, 1, 19, 601, INT16_MAX, INT16_MIN,
                                           random.AnyInt16(),
                                           static_cast<std::int16_t>(random.Between(20, 600))});
    settings.afterAction = static_cast<std::int16_t>(random.Between(-1, 3));
    return settings;
}

struct Variant {
    const char* name;
    bool wildRegion;
    bool anySettings;
    bool walkDiffers;  // the walk's duration answers differ from the measuring's
};

const Variant kVariants[] = {
    {"consistent region, valid settings", false, false, false},
    {"consistent region, any settings", false, true, false},
    {"wild region, valid settings", true, false, false},
    {"wild region, any settings", true, true, false},
    {"consistent region, the walk answers other durations", false, false, true},
    {"wild region, any settings, the walk answers other durations", true, true, true},
};

// One case, set up from its seed for each of the two runs. The second run of
// a case sets the same durations again, so only the records and the faults
// need clearing before it; a new case starts from a fresh document.
struct Case {
    TempoSettings settings;
    SelectionRegion region;
    std::map<std::int16_t, std::int32_t> walkDurations;
};

Case SetUpCase(std::uint64_t seed, const Variant& variant, bool fresh)
{
    ScoreDocument& document = CurrentDocument();
    if (fresh) {
        document.Reset();
    } else {
        document.ClearTempoRecords();
        document.faults = DocumentFaults{};
    }
    Random random(seed);
    Case c;
    c.region = variant.wildRegion ? RandomWildRegion(random, document)
                                  : RandomConsistentRegion(random, document);
    c.settings = variant.anySettings ? RandomAnySettings(random) : RandomValidSettings(random);
    AddRandomRecords(random, document, c.region);
    if (variant.walkDiffers) {
        for (std::int16_t m : model::WalkMeasures(c.region))
            if (random.Percent(40))
                c.walkDurations[m] = random.OneOf<std::int32_t>(
                    {0, -1, -4096, 1, 255, 256, 257, 4096, 6144, INT32_MIN,
                     static_cast<std::int32_t>(random.Between(-100000, 100000))});
    }
    // The measuring asks first; every later query gets the walk's answer.
    document.faults.durationOf = DurationsChangingAfterFirstQuery(c.walkDurations);
    ClearHostCallLog();
    return c;
}

std::int64_t GridSizeOf(const Case& c)
{
    std::vector<std::int32_t> answers;
    for (std::int16_t m : model::WalkMeasures(c.region)) {
        const auto found = c.walkDurations.find(m);
        answers.push_back(found != c.walkDurations.end() ? found->second
                                                         : CurrentDocument().MeasureDuration(m));
    }
    return model::GridSize(c.region, answers);
}

// Everything a call carries but the addresses of the engine's own variables.
std::string CallText(const HostCall& call)
{
    std::string text = model::Describe(call);
    text += " size " + std::to_string(call.size) + " version " +
            std::to_string(call.arguments[call.argumentCount - 1]);
    if (call.hasRecord)
        text += " scale " + std::to_string(call.record.scale) + " reserved " +
                std::to_string(call.record.reserved);
    return text;
}

using Ramp = std::function<void(const TempoSettings*, const SelectionRegion*)>;

std::vector<std::string> CallsOf(const Ramp& ramp, const Case& c)
{
    ramp(&c.settings, &c.region);
    std::vector<std::string> calls;
    for (const HostCall& call : HostCallLog())
        calls.push_back(CallText(call));
    return calls;
}

class GridLoopDifferentialTest : public EngineTest {};

TEST_F(GridLoopDifferentialTest, TheJumpingLoopMakesTheCallsOfThePointByPointRule)
{
    const SeededRun run = PropertyRunFromEnvironment("grid loop against the point-by-point rule");
    int failingCases = 0;
    int compared = 0;
    std::size_t creations = 0;
    for (int i = 0; i < run.count && failingCases < MAX_REPORTED_CASES; ++i) {
        for (const Variant& variant : kVariants) {
            SCOPED_TRACE(ReplayHint(run, i) + ", " + variant.name);
            const Case c = SetUpCase(run.SeedOf(i), variant, true);
            if (GridSizeOf(c) > MAX_COMPARED_GRID)
                continue;
            const std::vector<std::string> jumping = CallsOf(BuildTempoRamp, c);
            const std::vector<std::string> pointByPoint =
                CallsOf(BuildTempoRampPointByPoint, SetUpCase(run.SeedOf(i), variant, false));
            ++compared;
            creations += CountHostCalls(HOST_ORDINAL_SAVE_NEW_RECORD);
            if (jumping == pointByPoint)
                continue;
            ++failingCases;
            std::size_t at = 0;
            while (at < jumping.size() && at < pointByPoint.size() && jumping[at] == pointByPoint[at])
                ++at;
            ADD_FAILURE() << "call " << at << ": the loop made "
                          << (at < jumping.size() ? jumping[at] : "no call") << ", the rule "
                          << (at < pointByPoint.size() ? pointByPoint[at] : "no call") << " ("
                          << jumping.size() << " and " << pointByPoint.size() << " calls)";
            break;
        }
    }
    // Most cases fit the comparison (the wild regions' longest measures do
    // not); a run that compared few would show little.
    const int cases = run.count * static_cast<int>(std::size(kVariants));
    EXPECT_GE(compared, cases * 8 / 10) << "of " << cases;
    std::printf("[ compared ] %d cases, %zu creations\n", compared, creations);
}

}  // namespace
