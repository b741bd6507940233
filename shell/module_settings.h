// The module's one settings record. Module-wide state lives with the shell;
// the engine's region scan writes its regionHasTempo, so this header, like the
// host interface's, is platform-free and may be included from below.
#pragma once

#include "tempo/tempo_settings.h"

// All zero until initialisation fills it.
extern TempoSettings moduleSettings;
