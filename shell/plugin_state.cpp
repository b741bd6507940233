/*
 * Defines the single shared pluginState, which static storage zeroes without any initializer.
 */
#include "shell/plugin_state.h"

PluginState pluginState;
