// The host's record and measure-duration operations, exported by FINALE.EXE
// and linked directly into the native tests. Each one checks the interface
// first (version, record tag, the pointers it needs, the size 12) and fails
// the call on a mismatch, logs the call with what it saw, and then acts on
// the current document.
#include <cstring>

#include "host/document/host_call_log.h"
#include "host/document/score_document.h"
#include "shell/host_interface.h"
#include "tempo/tempo_record.h"

namespace {

// The checks' slow half: what was wrong, noted as a violation. Kept out of
// line so that the checks of a good call stay a few comparisons.
bool NoteBadRecordCall(std::uint32_t version, std::uint32_t tag, const void* key,
                       const char* operation)
{
    if (!CheckHostVersion(version, operation))
        return false;
    if (tag != TEMPO_RECORD_TAG)
        NoteInterfaceViolation(std::string(operation) + ": not the tempo-change tag");
    else if (!key)
        NoteInterfaceViolation(std::string(operation) + ": no key");
    return false;
}

bool CheckRecordCall(std::uint32_t version, std::uint32_t tag, const void* key,
                     const char* operation)
{
    if (version == HOST_INTERFACE_VERSION && tag == TEMPO_RECORD_TAG && key)
        return true;
    return NoteBadRecordCall(version, tag, key, operation);
}

bool NoteBadArgument(const char* operation, const char* what)
{
    NoteInterfaceViolation(std::string(operation) + ": " + what);
    return false;
}

bool CheckSize(const std::uint32_t* size, const char* operation)
{
    if (!size)
        return NoteBadArgument(operation, "no size");
    if (*size != TEMPO_RECORD_SIZE)
        return NoteBadArgument(operation, ("size " + std::to_string(*size)).c_str());
    return true;
}

void NoteKey(HostCall* call, const RecordKey* key)
{
    if (!key)
        return;
    call->hasKey = true;
    call->key = *key;
    call->measure = key->measure;
}

std::int32_t Logged(HostCall* call, std::int32_t result)
{
    call->result = result;
    LogHostCall(*call);
    return result;
}

}  // namespace

extern "C" {

std::int32_t HOST_API HostLoadRecord(std::uint32_t tag, RecordKey* key, void* buffer,
                                     std::uint32_t* size, std::uint32_t version)
{
    const char* name = "HostLoadRecord";
    HostCall call = MakeHostCall(HOST_ORDINAL_LOAD_RECORD,
                                 {tag, HostArgument(key), HostArgument(buffer),
                                  HostArgument(size), version});
    NoteKey(&call, key);
    call.bufferNull = buffer == nullptr;
    if (size)
        call.size = *size;
    if (!CheckRecordCall(version, tag, key, name) || !CheckSize(size, name))
        return Logged(&call, 0);

    const ScoreDocument& document = CurrentDocument();
    TempoChangeRecord record;
    if (!document.LoadTempoRecord(key->measure, key->incidence, buffer ? &record : nullptr))
        return Logged(&call, document.faults.loadAnswerHighBits);
    if (buffer) {
        std::memcpy(buffer, &record, sizeof record);
        call.hasRecord = true;
        call.record = record;
    }
    return Logged(&call, document.faults.loadAnswerHighBits | 1);
}

// The new record's incidence goes back through the key, as a host may do; the
// module must not reuse the key without asking to append again.
std::int32_t HOST_API HostSaveNewRecord(std::uint32_t tag, RecordKey* key, const void* record,
                                        std::uint32_t size, std::uint32_t version)
{
    const char* name = "HostSaveNewRecord";
    HostCall call = MakeHostCall(HOST_ORDINAL_SAVE_NEW_RECORD,
                                 {tag, HostArgument(key), HostArgument(record), size, version});
    NoteKey(&call, key);
    call.size = size;
    if (!CheckRecordCall(version, tag, key, name))
        return Logged(&call, 0);
    if (!record || size != TEMPO_RECORD_SIZE) {
        NoteBadArgument(name, record ? ("size " + std::to_string(size)).c_str() : "no record");
        return Logged(&call, 0);
    }
    if (key->incidence != INCIDENCE_APPEND) {
        NoteInterfaceViolation(std::string(name) + ": incidence " +
                               std::to_string(key->incidence) + " instead of -1");
        return Logged(&call, 0);
    }

    TempoChangeRecord created;
    std::memcpy(&created, record, sizeof created);
    call.hasRecord = true;
    call.record = created;
    const std::int32_t incidence = CurrentDocument().SaveNewTempoRecord(key->measure, created);
    if (incidence < 0)
        return Logged(&call, 0);
    key->incidence = static_cast<std::int16_t>(incidence);
    return Logged(&call, 1);
}

std::int32_t HOST_API HostDeleteRecord(std::uint32_t tag, RecordKey* key, std::uint32_t version)
{
    const char* name = "HostDeleteRecord";
    HostCall call =
        MakeHostCall(HOST_ORDINAL_DELETE_RECORD, {tag, HostArgument(key), version});
    NoteKey(&call, key);
    if (!CheckRecordCall(version, tag, key, name))
        return Logged(&call, 0);
    return Logged(&call, CurrentDocument().DeleteTempoRecord(key->measure, key->incidence));
}

// Only the low half of the measure's slot carries the measure number.
std::int32_t HOST_API HostGetMeasureDuration(std::uint32_t zero, std::int32_t measure,
                                             std::uint32_t version)
{
    const char* name = "HostGetMeasureDuration";
    HostCall call = MakeHostCall(HOST_ORDINAL_GET_MEASURE_DURATION,
                                 {zero, HostArgument(measure), version});
    call.measure = static_cast<std::int16_t>(static_cast<std::uint32_t>(measure) & 0xFFFFu);
    if (!CheckHostVersion(version, name))
        return Logged(&call, 0);
    if (zero != 0) {
        NoteInterfaceViolation(std::string(name) + ": first argument " + std::to_string(zero));
        return Logged(&call, 0);
    }
    return Logged(&call, CurrentDocument().AnswerMeasureDuration(call.measure));
}

}  // extern "C"
