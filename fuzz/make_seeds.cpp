// Writes the seed corpus of the fuzz targets: each seed a named case in the
// layout of fuzz_input.h, so that the fuzzers start from the worked examples
// and the edge cases rather than from noise, and the files stay readable as
// the table below. Run from the native build after changing the table:
//
//     build/native/fuzz/fuzz_make_seeds fuzz/corpus
//
// It writes fuzz/corpus/fuzz_ramp/<name> and fuzz/corpus/fuzz_region/<name>.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "tempo/ramp_shape.h"

namespace {

// The writing counterpart of FuzzReader: a method here appends exactly the bytes that the reader's
// method of the same name consumes. The two must change together, because the files carry no field
// markers and a width that differs shifts everything after it.
class SeedWriter {
public:
    void U8(std::uint8_t value) { bytes.push_back(value); }
    // Low byte first, as FuzzReader::U16 expects: 4096 is 0x1000 and goes out as 00 10.
    void U16(std::uint16_t value)
    {
        U8(static_cast<std::uint8_t>(value));
        U8(static_cast<std::uint8_t>(value >> 8));
    }
    // The cast to unsigned keeps the bit pattern, so -2 is written as FE FF and I16 of the reader
    // turns it back into -2.
    void I16(std::int16_t value) { U16(static_cast<std::uint16_t>(value)); }
    void I32(std::int32_t value)
    {
        // Shifting the unsigned copy moves plain bits, so negative values such as INT32_MIN are
        // split into bytes the same way as positive ones.
        const std::uint32_t bits = static_cast<std::uint32_t>(value);
        for (int i = 0; i < 4; ++i)
            U8(static_cast<std::uint8_t>(bits >> (8 * i)));
    }

