#include "tempo/tempo_settings.h"

static_assert(4096 * 16 == HOST_TEMPO_ONE, "the host's steps multiply by HOST_TEMPO_ONE");

namespace {

int64_t TicksPerBeat(int16_t noteValue, int16_t modifier)
{
    int64_t ticks = NOTE_VALUES[noteValue].ticks;
    if (modifier == MODIFIER_DOTTED)
        ticks = ticks * 15 / 10;
    return ticks;
}

}  // namespace

// ticks per minute * HOST_TEMPO_ONE / 60000, in the host's own order of
// steps, each division truncating toward zero: * 4096, / 60, * 16, / 1000.
//
// A note value outside NOTE_VALUES has no tempo and gives 0; it never reaches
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
