// The tempo engine's only access to the document's tempo data: measuring the
// selected region, the inside rule, scanning, clearing and writing records.
#pragma once

#include <stdint.h>

#include "shell/host_interface.h"
#include "tempo/tempo_record.h"

// Total length of the region in ticks, over every measure of the walk.
int32_t MeasureRegionLength(const SelectionRegion* region);

// 1 when a record of `measure` at `*position` lies inside the region, else 0.
// `measure` must be a measure of the region's walk.
int16_t IsInsideRegion(int16_t measure, const int32_t* position,
                       const SelectionRegion* region);

// Sets regionHasTempo of moduleSettings (shell/module_settings.h): 1 when a record lies inside.
void ScanRegionForTempoData(const SelectionRegion* region);

// Deletes every tempo-change record inside the region; returns how many.
int16_t RemoveRegionTempoData(const SelectionRegion* region);

// Creates one tempo-change record; returns the host's answer. The key is
// filled anew for every record: the host may give the new record's incidence
// back through it, and the next creation must again ask to append. The ramp
// writes records by the hundred thousand, so this is inline.
inline int32_t WriteTempoChange(int16_t measure, int32_t position, int32_t tempoValue)
{
    TempoChangeRecord record;
    record.position = position;
    record.tempoValue = tempoValue;
    record.scale = TEMPO_RECORD_SCALE;
    record.reserved = 0;

    RecordKey key;
    key.measure = measure;
    key.incidence = INCIDENCE_APPEND;

    return HostSaveNewRecord(TEMPO_RECORD_TAG, &key, &record, TEMPO_RECORD_SIZE,
                             HOST_INTERFACE_VERSION);
}
