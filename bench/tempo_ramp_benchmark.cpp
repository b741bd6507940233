// BuildTempoRamp over 1 to 32767 measures of 4/4, for a slow ramp (records
// every 15th to 8th grid point) and a fast one (every grid point), over the
// in-memory document.
//
// Each iteration times three things on an emptied document: the ramp itself;
// a replay of exactly the host calls that the ramp made, straight into the
// document; and a replay of its creations alone. The ramp less the replay of
// all its calls is the engine's own time; the replay of the creations is the
// document's own time for storing the same records. Their ratio is reported
// as engine_per_store; engine_per_host compares the engine's own time with
// the document's time for all of the ramp's calls.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "host/document/host_call_log.h"
#include "host/document/score_document.h"
#include "shell/host_interface.h"
#include "tempo/tempo_ramp.h"
#include "tempo/tempo_settings.h"

namespace {

using Clock = std::chrono::steady_clock;

struct RampSpeed {
    int16_t noteValue;
    int16_t fromBpm;
    int16_t toBpm;
};

// 5592 -> 11184 and 335544 -> 671088 in host tempo values.
const RampSpeed kSpeeds[] = {
    {NOTE_16TH, 20, 40},
    {NOTE_QUARTER, 300, 600},
};

// One host call as the ramp made it, ready to be made again.
struct ReplayCall {
    HostOrdinal ordinal;
    RecordKey key;
    bool bufferNull;
    uint32_t size;
    int32_t measure;
    TempoChangeRecord record;
};

std::vector<ReplayCall> CaptureCalls()
{
    std::vector<ReplayCall> calls;
    for (const HostCall& call : HostCallLog())
        calls.push_back({call.ordinal, call.key, call.bufferNull, call.size,
                         static_cast<int32_t>(call.arguments[1]), call.record});
    return calls;
}

void Replay(const std::vector<ReplayCall>& calls, bool creationsOnly)
{
    TempoChangeRecord buffer;
    for (const ReplayCall& call : calls) {
        RecordKey key = call.key;
        uint32_t size = call.size;
        switch (call.ordinal) {
        case HOST_ORDINAL_SAVE_NEW_RECORD:
            HostSaveNewRecord(TEMPO_RECORD_TAG, &key, &call.record, TEMPO_RECORD_SIZE,
                              HOST_INTERFACE_VERSION);
            break;
        case HOST_ORDINAL_LOAD_RECORD:
            if (!creationsOnly)
                HostLoadRecord(TEMPO_RECORD_TAG, &key, call.bufferNull ? nullptr : &buffer,
                               &size, HOST_INTERFACE_VERSION);
            break;
        case HOST_ORDINAL_DELETE_RECORD:
            if (!creationsOnly)
                HostDeleteRecord(TEMPO_RECORD_TAG, &key, HOST_INTERFACE_VERSION);
            break;
        case HOST_ORDINAL_GET_MEASURE_DURATION:
            if (!creationsOnly)
                HostGetMeasureDuration(0, call.measure, HOST_INTERFACE_VERSION);
            break;
        default:
            break;
        }
    }
    benchmark::DoNotOptimize(buffer);
}

// Records and log emptied; their storage stays allocated, so that every
// timed run stores into the same memory.
void EmptyDocument()
{
    CurrentDocument().ClearTempoRecords();
    ClearHostCallLog();
}

double Seconds(Clock::duration duration)
{
    return std::chrono::duration<double>(duration).count();
}

// The host calls that the ramp must make over an empty region of `measures`
// 4/4 measures running to the end of the last, with "Insert Stop Tempo": two
// duration queries and one counting load per measure, one creation per
// record, nothing else.
bool HasTheExpectedCalls(int64_t measures, size_t records)
{
    const size_t m = static_cast<size_t>(measures);
    return CountHostCalls(HOST_ORDINAL_GET_MEASURE_DURATION) == 2 * m &&
           CountHostCalls(HOST_ORDINAL_LOAD_RECORD) == m &&
           CountHostCalls(HOST_ORDINAL_DELETE_RECORD) == 0 &&
           CountHostCalls(HOST_ORDINAL_SAVE_NEW_RECORD) == records &&
           HostCallLog().size() == 3 * m + records && InterfaceViolations().empty();
}

void BM_BuildTempoRamp(benchmark::State& state)
{
    const int64_t measures = state.range(0);
    const RampSpeed& speed = kSpeeds[state.range(1)];

    TempoSettings settings{};
    InitTempoSettings(&settings);  // "Insert Stop Tempo"
    settings.startNoteValue = settings.stopNoteValue = speed.noteValue;
    settings.startTempo = speed.fromBpm;
    settings.stopTempo = speed.toBpm;
    SelectionRegion region{};
    region.startMeasure = 1;
    region.startPosition = 0;
    region.endMeasure = static_cast<int16_t>(measures);
    region.endPosition = END_OF_MEASURE;

    CurrentDocument().Reset();
    ClearInterfaceViolations();
    EmptyDocument();
    BuildTempoRamp(&settings, &region);
    const size_t records = CurrentDocument().TempoRecordCount();
    if (!HasTheExpectedCalls(measures, records)) {
        state.SkipWithError("the ramp made other host calls than it should");
        return;
    }
    const std::vector<ReplayCall> calls = CaptureCalls();
    const double durationQueries =
        static_cast<double>(CountHostCalls(HOST_ORDINAL_GET_MEASURE_DURATION));
    const double loads = static_cast<double>(CountHostCalls(HOST_ORDINAL_LOAD_RECORD));

    Clock::duration rampTime{}, callsTime{}, storeTime{};
    for (auto _ : state) {
        EmptyDocument();
        const Clock::time_point rampStart = Clock::now();
        BuildTempoRamp(&settings, &region);
        const Clock::time_point rampEnd = Clock::now();

        EmptyDocument();
        const Clock::time_point callsStart = Clock::now();
        Replay(calls, false);
        const Clock::time_point callsEnd = Clock::now();

        EmptyDocument();
        const Clock::time_point storeStart = Clock::now();
        Replay(calls, true);
        const Clock::time_point storeEnd = Clock::now();

        rampTime += rampEnd - rampStart;
        callsTime += callsEnd - callsStart;
        storeTime += storeEnd - storeStart;
        state.SetIterationTime(Seconds(rampEnd - rampStart));
    }

    const double runs = static_cast<double>(state.iterations());
    const double ramp = Seconds(rampTime) / runs * 1e9;
    const double engine = (Seconds(rampTime) - Seconds(callsTime)) / runs * 1e9;
    const double store = Seconds(storeTime) / runs * 1e9;
    const double host = Seconds(callsTime) / runs * 1e9;
    const double m = static_cast<double>(measures);
    const double r = static_cast<double>(records);
    state.counters["records"] = r;
    state.counters["ns_per_measure"] = ramp / m;
    state.counters["ns_per_record"] = ramp / r;
    state.counters["engine_ns_per_record"] = engine / r;
    state.counters["store_ns_per_record"] = store / r;
    state.counters["engine_per_store"] = engine / store;
    state.counters["engine_per_host"] = engine / host;
    state.counters["calls_per_measure"] = static_cast<double>(calls.size()) / m;
    state.counters["durations_per_measure"] = durationQueries / m;
    state.counters["loads_per_measure"] = loads / m;
    state.counters["creations_per_measure"] = r / m;
    state.SetLabel(state.range(1) == 0 ? "slow" : "fast");
}

BENCHMARK(BM_BuildTempoRamp)
    ->ArgNames({"measures", "fast"})
    ->ArgsProduct({{1, 100, 1000, 32767}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
