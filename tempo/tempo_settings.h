// The settings record that carries the user's choices from one use of the
// command to the next, and the conversion of a beat into a host tempo value.
#pragma once

#include <stddef.h>
#include <stdint.h>

// Beat note values, as stored in startNoteValue and stopNoteValue: the index
// into NOTE_VALUES.
enum NoteValue : int16_t {
    NOTE_16TH = 0,
    NOTE_8TH = 1,
    NOTE_QUARTER = 2,
    NOTE_HALF = 3,
    NOTE_WHOLE = 4,
};

// Each note value's beat in ticks and its name, in the order of the values.
// The conversion, the dialog's radio set, the scripted user, the demo's
// options and the tests all take the note values from here.
struct NoteValueInfo {
    int16_t ticks;
    const char* name;
};

inline constexpr NoteValueInfo NOTE_VALUES[] = {
    {256, "16th"}, {512, "8th"}, {1024, "quarter"}, {2048, "half"}, {4096, "whole"},
};

constexpr int16_t NOTE_VALUE_COUNT = sizeof NOTE_VALUES / sizeof NOTE_VALUES[0];
static_assert(NOTE_WHOLE == NOTE_VALUE_COUNT - 1, "one NoteValue for each row of NOTE_VALUES");

constexpr int16_t MODIFIER_PLAIN = 0;
constexpr int16_t MODIFIER_DOTTED = 2;

// The modifiers a beat can have: the Dotted box off or on.
inline constexpr int16_t MODIFIERS[] = {MODIFIER_PLAIN, MODIFIER_DOTTED};
constexpr int16_t MODIFIER_COUNT = sizeof MODIFIERS / sizeof MODIFIERS[0];

constexpr int16_t TEMPO_MIN_BPM = 20;
constexpr int16_t TEMPO_MAX_BPM = 600;

// What the ramp writes directly after the selection: the index into
// AFTER_ACTION_NAMES.
enum AfterAction : int16_t {
    AFTER_NONE = 0,
    AFTER_INSERT_STOP_TEMPO = 1,
    AFTER_INSERT_START_TEMPO = 2,
};

// Each after-action's name, as the dialog's radio buttons show it.
inline constexpr const char* AFTER_ACTION_NAMES[] = {
    "None", "Insert Stop Tempo", "Insert Start Tempo",
};

constexpr int16_t AFTER_ACTION_COUNT = sizeof AFTER_ACTION_NAMES / sizeof AFTER_ACTION_NAMES[0];
static_assert(AFTER_INSERT_START_TEMPO == AFTER_ACTION_COUNT - 1,
              "one AfterAction for each row of AFTER_ACTION_NAMES");

// dialogLeft and dialogTop hold this when no position has been saved.
constexpr int16_t DIALOG_POSITION_UNSET = -32768;

// A stored format: the registry value is these 28 bytes as they stand.
struct TempoSettings {
    int16_t startNoteValue;
    int16_t startModifier;
    int16_t startTempo;
    int16_t startDivisor;
    int16_t stopNoteValue;
    int16_t stopModifier;
    int16_t stopTempo;
    int16_t stopDivisor;
    int16_t afterAction;
    int16_t reserved1;
    int16_t reserved2;
    int16_t regionHasTempo;
    int16_t dialogLeft;
    int16_t dialogTop;
};

static_assert(sizeof(TempoSettings) == 28, "TempoSettings is 28 bytes");
static_assert(offsetof(TempoSettings, startNoteValue) == 0, "layout");
static_assert(offsetof(TempoSettings, startModifier) == 2, "layout");
static_assert(offsetof(TempoSettings, startTempo) == 4, "layout");
static_assert(offsetof(TempoSettings, startDivisor) == 6, "layout");
static_assert(offsetof(TempoSettings, stopNoteValue) == 8, "layout");
static_assert(offsetof(TempoSettings, stopModifier) == 10, "layout");
static_assert(offsetof(TempoSettings, stopTempo) == 12, "layout");
static_assert(offsetof(TempoSettings, stopDivisor) == 14, "layout");
static_assert(offsetof(TempoSettings, afterAction) == 16, "layout");
static_assert(offsetof(TempoSettings, reserved1) == 18, "layout");
static_assert(offsetof(TempoSettings, reserved2) == 20, "layout");
static_assert(offsetof(TempoSettings, regionHasTempo) == 22, "layout");
static_assert(offsetof(TempoSettings, dialogLeft) == 24, "layout");
static_assert(offsetof(TempoSettings, dialogTop) == 26, "layout");

// Writes every default but regionHasTempo, which keeps its value. Returns
// `settings`; given null, does nothing and returns null.
TempoSettings* InitTempoSettings(TempoSettings* settings);

// A host tempo value is ticks per millisecond in 16.16 fixed point: this is
// one tick a millisecond.
constexpr int32_t HOST_TEMPO_ONE = 65536;

// Host tempo value (ticks per millisecond, 16.16 fixed point) of `bpm` beats
// of `noteValue`, dotted when `modifier` is MODIFIER_DOTTED.
int32_t NoteTempoToHostTempo(int16_t noteValue, int16_t bpm, int16_t modifier);
