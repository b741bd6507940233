// The host program's side of the plug-in interface: the region record that it
// hands to FinaleExtensionInvoke and the nine operations that FINALE.EXE
// exports by ordinal. The module imports them, the emulated host exports them,
// and the native in-memory document implements the record and duration half.
//
// This header is platform-free on purpose: the tempo engine includes it and
// builds natively for the unit tests, so it must not pull in windows.h.
#pragma once

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#define HOST_API __stdcall
#else
#define HOST_API
#endif

// Passed as the last argument of every host operation and answered by
// FinaleExtensionVersion.
constexpr uint32_t HOST_INTERFACE_VERSION = 0x05000005;

// The 32-bit Windows window handle, declared the way windows.h declares it
// (STRICT), so that HWND and HostWindow are the same type without the header.
struct HWND__;
typedef HWND__* HostWindow;

// Measure-relative positions in ticks: a quarter note is 1024 ticks.
constexpr int32_t END_OF_MEASURE = 0x7FFFFFFF;

#pragma pack(push, 1)
// The host's record of the selected region. Little-endian and without gaps:
// the 32-bit fields begin at offsets 6 and 16. Only four fields are read.
struct SelectionRegion {
    uint8_t unread0[4];
    int16_t startMeasure;
    int32_t startPosition;  // first tick inside the region
    uint8_t unread10[4];
    int16_t endMeasure;
    int32_t endPosition;    // last tick inside; END_OF_MEASURE runs to the end
};
#pragma pack(pop)

static_assert(sizeof(SelectionRegion) == 20, "SelectionRegion is 20 bytes");
static_assert(offsetof(SelectionRegion, startMeasure) == 4, "startMeasure at 4");
static_assert(offsetof(SelectionRegion, startPosition) == 6, "startPosition at 6");
static_assert(offsetof(SelectionRegion, endMeasure) == 14, "endMeasure at 14");
static_assert(offsetof(SelectionRegion, endPosition) == 16, "endPosition at 16");

struct RecordKey;  // tempo/tempo_record.h

// The dialog procedure as the host's modal dialog runner calls it: the dialog
// window, the message, its first parameter and two arguments that we ignore.
typedef int32_t(HOST_API* HostDialogProc)(HostWindow dialog, uint32_t message,
                                          uint32_t wParam, uint32_t lParam,
                                          uint32_t extra);

// The host's ordinals, HOST_ORDINAL_LOAD_RECORD and the rest, from the one
// list of the operations, from which the build also generates the module's
// import .def and the emulated host's export .def (cmake/HostOrdinals.cmake).
enum HostOrdinal : uint16_t {
#define HOST_OPERATION(name, argumentBytes, ordinal, id) HOST_ORDINAL_##id = ordinal,
#include "shell/host_operations.h"
#undef HOST_OPERATION
};

// Value kinds of the dialog item operations.
enum HostValueKind : int32_t {
    HOST_VALUE_BUTTON = 1,      // check state of a button (used for box 109)
    HOST_VALUE_BUTTON_ALT = 2,  // check state of a button (radios, box 129)
    HOST_VALUE_NUMBER = 3,      // number in an edit; read back as low 16 bits
};

extern "C" {

// Loads the record of kind `tag` at `key` into `buffer` (12 bytes), or only
// tells whether it exists when `buffer` is null. Nonzero low 16 bits: found.
int32_t HOST_API HostLoadRecord(uint32_t tag, RecordKey* key, void* buffer,
                                uint32_t* size, uint32_t version);

// Appends a record to the key's measure; the key's incidence is -1.
int32_t HOST_API HostSaveNewRecord(uint32_t tag, RecordKey* key,
                                   const void* record, uint32_t size,
                                   uint32_t version);

// Deletes the record at `key`; lower incidences keep their numbers.
int32_t HOST_API HostDeleteRecord(uint32_t tag, RecordKey* key,
                                  uint32_t version);

// Runs dialog template `resourceId` of the plug-in modally with `proc`.
int32_t HOST_API HostRunModalDialog(uint32_t resourceId, HostDialogProc proc,
                                    HostWindow parent, uint32_t one,
                                    uint32_t zero, uint32_t version);

int32_t HOST_API HostEndDialog(HostWindow dialog, uint32_t version);

int32_t HOST_API HostSetDialogFocus(HostWindow dialog, int32_t item,
                                    uint32_t version);

// Duration of a measure in ticks; the measure number is in the low 16 bits.
int32_t HOST_API HostGetMeasureDuration(uint32_t zero, int32_t measure,
                                        uint32_t version);

int32_t HOST_API HostGetDialogItemValue(HostWindow dialog, int32_t item,
                                        int32_t kind, uint32_t version);

int32_t HOST_API HostSetDialogItemValue(HostWindow dialog, int32_t item,
                                        int32_t kind, int32_t value,
                                        uint32_t version);

}  // extern "C"
