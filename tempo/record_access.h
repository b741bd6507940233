// The engine's calls into the host's tempo-change records and measure
// durations, each with the record tag and the interface version, and with the
// host's answers read the way the engine relies on them.
#pragma once

#include <stdint.h>

#include "tempo/tempo_record.h"

// A measure's records are numbered by a signed 16-bit incidence, so no record
// past this one can be addressed; the record loops stop here.
constexpr int32_t LAST_INCIDENCE = INT16_MAX;

// Loads the record at `key` into `buffer`, or only asks whether it exists when
// `buffer` is null. The size variable goes by address, as the host wants it;
// the caller sets it. True when the low 16 bits of the answer are nonzero.
bool LoadTempoRecord(RecordKey* key, TempoChangeRecord* buffer, uint32_t* size);

// Deletes the record at `key`. The host's answer is not looked at: the record
// counts as deleted either way.
void DeleteTempoRecord(RecordKey* key);

// The host's duration of `measure` in ticks.
int32_t QueryMeasureDuration(int16_t measure);
