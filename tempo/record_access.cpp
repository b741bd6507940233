#include "tempo/record_access.h"

#include "shell/host_interface.h"

// Only the low 16 bits of a load's answer carry the result.
bool LoadTempoRecord(RecordKey* key, TempoChangeRecord* buffer, uint32_t* size)
{
    const int32_t answer =
        HostLoadRecord(TEMPO_RECORD_TAG, key, buffer, size, HOST_INTERFACE_VERSION);
    return static_cast<uint16_t>(answer) != 0;
}

void DeleteTempoRecord(RecordKey* key)
{
    HostDeleteRecord(TEMPO_RECORD_TAG, key, HOST_INTERFACE_VERSION);
}

// The first argument is always 0; the measure number travels in the low half
// of its 32-bit slot.
int32_t QueryMeasureDuration(int16_t measure)
{
    return HostGetMeasureDuration(0, measure, HOST_INTERFACE_VERSION);
}
