// Writes the JavaScript fronts' constants as an ES module, from the headers
// that the module and the engine compile with:
//
//   write_engine_constants OUTPUT.js
//
// The adapter (musicxml/src/engine-constants.js) and through it the page take
// every value that the C++ decides from this file: the note values, the tempo
// range, the after-actions, the ramp's shapes, the layouts of the records that cross the
// engine's linear memory, the tag, size and interface version of the host's
// record calls, and the dialog's texts. Generating it, rather than checking
// copies of it, leaves one place to change each value; CMake writes it again
// whenever a header changes.
//
// A record's fields are listed here by name, since C++ has no list of a
// struct's members; offsetof, sizeof and the static_asserts below make a
// misspelt, a missing or a reordered field fail the build instead.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <type_traits>

#include "dialog/dialog_texts.h"
#include "shell/host_interface.h"
#include "tempo/ramp_shape.h"
#include "tempo/region_walk.h"
#include "tempo/tempo_record.h"
#include "tempo/tempo_settings.h"

namespace {

struct Field {
    const char* name;
    size_t offset;
    size_t bytes;
    bool isSigned;
};

// One field of a record: its name, where it starts, its width and sign.
#define RECORD_FIELD(record, member)                                      \
    Field                                                                 \
    {                                                                     \
        #member, offsetof(record, member), sizeof(record::member),        \
            std::is_signed_v<std::remove_extent_t<decltype(record::member)>> \
    }

constexpr Field TEMPO_RECORD_FIELDS[] = {
    RECORD_FIELD(TempoChangeRecord, position),
    RECORD_FIELD(TempoChangeRecord, tempoValue),
    RECORD_FIELD(TempoChangeRecord, scale),
    RECORD_FIELD(TempoChangeRecord, reserved),
};

constexpr Field RECORD_KEY_FIELDS[] = {
    RECORD_FIELD(RecordKey, measure),
    RECORD_FIELD(RecordKey, incidence),
};

// The four fields of the region that the engine reads; the others stay
// unread and are not the front's to fill.
constexpr Field REGION_FIELDS[] = {
    RECORD_FIELD(SelectionRegion, startMeasure),
    RECORD_FIELD(SelectionRegion, startPosition),
    RECORD_FIELD(SelectionRegion, endMeasure),
    RECORD_FIELD(SelectionRegion, endPosition),
};

constexpr Field SETTINGS_FIELDS[] = {
    RECORD_FIELD(TempoSettings, startNoteValue),
    RECORD_FIELD(TempoSettings, startModifier),
    RECORD_FIELD(TempoSettings, startTempo),
    RECORD_FIELD(TempoSettings, startDivisor),
    RECORD_FIELD(TempoSettings, stopNoteValue),
    RECORD_FIELD(TempoSettings, stopModifier),
    RECORD_FIELD(TempoSettings, stopTempo),
    RECORD_FIELD(TempoSettings, stopDivisor),
    RECORD_FIELD(TempoSettings, afterAction),
    RECORD_FIELD(TempoSettings, reserved1),
    RECORD_FIELD(TempoSettings, reserved2),
    RECORD_FIELD(TempoSettings, regionHasTempo),
    RECORD_FIELD(TempoSettings, dialogLeft),
    RECORD_FIELD(TempoSettings, dialogTop),
};

// True when `fields` cover a record of `size` bytes, in order and without
// gaps or overlaps.
template <size_t N>
constexpr bool CoversRecord(const Field (&fields)[N], size_t size)
{
    size_t next = 0;
    for (const Field& field : fields) {
        if (field.offset != next)
            return false;
        next += field.bytes;
    }
    return next == size;
}

static_assert(CoversRecord(TEMPO_RECORD_FIELDS, TEMPO_RECORD_SIZE), "every field of the tempo record, in order");
static_assert(CoversRecord(RECORD_KEY_FIELDS, sizeof(RecordKey)), "every field of the record key, in order");
static_assert(CoversRecord(SETTINGS_FIELDS, sizeof(TempoSettings)), "every field of the settings record, in order");
static_assert(sizeof REGION_FIELDS / sizeof REGION_FIELDS[0] == 4, "the region's four read fields");

// A JavaScript string literal of `text`, in single quotes.
std::string Quoted(const char* text)
{
    std::string out = "'";
    for (const char* c = text; *c; ++c) {
        const unsigned char byte = static_cast<unsigned char>(*c);
        if (byte == '\'' || byte == '\\') {
            out += '\\';
            out += *c;
        } else if (byte < 0x20 || byte >= 0x7F) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02x", byte);
            out += escape;
        } else {
            out += *c;
        }
    }
    return out + "'";
}

