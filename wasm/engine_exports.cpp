// The engine's WebAssembly front: the entry points that a MusicXML front or
// the page calls, under unmangled names, and the two records they hand over
// through the module's linear memory. The four host operations the engine
// calls stay undefined here; the linker turns them into the module's imports
// (env.HostLoadRecord, env.HostSaveNewRecord, env.HostDeleteRecord,
// env.HostGetMeasureDuration), which the front implements over its own
// document, as the emulated host does over the in-memory score.
//
// Nothing here decides anything about tempo: every rule stays in tempo/.
#include "shell/host_interface.h"
#include "shell/module_settings.h"
#include "tempo/ramp_curve.h"
#include "tempo/ramp_rules.h"
#include "tempo/region_tempo.h"
#include "tempo/tempo_ramp.h"
#include "tempo/tempo_settings.h"

#define WASM_EXPORT(name) __attribute__((export_name(name)))

namespace {

// The caller fills these before each call; one of each is enough, since a
// front makes one call at a time.
SelectionRegion exchangedRegion;
TempoSettings exchangedSettings;

}  // namespace

extern "C" {

WASM_EXPORT("RegionBuffer") SelectionRegion* WasmRegionBuffer() { return &exchangedRegion; }

WASM_EXPORT("SettingsBuffer") TempoSettings* WasmSettingsBuffer() { return &exchangedSettings; }

// Fills the settings record with the defaults, as the module's start does.
WASM_EXPORT("InitTempoSettings") TempoSettings* WasmInitTempoSettings(TempoSettings* settings)
{
    return InitTempoSettings(settings);
}

WASM_EXPORT("NoteTempoToHostTempo")
int32_t WasmNoteTempoToHostTempo(int32_t noteValue, int32_t bpm, int32_t modifier)
{
    // The engine takes 16-bit values; each argument arrives in a 32-bit slot.
    return NoteTempoToHostTempo(static_cast<int16_t>(noteValue), static_cast<int16_t>(bpm),
                                static_cast<int16_t>(modifier));
}

WASM_EXPORT("MeasureRegionLength")
int32_t WasmMeasureRegionLength(const SelectionRegion* region)
{
    return MeasureRegionLength(region);
}

// The scan sets regionHasTempo of the module-wide settings record, as in the
// plug-in; the front gets the flag back as the result.
WASM_EXPORT("ScanRegionForTempoData")
int32_t WasmScanRegionForTempoData(const SelectionRegion* region)
{
    ScanRegionForTempoData(region);
    return moduleSettings.regionHasTempo;
}

WASM_EXPORT("RemoveRegionTempoData")
int32_t WasmRemoveRegionTempoData(const SelectionRegion* region)
{
    return RemoveRegionTempoData(region);
}

WASM_EXPORT("BuildTempoRamp")
void WasmBuildTempoRamp(const TempoSettings* settings, const SelectionRegion* region)
{
    BuildTempoRamp(settings, region);
}

// A shape's tempo value `position` ticks into a ramp over `length` ticks,
// as the ramp lays it before the hold of its direction: for drawing the
// shape itself, without a score.
WASM_EXPORT("ShapeTempoValue")
int32_t WasmShapeTempoValue(int32_t shape, int32_t startValue, int32_t stopValue, int32_t position,
                            int32_t length)
{
    if (!IsCurvedShape(shape))
        return InterpolateTempoValue(startValue, stopValue, position, length);
    RampCurve curve;
    BeginRampCurve(&curve, static_cast<int16_t>(shape), startValue, stopValue, length);
    return RampCurveValue(&curve, position);
}

// The same ramp along a shape (tempo/ramp_shape.h); 0 is BuildTempoRamp's.
WASM_EXPORT("BuildShapedTempoRamp")
void WasmBuildShapedTempoRamp(const TempoSettings* settings, const SelectionRegion* region,
                              int32_t shape)
{
    // A number past the 16-bit range names no shape either: the straight line.
    const int16_t named = IsCurvedShape(shape) ? static_cast<int16_t>(shape) : int16_t{RAMP_LINEAR};
    BuildShapedTempoRamp(settings, region, named);
}

}  // extern "C"
