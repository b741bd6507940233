// The engine's calls into the host's tempo-change records and measure
// durations, each with the record tag and the interface version, and with the
// host's answers read the way the engine relies on them. The walks make one
// or more of these calls per measure, so they are inline: each is no more
// than the host's call.
#pragma once

#include <stdint.h>

#include "shell/host_interface.h"
#include "tempo/tempo_record.h"

// A measure's records are numbered by a signed 16-bit incidence, so no record
// past this one can be addressed; the record loops stop here.
constexpr int32_t LAST_INCIDENCE = INT16_MAX;

// Loads the record at `key` into `buffer`, or only asks whether it exists when
// `buffer` is null. The size variable goes by address, as the host wants it;
// the caller sets it. True when the low 16 bits of the answer are nonzero:
// only they carry the result.
inline bool LoadTempoRecord(RecordKey* key, TempoChangeRecord* buffer, uint32_t* size)
{
    const int32_t answer =
        HostLoadRecord(TEMPO_RECORD_TAG, key, buffer, size, HOST_INTERFACE_VERSION);
    return static_cast<uint16_t>(answer) != 0;
}

// Deletes the record at `key`. The host's answer is not looked at: the record
// counts as deleted either way.
inline void DeleteTempoRecord(RecordKey* key)
{
    HostDeleteRecord(TEMPO_RECORD_TAG, key, HOST_INTERFACE_VERSION);
}

// The host's duration of `measure` in ticks. The first argument is always 0;
// the measure number travels in the low half of its 32-bit slot.
inline int32_t QueryMeasureDuration(int16_t measure)
{
    return HostGetMeasureDuration(0, measure, HOST_INTERFACE_VERSION);
}