std::string Hex(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x", value);
    return text;
}

// The DataView accessor's suffix for a field: Int16, Uint8, Int32 and so on.
std::string ViewType(const Field& field)
{
    return std::string(field.isSigned ? "Int" : "Uint") + std::to_string(8 * field.bytes);
}

template <size_t N>
std::string Layout(const Field (&fields)[N])
{
    std::string out = "Object.freeze([\n";
    for (const Field& field : fields)
        out += "  Object.freeze({ name: " + Quoted(field.name) + ", offset: " + std::to_string(field.offset) +
               ", type: '" + ViewType(field) + "' }),\n";
    return out + "])";
}

std::string NoteValues()
{
    std::string out = "Object.freeze([\n";
    for (const NoteValueInfo& note : NOTE_VALUES)
        out += "  Object.freeze({ name: " + Quoted(note.name) + ", ticks: " + std::to_string(note.ticks) + " }),\n";
    return out + "])";
}

std::string Names(const char* const* names, int16_t count)
{
    std::string out = "Object.freeze([";
    for (int16_t i = 0; i < count; ++i)
        out += std::string(i ? ", " : "") + Quoted(names[i]);
    return out + "])";
}

// Each of the host's operations (shell/host_operations.h) as { name, ordinal }
// under its HostOrdinal's name.
std::string HostOperations()
{
    std::string out = "Object.freeze({\n";
#define HOST_OPERATION(name, bytes, ordinal, key) \
    out += std::string("  ") + #key + ": Object.freeze({ name: '" #name "', ordinal: " #ordinal " }),\n";
#include "shell/host_operations.h"
#undef HOST_OPERATION
    return out + "})";
}

