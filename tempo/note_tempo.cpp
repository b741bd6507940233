#include "tempo/tempo_settings.h"

namespace {

// Ticks per beat of each note value, 16th to whole.
constexpr int64_t TICKS_PER_NOTE[] = {256, 512, 1024, 2048, 4096};
constexpr int NOTE_VALUE_COUNT = sizeof TICKS_PER_NOTE / sizeof TICKS_PER_NOTE[0];

int64_t TicksPerBeat(int16_t noteValue, int16_t modifier)
{
    int64_t ticks = TICKS_PER_NOTE[noteValue];
    if (modifier == MODIFIER_DOTTED)
        ticks = ticks * 15 / 10;
    return ticks;
}

}  // namespace

// ticks per minute * 65536 / 60000, in the host's own order of steps, each
// division truncating toward zero: * 4096, / 60, * 16, / 1000.
//
// A note value outside 16th..whole has no tempo and gives 0; it never reaches
// past the table. Any other modifier than dotted counts as plain. A bpm
// outside 20..600 is converted by the same formula; every int16 value fits:
// the largest magnitude, a dotted whole at -32768, gives -219,902,325.
int32_t NoteTempoToHostTempo(int16_t noteValue, int16_t bpm, int16_t modifier)
{
    if (noteValue < 0 || noteValue >= NOTE_VALUE_COUNT)
        return 0;
    int64_t value = TicksPerBeat(noteValue, modifier) * 4096 * bpm;
    value = value / 60;
    value = value * 16;
    value = value / 1000;
    return static_cast<int32_t>(value);
}
