// Keeps the settings record in the current user's registry between runs of
// the host. Each operation opens the key, uses it and closes it again.
#pragma once

#include <stdint.h>

#include "tempo/tempo_settings.h"

// The defaults, then the stored record when a value of exactly 28 bytes can
// be read. Failures are silent: the record keeps the defaults.
void LoadSettings(TempoSettings* settings);

// Writes all 28 bytes. Returns 0, or the Windows error code of the step that
// failed: creating the key, else writing the value, else closing the key.
uint32_t SaveSettings(const TempoSettings* settings);
