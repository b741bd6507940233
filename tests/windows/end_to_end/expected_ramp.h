// The records a ramp must leave, worked out here from the ramp's rules on
// their own: a 16th-note grid anchored at the region's start, a record only
// when the distance from the last one times its tempo value, over 1024,
// passes 20000, a linear interpolation that coarsens to steps of 100 past
// 15000 ticks and of 1000 past 200000, and one final record placed by the
// after-selection choice. The worked examples' own numbers are checked
// alongside, so that a mistake here shows too.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "shell/host_interface.h"

struct ExpectedRecord {
    int16_t measure;
    int32_t position;
    int32_t tempoValue;
};

struct RampRequest {
    int16_t startNoteValue;
    bool startDotted;
    int16_t startBpm;
    int16_t stopNoteValue;
    bool stopDotted;
    int16_t stopBpm;
    int16_t afterAction;
};

// The host tempo value of `bpm` beats of a note value (0 = 16th ... 4 = whole).
int32_t ExpectedHostTempo(int16_t noteValue, bool dotted, int16_t bpm);

// Every record the ramp writes, in the order it writes them; `duration`
// answers each measure's length in ticks.
std::vector<ExpectedRecord> ExpectedRamp(const RampRequest& request, const SelectionRegion& region,
                                         const std::function<int32_t(int16_t)>& duration);
