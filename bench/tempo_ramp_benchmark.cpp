// BuildTempoRamp over 100, 1000 and 32767 measures of 4/4, for a slow ramp
// (a record every 15th to 8th grid point) and a fast one (every grid point),
// and BuildShapedTempoRamp along each curved shape over 32767 measures, over
// the in-memory document. The same source builds natively and into a
// 32-bit Windows program whose engine is compiled as the module compiles it,
// so that both builds report the same figures, measured the same way.
//
// Each iteration times three things on an emptied document: the ramp itself;
// a replay of exactly the host calls that the ramp made, straight into the
// document; and a replay of its creations alone. The ramp less the replay of
// all its calls is the engine's own time; the replay of the creations is the
// document's own time for storing the same records. A repetition runs enough
// iterations to last about a tenth of a second; the figures are the medians
// over the repetitions.
//
//   tempo_benchmarks [--repetitions N] [--ramp slow|fast]
//
// prints one tab-separated line per case, after a header line: measures,
// ramp, shape, records, grid points, and the figures in nanoseconds or as
// ratios.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/bench_figures.h"
#include "host/document/host_call_log.h"
#include "host/document/score_document.h"
#include "shell/host_interface.h"
#include "tempo/tempo_ramp.h"
#include "tempo/tempo_settings.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int DEFAULT_REPETITIONS = 5;
constexpr double REPETITION_SECONDS = 0.1;
constexpr std::int64_t GRID_POINTS_PER_MEASURE = DEFAULT_MEASURE_DURATION / 256;

struct RampSpeed {
    const char* name;
    std::int16_t noteValue;
    std::int16_t fromBpm;
    std::int16_t toBpm;
};

// 5592 -> 11184 and 335544 -> 671088 in host tempo values.
const RampSpeed kSpeeds[] = {
    {"slow", NOTE_16TH, 20, 40},
    {"fast", NOTE_QUARTER, 300, 600},
};

const std::int16_t kMeasures[] = {100, 1000, 32767};

// The curved shapes are timed over the longest region alone.
constexpr std::int16_t kShapeMeasures = 32767;

// One host call as the ramp made it, ready to be made again.
struct ReplayCall {
    HostOrdinal ordinal;
    RecordKey key;
    bool bufferNull;
    std::uint32_t size;
    std::int32_t measure;
    TempoChangeRecord record;
};

std::vector<ReplayCall> CaptureCalls()
{
    std::vector<ReplayCall> calls;
    for (const HostCall& call : HostCallLog())
        calls.push_back({call.ordinal, call.key, call.bufferNull, call.size,
                         static_cast<std::int32_t>(call.arguments[1]), call.record});
    return calls;
}

TempoChangeRecord replayBuffer;

