// What the engine's tests share: a fresh 4/4 document and an empty call log
// before each test, a check after each that no call broke the interface, and
// small builders for regions, settings and expected call sequences.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/selection_region.h"
#include "host/document/host_call_log.h"
#include "host/document/score_document.h"
#include "shell/host_interface.h"
#include "tempo/tempo_settings.h"

class EngineTest : public testing::Test {
protected:
    void SetUp() override
    {
        CurrentDocument().Reset();
        ClearHostCallLog();
        ClearInterfaceViolations();
    }

    // A wrong version or tag, a missing key or size, or a size other than 12
    // in any call fails the test that made it.
    void TearDown() override
    {
        for (const std::string& violation : InterfaceViolations())
            ADD_FAILURE() << "interface violation: " << violation;
    }

    ScoreDocument& document() { return CurrentDocument(); }
};

struct Tempo {
    int16_t noteValue;
    int16_t bpm;
    int16_t modifier;
};

inline TempoSettings MakeRampSettings(Tempo start, Tempo stop, int16_t afterAction)
{
    TempoSettings settings{};
    InitTempoSettings(&settings);
    settings.startNoteValue = start.noteValue;
    settings.startTempo = start.bpm;
    settings.startModifier = start.modifier;
    settings.stopNoteValue = stop.noteValue;
    settings.stopTempo = stop.bpm;
    settings.stopModifier = stop.modifier;
    settings.afterAction = afterAction;
    return settings;
}

// The log as lines such as "load (1, 3) null -> 1", for comparing with a
// table of expected calls.
inline std::vector<std::string> DescribedLog()
{
    std::vector<std::string> lines;
    for (const HostCall& call : HostCallLog())
        lines.push_back(DescribeHostCall(call));
    return lines;
}

// The creations in the log, in the order they were made.
inline std::vector<HostCall> LoggedCreations()
{
    std::vector<HostCall> creations;
    for (const HostCall& call : HostCallLog())
        if (call.ordinal == HOST_ORDINAL_SAVE_NEW_RECORD)
            creations.push_back(call);
    return creations;
}

// The measures asked for their durations, in order.
inline std::vector<int16_t> QueriedMeasures()
{
    std::vector<int16_t> measures;
    for (const HostCall& call : HostCallLog())
        if (call.ordinal == HOST_ORDINAL_GET_MEASURE_DURATION)
            measures.push_back(call.measure);
    return measures;
}

inline std::vector<int16_t> MeasureRange(int32_t first, int32_t last)
{
    std::vector<int16_t> measures;
    for (int32_t measure = first; measure <= last; ++measure)
        measures.push_back(static_cast<int16_t>(measure));
    return measures;
}
