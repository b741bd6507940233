#include "settings/settings_store.h"

void LoadSettings(TempoSettings* settings)
{
    InitTempoSettings(settings);
    // NOT BUILT YET: reading the stored record from the registry.
}

// NOT BUILT YET: writing the record to the registry. Nothing is stored yet.
uint32_t SaveSettings(const TempoSettings*)
{
    return 0;
}
