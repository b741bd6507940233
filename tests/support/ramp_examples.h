// The ramp's worked examples as one table, and the one check of what a ramp
// wrote against a row. The native tests run each row through the engine
// over the in-memory document; the Windows tests run the same rows through
// the real module's dialog in the emulated host. No test framework here: the
// check returns descriptions of what it found wrong.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "shell/host_interface.h"
#include "tempo/tempo_settings.h"
#include "tests/support/rule_model.h"

// One tempo as the user gives it.
struct ExampleTempo {
    std::int16_t noteValue;
    bool dotted;
    std::int16_t bpm;
};

// A ramp as the user asks for it in the dialog.
struct RampRequest {
    ExampleTempo start;
    ExampleTempo stop;
    std::int16_t afterAction;
};

struct RampExample {
    const char* name;
    RampRequest request;
    SelectionRegion region;
    std::map<std::int16_t, std::int32_t> durations;  // the measures that are not 4096 long
    int recordCount;                                  // records in all; -1 when not given
    std::vector<model::RampRecord> named;             // records the example names
    std::map<std::int16_t, std::vector<std::int32_t>> positions;  // of all a measure's records
    std::vector<std::int16_t> emptyMeasures;          // measures the ramp writes nothing into
    model::RampRecord last;                           // the final record, written last
    bool valuesRise;                                  // every record above the one before
};

const std::vector<RampExample>& RampExamples();

// The fields of the settings that the ramp reads, as the dialog stores them
// for the request; the others are 0.
TempoSettings SettingsOf(const RampRequest& request);

// The model's records for the request, as model::ExpectedRamp gives them.
std::vector<model::RampRecord> ExpectedRamp(
    const RampRequest& request, const SelectionRegion& region,
    const std::function<std::int32_t(std::int16_t)>& durationOf);

// The measure durations of the example's score.
std::int32_t ExampleDuration(const RampExample& example, std::int16_t measure);

// What differs between the records a ramp wrote, in order, and the example:
// its count, the records it names, each measure's positions, the final
// record, the rise, and every record against the model of the rules.
std::vector<std::string> CheckRampExample(const RampExample& example,
                                          const std::vector<model::RampRecord>& written);
