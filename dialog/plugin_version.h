// The plug-in's version and the texts that show it: the host's menu command
// (shell/command_texts.cpp) and the dialog's caption (dialog/tempo_dialog.rc).
// Plain macros of string literals, since windres runs the C preprocessor over
// the .rc and joins adjacent literals as the compiler does. It sits with the
// dialog, the lowest layer that shows the version, so that shell/ and the
// demo include it from above. scripts/package names the zip after it, and the
// package's test checks that INSTALL.txt gives the same version.
#pragma once

#define PLUGIN_VERSION "1.02"

// The menu item; the publisher looks for it.
#define PLUGIN_MENU_TEXT "Ostrel &Tempo [v " PLUGIN_VERSION "]..."

// Two blanks before the "v", as the host's other plug-ins of this family have.
#define PLUGIN_DIALOG_CAPTION "Ostrel Tempo  v " PLUGIN_VERSION
