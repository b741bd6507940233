/*
 * Reads the host document's tempo records into plain points and lays them out as a text table.
 * Only ScoreTempoMap touches the document; FormatTempoMapTable works from the points it is given,
 * and for each row calls BeatsPerMinute for the last column and PlaceNote for the remark.
 */
#include "demo/tempo_map.h"

#include <cstdio>

#include "demo/demo_options.h"
#include "host/document/score_document.h"
#include "tempo/tempo_settings.h"

namespace {

constexpr double MILLISECONDS_PER_MINUTE = 60000;
constexpr double FIXED_POINT_ONE = 65536;

}  // namespace

std::vector<TempoPoint> ScoreTempoMap()
{
    std::vector<TempoPoint> map;
    for (const PlacedTempoRecord& placed : CurrentDocument().AllTempoRecords())
        map.push_back({placed.measure, placed.record.position, placed.record.tempoValue});
    return map;
}

double BeatsPerMinute(std::int32_t tempoValue, std::int16_t noteValue, bool dotted)
{
    // The note value indexes the table unchecked, so callers must pass a valid one. For a quarter
    // of 1024 ticks, 111848 / 65536 * 60000 / 1024 gives 100.00; dotted, 66.67.
    double ticksPerBeat = NOTE_VALUES[noteValue].ticks;
    if (dotted)
        ticksPerBeat *= 1.5;
    return tempoValue / FIXED_POINT_ONE * MILLISECONDS_PER_MINUTE / ticksPerBeat;
}

std::string PlaceNote(const TempoPoint& point, const SelectionRegion& region,
                      const ScoreShape& score)
{
    // END_OF_MEASURE is a marker, not a tick to add one to: a region to the end of measure 4 is
    // followed by measure 5, position 0.
    const bool toMeasureEnd = region.endPosition == END_OF_MEASURE;
    const std::int16_t measure = toMeasureEnd ? region.endMeasure + 1 : region.endMeasure;
    const std::int32_t position = toMeasureEnd ? 0 : region.endPosition + 1;
    if (point.measure != measure || point.position != position)
        return "";
    const std::string note = "first tick after the region";
    // Tested before the duration is looked up, so that no measure past the last is asked for.
    if (point.measure > score.lastMeasure)
        return note + ", the end of the score";
    if (point.position < score.duration(point.measure))
        return note;
    if (point.measure == score.lastMeasure)
        return note + ", the end of the score";
    return note + ", the end of measure " + std::to_string(point.measure) + ", where measure " +
           std::to_string(point.measure + 1) + " starts";
}

std::string FormatTempoMapTable(const std::vector<TempoPoint>& map, std::int16_t noteValue,
                                bool dotted, const SelectionRegion& region,
                                const ScoreShape& score)
{
    const std::string bpmHeader = BeatName(noteValue, dotted) + " bpm";
    // An int because printf's * width takes one; it keeps the numbers right-aligned under the
    // header.
    const int bpmWidth = static_cast<int>(bpmHeader.size());
    std::string table;
    char line[256];
    std::snprintf(line, sizeof line, "%7s  %8s  %10s  %*s\n", "measure", "position", "host tempo",
                  bpmWidth, bpmHeader.c_str());
    table += line;
    for (const TempoPoint& point : map) {
        std::snprintf(line, sizeof line, "%7d  %8d  %10d  %*.2f\n", point.measure, point.position,
                      point.tempoValue, bpmWidth,
                      BeatsPerMinute(point.tempoValue, noteValue, dotted));
        table += line;
        const std::string note = PlaceNote(point, region, score);
        if (!note.empty()) {
            table.pop_back();  // the line end
            table += "  (" + note + ")\n";
        }
    }
    return table;
}
