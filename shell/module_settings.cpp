/*
 * Defines the record that initialisation loads and termination saves.
 */
#include "shell/module_settings.h"

TempoSettings moduleSettings;
