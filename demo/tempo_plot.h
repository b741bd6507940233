// The tempo over the region as an SVG picture, written as plain text: beats
// per minute of the chosen beat over the position in the score, a line for
// every measure, the region shaded, and a dot for every tempo-change record
// with its numbers in a tooltip. Between records the tempo holds, so the
// curve is drawn as steps.
//
// The plot spans the region's measures and the measure after them, where
// the score has one, so that what comes after the region shows. Every record
// dot carries its record as data-measure, data-position and data-tempo, and
// every measure line its measure as data-measure, so that a program can read
// the picture back. A legend above the plot says what a dot is; a record on
// the first tick after the region is drawn as a ring, and the legend says
// where it lies. Given the map as it was before the run, the plot draws that
// too, in grey, so that a removal shows what it took away.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "demo/tempo_map.h"
#include "shell/host_interface.h"

struct TempoPlot {
    SelectionRegion region{};
    std::int16_t noteValue = 0;  // the beat of the bpm axis
    bool dotted = false;
    std::string title;
    // The measure's duration in ticks; the score ends at `lastMeasure`.
    std::function<std::int32_t(std::int16_t)> duration;
    std::int16_t lastMeasure = 0;
    // The tempo map before the run, drawn beneath the one after it.
    bool showBefore = false;
    std::vector<TempoPoint> before;
};

// The whole SVG document for `map`, the score's tempo map.
std::string DrawTempoPlot(const std::vector<TempoPoint>& map, const TempoPlot& plot);
