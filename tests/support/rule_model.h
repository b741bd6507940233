// A model of the rules for a region's tempo data and for the ramp, written
// from the rules themselves and not from the engine: the property tests and
// the fuzzers check the engine's calls and the document it leaves against it.
// It uses none of the engine's helpers, so that a fault shared by a helper and
// its caller cannot hide. It has no test framework in it: the checks return
// descriptions of what they found wrong, and the callers report them.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "host/document/host_call_log.h"
#include "host/document/score_document.h"
#include "shell/host_interface.h"
#include "tempo/tempo_record.h"
#include "tempo/tempo_settings.h"
#include "tests/support/shape_model.h"

namespace model {

// Every record of a document, measure by measure in incidence order.
using MeasureRecords = std::map<std::int16_t, std::vector<TempoChangeRecord>>;

inline MeasureRecords Snapshot(const ScoreDocument& document)
{
    MeasureRecords records;
    for (const PlacedTempoRecord& placed : document.AllTempoRecords())
        records[placed.measure].push_back(placed.record);
    return records;
}

inline bool SameRecord(const TempoChangeRecord& a, const TempoChangeRecord& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

inline bool SameRecords(const std::vector<TempoChangeRecord>& a,
                        const std::vector<TempoChangeRecord>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!SameRecord(a[i], b[i]))
            return false;
    return true;
}

inline bool SameDocument(const MeasureRecords& a, const MeasureRecords& b)
{
    if (a.size() != b.size())
        return false;
    for (const auto& entry : a) {
        const auto other = b.find(entry.first);
        if (other == b.end() || !SameRecords(entry.second, other->second))
            return false;
    }
    return true;
}

inline const std::vector<TempoChangeRecord>& RecordsOf(const MeasureRecords& records,
                                                       std::int16_t measure)
{
    static const std::vector<TempoChangeRecord> none;
    const auto found = records.find(measure);
    return found == records.end() ? none : found->second;
}

// ---- The region ----------------------------------------------------------

// The measures from the start to the end measure, both included, as signed
// 16-bit numbers; none when the start lies after the end.
inline std::vector<std::int16_t> WalkMeasures(const SelectionRegion& region)
{
    std::vector<std::int16_t> measures;
    for (std::int32_t m = region.startMeasure; m <= region.endMeasure; ++m)
        measures.push_back(static_cast<std::int16_t>(m));
    return measures;
}

inline bool InWalk(const SelectionRegion& region, std::int16_t measure)
{
    return region.startMeasure <= measure && measure <= region.endMeasure;
}

// Inclusive at both ends; only the start and the end measure cut.
inline bool IsInside(const SelectionRegion& region, std::int16_t measure, std::int32_t position)
{
    if (measure == region.startMeasure && position < region.startPosition)
        return false;
    if (measure == region.endMeasure && position > region.endPosition)
        return false;
    return true;
}

inline std::int64_t FirstPosition(const SelectionRegion& region, std::int16_t measure)
{
    return measure == region.startMeasure ? region.startPosition : 0;
}

inline std::int64_t LimitPosition(const SelectionRegion& region, std::int16_t measure,
                                  std::int32_t duration)
{
    if (measure == region.endMeasure && region.endPosition != END_OF_MEASURE)
        return std::int64_t{region.endPosition} + 1;
    return duration;
}

// The exact sum over the walk, given each measure's answer in walk order.
inline std::int64_t ExactRegionLength(const SelectionRegion& region,
                                      const std::vector<std::int32_t>& durations)
{
    const std::vector<std::int16_t> walk = WalkMeasures(region);
    std::int64_t total = 0;
    for (std::size_t i = 0; i < walk.size() && i < durations.size(); ++i)
        total += LimitPosition(region, walk[i], durations[i]) - FirstPosition(region, walk[i]);
    return total;
}

// The engine's length is a 32-bit number; a sum that does not fit keeps its
// sign at the nearest 32-bit value. The module saturates it rather than let
// it wrap: a wrapped length could come out as 0 or with the wrong sign and
// turn the ramp around.
inline std::int32_t In32Bits(std::int64_t exact)
{
    if (exact > INT32_MAX)
        return INT32_MAX;
    if (exact < INT32_MIN)
        return INT32_MIN;
    return static_cast<std::int32_t>(exact);
}

// ---- The host's faults -----------------------------------------------------

inline bool LoadFails(const DocumentFaults& faults, std::int16_t measure, std::int32_t incidence,
                      bool withBuffer)
{
    for (const FailingLoad& fault : faults.failingLoads)
        if (fault.measure == measure && fault.incidence == incidence &&
            (withBuffer || !fault.onlyWithBuffer))
            return true;
    return false;
}

inline bool Loads(const std::vector<TempoChangeRecord>& records, const DocumentFaults& faults,
                  std::int16_t measure, std::int32_t incidence, bool withBuffer)
{
    return incidence >= 0 && static_cast<std::size_t>(incidence) < records.size() &&
           !LoadFails(faults, measure, incidence, withBuffer);
}

// ---- Scan and removal ------------------------------------------------------

struct ScanOutcome {
    bool found = false;
    std::size_t loads = 0;
};

// Each measure's records are loaded in incidence order until one lies inside
// or a load fails; the walk goes on to the end measure.
inline ScanOutcome Scan(const MeasureRecords& records, const SelectionRegion& region,
                        const DocumentFaults& faults)
{
    ScanOutcome outcome;
    for (std::int16_t m : WalkMeasures(region)) {
        const std::vector<TempoChangeRecord>& measureRecords = RecordsOf(records, m);
        for (std::int32_t incidence = 0;; ++incidence) {
            ++outcome.loads;
            if (!Loads(measureRecords, faults, m, incidence, true))
                break;
            if (IsInside(region, m, measureRecords[static_cast<std::size_t>(incidence)].position)) {
                outcome.found = true;
                break;
            }
        }
    }
    return outcome;
}

struct RemovalOutcome {
    MeasureRecords after;
    std::int64_t deleted = 0;  // every deletion asked for, refused or not
    std::size_t loads = 0;
    std::size_t deletions = 0;
};

// The most records a 16-bit incidence addresses.
constexpr std::int32_t ADDRESSABLE_INCIDENCES = 32768;

// Counting by existence from incidence 0 up to the first load that fails,
// then loading from the top down and deleting every inside record; a failed
// load there ends the measure. A deletion the host refuses leaves the record.
inline RemovalOutcome Remove(const MeasureRecords& before, const SelectionRegion& region,
                             const DocumentFaults& faults)
{
    RemovalOutcome outcome;
    outcome.after = before;
    for (std::int16_t m : WalkMeasures(region)) {
        std::vector<TempoChangeRecord>& records = outcome.after[m];
        std::int32_t count = 0;
        for (;;) {
            ++outcome.loads;
            if (!Loads(records, faults, m, count, false))
                break;
            if (++count == ADDRESSABLE_INCIDENCES)
                break;
        }
        for (std::int32_t incidence = count - 1; incidence >= 0; --incidence) {
            ++outcome.loads;
            if (!Loads(records, faults, m, incidence, true))
                break;
            if (!IsInside(region, m, records[static_cast<std::size_t>(incidence)].position))
                continue;
            ++outcome.deleted;
            ++outcome.deletions;
            if (!faults.deletionsDoNothing)
                records.erase(records.begin() + incidence);
        }
        if (records.empty())
            outcome.after.erase(m);
    }
    return outcome;
}

// The count the removal reports: 16 bits, never negative. The module
// saturates it at 32767, since a wrapped count would tell the user that a
// negative number of records was removed.
inline std::int16_t ReportedCount(std::int64_t deleted)
{
    return static_cast<std::int16_t>(deleted > 32767 ? 32767 : deleted);
}

// ---- The ramp --------------------------------------------------------------

// The host tempo value: ticks per minute x 65536 / 60000 in the host's order
// of steps. A note value outside the table has no tempo (0); any modifier but
// dotted is plain. The beats' ticks are the table's; the steps are the rule's.
inline std::int32_t HostTempo(std::int16_t noteValue, std::int16_t bpm, std::int16_t modifier)
{
    if (noteValue < 0 || noteValue >= NOTE_VALUE_COUNT)
        return 0;
    std::int64_t ticks = NOTE_VALUES[noteValue].ticks;
    if (modifier == MODIFIER_DOTTED)
        ticks = ticks * 15 / 10;
    return static_cast<std::int32_t>(ticks * 4096 * bpm / 60 * 16 / 1000);
}

// Distance x last value / 1024, truncated toward zero, must pass 20000: a
// product of the same sign in both factors and of at least 20001 x 1024. The
// product itself can pass 64 bits (a distance over 2^32 ticks times a large
// value), so the distance is compared with the quotient instead, exactly.
inline bool SpacingPassed(std::int64_t distance, std::int32_t lastValue)
{
    constexpr std::int64_t LEAST_PRODUCT = std::int64_t{20001} * 1024;
    if (distance == 0 || lastValue == 0 || (distance < 0) != (lastValue < 0))
        return false;
    const std::int64_t d = distance < 0 ? -distance : distance;
    const std::int64_t v = lastValue < 0 ? -std::int64_t{lastValue} : std::int64_t{lastValue};
    return d >= (LEAST_PRODUCT + v - 1) / v;
}

// The three forms, each evaluated left to right with truncating divisions.
inline std::int64_t RampOffset(std::int64_t valueSpan, std::int64_t g, std::int64_t length)
{
    if (g <= 15000)
        return valueSpan * g / length;
    if (g <= 200000)
        return valueSpan / 100 * g / length * 100;
    return valueSpan / 1000 * g / length * 1000;
}

// Which form a ramp position takes: 1, 2 or 3.
inline int InterpolationForm(std::int64_t g)
{
    return g <= 15000 ? 1 : (g <= 200000 ? 2 : 3);
}

// The value of a grid record at `g` ticks into the ramp. Two changes from
// the bare rule, both made by the module on purpose:
// - The position is held to the measured length, 0 to `length`: the walk
//   passes the length only when the host's answers contradict each other,
//   and beyond it the line would run past the stop tempo (past 32 bits for
//   large positions). A length of 0 or less leaves nothing to interpolate
//   over, and the points keep the start value.
// - The value never steps back against the ramp's direction: past 15000
//   ticks the coarser forms cut the span to whole steps first, which can give
//   back more than the finer form had reached (a quarter at 100 to 101 over
//   74 measures would fall back to the start value for two thirds of the
//   way), so such a value keeps the last record's. `hasLast` says whether
//   there is a last record.
inline std::int32_t RecordValue(std::int32_t startValue, std::int32_t stopValue, std::int64_t g,
                                std::int32_t length, bool hasLast, std::int32_t lastValue)
{
    std::int32_t value = startValue;
    if (length > 0) {
        const std::int64_t held = g < 0 ? 0 : (g > length ? length : g);
        const std::int64_t span = std::int64_t{stopValue} - startValue;
        value = static_cast<std::int32_t>(startValue + RampOffset(span, held, length));
    }
    if (hasLast && stopValue > startValue && value < lastValue)
        return lastValue;
    if (hasLast && stopValue < startValue && value > lastValue)
        return lastValue;
    return value;
}

struct RampValues {
    std::int32_t startValue;
    std::int32_t stopValue;
};

inline RampValues ValuesOf(const TempoSettings& settings)
{
    return {HostTempo(settings.startNoteValue, settings.startTempo, settings.startModifier),
            HostTempo(settings.stopNoteValue, settings.stopTempo, settings.stopModifier)};
}

struct FinalPlace {
    bool written = false;
    bool needsDuration = false;  // "None" at a region's full end asks for it
    std::int16_t measure = 0;
    std::int64_t position = 0;   // for needsDuration: added to the duration
    std::int32_t value = 0;
};

// The table of the final record, with two changes the module makes on
// purpose:
// - The insert actions write on the first tick after the region. After
//   measure 32767 there is no measure to hold it (endMeasure + 1 would wrap
//   to the score's first measure), and any place inside the region would
//   override the ramp's end and count as the region's own tempo data, so
//   nothing is written.
// - Any action other than the two inserts counts as "None", the one that
//   writes nothing past the region: a stored value outside the set must not
//   put a record where the user asked for none.
inline FinalPlace FinalRecordPlace(const TempoSettings& settings, const SelectionRegion& region)
{
    const RampValues values = ValuesOf(settings);
    FinalPlace place;
    place.written = true;
    const bool toTheEnd = region.endPosition == END_OF_MEASURE;
    const bool insertStop = settings.afterAction == AFTER_INSERT_STOP_TEMPO;
    const bool insertStart = settings.afterAction == AFTER_INSERT_START_TEMPO;
    if (insertStop || insertStart) {
        place.value = insertStop ? values.stopValue : values.startValue;
        if (!toTheEnd) {
            place.measure = region.endMeasure;
            place.position = std::int64_t{region.endPosition} + 1;
        } else if (region.endMeasure == 32767) {
            place.written = false;
        } else {
            place.measure = static_cast<std::int16_t>(region.endMeasure + 1);
            place.position = 0;
        }
        return place;
    }
    place.value = values.stopValue;
    place.measure = region.endMeasure;
    if (toTheEnd) {
        place.needsDuration = true;
        place.position = -1;
    } else {
        place.position = region.endPosition;
    }
    return place;
}

// A candidate point of the walk: measure, position, where it lies along the
// ramp, and whether it is the ramp's first point, which is always written.
struct GridPoint {
    std::size_t walkIndex;
    std::int16_t measure;
    std::int64_t position;
    std::int64_t rampPosition;
    bool first;
};

// The grid, given the duration each measure of the walk answered to the walk:
// every 256 ticks from the measure's first position below its limit; a
// measure of duration 0 has none and adds nothing to the walked length.
// Points are listed one by one: the caller keeps the grid small.
inline std::vector<GridPoint> GridOf(const SelectionRegion& region,
                                     const std::vector<std::int32_t>& walkAnswers)
{
    std::vector<GridPoint> points;
    const std::vector<std::int16_t> walk = WalkMeasures(region);
    std::int64_t walked = 0;
    for (std::size_t k = 0; k < walk.size() && k < walkAnswers.size(); ++k) {
        if (walkAnswers[k] == 0)
            continue;
        const std::int64_t first = FirstPosition(region, walk[k]);
        const std::int64_t limit = LimitPosition(region, walk[k], walkAnswers[k]);
        for (std::int64_t p = first; p < limit; p += 256)
            points.push_back({k, walk[k], p, walked + (p - first), walked == 0 && p == first});
        walked += limit - first;
    }
    return points;
}

// The number of grid points, without listing them, for keeping inputs small.
inline std::int64_t GridSize(const SelectionRegion& region, const std::vector<std::int32_t>& walkAnswers)
{
    const std::vector<std::int16_t> walk = WalkMeasures(region);
    std::int64_t points = 0;
    for (std::size_t k = 0; k < walk.size() && k < walkAnswers.size(); ++k) {
        if (walkAnswers[k] == 0)
            continue;
        const std::int64_t first = FirstPosition(region, walk[k]);
        const std::int64_t limit = LimitPosition(region, walk[k], walkAnswers[k]);
        if (limit > first)
            points += (limit - first + 255) / 256;
    }
    return points;
}

// One ramp's host calls, taken apart by the order the rules give them: the
// length's duration queries, the removal's loads and deletions, then for each
// measure of the walk its duration query and that measure's creations, and
// the final record last, after its own duration query when it needs one.
struct RampCalls {
    std::vector<std::string> problems;  // calls out of that order
    std::vector<std::int32_t> lengthAnswers;
    std::vector<std::int32_t> walkAnswers;
    std::vector<HostCall> gridCreations;
    std::vector<std::size_t> gridWalkIndex;  // the measure of the walk of each
    bool finalQueried = false;
    std::int32_t finalAnswer = 0;
    std::vector<HostCall> finalCreations;  // the one after the walk, if any
    std::int32_t regionLength = 0;         // the engine's, from the answers it got
    std::size_t removalLoads = 0;
    std::size_t removalDeletions = 0;
};

// The host's description of a call, with the record a creation made.
inline std::string Describe(const HostCall& call)
{
    std::string text = DescribeHostCall(call);
    if (call.ordinal == HOST_ORDINAL_SAVE_NEW_RECORD)
        text += " at " + std::to_string(call.record.position) + " with " +
                std::to_string(call.record.tempoValue);
    return text;
}

inline std::string Where(std::size_t index, const HostCall& call)
{
    return "call " + std::to_string(index) + " (" + Describe(call) + ")";
}

inline bool IsDurationQueryOf(const std::vector<HostCall>& log, std::size_t at, std::int16_t measure)
{
    return at < log.size() && log[at].ordinal == HOST_ORDINAL_GET_MEASURE_DURATION &&
           log[at].measure == measure;
}

inline RampCalls ParseRampCalls(const TempoSettings& settings, const SelectionRegion& region,
                                const std::vector<HostCall>& log)
{
    RampCalls calls;
    auto expected = [&](const std::string& what, std::size_t at) {
        calls.problems.push_back("expected " + what + ", got " +
                                 (at < log.size() ? Where(at, log[at]) : "the end of the calls"));
    };
    const std::vector<std::int16_t> walk = WalkMeasures(region);
    std::size_t at = 0;
    for (std::int16_t m : walk) {
        if (!IsDurationQueryOf(log, at, m)) {
            expected("the length's duration query for measure " + std::to_string(m), at);
            return calls;
        }
        calls.lengthAnswers.push_back(log[at++].result);
    }
    calls.regionLength = In32Bits(ExactRegionLength(region, calls.lengthAnswers));

    for (; at < log.size(); ++at) {
        if (log[at].ordinal == HOST_ORDINAL_LOAD_RECORD)
            ++calls.removalLoads;
        else if (log[at].ordinal == HOST_ORDINAL_DELETE_RECORD)
            ++calls.removalDeletions;
        else
            break;
    }

    for (std::size_t k = 0; k < walk.size(); ++k) {
        if (!IsDurationQueryOf(log, at, walk[k])) {
            expected("the walk's duration query for measure " + std::to_string(walk[k]), at);
            return calls;
        }
        calls.walkAnswers.push_back(log[at++].result);
        while (at < log.size() && log[at].ordinal == HOST_ORDINAL_SAVE_NEW_RECORD) {
            calls.gridCreations.push_back(log[at++]);
            calls.gridWalkIndex.push_back(k);
        }
    }

    const FinalPlace final = FinalRecordPlace(settings, region);
    if (final.written && final.needsDuration) {
        if (!IsDurationQueryOf(log, at, region.endMeasure)) {
            expected("the final record's duration query for measure " +
                         std::to_string(region.endMeasure), at);
            return calls;
        }
        calls.finalQueried = true;
        calls.finalAnswer = log[at++].result;
    }
    while (at < log.size() && log[at].ordinal == HOST_ORDINAL_SAVE_NEW_RECORD)
        calls.finalCreations.push_back(log[at++]);
    // Without a query between them, the last creation of the walk's last
    // measure and the final record run on: the final record is the last one.
    if (final.written && !final.needsDuration && calls.finalCreations.empty() &&
        !calls.gridCreations.empty()) {
        calls.finalCreations.push_back(calls.gridCreations.back());
        calls.gridCreations.pop_back();
        calls.gridWalkIndex.pop_back();
    }
    if (at != log.size())
        calls.problems.push_back("calls after the final record, from " + Where(at, log[at]));
    for (const std::vector<HostCall>* list : {&calls.gridCreations, &calls.finalCreations})
        for (const HostCall& creation : *list)
            if (creation.record.scale != TEMPO_RECORD_SCALE || creation.record.reserved != 0)
                calls.problems.push_back("a record written with scale " +
                                         std::to_string(creation.record.scale) + " and reserved " +
                                         std::to_string(creation.record.reserved));
    return calls;
}

// One grid record as the ramp wrote it, with the grid point it stands on.
struct GridRecord {
    std::int16_t measure;
    std::int64_t position;
    std::int64_t rampPosition;
    std::int32_t value;
    std::size_t pointIndex;
};

struct GridMatch {
    std::vector<std::string> problems;
    std::vector<GridRecord> records;
};

// Each grid creation must stand on a grid point of its measure, in the order
// of the grid.
inline GridMatch MatchGrid(const std::vector<GridPoint>& points, const RampCalls& calls)
{
    GridMatch match;
    std::size_t next = 0;
    for (std::size_t i = 0; i < calls.gridCreations.size(); ++i) {
        const HostCall& creation = calls.gridCreations[i];
        while (next < points.size() &&
               (points[next].walkIndex != calls.gridWalkIndex[i] ||
                points[next].position != creation.record.position))
            ++next;
        if (next == points.size() || points[next].measure != creation.key.measure) {
            match.problems.push_back("a record off the grid: " + Describe(creation));
            return match;
        }
        match.records.push_back({creation.key.measure, points[next].position,
                                 points[next].rampPosition, creation.record.tempoValue, next});
        ++next;
    }
    return match;
}

// A point is written when it is the ramp's first, or when its distance from
// the last written record times that record's value passes the threshold.
// Judged with the values really written, every written point must be due and
// every skipped one not.
inline std::vector<std::string> CheckSpacing(const std::vector<GridPoint>& points,
                                             const std::vector<GridRecord>& records)
{
    std::vector<std::string> problems;
    std::int64_t lastRampPosition = 0;
    std::int32_t lastValue = 0;
    std::size_t nextRecord = 0;
    for (std::size_t i = 0; i < points.size() && problems.size() < 3; ++i) {
        const GridPoint& point = points[i];
        const bool due = point.first || SpacingPassed(point.rampPosition - lastRampPosition, lastValue);
        const bool written = nextRecord < records.size() && records[nextRecord].pointIndex == i;
        if (written != due)
            problems.push_back(std::string(written ? "written though the spacing was not passed"
                                                   : "skipped though the spacing was passed") +
                               ": measure " + std::to_string(point.measure) + " position " +
                               std::to_string(point.position) + " (ramp position " +
                               std::to_string(point.rampPosition) + ", last record at " +
                               std::to_string(lastRampPosition) + " with " +
                               std::to_string(lastValue) + ")");
        if (written) {
            lastRampPosition = point.rampPosition;
            lastValue = records[nextRecord].value;
            ++nextRecord;
        }
    }
    return problems;
}

// Each record's value follows RecordValue, judged from the record written
// before it. Along a curved shape each value lies within one host tempo unit
// of the shape's model or holds the last one where the model would step back,
// and never steps back against the ramp's direction.
inline std::vector<std::string> CheckValues(const TempoSettings& settings,
                                            const std::vector<GridRecord>& records,
                                            std::int32_t regionLength,
                                            std::int16_t shape = RAMP_LINEAR)
{
    std::vector<std::string> problems;
    const RampValues values = ValuesOf(settings);
    const bool curved = IsCurvedShape(shape);
    bool hasLast = false;
    std::int32_t last = 0;
    for (const GridRecord& record : records) {
        if (problems.size() == 3)
            break;
        const std::string where = "measure " + std::to_string(record.measure) + " position " +
                                  std::to_string(record.position) + " (ramp position " +
                                  std::to_string(record.rampPosition) + "): value " +
                                  std::to_string(record.value);
        if (curved) {
            const double expected = ShapeValueAt(shape, values.startValue, values.stopValue,
                                                 record.rampPosition, regionLength);
            // Held: the shape's value, within its unit, would step back
            // from the last one, as only positions that go back make it.
            const bool rising = values.stopValue > values.startValue;
            const bool mayHold = hasLast && record.value == last &&
                                 (rising ? expected < last + 1.0 : expected > last - 1.0);
            if (std::fabs(record.value - expected) > 1 && !mayHold)
                problems.push_back(where + ", the shape " + RAMP_SHAPE_NAMES[shape] + " gives " +
                                   std::to_string(expected));
            const bool back = (values.stopValue > values.startValue && record.value < last) ||
                              (values.stopValue < values.startValue && record.value > last);
            if (hasLast && back)
                problems.push_back(where + " steps back from " + std::to_string(last));
        } else {
            const std::int32_t expected = RecordValue(values.startValue, values.stopValue,
                                                      record.rampPosition, regionLength, hasLast, last);
            if (record.value != expected)
                problems.push_back(where + ", the rule gives " + std::to_string(expected) +
                                   " over a length of " + std::to_string(regionLength));
        }
        hasLast = true;
        last = record.value;
    }
    return problems;
}

// Every creation, grid records first, the final record last.
inline std::vector<HostCall> AllCreations(const RampCalls& calls)
{
    std::vector<HostCall> creations = calls.gridCreations;
    creations.insert(creations.end(), calls.finalCreations.begin(), calls.finalCreations.end());
    return creations;
}

// The final record stands where the table puts it, with its value, and it is
// the last creation; there is none where the table has no place.
inline std::vector<std::string> CheckFinalRecord(const TempoSettings& settings,
                                                 const SelectionRegion& region,
                                                 const RampCalls& calls)
{
    std::vector<std::string> problems;
    const FinalPlace final = FinalRecordPlace(settings, region);
    if (!final.written) {
        // A record after the walk would run on from the last measure's grid
        // records; one outside the walk cannot be a grid record.
        for (const HostCall& creation : AllCreations(calls))
            if (!InWalk(region, creation.key.measure))
                problems.push_back("a final record where the table has no place: " +
                                   Describe(creation));
        return problems;
    }
    std::int64_t position = final.position;
    if (final.needsDuration) {
        position = std::int64_t{calls.finalAnswer} - 1;
        if (position < INT32_MIN)
            position = INT32_MIN;
    }
    if (calls.finalCreations.size() != 1) {
        problems.push_back(std::to_string(calls.finalCreations.size()) +
                           " creations after the walk, expected the final record alone");
        return problems;
    }
    const HostCall& creation = calls.finalCreations.front();
    if (creation.key.measure != final.measure || creation.record.position != position ||
        creation.record.tempoValue != final.value)
        problems.push_back("the final record is " + Describe(creation) + ", the table puts it at measure " +
                           std::to_string(final.measure) + " position " + std::to_string(position) +
                           " with " + std::to_string(final.value));
    return problems;
}

// Every check of one ramp's calls, for callers that want them all at once.
struct RampCheck {
    std::vector<std::string> problems;
    RampCalls calls;
    std::vector<GridPoint> points;
    std::vector<GridRecord> records;
};

inline RampCheck CheckRampCalls(const TempoSettings& settings, const SelectionRegion& region,
                                const std::vector<HostCall>& log, std::int16_t shape = RAMP_LINEAR)
{
    RampCheck check;
    check.calls = ParseRampCalls(settings, region, log);
    check.problems = check.calls.problems;
    if (!check.problems.empty())
        return check;
    check.points = GridOf(region, check.calls.walkAnswers);
    GridMatch match = MatchGrid(check.points, check.calls);
    check.records = match.records;
    auto add = [&check](const std::vector<std::string>& more) {
        check.problems.insert(check.problems.end(), more.begin(), more.end());
    };
    add(match.problems);
    if (match.problems.empty())
        add(CheckSpacing(check.points, check.records));
    add(CheckValues(settings, check.records, check.calls.regionLength, shape));
    add(CheckFinalRecord(settings, region, check.calls));
    return check;
}

// The ramp's removal makes the loads and deletions of a removal on its own.
inline std::vector<std::string> CheckRampRemoval(const MeasureRecords& before,
                                                 const SelectionRegion& region,
                                                 const DocumentFaults& faults, const RampCalls& calls)
{
    const RemovalOutcome removal = Remove(before, region, faults);
    if (calls.removalLoads == removal.loads && calls.removalDeletions == removal.deletions)
        return {};
    return {"the ramp's removal made " + std::to_string(calls.removalLoads) + " loads and " +
            std::to_string(calls.removalDeletions) + " deletions, expected " +
            std::to_string(removal.loads) + " and " + std::to_string(removal.deletions)};
}

// The document after a ramp: every measure holds what the removal left, in
// its order, followed by the records that the host accepted for it, in the
// order they were created. Returns a description of every measure that
// differs.
inline std::vector<std::string> CheckDocumentAfterRamp(const MeasureRecords& before,
                                                       const MeasureRecords& after,
                                                       const SelectionRegion& region,
                                                       const DocumentFaults& faults,
                                                       const std::vector<HostCall>& creations)
{
    MeasureRecords expected = Remove(before, region, faults).after;
    for (const HostCall& creation : creations)
        if (creation.result != 0)
            expected[creation.key.measure].push_back(creation.record);
    std::vector<std::string> problems;
    std::map<std::int16_t, bool> measures;
    for (const auto& entry : expected)
        measures[entry.first] = true;
    for (const auto& entry : after)
        measures[entry.first] = true;
    for (const auto& entry : measures) {
        const std::int16_t m = entry.first;
        if (!SameRecords(RecordsOf(expected, m), RecordsOf(after, m)))
            problems.push_back("measure " + std::to_string(m) + " holds " +
                               std::to_string(RecordsOf(after, m).size()) + " records, expected " +
                               std::to_string(RecordsOf(expected, m).size()) +
                               (InWalk(region, m) ? " (in the walk)" : " (outside the walk)"));
    }
    return problems;
}

// ---- The whole ramp, from the rules alone ---------------------------------

// One record the ramp writes.
struct RampRecord {
    std::int16_t measure;
    std::int32_t position;
    std::int32_t tempoValue;
};

// Every record the ramp writes over `region`, in the order it writes them,
// when the host answers each measure's duration with `durationOf` and
// accepts every creation.
inline std::vector<RampRecord> ExpectedRamp(const TempoSettings& settings,
                                            const SelectionRegion& region,
                                            const std::function<std::int32_t(std::int16_t)>& durationOf)
{
    std::vector<std::int32_t> durations;
    for (std::int16_t m : WalkMeasures(region))
        durations.push_back(durationOf(m));
    const std::int32_t length = In32Bits(ExactRegionLength(region, durations));
    const RampValues values = ValuesOf(settings);
    std::vector<RampRecord> records;
    std::int64_t lastRampPosition = 0;
    std::int32_t lastValue = 0;
    for (const GridPoint& point : GridOf(region, durations)) {
        if (!point.first && !SpacingPassed(point.rampPosition - lastRampPosition, lastValue))
            continue;
        const std::int32_t value = RecordValue(values.startValue, values.stopValue,
                                               point.rampPosition, length, !records.empty(),
                                               lastValue);
        records.push_back({point.measure, static_cast<std::int32_t>(point.position), value});
        lastRampPosition = point.rampPosition;
        lastValue = value;
    }
    const FinalPlace final = FinalRecordPlace(settings, region);
    if (final.written) {
        std::int64_t position = final.position;
        if (final.needsDuration)
            position = std::int64_t{durationOf(region.endMeasure)} - 1;
        records.push_back({final.measure, In32Bits(position), final.value});
    }
    return records;
}

}  // namespace model
