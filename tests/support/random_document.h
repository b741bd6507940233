// Random documents, regions and settings for the property tests, from a
// seeded generator of our own: the same seed gives the same cases with any
// compiler and standard library. Every run prints its seed; a failing case
// names the seed that replays it alone.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "tests/support/selection_region.h"
#include "host/document/score_document.h"
#include "tests/support/seeded_run.h"
#include "shell/host_interface.h"
#include "tempo/tempo_record.h"
#include "tempo/tempo_settings.h"

using Random = SeededRandom;

// The seed and the number of cases of a property run: OSTREL_SEED and
// OSTREL_ITERATIONS when set, else the fixed defaults that CI runs. Case i
// uses the seed SeedOf(i), so that its ReplayAlone line replays it alone.
constexpr std::uint64_t DEFAULT_PROPERTY_SEED = 20240601;
constexpr int DEFAULT_PROPERTY_ITERATIONS = 500;

inline SeededRun PropertyRunFromEnvironment(const char* property)
{
    return SeededRunFromEnvironment(property, "OSTREL_ITERATIONS", DEFAULT_PROPERTY_ITERATIONS,
                                    DEFAULT_PROPERTY_SEED);
}

inline std::string ReplayHint(const SeededRun& run, int iteration)
{
    return "case " + std::to_string(iteration) + ", replay alone with " +
           run.ReplayAlone(iteration);
}

// ---- Regions and documents ---------------------------------------------------

// Durations as scores have them, now and then an odd one or an empty
// measure.
inline std::int32_t RandomMeasureDuration(Random& random)
{
    if (random.Percent(6))
        return 0;
    if (random.Percent(10))
        return static_cast<std::int32_t>(random.Between(1, 9999));
    return random.OneOf<std::int32_t>({4096, 4096, 4096, 3072, 2048, 6144, 1024, 5120, 1536, 768});
}

// How many measures a region spans: mostly a few, sometimes enough to pass
// 200,000 ticks, where the coarsest interpolation form begins.
inline std::int32_t RandomSpan(Random& random)
{
    const int kind = static_cast<int>(random.Between(0, 9));
    if (kind < 2)
        return 1;
    if (kind < 7)
        return static_cast<std::int32_t>(random.Between(2, 8));
    if (kind < 9)
        return static_cast<std::int32_t>(random.Between(9, 30));
    return static_cast<std::int32_t>(random.Between(40, 80));
}

// The first measure of a region of `span` measures: mostly early in the
// score, sometimes among the negative numbers, at the first measure number,
// or ending at the last.
inline std::int16_t RandomStartMeasure(Random& random, std::int32_t span)
{
    switch (random.Between(0, 9)) {
    case 0: return static_cast<std::int16_t>(32767 - span + 1);
    case 1: return -32768;
    case 2: return static_cast<std::int16_t>(random.Between(-32768, -1));
    default: return static_cast<std::int16_t>(random.Between(1, 2000));
    }
}

inline void SetRandomDurations(Random& random, ScoreDocument& document, std::int32_t first,
                               std::int32_t last)
{
    for (std::int32_t m = first; m <= last; ++m)
        if (m >= -32768 && m <= 32767)
            document.SetMeasureDuration(static_cast<std::int16_t>(m), RandomMeasureDuration(random));
}

// A position in [low, high], most often at an end.
inline std::int32_t RandomPositionIn(Random& random, std::int32_t low, std::int32_t high)
{
    if (high <= low)
        return low;
    switch (random.Between(0, 4)) {
    case 0: return low;
    case 1: {
        const std::int64_t step = random.Between(0, (std::int64_t{high} - low) / 256);
        return static_cast<std::int32_t>(low + step * 256);
    }
    default: return static_cast<std::int32_t>(random.Between(low, high));
    }
}

// A region whose positions agree with its measures' durations, as the host
// hands them over after a selection: the start lies inside its measure (at 0
// in an empty one), the end inside its measure or at its end, and the end
// not before the start.
inline SelectionRegion RandomConsistentRegion(Random& random, ScoreDocument& document)
{
    const std::int32_t span = RandomSpan(random);
    const std::int16_t startMeasure = RandomStartMeasure(random, span);
    const std::int16_t endMeasure = static_cast<std::int16_t>(startMeasure + span - 1);
    SetRandomDurations(random, document, std::int32_t{startMeasure} - 1, std::int32_t{endMeasure} + 1);

    const std::int32_t startDuration = document.MeasureDuration(startMeasure);
    const std::int32_t startPosition =
        startDuration > 0 ? RandomPositionIn(random, 0, startDuration - 1) : 0;
    const std::int32_t endDuration = document.MeasureDuration(endMeasure);
    std::int32_t endPosition = END_OF_MEASURE;
    if (endDuration > 0 && random.Percent(50)) {
        const std::int32_t low = startMeasure == endMeasure ? startPosition : 0;
        endPosition = RandomPositionIn(random, low, endDuration - 1);
    }
    return MakeSelectionRegion(startMeasure, startPosition, endMeasure, endPosition);
}