    std::vector<std::uint8_t> bytes;
};

// Offsets count measures from the start measure - 1: offset 1 is the start
// measure.
struct SeedDuration {
    std::uint8_t offset;
    std::int32_t duration;
};

// The defaults let a row give just offset and position, as in {1, 256}. Rows that must tell their
// records apart also set tempoValue.
struct SeedRecord {
    std::uint8_t offset;
    std::int32_t position;
    std::int32_t tempoValue = 0;
    std::int16_t scale = TEMPO_RECORD_SCALE;
    std::int16_t reserved = 0;
};

// The decoder tests only the lowest bit of the last byte, which WriteDocument writes as 1 or 0.
struct SeedFailure {
    std::uint8_t offset;
    std::int16_t incidence;
    bool onlyWithBuffer;
};

// Stands for count records at consecutive positions: {2, 1000, -500} gives -500 to 499. The
// decoder takes count modulo MAX_FUZZ_BULK + 1, so up to 1024 it arrives unchanged.
struct SeedBulk {
    std::uint8_t offset;
    std::uint16_t count;
    std::int32_t position;
};

// Table rows fill this by position, so reordering the members silently changes the meaning of
// rows. The first four have no default and are given in every row; the rest may be left off from
// the end, which yields a plain document of 4096-tick measures without records or faults.
struct SeedDocument {
    std::int16_t startMeasure;
    std::int32_t startPosition;
    std::int16_t endMeasure;
    std::int32_t endPosition;
    std::int32_t duration = 4096;
    // Applied after the common duration, so an entry here overrides it for one measure. With
    // startMeasure 1, {2, 3072} makes measure 2 last 3072.
    std::vector<SeedDuration> durations = {};
    std::vector<SeedDuration> changes = {};
    std::vector<SeedRecord> records = {};
    std::uint8_t flags = 0;
    // This and bulk reach the file only when flags holds FUZZ_LOAD_HIGH_BITS or FUZZ_BULK_RECORDS
    // respectively; without the flag the row's value is dropped. The decoder keeps just the upper
    // 16 bits of this one.
    std::int32_t highBits = 0;
    SeedBulk bulk = {};
    std::vector<SeedFailure> failures = {};
};

// Writes the fields in the order FuzzDocument::Decode reads them. A seed with empty lists and no
// flags takes 21 bytes: 16 for the region and the common duration, then four zero counts and the
// flags byte.
void WriteDocument(SeedWriter& out, const SeedDocument& seed)
{
    out.I16(seed.startMeasure);
    out.I32(seed.startPosition);
    out.I16(seed.endMeasure);
    out.I32(seed.endPosition);
    out.I32(seed.duration);
    // The decoder takes each count modulo its limit plus one, so a list must stay within the
    // limit. Seventeen durations would be read as 17 % 17 = 0, and their bytes would then be
    // decoded as the fields that follow. The limits are 16 durations, 8 changes, 48 records and 8
    // failures.
    out.U8(static_cast<std::uint8_t>(seed.durations.size()));
    for (const SeedDuration& d : seed.durations) {
        out.U8(d.offset);
        out.I32(d.duration);
    }
    out.U8(static_cast<std::uint8_t>(seed.changes.size()));
    for (const SeedDuration& d : seed.changes) {
        out.U8(d.offset);
        out.I32(d.duration);
    }
    out.U8(static_cast<std::uint8_t>(seed.records.size()));
    for (const SeedRecord& r : seed.records) {
        out.U8(r.offset);
        out.I32(r.position);
        out.I32(r.tempoValue);
        out.I16(r.scale);
        out.I16(r.reserved);
    }
    out.U8(seed.flags);
    // The reader consumes these optional fields only under the same flags, high bits before bulk,
    // so condition and order must match here or the failures that follow are misread.
    if (seed.flags & FUZZ_LOAD_HIGH_BITS)
        out.I32(seed.highBits);
    if (seed.flags & FUZZ_BULK_RECORDS) {
        out.U8(seed.bulk.offset);
        out.U16(seed.bulk.count);
        out.I32(seed.bulk.position);
    }
    out.U8(static_cast<std::uint8_t>(seed.failures.size()));
    for (const SeedFailure& f : seed.failures) {
        out.U8(f.offset);
        out.I16(f.incidence);
        out.U8(f.onlyWithBuffer ? 1 : 0);
    }
}

// start note, modifier, bpm; stop note, modifier, bpm; after-action. The
// fields the ramp does not read hold the defaults.
TempoSettings Settings(std::int16_t startNote, std::int16_t startModifier, std::int16_t startBpm,
                       std::int16_t stopNote, std::int16_t stopModifier, std::int16_t stopBpm,
                       std::int16_t afterAction)
{
    // The values are matched to the members of TempoSettings by position, fourteen in all, so the
    // order here has to follow that struct.
    return {startNote, startModifier, startBpm, 3, stopNote, stopModifier, stopBpm, 3,
            afterAction, 0, 0, 0, DIALOG_POSITION_UNSET, DIALOG_POSITION_UNSET};
}

// These constants have to stand above kRampSeeds, which copies them: within one source file,
// initialization at startup runs in order of definition.
const TempoSettings kAccelerando = Settings(2, 0, 60, 2, 0, 120, AFTER_NONE);
const TempoSettings kAccelerandoStop = Settings(2, 0, 60, 2, 0, 120, AFTER_INSERT_STOP_TEMPO);
const TempoSettings kAccelerandoStart = Settings(2, 0, 60, 2, 0, 120, AFTER_INSERT_START_TEMPO);
const TempoSettings kRitardando = Settings(2, 0, 120, 2, 0, 60, AFTER_NONE);
const TempoSettings kWide = Settings(2, 0, 40, 2, 0, 240, AFTER_INSERT_STOP_TEMPO);
const TempoSettings kSlowest = Settings(0, 0, 20, 4, 2, 600, AFTER_NONE);
const TempoSettings kNearlyFlat = Settings(2, 0, 100, 2, 0, 101, AFTER_NONE);
const TempoSettings kFlat = Settings(3, 0, 50, 2, 0, 100, AFTER_INSERT_START_TEMPO);
// Spelled out instead of built with Settings(), since it also puts unusual values into fields that
// Settings() fixes.
const TempoSettings kOutOfRange = {7, 5, -32768, -1, -3, 2, 32767, 0, 9, -1, 77, 1, 0, 0};

// The shape comes last with a default, so that rows for the straight line can leave it off.
struct RampSeed {
    const char* name;
    TempoSettings settings;
    SeedDocument document;
    std::int16_t shape = RAMP_LINEAR;
};

// A short name that keeps the table rows on one line.
constexpr std::int32_t END = END_OF_MEASURE;

// Each name becomes a file name, so it must be unique within the table. In
// walk_longer_than_measured, measure 2 answers 4096 when first asked and 12288 afterwards: the
// four measures add up to 16384 on the first pass and to 24576 on the walk. In
// records_inside_and_outside, the region runs from 2:300 to 4:2000, and the records at 299 and
// 300, then 2000 and 2001, sit on either side of its bounds.
const RampSeed kRampSeeds[] = {
    {"accelerando_four_measures", kAccelerando, {1, 0, 4, END}},
    {"accelerando_insert_stop", kAccelerandoStop, {1, 0, 4, END}},
    {"accelerando_insert_start", kAccelerandoStart, {1, 0, 4, END}},
    {"accelerando_ends_at_2047", kAccelerandoStop, {1, 0, 4, 2047}},
    {"short_last_measure", kAccelerando, {1, 0, 2, END, 4096, {{2, 3072}}}},
    {"ritardando_mirror", kRitardando, {1, 0, 4, END}},
    {"forty_to_two_forty", kWide, {1, 0, 4, END}},
    {"partial_100_to_1000", kAccelerando, {1, 100, 2, 1000}},
    {"empty_middle_measure", kAccelerando, {1, 0, 5, END, 4096, {{3, 0}}}},
    {"slowest_to_fastest_odd_meters", kSlowest, {10, 77, 14, 1500, 1001, {{3, 6144}, {4, 3}}}},
    {"past_200000_ticks_nearly_flat", kNearlyFlat, {1, 0, 74, END}},
    {"equal_values", kFlat, {1, 0, 3, END}},
    {"settings_out_of_range", kOutOfRange, {1, 0, 2, END}},
    {"ends_at_measure_32767_insert", kAccelerandoStop, {32764, 0, 32767, END}},
    {"ends_at_measure_32767_none", kAccelerando, {32766, 512, 32767, END}},
    {"ends_at_measure_32767_position", kAccelerandoStart, {32767, 0, 32767, 3000}},
    {"starts_at_measure_minus_32768", kRitardando, {-32768, 0, -32766, END}},
    {"start_after_end", kAccelerandoStop, {9, 0, 3, END}},
    {"start_position_after_end_position", kAccelerando, {2, 3000, 2, 1000}},
    {"start_position_beyond_measure", kAccelerando, {2, 5000, 4, END}},
    {"negative_start_position", kWide, {2, -1000, 3, END}},
    {"largest_duration_near_its_end", kAccelerandoStop,
     {5, 0x7FFFF000, 5, END, 0x7FFFFFFF}},
    {"last_tick_before_end_of_measure", kAccelerandoStop,
     {5, 0x7FFFF000, 5, 0x7FFFFFFE, 0x7FFFFFFF}},
    {"lowest_positions", kAccelerando, {5, INT32_MIN, 5, INT32_MIN + 1000, INT32_MIN}},
    {"negative_middle_duration", kAccelerando, {1, 0, 4, END, 4096, {{2, -8192}}}},
    {"walk_longer_than_measured", kAccelerando, {1, 0, 4, END, 4096, {}, {{2, 12288}}}},
    {"walk_shorter_than_measured", kAccelerandoStop, {1, 0, 4, END, 4096, {}, {{2, 1024}, {3, 0}}}},
    {"final_duration_changes", kAccelerando, {1, 0, 2, END, 4096, {}, {{2, 0}}}},
    {"records_inside_and_outside", kAccelerandoStop,
     {2, 300, 4, 2000, 4096, {},  {},
      {{0, 100, 1}, {1, 299, 2}, {1, 300, 3}, {2, -5, 4}, {2, 9999, 5}, {3, 2000, 6},
       {3, 2001, 7}, {4, 0, 8}}}},
    {"failing_loads_and_stubborn_deletions", kRitardando,
     {2, 0, 3, END, 4096, {}, {}, {{1, 0}, {1, 256}, {1, 512}, {2, 100}},
      FUZZ_DELETIONS_DO_NOTHING, 0, {}, {{1, 1, true}, {2, 0, false}}}},
    {"refused_creations_high_bits", kWide,
     {2, 0, 3, END, 4096, {}, {}, {{1, 0}, {2, 100}},
      FUZZ_CREATIONS_REFUSED | FUZZ_LOAD_HIGH_BITS, 0x7FFF0000}},
    {"exponential_slowest_to_fastest", kSlowest, {10, 77, 14, 1500, 1001, {{3, 6144}, {4, 3}}}, RAMP_EXPONENTIAL},
    {"ease_in_partial", kAccelerandoStop, {1, 100, 2, 1000}, RAMP_EASE_IN},
    {"ease_out_ritardando", kRitardando, {1, 0, 4, END}, RAMP_EASE_OUT},
    {"ease_in_out_empty_middle", kWide, {1, 0, 5, END, 4096, {{3, 0}}}, RAMP_EASE_IN_OUT},
    {"runner2_ritardando", kRitardando, {1, 0, 8, END}, RAMP_RUNNER_2},
    {"runner3_ritardando_insert_start", kAccelerandoStart, {1, 0, 4, END}, RAMP_RUNNER_3},
    {"runner3_nearly_flat_past_200000", kNearlyFlat, {1, 0, 74, END}, RAMP_RUNNER_3},
    {"exponential_settings_out_of_range", kOutOfRange, {1, 0, 2, END}, RAMP_EXPONENTIAL},
    {"runner2_negative_middle_duration", kAccelerando, {1, 0, 4, END, 4096, {{2, -8192}}}, RAMP_RUNNER_2},
    {"runner3_largest_duration", kAccelerandoStop, {5, 0x7FFFF000, 5, END, 0x7FFFFFFF}, RAMP_RUNNER_3},
    {"shape_out_of_range", kAccelerando, {1, 0, 4, END}, 999},
};

struct RegionSeed {
    const char* name;
    SeedDocument document;
};

// These rows carry neither settings nor shape, which fuzz_region does not read. Names may repeat
// those of kRampSeeds because the folders differ. In bulk_at_the_start_bound, the 600 records
// cover positions 100 to 699, so the start at 400 splits them into 300 before it and 300 from it
// on. In starts_at_measure_minus_32768, offset 0 would be measure -32769, and the decoder skips
// that record.
const RegionSeed kRegionSeeds[] = {
    {"deletion_from_the_top_down", {1, 300, 2, END, 4096, {}, {}, {{1, 0}, {1, 256}, {1, 512}, {1, 768}}}},
    {"start_after_end", {5, 0, 4, END, 4096, {}, {}, {{1, 0}, {2, 0}}}},
    {"one_measure_bounds", {3, 100, 3, 200, 4096, {}, {}, {{1, 99}, {1, 100}, {1, 200}, {1, 201}}}},
    {"start_position_after_end_position", {3, 300, 3, 200, 4096, {}, {}, {{1, 250}}}},
    {"middle_measure_takes_everything",
     {1, 1000, 3, 10, 4096, {}, {}, {{2, INT32_MIN}, {2, -1}, {2, 4096}, {2, INT32_MAX}}}},
    {"ends_at_measure_32767", {32760, 0, 32767, END, 4096, {}, {}, {{8, 0}, {8, 4095}}}},
    {"starts_at_measure_minus_32768", {-32768, 10, -32760, 10, 4096, {}, {}, {{0, 0}, {1, 9}, {1, 10}}}},
    {"bulk_in_one_measure", {1, 0, 3, END, 4096, {}, {}, {}, FUZZ_BULK_RECORDS, 0, {2, 1000, -500}}},
    {"bulk_at_the_start_bound", {1, 400, 1, END, 4096, {}, {}, {}, FUZZ_BULK_RECORDS, 0, {1, 600, 100}}},
    {"failing_counting_and_content_loads",
     {1, 0, 2, END, 4096, {}, {}, {{1, 0}, {1, 256}, {1, 512}, {2, 0}, {2, 10}},
      0, 0, {}, {{1, 2, false}, {2, 1, true}}}},
    {"stubborn_deletions_high_bits",
     {1, 0, 2, 100, 4096, {}, {}, {{1, 0}, {2, 50}, {2, 150}},
      FUZZ_DELETIONS_DO_NOTHING | FUZZ_LOAD_HIGH_BITS, 0x00010000}},
    {"length_saturates_high", {1, 0, 200, END, INT32_MAX}},
    {"length_saturates_low", {1, 0, 200, END, INT32_MIN}},
    {"length_with_changing_durations", {1, 5, 6, 7, 4096, {{2, 0}, {3, 3072}}, {{1, 1}, {4, -4096}}}},
    {"lowest_and_highest_positions", {7, INT32_MIN, 8, 0x7FFFFFFE, 4096, {}, {}, {{1, INT32_MIN}, {2, 0x7FFFFFFF}}}},
};

bool WriteSeed(const std::filesystem::path& folder, const char* name, const std::vector<std::uint8_t>& bytes)
{
    // Creates missing parent folders too and accepts existing ones; a failure throws instead of
    // returning false.
    std::filesystem::create_directories(folder);
    // Binary mode keeps a byte of value 10 from being expanded to a line ending on Windows, and
    // trunc replaces the seed of an earlier run.
    std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A failed open leaves the stream in a failed state, in which write does nothing, so this one
    // test covers both steps.
    return static_cast<bool>(out);
}

}  // namespace

