// The fixed texts that describe the command to the host.
#pragma once

extern const char menuText[];     // the menu item; the publisher looks for it
extern const char description[];
extern const char shortName[];
extern const char baseName[];     // the shared-memory block's base name
