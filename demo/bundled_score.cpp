/*
 * Holds the demo's score as fixed data and writes it into the host's current document.
 * LoadBundledScore asks BundledMeasureDuration for each measure's length and BundledTempi for the
 * tempo records, so the score that is loaded and the score that callers ask about come from the
 * same functions. DescribeBundledScore repeats the data in words by hand and must be changed along
 * with it.
 */
#include "demo/bundled_score.h"

#include "host/document/score_document.h"

namespace {

constexpr std::int32_t WHOLE_MEASURE_4_4 = 4096;
constexpr std::int32_t WHOLE_MEASURE_3_4 = 3072;
constexpr std::int16_t THREE_FOUR_MEASURE = 3;

}  // namespace

// Measure 3 lasts 3 x 1024 = 3072 ticks, the others 4 x 1024 = 4096.
std::int32_t BundledMeasureDuration(std::int16_t measure)
{
    if (measure < BUNDLED_FIRST_MEASURE || measure > BUNDLED_LAST_MEASURE)
        return 0;
    return measure == THREE_FOUR_MEASURE ? WHOLE_MEASURE_3_4 : WHOLE_MEASURE_4_4;
}

// The range is not checked here: every number but 3 answers "4/4".
const char* BundledMeter(std::int16_t measure)
{
    return measure == THREE_FOUR_MEASURE ? "3/4" : "4/4";
}

// The piece opens at quarter = 100, holds back to quarter = 80 in the 3/4
// measure and returns to the opening tempo in measure 6.
const std::vector<BundledTempo>& BundledTempi()
{
    // Tempo values grow in proportion to the speed: 111848 x 80 / 100 = 89478.4, kept as 89478.
    static const std::vector<BundledTempo> tempi = {
        {1, 0, 111848, "quarter = 100"},
        {3, 0, 89478, "quarter = 80"},
        {6, 0, 111848, "quarter = 100"},
    };
    return tempi;
}

void LoadBundledScore()
{
    ScoreDocument& score = CurrentDocument();
    score.Reset();
    for (std::int16_t measure = BUNDLED_FIRST_MEASURE; measure <= BUNDLED_LAST_MEASURE; ++measure)
        score.SetMeasureDuration(measure, BundledMeasureDuration(measure));
    for (const BundledTempo& tempo : BundledTempi())
        score.AddTempoRecord(tempo.measure, tempo.position, tempo.tempoValue);
}

const char* DescribeBundledScore()
{
    return "the bundled score: measures 1 to 6 in 4/4 but measure 3, which is in 3/4; "
           "quarter = 100 at measure 1, quarter = 80 at measure 3, quarter = 100 at measure 6";
}
