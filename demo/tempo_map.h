// The score's tempo map as the demo shows it: every tempo-change record of
// the host's document, printed as a table of measure, position, host tempo
// value and beats per minute of the chosen beat.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TempoPoint {
    std::int16_t measure;
    std::int32_t position;
    std::int32_t tempoValue;
};

// Every record of the host's document, by measure and then incidence.
std::vector<TempoPoint> ScoreTempoMap();

// A host tempo value (ticks per millisecond, 16.16 fixed point) as beats per
// minute of a beat note value (0 = 16th ... 4 = whole), dotted or not.
double BeatsPerMinute(std::int32_t tempoValue, std::int16_t noteValue, bool dotted);

// A header line naming the columns ("measure  position  host tempo  quarter
// bpm"), then one line of four numbers per record, bpm to two decimals.
std::string FormatTempoMapTable(const std::vector<TempoPoint>& map, std::int16_t noteValue,
                                bool dotted);
