/*
 * Stores the score in one table with a slot for each 16-bit measure number, so a lookup is plain
 * indexing and no measure can be out of range. Records are appended through RecordsForWriting,
 * which also enters the measure in measuresWithRecords_; counting, collecting and clearing walk
 * that list instead of the table. The operations called for the host consult `faults` before they
 * answer, while the set-up and read-back methods ignore it. A record's incidence is simply its
 * index in the measure's vector.
 */
#include "host/document/score_document.h"

#include <algorithm>

namespace {

constexpr std::size_t MEASURE_NUMBER_COUNT = 65536;

// Measure -32768 is slot 0, so the slots run in measure order.
std::size_t SlotOf(std::int16_t measure)
{
    // Widened to 32 bits before the offset is added, so the sum cannot be negative: -32768 gives
    // 0, 0 gives 32768 and 32767 gives 65535.
    return static_cast<std::size_t>(static_cast<std::int32_t>(measure) + 32768);
}

}  // namespace

ScoreDocument::ScoreDocument() : measures_(MEASURE_NUMBER_COUNT) {}

void ScoreDocument::Reset()
{
    ClearTempoRecords();
    SetAllMeasureDurations(DEFAULT_MEASURE_DURATION);
    faults = DocumentFaults{};
}

void ScoreDocument::SetMeasureDuration(std::int16_t measure, std::int32_t duration)
{
    At(measure).duration = duration;
}

void ScoreDocument::SetAllMeasureDurations(std::int32_t duration)
{
    for (Measure& measure : measures_)
        measure.duration = duration;
}

void ScoreDocument::AddTempoRecord(std::int16_t measure, const TempoChangeRecord& record)
{
    RecordsForWriting(measure).push_back(record);
}

void ScoreDocument::AddTempoRecord(std::int16_t measure, std::int32_t position,
                                   std::int32_t tempoValue)
{
    AddTempoRecord(measure, TempoChangeRecord{position, tempoValue, TEMPO_RECORD_SCALE, 0});
}

void ScoreDocument::ClearTempoRecords()
{
    for (std::int16_t measure : measuresWithRecords_) {
        // The records and the flag must be reset together with the list below; a flag left set
        // would keep the measure off the list when it next gets a record, and that record would be
        // missed by the count and the next clearing.
        At(measure).records.clear();
        At(measure).listed = false;
    }
    measuresWithRecords_.clear();
}

std::int32_t ScoreDocument::MeasureDuration(std::int16_t measure) const
{
    return At(measure).duration;
}

const std::vector<TempoChangeRecord>& ScoreDocument::TempoRecords(std::int16_t measure) const
{
    return At(measure).records;
}

std::vector<PlacedTempoRecord> ScoreDocument::AllTempoRecords() const
{
    // Sorts a copy, because the list is in order of first use and this method is const. Measures
    // whose records were all deleted are still listed and add nothing.
    std::vector<std::int16_t> measures = measuresWithRecords_;
    std::sort(measures.begin(), measures.end());
    std::vector<PlacedTempoRecord> all;
    for (std::int16_t measure : measures) {
        const std::vector<TempoChangeRecord>& records = At(measure).records;
        for (std::size_t incidence = 0; incidence < records.size(); ++incidence)
            all.push_back({measure, static_cast<std::int16_t>(incidence), records[incidence]});
    }
    return all;
}

std::size_t ScoreDocument::TempoRecordCount() const
{
    std::size_t count = 0;
    for (std::int16_t measure : measuresWithRecords_)
        count += At(measure).records.size();
    return count;
}

bool ScoreDocument::LoadTempoRecord(std::int16_t measure, std::int16_t incidence,
                                    TempoChangeRecord* record) const
{
    const std::vector<TempoChangeRecord>& records = At(measure).records;
    // The sign is tested first, since a negative incidence cast to size_t would become a huge
    // index.
    if (incidence < 0 || static_cast<std::size_t>(incidence) >= records.size())
        return false;
    for (const FailingLoad& fault : faults.failingLoads) {
        // A fault with onlyWithBuffer set lets a load without a buffer succeed, so a record can be
        // seen to exist and still fail to be read.
        if (fault.measure == measure && fault.incidence == incidence &&
            (record || !fault.onlyWithBuffer))
            return false;
    }
    if (record)
        *record = records[static_cast<std::size_t>(incidence)];
    return true;
}

// A measure cannot take a record that no 16-bit incidence could reach.
std::int32_t ScoreDocument::SaveNewTempoRecord(std::int16_t measure,
                                               const TempoChangeRecord& record)
{
    if (faults.creationsRefused)
        return -1;
    std::vector<TempoChangeRecord>& records = RecordsForWriting(measure);
    // With 32768 records the last incidence is 32767, the highest an int16_t holds, so the next
    // creation is refused.
    if (records.size() >= MAX_ADDRESSABLE_RECORDS)
        return -1;
    records.push_back(record);
    return static_cast<std::int32_t>(records.size() - 1);
}

// Erasing moves the higher records down by one and leaves the lower ones
// where they are.
bool ScoreDocument::DeleteTempoRecord(std::int16_t measure, std::int16_t incidence)
{
    if (faults.deletionsDoNothing)
        return false;
    std::vector<TempoChangeRecord>& records = At(measure).records;
    if (incidence < 0 || static_cast<std::size_t>(incidence) >= records.size())
        return false;
    // Deleting incidence 1 of 0, 1, 2 makes the old 2 the new 1, so a caller that deletes while
    // walking upwards must ask for the same incidence again. The measure stays listed even when
    // this empties it.
    records.erase(records.begin() + incidence);
    return true;
}

std::int32_t ScoreDocument::AnswerMeasureDuration(std::int16_t measure) const
{
    const std::int32_t stored = At(measure).duration;
    // An empty std::function tests false, so the stored duration is answered unless a test has set
    // a replacement.
    return faults.durationOf ? faults.durationOf(measure, stored) : stored;
}

ScoreDocument::Measure& ScoreDocument::At(std::int16_t measure)
{
    return measures_[SlotOf(measure)];
}

const ScoreDocument::Measure& ScoreDocument::At(std::int16_t measure) const
{
    return measures_[SlotOf(measure)];
}

std::vector<TempoChangeRecord>& ScoreDocument::RecordsForWriting(std::int16_t measure)
{
    Measure& slot = At(measure);
    // The flag keeps a measure from being listed twice, which would make its records count double.
    if (!slot.listed) {
        slot.listed = true;
        measuresWithRecords_.push_back(measure);
    }
    return slot.records;
}

ScoreDocument& CurrentDocument()
{
    static ScoreDocument document;
    return document;
}
