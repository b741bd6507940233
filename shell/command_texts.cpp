/*
 * Holds the command's texts; the menu's wording comes from the dialog's version header.
 */
#include "shell/command_texts.h"

#include "dialog/plugin_version.h"

const char menuText[] = PLUGIN_MENU_TEXT;
const char description[] = "Accelerando/diminuendo";
const char shortName[] = "Ostrel Accel/Rit";
const char baseName[] = "ostreltempo";
