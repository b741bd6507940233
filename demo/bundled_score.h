// The score that the demo runs on: six measures of 4/4 but the third, which
// is in 3/4, with tempo changes already in it, as a user's score would have.
#pragma once

#include <cstdint>
#include <vector>

constexpr std::int16_t BUNDLED_FIRST_MEASURE = 1;
constexpr std::int16_t BUNDLED_LAST_MEASURE = 6;

// The measure's duration in ticks; 0 outside the score.
std::int32_t BundledMeasureDuration(std::int16_t measure);

// "4/4", "3/4".
const char* BundledMeter(std::int16_t measure);

struct BundledTempo {
    std::int16_t measure;
    std::int32_t position;
    std::int32_t tempoValue;
    const char* what;  // "quarter = 100"
};

// The tempo changes the score holds before the demo changes anything.
const std::vector<BundledTempo>& BundledTempi();

// Empties the host's document and fills it with the bundled score.
void LoadBundledScore();

// One line about the score for the demo's output.
const char* DescribeBundledScore();