// Exits with 2 on wrong usage and with 1 at the first seed that cannot be written, leaving the
// earlier files in place. Files are only added or replaced, so the file of a renamed or deleted
// row stays in the corpus.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path corpus(argv[1]);
    int written = 0;
    for (const RampSeed& seed : kRampSeeds) {
        SeedWriter out;
        std::int16_t fields[14];
        // Copies the record out as its fourteen int16 fields, the reverse of ReadFuzzSettings.
        // Writing them through I16 fixes the byte order in the file whatever the machine's own
        // order is.
        std::memcpy(fields, &seed.settings, sizeof fields);
        for (std::int16_t field : fields)
            out.I16(field);
        WriteDocument(out, seed.document);
        // The shape follows the document because fuzz_ramp reads it after Decode returns.
        out.I16(seed.shape);
        if (!WriteSeed(corpus / "fuzz_ramp", seed.name, out.bytes))
            return 1;
        ++written;
    }
    for (const RegionSeed& seed : kRegionSeeds) {
        SeedWriter out;
        // The document starts at the first byte here, as fuzz_region decodes it without reading
        // settings first.
        WriteDocument(out, seed.document);
        if (!WriteSeed(corpus / "fuzz_region", seed.name, out.bytes))
            return 1;
        ++written;
    }
    std::printf("wrote %d seeds under %s\n", written, corpus.string().c_str());
    return 0;
}
