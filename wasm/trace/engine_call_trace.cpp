// Prints the native engine's host calls for seeded random cases, one JSON
// line per case: the document, the region and the settings it starts from,
// the operation (a ramp with its shape: half of the ramps the straight line,
// the others any curve), every host call in order with what the host
// answered, and the operation's result. The JavaScript tests replay each case on the
// WebAssembly engine over the same document and compare the calls.
//
// engine_call_trace [SEED [CASES]]: CASES cases from seed SEED on; a seed
// whose case would be too long to compare is passed over.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/document/host_call_log.h"
#include "host/document/score_document.h"
#include "tests/support/selection_region.h"
#include "tests/support/seeded_random.h"
#include "shell/module_settings.h"
#include "tempo/region_tempo.h"
#include "tempo/tempo_ramp.h"
#include "tests/support/random_document.h"

namespace {

enum class Operation { Ramp, Scan, Remove };

const char* OperationName(Operation operation)
{
    switch (operation) {
    case Operation::Ramp: return "ramp";
    case Operation::Scan: return "scan";
    case Operation::Remove: return "remove";
    }
    return "?";
}

std::string SettingsJson(const TempoSettings& s)
{
    const std::int16_t fields[] = {s.startNoteValue, s.startModifier, s.startTempo, s.startDivisor,
                                   s.stopNoteValue,  s.stopModifier,  s.stopTempo,  s.stopDivisor,
                                   s.afterAction,    s.reserved1,     s.reserved2,  s.regionHasTempo,
                                   s.dialogLeft,     s.dialogTop};
    std::string text = "[";
    for (std::size_t i = 0; i < sizeof fields / sizeof fields[0]; ++i)
        text += (i ? "," : "") + std::to_string(fields[i]);
    return text + "]";
}

// Every measure around the region whose duration is not the default.
std::string DurationsJson(const ScoreDocument& document, const SelectionRegion& region)
{
    const std::int32_t low = std::min<std::int32_t>(region.startMeasure, region.endMeasure) - 1;
    const std::int32_t high = std::max<std::int32_t>(region.startMeasure, region.endMeasure) + 1;
    std::string text = "[";
    bool first = true;
    for (std::int32_t m = std::max(low, -32768); m <= std::min(high, 32767); ++m) {
        const std::int32_t duration = document.MeasureDuration(static_cast<std::int16_t>(m));
        if (duration == DEFAULT_MEASURE_DURATION)
            continue;
        text += (first ? "[" : ",[") + std::to_string(m) + "," + std::to_string(duration) + "]";
        first = false;
    }
    return text + "]";
}

std::string RecordsJson(const ScoreDocument& document)
{
    std::string text = "[";
    bool first = true;
    for (const PlacedTempoRecord& placed : document.AllTempoRecords()) {
        const TempoChangeRecord& r = placed.record;
        text += (first ? "[" : ",[") + std::to_string(placed.measure) + "," +
                std::to_string(r.position) + "," + std::to_string(r.tempoValue) + "," +
                std::to_string(r.scale) + "," + std::to_string(r.reserved) + "]";
        first = false;
    }
    return text + "]";
}

// ordinal, measure, incidence, null buffer, size, the record's four fields
// (zero when none went across), the host's answer.
std::string CallsJson()
{
    std::string text = "[";
    bool first = true;
    for (const HostCall& call : HostCallLog()) {
        const TempoChangeRecord r = call.hasRecord ? call.record : TempoChangeRecord{};
        const std::int32_t fields[] = {call.ordinal,
                                       call.measure,
                                       call.hasKey ? call.key.incidence : 0,
                                       call.bufferNull ? 1 : 0,
                                       static_cast<std::int32_t>(call.size),
                                       r.position,
                                       r.tempoValue,
                                       r.scale,
                                       r.reserved,
                                       call.result};
        text += first ? "[" : ",[";
        for (std::size_t i = 0; i < sizeof fields / sizeof fields[0]; ++i)
            text += (i ? "," : "") + std::to_string(fields[i]);
        text += "]";
        first = false;
    }
    return text + "]";
}

// Grid points the ramp would visit over the region: wild regions with
// durations or positions near the ends of 32 bits visit millions, which
// makes cases too long to compare by the thousand.
std::int64_t GridPointsOf(const ScoreDocument& document, const SelectionRegion& region)
{
    std::int64_t points = 0;
    for (std::int32_t m = region.startMeasure; m <= region.endMeasure; ++m) {
        const std::int64_t duration = document.MeasureDuration(static_cast<std::int16_t>(m));
        const std::int64_t first = m == region.startMeasure ? region.startPosition : 0;
        const std::int64_t limit = m == region.endMeasure && region.endPosition != END_OF_MEASURE
                                       ? std::int64_t{region.endPosition} + 1
                                       : duration;
        if (limit > first)
            points += (limit - first) / 256 + 1;
    }
    return points;
}

constexpr std::int64_t MOST_GRID_POINTS = 20000;

// Gives false, printing nothing, for a case too long to compare.
bool TraceCase(std::uint64_t seed)
{
    Random random(seed);
    ScoreDocument& document = CurrentDocument();
    document.Reset();
    const SelectionRegion region = random.Percent(75) ? RandomConsistentRegion(random, document)
                                                      : RandomWildRegion(random, document);
    if (GridPointsOf(document, region) > MOST_GRID_POINTS)
        return false;
    AddRandomRecords(random, document, region);
    const TempoSettings settings = RandomValidSettings(random);
    const Operation operation = random.OneOf<Operation>(
        {Operation::Ramp, Operation::Ramp, Operation::Ramp, Operation::Scan, Operation::Remove});
    // Drawn last, so that the shape leaves the rest of the case as it was.
    const std::int16_t shape = random.Percent(50)
                                   ? std::int16_t{RAMP_LINEAR}
                                   : static_cast<std::int16_t>(random.Between(1, RAMP_SHAPE_COUNT - 1));

    const std::string before = "\"durations\":" + DurationsJson(document, region) +
                               ",\"records\":" + RecordsJson(document);
    ClearHostCallLog();
    moduleSettings.regionHasTempo = -1;
    std::int32_t result = 0;
    switch (operation) {
    case Operation::Ramp: BuildShapedTempoRamp(&settings, &region, shape); break;
    case Operation::Scan:
        ScanRegionForTempoData(&region);
        result = moduleSettings.regionHasTempo;
        break;
    case Operation::Remove: result = RemoveRegionTempoData(&region); break;
    }
    std::printf("{\"seed\":%llu,\"operation\":\"%s\",\"shape\":%d,\"settings\":%s,"
                "\"region\":[%d,%d,%d,%d],%s,\"calls\":%s,\"result\":%d}\n",
                static_cast<unsigned long long>(seed), OperationName(operation), shape,
                SettingsJson(settings).c_str(), region.startMeasure, region.startPosition,
                region.endMeasure, region.endPosition, before.c_str(), CallsJson().c_str(),
                result);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::uint64_t seed = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 20261218;
    const int cases = argc > 2 ? std::atoi(argv[2]) : 3000;
    std::uint64_t next = seed;
    for (int traced = 0; traced < cases; ++next)
        traced += TraceCase(next) ? 1 : 0;
    return InterfaceViolations().empty() ? 0 : 1;
}
