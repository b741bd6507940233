// The in-memory score behind the emulated host's record and measure-duration
// operations: a duration for every measure number and, per measure, its
// tempo-change records in incidence order. It keeps the rules the module
// relies on: a measure's records load at incidences 0 to n-1 without gaps, a
// deletion keeps the numbers of the records below it, and a creation appends.
//
// The native tests and the emulated host FINALE.EXE use this same code, over
// the one document that CurrentDocument() gives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "tempo/tempo_record.h"

// Every measure that nobody set is a 4/4 measure.
constexpr std::int32_t DEFAULT_MEASURE_DURATION = 4096;

// The most records of one measure that a 16-bit incidence can address.
constexpr std::size_t MAX_ADDRESSABLE_RECORDS = 32768;

// A record together with the key that addresses it now.
struct PlacedTempoRecord {
    std::int16_t measure;
    std::int16_t incidence;
    TempoChangeRecord record;
};

// A load of (measure, incidence) that fails although the record exists:
// every such load, or only those that ask for the record's contents.
struct FailingLoad {
    std::int16_t measure;
    std::int16_t incidence;
    bool onlyWithBuffer = false;
};

// Ways for the document to misbehave, for the reliability tests. All off
// after Reset().
struct DocumentFaults {
    std::vector<FailingLoad> failingLoads;
    // Deletions answer 0 and leave the record where it is.
    bool deletionsDoNothing = false;
    // Creations answer 0 and add nothing.
    bool creationsRefused = false;
    // Or'ed into every load's answer: a host may put anything in the high 16
    // bits, which the module must not read.
    std::int32_t loadAnswerHighBits = 0;
    // When set, answers every duration query in place of the stored
    // duration, which it is given; a test can keep state in it to answer the
    // same measure differently from one query to the next.
    std::function<std::int32_t(std::int16_t measure, std::int32_t storedDuration)> durationOf;
};

// A durationOf under which each measure answers its stored duration to its
// first query and its duration in `later`, if it has one, to every query
// after: the measuring and the walk then see different scores.
inline std::function<std::int32_t(std::int16_t, std::int32_t)> DurationsChangingAfterFirstQuery(
    std::map<std::int16_t, std::int32_t> later)
{
    auto queried = std::make_shared<std::map<std::int16_t, int>>();
    return [later, queried](std::int16_t measure, std::int32_t stored) {
        const auto found = later.find(measure);
        if ((*queried)[measure]++ > 0 && found != later.end())
            return found->second;
        return stored;
    };
}

class ScoreDocument {
public:
    ScoreDocument();

    // No records, every measure DEFAULT_MEASURE_DURATION long, no faults.
    void Reset();

    // Set-up.
    void SetMeasureDuration(std::int16_t measure, std::int32_t duration);
    void SetAllMeasureDurations(std::int32_t duration);
    void AddTempoRecord(std::int16_t measure, const TempoChangeRecord& record);
    // A record as the module writes it: scale 1000, reserved 0.
    void AddTempoRecord(std::int16_t measure, std::int32_t position, std::int32_t tempoValue = 0);
    // Removes every record and keeps the durations.
    void ClearTempoRecords();

    // Read-back.
    std::int32_t MeasureDuration(std::int16_t measure) const;  // as stored
    const std::vector<TempoChangeRecord>& TempoRecords(std::int16_t measure) const;
    // Every record, by measure and then incidence.
    std::vector<PlacedTempoRecord> AllTempoRecords() const;
    std::size_t TempoRecordCount() const;

    // The operations as the host performs them, faults included; the host's
    // exported functions check the interface, log and then call these.
    bool LoadTempoRecord(std::int16_t measure, std::int16_t incidence,
                         TempoChangeRecord* record) const;
    // Appends; gives the new record's incidence, or -1 when it is refused.
    std::int32_t SaveNewTempoRecord(std::int16_t measure, const TempoChangeRecord& record);
    bool DeleteTempoRecord(std::int16_t measure, std::int16_t incidence);
    std::int32_t AnswerMeasureDuration(std::int16_t measure) const;

    DocumentFaults faults;

private:
    struct Measure {
        std::int32_t duration = DEFAULT_MEASURE_DURATION;
        std::vector<TempoChangeRecord> records;
        bool listed = false;  // in measuresWithRecords_
    };

    Measure& At(std::int16_t measure);
    const Measure& At(std::int16_t measure) const;
    std::vector<TempoChangeRecord>& RecordsForWriting(std::int16_t measure);

    // One slot for each of the 65536 measure numbers, in ascending order.
    std::vector<Measure> measures_;
    // The measures that have held records since the last clearing, so that
    // clearing and reading back do not visit all 65536.
    std::vector<std::int16_t> measuresWithRecords_;
};

// The one document that the host's operations work on.
ScoreDocument& CurrentDocument();
