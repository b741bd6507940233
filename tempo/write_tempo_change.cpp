#include "shell/host_interface.h"
#include "tempo/region_tempo.h"
#include "tempo/tempo_record.h"

// The key is filled anew for every record: the host may give the new record's
// incidence back through it, and the next creation must again ask to append.
int32_t WriteTempoChange(int16_t measure, int32_t position, int32_t tempoValue)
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
