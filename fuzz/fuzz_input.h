// How a fuzz input becomes a region, a document and a misbehaving host. The
// layout is fixed-width and little-endian, so that seeds can be written by
// hand (fuzz/make_seeds.cpp) and every mutated byte lands in a field:
//
//   region      int16 startMeasure, int32 startPosition,
//               int16 endMeasure, int32 endPosition
//   durations   int32 for every measure from startMeasure - 1 to endMeasure + 1;
//               then uint8 n (at most 16) and n x {uint8 offset, int32 duration}
//   changes     uint8 n (at most 8) and n x {uint8 offset, int32 duration}:
//               the measure answers its stored duration to the first query
//               and this one to every later query
//   records     uint8 n (at most 48) and n x {uint8 offset, int32 position,
//               int32 tempoValue, int16 scale, int16 reserved}
//   host        uint8 flags: 1 deletions do nothing, 2 creations are refused,
//               4 an int32 of high bits for every load's answer follows,
//               8 a bulk of {uint8 offset, uint16 count, int32 position}
//               follows: count records (at most 1024) at position, +1, +2...
//   failures    uint8 n (at most 8) and n x {uint8 offset, int16 incidence,
//               uint8 onlyWithBuffer}: loads that fail although the record
//               exists
//   shape       int16, fuzz_ramp's alone: the ramp's shape (RampShape), any
//               value; one that names no shape is the straight line
//
// An offset counts measures from startMeasure - 1. A read past the input's
// end gives 0, so every input decodes.
//
// The walk of a region passes every measure from its start to its end, up to
// all 65536 of them. So that each input runs in well under a millisecond, the
// span is folded into 0..MAX_FUZZ_SPAN measures beyond the start measure; a
// start after the end stays as it is, and the measures at both ends of the
// 16-bit range are reached by starting near them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/document/host_call_log.h"
#include "host/document/score_document.h"
#include "shell/host_interface.h"
#include "tempo/tempo_record.h"
#include "tempo/tempo_settings.h"

constexpr std::int32_t MAX_FUZZ_SPAN = 256;
constexpr std::size_t MAX_FUZZ_DURATIONS = 16;
constexpr std::size_t MAX_FUZZ_CHANGES = 8;
constexpr std::size_t MAX_FUZZ_RECORDS = 48;
constexpr std::size_t MAX_FUZZ_BULK = 1024;
constexpr std::size_t MAX_FUZZ_FAILURES = 8;

enum FuzzHostFlags : std::uint8_t {
    FUZZ_DELETIONS_DO_NOTHING = 1,
    FUZZ_CREATIONS_REFUSED = 2,
    FUZZ_LOAD_HIGH_BITS = 4,
    FUZZ_BULK_RECORDS = 8,
};

