// Fuzzes the ramp of any shape (BuildShapedTempoRamp, whose straight line is
// BuildTempoRamp) with any settings (all fourteen fields, any value), any
// region, any measure durations, records anywhere, and a host that fails
// loads, keeps deleted records, refuses creations and changes its durations
// between the measuring and the walk.
//
// Beyond what the sanitizers catch (a crash, an overflow, a division by zero,
// a read past a buffer), each run must
// - end: the host calls stay within a bound that the input gives, checked at
//   every duration query, which the walk makes once per measure;
// - make exactly the calls the rules name, in their order, with the grid,
//   the spacing, the values and the final record of the rules (along a
//   curved shape, each value within a host tempo unit of the shape's model
//   and never against the ramp's direction);
// - leave the document as the rules say: every record outside the region as
//   it was, and inside only what the removal could not reach and what the
//   host accepted of the ramp.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "fuzz/fuzz_input.h"
#include "tempo/tempo_ramp.h"
#include "tests/support/rule_model.h"

namespace {

// The grid points an input may ask for: every one is visited, by the ramp and
// by the model, and may become a record.
constexpr std::int64_t MAX_FUZZ_GRID = 1 << 13;

FuzzDocument& Document()
{
    static FuzzDocument document;
    return document;
}

// How many inputs ran the ramp and how many asked for too large a grid,
// printed when the process ends, so that a run's figures say how much of it
// reached the engine.
struct RunCounts {
    unsigned long long ramps = 0;
    unsigned long long tooLarge = 0;
};

RunCounts& Counts()
{
    static RunCounts counts;
    static const bool printAtExit = std::atexit([] {
        std::fprintf(stderr, "fuzz_ramp: %llu inputs ran the ramp, %llu had a grid of more than %lld points\n",
                     Counts().ramps, Counts().tooLarge, static_cast<long long>(MAX_FUZZ_GRID));
    }) == 0;
    (void)printAtExit;
    return counts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzReader in(data, size);
    Document().Prepare();
    const TempoSettings settings = ReadFuzzSettings(in);
    const FuzzCase fuzz = Document().Decode(in);
    const std::int16_t shape = in.I16();
    const SelectionRegion& region = fuzz.region;
    ScoreDocument& document = CurrentDocument();

    // The walk's query is each measure's second, so its answer is known.
    std::vector<std::int32_t> walkAnswers;
    for (std::int16_t m : model::WalkMeasures(region)) {
        const auto later = fuzz.laterDurations.find(m);
        walkAnswers.push_back(later != fuzz.laterDurations.end() ? later->second
                                                                  : document.MeasureDuration(m));
    }
    const std::int64_t grid = model::GridSize(region, walkAnswers);
    // Returning -1 keeps such an input out of the fuzzer's corpus.
    if (grid > MAX_FUZZ_GRID) {
        ++Counts().tooLarge;
        return -1;
    }
    ++Counts().ramps;

    // Two duration queries a measure and one for the final record; a failing
    // counting load a measure; for each record a counting load, a load and a
    // deletion; a creation for each grid point and the final record.
    const std::size_t walk = walkAnswers.size();
    const std::size_t bound = 3 * walk + 3 * fuzz.recordsInWalk + static_cast<std::size_t>(grid) + 2;
    const auto answer = document.faults.durationOf;
    document.faults.durationOf = [answer, bound, region](std::int16_t measure, std::int32_t stored) {
        if (HostCallLog().size() > bound)
            FuzzFailure(region, {"the ramp's walk runs past " + std::to_string(bound) + " host calls"});
        return answer(measure, stored);
    };

    const model::MeasureRecords before = model::Snapshot(document);
    BuildShapedTempoRamp(&settings, &region, shape);

    CheckNoInterfaceViolations(region);
    if (HostCallLog().size() > bound)
        FuzzFailure(region, {"the ramp made " + std::to_string(HostCallLog().size()) +
                             " host calls, more than " + std::to_string(bound)});
    const model::RampCheck check = model::CheckRampCalls(settings, region, HostCallLog(), shape);
    if (!check.problems.empty())
        FuzzFailure(region, check.problems);
    const std::vector<std::string> removal =
        model::CheckRampRemoval(before, region, document.faults, check.calls);
    if (!removal.empty())
        FuzzFailure(region, removal);
    const std::vector<std::string> left = model::CheckDocumentAfterRamp(
        before, model::Snapshot(document), region, document.faults, model::AllCreations(check.calls));
    if (!left.empty())
        FuzzFailure(region, left);
    return 0;
}
