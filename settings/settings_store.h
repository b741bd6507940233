// Keeps the settings record in the current user's registry between runs.
#pragma once

#include <stdint.h>

#include "tempo/tempo_settings.h"

// The defaults, then the stored record when one of exactly 28 bytes is there.
void LoadSettings(TempoSettings* settings);

// Writes all 28 bytes; returns 0 or the Windows error code of the registry.
uint32_t SaveSettings(const TempoSettings* settings);