void Replay(const std::vector<ReplayCall>& calls, bool creationsOnly)
{
    for (const ReplayCall& call : calls) {
        RecordKey key = call.key;
        std::uint32_t size = call.size;
        switch (call.ordinal) {
        case HOST_ORDINAL_SAVE_NEW_RECORD:
            HostSaveNewRecord(TEMPO_RECORD_TAG, &key, &call.record, TEMPO_RECORD_SIZE,
                              HOST_INTERFACE_VERSION);
            break;
        case HOST_ORDINAL_LOAD_RECORD:
            if (!creationsOnly)
                HostLoadRecord(TEMPO_RECORD_TAG, &key, call.bufferNull ? nullptr : &replayBuffer,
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
bool HasTheExpectedCalls(std::int64_t measures, std::size_t records)
{
    const std::size_t m = static_cast<std::size_t>(measures);
    return CountHostCalls(HOST_ORDINAL_GET_MEASURE_DURATION) == 2 * m &&
           CountHostCalls(HOST_ORDINAL_LOAD_RECORD) == m &&
           CountHostCalls(HOST_ORDINAL_DELETE_RECORD) == 0 &&
           CountHostCalls(HOST_ORDINAL_SAVE_NEW_RECORD) == records &&
           HostCallLog().size() == 3 * m + records && InterfaceViolations().empty();
}

struct Repetition {
    double rampNs;    // one ramp
    double callsNs;   // the replay of all its calls
    double storeNs;   // the replay of its creations
};

// The straight line is timed as the plug-in calls it.
void RunRamp(const TempoSettings& settings, const SelectionRegion& region, std::int16_t shape)
{
    if (shape == RAMP_LINEAR)
        BuildTempoRamp(&settings, &region);
    else
        BuildShapedTempoRamp(&settings, &region, shape);
}

Repetition RunRepetition(const TempoSettings& settings, const SelectionRegion& region,
                         std::int16_t shape, const std::vector<ReplayCall>& calls, int iterations)
{
    Clock::duration rampTime{}, callsTime{}, storeTime{};
    for (int i = 0; i < iterations; ++i) {
        EmptyDocument();
        const Clock::time_point rampStart = Clock::now();
        RunRamp(settings, region, shape);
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
    }
    const double runs = iterations;
    return {Seconds(rampTime) / runs * 1e9, Seconds(callsTime) / runs * 1e9,
            Seconds(storeTime) / runs * 1e9};
}

// One case: checked, warmed up, then timed in `repetitions` repetitions.
bool RunCase(std::int16_t measures, const RampSpeed& speed, std::int16_t shape, int repetitions)
{
    TempoSettings settings{};
    InitTempoSettings(&settings);  // "Insert Stop Tempo"
    settings.startNoteValue = settings.stopNoteValue = speed.noteValue;
    settings.startTempo = speed.fromBpm;
    settings.stopTempo = speed.toBpm;
    SelectionRegion region{};
    region.startMeasure = 1;
    region.startPosition = 0;
    region.endMeasure = measures;
    region.endPosition = END_OF_MEASURE;

    CurrentDocument().Reset();
    ClearInterfaceViolations();
    EmptyDocument();
    RunRamp(settings, region, shape);
    const std::size_t records = CurrentDocument().TempoRecordCount();
    if (!HasTheExpectedCalls(measures, records)) {
        std::fprintf(stderr, "%d measures, %s, %s: the ramp made other host calls than it should\n",
                     measures, speed.name, RAMP_SHAPE_NAMES[shape]);
        return false;
    }
    const std::vector<ReplayCall> calls = CaptureCalls();

    const Repetition once = RunRepetition(settings, region, shape, calls, 1);
    const double perIteration = (once.rampNs + once.callsNs + once.storeNs) * 1e-9;
    const int iterations =
        std::max(1, static_cast<int>(REPETITION_SECONDS / std::max(perIteration, 1e-9)));

    const double points = static_cast<double>(measures * GRID_POINTS_PER_MEASURE);
    const double r = static_cast<double>(records);
    std::vector<double> ramp, enginePerPoint, enginePerRecord, storePerRecord, perStore, perHost;
    for (int k = 0; k < repetitions; ++k) {
        const Repetition run = RunRepetition(settings, region, shape, calls, iterations);
        const double engine = run.rampNs - run.callsNs;
        ramp.push_back(run.rampNs);
        enginePerPoint.push_back(engine / points);
        enginePerRecord.push_back(engine / r);
        storePerRecord.push_back(run.storeNs / r);
        perStore.push_back(engine / run.storeNs);
        perHost.push_back(engine / run.callsNs);
    }
    std::printf("%d\t%s\t%s\t%zu\t%.0f\t%.0f\t%.2f\t%.1f\t%.1f\t%.2f\t%.2f\n", measures,
                speed.name, RAMP_SHAPE_NAMES[shape], records, points, Median(ramp), Median(enginePerPoint), Median(enginePerRecord),
                Median(storePerRecord), Median(perStore), Median(perHost));
    std::fflush(stdout);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    int repetitions = DEFAULT_REPETITIONS;
    const char* only = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--repetitions") == 0 && i + 1 < argc) {
            repetitions = std::max(1, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--ramp") == 0 && i + 1 < argc) {
            only = argv[++i];
        } else {
            std::fprintf(stderr, "usage: %s [--repetitions N] [--ramp slow|fast]\n", argv[0]);
            return 2;
        }
    }
    std::printf("measures\tramp\tshape\trecords\tgrid_points\tramp_ns\tengine_ns_per_point"
                "\tengine_ns_per_record\tstore_ns_per_record\tengine_per_store\tengine_per_host\n");
    bool ok = true;
    for (const RampSpeed& speed : kSpeeds) {
        if (only && std::strcmp(only, speed.name) != 0)
            continue;
        for (std::int16_t measures : kMeasures)
            ok = RunCase(measures, speed, RAMP_LINEAR, repetitions) && ok;
        for (std::int16_t shape = RAMP_LINEAR + 1; shape < RAMP_SHAPE_COUNT; ++shape)
            ok = RunCase(kShapeMeasures, speed, shape, repetitions) && ok;
    }
    return ok ? 0 : 1;
}
