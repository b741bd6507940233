// The score's tempo map as the demo shows it: every tempo-change record of
// the host's document, printed as a table of measure, position, host tempo
// value and beats per minute of the chosen beat.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "shell/host_interface.h"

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

// The score's measures, as the table and the plot need them: a measure's
// duration in ticks, and the last measure.
struct ScoreShape {
    std::function<std::int32_t(std::int16_t)> duration;
    std::int16_t lastMeasure = 0;
};

// "Insert Stop Tempo" and "Insert Start Tempo" write on the first tick after
// the region. That place can read oddly: after --to 4:4095 it is measure 4
// position 4096, the end of measure 4, and after a region that runs to the
// end of the score it is measure 1 past the last. For such a record this says
// so in words ("first tick after the region, the end of the score"); for any
// other record it is empty.
std::string PlaceNote(const TempoPoint& point, const SelectionRegion& region,
                      const ScoreShape& score);

// A header line naming the columns ("measure  position  host tempo  quarter
// bpm"), then one line of four numbers per record, bpm to two decimals, and
// after them the record's PlaceNote in parentheses, if any.
std::string FormatTempoMapTable(const std::vector<TempoPoint>& map, std::int16_t noteValue,
                                bool dotted, const SelectionRegion& region,
                                const ScoreShape& score);