class FuzzReader {
public:
    FuzzReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    std::uint8_t U8() { return at_ < size_ ? data_[at_++] : 0; }
    std::uint16_t U16()
    {
        const std::uint16_t low = U8();
        return static_cast<std::uint16_t>(low | (U8() << 8));
    }
    std::int16_t I16() { return static_cast<std::int16_t>(U16()); }
    std::int32_t I32()
    {
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
            value |= static_cast<std::uint32_t>(U8()) << (8 * i);
        return static_cast<std::int32_t>(value);
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// Fourteen int16 fields, every value allowed.
inline TempoSettings ReadFuzzSettings(FuzzReader& in)
{
    std::int16_t fields[14];
    static_assert(sizeof fields == sizeof(TempoSettings), "the record is its fourteen fields");
    for (std::int16_t& field : fields)
        field = in.I16();
    TempoSettings settings;
    std::memcpy(&settings, fields, sizeof settings);
    return settings;
}

// The decoded case: the region, and what the document and the host were set
// up with, for the checks afterwards.
struct FuzzCase {
    SelectionRegion region;
    std::map<std::int16_t, std::int32_t> laterDurations;
    std::vector<std::int16_t> touchedMeasures;  // durations set, to undo
    std::size_t recordsInWalk = 0;
};

inline bool FuzzMeasure(const SelectionRegion& region, std::uint8_t offset, std::int16_t* measure)
{
    const std::int32_t m = std::int32_t{region.startMeasure} - 1 + offset;
    if (m < -32768 || m > 32767)
        return false;
    *measure = static_cast<std::int16_t>(m);
    return true;
}

inline void FoldSpan(SelectionRegion* region)
{
    const std::int32_t span = std::int32_t{region->endMeasure} - region->startMeasure;
    if (span > MAX_FUZZ_SPAN)
        region->endMeasure = static_cast<std::int16_t>(region->startMeasure + span % (MAX_FUZZ_SPAN + 1));
}

// The document and the host between two inputs: a full reset once, then
// only what the last input changed, since a reset visits all 65536 measures.
class FuzzDocument {
public:
    void Prepare()
    {
        ScoreDocument& document = CurrentDocument();
        if (!prepared_) {
            document.Reset();
            prepared_ = true;
        } else {
            document.ClearTempoRecords();
            for (std::int16_t measure : touched_)
                document.SetMeasureDuration(measure, DEFAULT_MEASURE_DURATION);
            document.faults = DocumentFaults{};
        }
        touched_.clear();
        ClearHostCallLog();
        ClearInterfaceViolations();
    }

    FuzzCase Decode(FuzzReader& in)
    {
        ScoreDocument& document = CurrentDocument();
        FuzzCase fuzz;
        std::memset(&fuzz.region, 0xA5, sizeof fuzz.region);
        fuzz.region.startMeasure = in.I16();
        fuzz.region.startPosition = in.I32();
        fuzz.region.endMeasure = in.I16();
        fuzz.region.endPosition = in.I32();
        FoldSpan(&fuzz.region);
        const SelectionRegion& region = fuzz.region;

        const std::int32_t lastOffset =
            region.startMeasure <= region.endMeasure ? region.endMeasure - region.startMeasure + 2 : 2;
        const std::int32_t duration = in.I32();
        for (std::int32_t offset = 0; offset <= lastOffset; ++offset)
            SetDuration(region, static_cast<std::uint8_t>(offset), duration);
        const std::size_t durations = in.U8() % (MAX_FUZZ_DURATIONS + 1);
        for (std::size_t i = 0; i < durations; ++i) {
            const std::uint8_t offset = in.U8();
            SetDuration(region, offset, in.I32());
        }

        const std::size_t changes = in.U8() % (MAX_FUZZ_CHANGES + 1);
        for (std::size_t i = 0; i < changes; ++i) {
            const std::uint8_t offset = in.U8();
            const std::int32_t later = in.I32();
            std::int16_t measure;
            if (FuzzMeasure(region, offset, &measure))
                fuzz.laterDurations[measure] = later;
        }

        const std::size_t records = in.U8() % (MAX_FUZZ_RECORDS + 1);
        for (std::size_t i = 0; i < records; ++i) {
            const std::uint8_t offset = in.U8();
            TempoChangeRecord record;
            record.position = in.I32();
            record.tempoValue = in.I32();
            record.scale = in.I16();
            record.reserved = in.I16();
            std::int16_t measure;
            if (FuzzMeasure(region, offset, &measure))
                AddRecord(&fuzz, measure, record);
        }

        const std::uint8_t flags = in.U8();
        document.faults.deletionsDoNothing = (flags & FUZZ_DELETIONS_DO_NOTHING) != 0;
        document.faults.creationsRefused = (flags & FUZZ_CREATIONS_REFUSED) != 0;
        if (flags & FUZZ_LOAD_HIGH_BITS)
            document.faults.loadAnswerHighBits = static_cast<std::int32_t>(
                static_cast<std::uint32_t>(in.I32()) & 0xFFFF0000u);
        if (flags & FUZZ_BULK_RECORDS) {
            const std::uint8_t offset = in.U8();
            const std::size_t count = in.U16() % (MAX_FUZZ_BULK + 1);
            const std::int32_t position = in.I32();
            std::int16_t measure;
            if (FuzzMeasure(region, offset, &measure))
                for (std::size_t i = 0; i < count; ++i)
                    AddRecord(&fuzz, measure,
                              {static_cast<std::int32_t>(static_cast<std::uint32_t>(position) + i), 0,
                               TEMPO_RECORD_SCALE, 0});
        }

        const std::size_t failures = in.U8() % (MAX_FUZZ_FAILURES + 1);
        for (std::size_t i = 0; i < failures; ++i) {
            const std::uint8_t offset = in.U8();
            const std::int16_t incidence = in.I16();
            const bool onlyWithBuffer = (in.U8() & 1) != 0;
            std::int16_t measure;
            if (FuzzMeasure(region, offset, &measure))
                document.faults.failingLoads.push_back({measure, incidence, onlyWithBuffer});
        }

        // Every measure answers its stored duration to its first query and
        // its later duration, if it has one, to every query after.
        document.faults.durationOf = DurationsChangingAfterFirstQuery(fuzz.laterDurations);
        fuzz.touchedMeasures = touched_;
        return fuzz;
    }

private:
    void SetDuration(const SelectionRegion& region, std::uint8_t offset, std::int32_t duration)
    {
        std::int16_t measure;
        if (!FuzzMeasure(region, offset, &measure))
            return;
        CurrentDocument().SetMeasureDuration(measure, duration);
        touched_.push_back(measure);
    }

    static void AddRecord(FuzzCase* fuzz, std::int16_t measure, const TempoChangeRecord& record)
    {
        CurrentDocument().AddTempoRecord(measure, record);
        if (fuzz->region.startMeasure <= measure && measure <= fuzz->region.endMeasure)
            ++fuzz->recordsInWalk;
    }

    bool prepared_ = false;
    std::vector<std::int16_t> touched_;
};

// A finding: printed with the region, then the process aborts, so that the
// fuzzer keeps the input that led to it.
[[noreturn]] inline void FuzzFailure(const SelectionRegion& region, const std::vector<std::string>& problems)
{
    std::fprintf(stderr, "region %d:%d .. %d:%d\n", region.startMeasure, region.startPosition,
                 region.endMeasure, region.endPosition);
    for (const std::string& problem : problems)
        std::fprintf(stderr, "  %s\n", problem.c_str());
    std::abort();
}

inline void CheckNoInterfaceViolations(const SelectionRegion& region)
{
    if (!InterfaceViolations().empty())
        FuzzFailure(region, InterfaceViolations());
}
