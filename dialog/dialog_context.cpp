/*
 * Defines the two pointers through which the dialog's handlers share settings and region.
 */
#include "dialog/dialog_context.h"

TempoSettings* activeSettings;
const SelectionRegion* activeRegion;