// The tick before and after `position`, held at the ends of the 32-bit range.
inline std::int32_t TickBefore(std::int32_t position)
{
    return position == INT32_MIN ? position : position - 1;
}
inline std::int32_t TickAfter(std::int32_t position)
{
    return position == INT32_MAX ? position : position + 1;
}

// A position from the values where rules change: the ends of the 32-bit
// range, 0, the grid step, the measure's ends and anything at all.
inline std::int32_t RandomWildPosition(Random& random, std::int32_t duration)
{
    return random.OneOf<std::int32_t>({INT32_MIN, -1, 0, 1, 255, 256, TickBefore(duration), duration,
                                       0x7FFFFFFE, END_OF_MEASURE, random.AnyInt32(),
                                       static_cast<std::int32_t>(random.Between(0, 8191))});
}

// Any region at all, with a span kept small enough for many cases a second:
// the start may lie after the end, the positions anywhere, the measures at
// the ends of the 16-bit range.
inline SelectionRegion RandomWildRegion(Random& random, ScoreDocument& document)
{
    std::int16_t startMeasure;
    std::int16_t endMeasure;
    if (random.Percent(10)) {
        startMeasure = static_cast<std::int16_t>(random.Between(-32767, 32767));
        endMeasure = static_cast<std::int16_t>(random.Between(-32768, startMeasure - 1));
    } else {
        const std::int32_t span = RandomSpan(random);
        startMeasure = RandomStartMeasure(random, span);
        endMeasure = static_cast<std::int16_t>(startMeasure + span - 1);
    }
    SetRandomDurations(random, document, std::int32_t{startMeasure} - 1, std::int32_t{endMeasure} + 1);
    if (random.Percent(10))
        document.SetMeasureDuration(startMeasure, random.OneOf<std::int32_t>({INT32_MAX, INT32_MIN, -4096}));
    return MakeSelectionRegion(startMeasure, RandomWildPosition(random, document.MeasureDuration(startMeasure)),
                    endMeasure, RandomWildPosition(random, document.MeasureDuration(endMeasure)));
}

// Records in the region's measures and in the measure on either side, at
// the region's bounds, just beyond them, at the measure's ends, beyond the
// measure and anywhere, with arbitrary contents past the position, so that
// a record changed by a single byte shows.
inline void AddRandomRecords(Random& random, ScoreDocument& document, const SelectionRegion& region)
{
    const std::int32_t first = std::int32_t{region.startMeasure} - 1;
    const std::int32_t last = region.startMeasure <= region.endMeasure
                                  ? std::int32_t{region.endMeasure} + 1
                                  : std::int32_t{region.startMeasure} + 1;
    for (std::int32_t m = first; m <= last; ++m) {
        if (m < -32768 || m > 32767)
            continue;
        const std::int16_t measure = static_cast<std::int16_t>(m);
        const std::int32_t duration = document.MeasureDuration(measure);
        const int count = random.OneOf<int>({0, 0, 1, 1, 2, 3, 5});
        for (int i = 0; i < count; ++i) {
            const std::int32_t position = random.OneOf<std::int32_t>(
                {region.startPosition, TickBefore(region.startPosition), region.endPosition,
                 TickAfter(region.endPosition), 0, -1, TickBefore(duration), duration,
                 random.AnyInt32(),
                 static_cast<std::int32_t>(random.Between(0, duration > 0 ? duration : 4096))});
            TempoChangeRecord record;
            record.position = position;
            record.tempoValue = random.AnyInt32();
            record.scale = random.Percent(50) ? TEMPO_RECORD_SCALE : random.AnyInt16();
            record.reserved = random.Percent(50) ? 0 : random.AnyInt16();
            document.AddTempoRecord(measure, record);
        }
    }
}

// Settings as the dialog's OK stores them: note values of NOTE_VALUES, plain or
// dotted, 20 to 600 beats per minute, an after-action of its set. The fields
// the ramp does not read hold anything.
inline TempoSettings RandomValidSettings(Random& random)
{
    TempoSettings settings;
    settings.startNoteValue = static_cast<std::int16_t>(random.Between(0, NOTE_VALUE_COUNT - 1));
    settings.startModifier = MODIFIERS[random.Between(0, MODIFIER_COUNT - 1)];
    settings.startTempo = static_cast<std::int16_t>(random.Between(TEMPO_MIN_BPM, TEMPO_MAX_BPM));
    settings.startDivisor = random.AnyInt16();
    settings.stopNoteValue = static_cast<std::int16_t>(random.Between(0, NOTE_VALUE_COUNT - 1));
    settings.stopModifier = MODIFIERS[random.Between(0, MODIFIER_COUNT - 1)];
    settings.stopTempo = static_cast<std::int16_t>(random.Between(TEMPO_MIN_BPM, TEMPO_MAX_BPM));
    settings.stopDivisor = random.AnyInt16();
    settings.afterAction = static_cast<std::int16_t>(random.Between(0, AFTER_ACTION_COUNT - 1));
    settings.reserved1 = random.AnyInt16();
    settings.reserved2 = random.AnyInt16();
    settings.regionHasTempo = random.AnyInt16();
    settings.dialogLeft = random.AnyInt16();
    settings.dialogTop = random.AnyInt16();
    return settings;
}