std::string Module()
{
    std::ostringstream out;
    const auto constant = [&out](const char* name, const std::string& value) {
        out << "export const " << name << " = " << value << ";\n";
    };
    const auto number = [](long long value) { return std::to_string(value); };

    out << "// Generated by wasm/write_engine_constants.cpp from tempo/tempo_settings.h,\n"
           "// tempo/ramp_shape.h, tempo/tempo_record.h, tempo/region_walk.h,\n"
           "// shell/host_operations.h, shell/host_interface.h and dialog/dialog_texts.h.\n"
           "// Not to be edited: the build writes it again from those headers.\n\n";

    out << "// The beat note values 0 to 4 (16th to whole): names and ticks.\n";
    constant("NOTE_VALUES", NoteValues());
    constant("NOTE_QUARTER", number(NOTE_QUARTER));
    constant("TICKS_PER_QUARTER", number(NOTE_VALUES[NOTE_QUARTER].ticks));
    constant("MODIFIER_PLAIN", number(MODIFIER_PLAIN));
    constant("MODIFIER_DOTTED", number(MODIFIER_DOTTED));
    constant("TEMPO_MIN_BPM", number(TEMPO_MIN_BPM));
    constant("TEMPO_MAX_BPM", number(TEMPO_MAX_BPM));
    out << "// A host tempo value is ticks per millisecond in 16.16 fixed point: one tick a millisecond.\n";
    constant("HOST_TEMPO_ONE", number(HOST_TEMPO_ONE));
    out << "\n// What comes directly after the region, 0 to 2, as the dialog names it.\n";
    constant("AFTER_ACTION_NAMES", Names(AFTER_ACTION_NAMES, AFTER_ACTION_COUNT));
    constant("AFTER_NONE", number(AFTER_NONE));
    constant("AFTER_INSERT_STOP_TEMPO", number(AFTER_INSERT_STOP_TEMPO));
    constant("AFTER_INSERT_START_TEMPO", number(AFTER_INSERT_START_TEMPO));
    out << "\n// The ramp's shapes, 0 to 6, by the names the command and the page give them;\n"
           "// 0 is the plug-in's straight line.\n";
    constant("RAMP_SHAPE_NAMES", Names(RAMP_SHAPE_NAMES, RAMP_SHAPE_COUNT));
    out << "// What each shape does, in words for the person choosing it.\n";
    constant("RAMP_SHAPE_WORDS", Names(RAMP_SHAPE_WORDS, RAMP_SHAPE_COUNT));
    constant("RAMP_LINEAR", number(RAMP_LINEAR));

    out << "\n// The host's record calls and the records in the engine's memory, little-endian.\n";
    out << "// The host's operations by their HostOrdinal names: each one's name, as the engine\n"
           "// imports it, and its ordinal.\n";
    constant("HOST_OPERATIONS", HostOperations());
    constant("HOST_INTERFACE_VERSION", Hex(HOST_INTERFACE_VERSION));
    out << "// The largest measure number a record's key holds: no measure follows it.\n";
    constant("LAST_MEASURE", number(LAST_MEASURE));
    constant("END_OF_MEASURE", Hex(static_cast<uint32_t>(END_OF_MEASURE)));
    constant("TEMPO_RECORD_TAG", Hex(TEMPO_RECORD_TAG));
    constant("TEMPO_RECORD_SIZE", number(TEMPO_RECORD_SIZE));
    constant("TEMPO_RECORD_SCALE", number(TEMPO_RECORD_SCALE));
    constant("INCIDENCE_APPEND", number(INCIDENCE_APPEND));
    constant("TEMPO_RECORD_LAYOUT", Layout(TEMPO_RECORD_FIELDS));
    constant("RECORD_KEY_LAYOUT", Layout(RECORD_KEY_FIELDS));
    constant("REGION_SIZE", number(sizeof(SelectionRegion)));
    constant("REGION_LAYOUT", Layout(REGION_FIELDS));
    constant("SETTINGS_SIZE", number(sizeof(TempoSettings)));
    constant("SETTINGS_LAYOUT", Layout(SETTINGS_FIELDS));

    out << "\n// The dialog's texts; %s and %d are filled in order, as wsprintfA does.\n";
    constant("CONFIRM_REMOVE_TEXT", Quoted(CONFIRM_REMOVE_TEXT));
    constant("REMOVED_COUNT_FORMAT", Quoted(REMOVED_COUNT_FORMAT));
    constant("REMOVED_ONE", Quoted(REMOVED_ONE));
    constant("REMOVED_MANY", Quoted(REMOVED_MANY));
    constant("RANGE_ERROR_FORMAT", Quoted(RANGE_ERROR_FORMAT));
    constant("RANGE_ERROR_START_NAME", Quoted(RANGE_ERROR_START_NAME));
    constant("RANGE_ERROR_STOP_NAME", Quoted(RANGE_ERROR_STOP_NAME));
    constant("SAME_TEMPO_TEXT", Quoted(SAME_TEMPO_TEXT));
    return out.str();
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: write_engine_constants OUTPUT.js\n";
        return 2;
    }
    // Written beside the output and renamed over it, so that a failed run
    // leaves no half module for the JavaScript to import.
    const std::string partial = std::string(argv[1]) + ".partial";
    {
        std::ofstream file(partial, std::ios::binary | std::ios::trunc);
        file << Module();
        if (!file.flush()) {
            std::cerr << "write_engine_constants: cannot write " << partial << "\n";
            return 1;
        }
    }
    if (std::rename(partial.c_str(), argv[1]) != 0) {
        std::cerr << "write_engine_constants: cannot rename " << partial << " to " << argv[1] << "\n";
        return 1;
    }
    return 0;
}
