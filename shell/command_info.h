// The host's description of one command, filled by FinaleExtensionEnumerate.
#pragma once

#include <stddef.h>
#include <stdint.h>

constexpr int COMMAND_TEXT_FIELD = 64;

struct CommandInfo {
    char menuText[COMMAND_TEXT_FIELD];
    char description[COMMAND_TEXT_FIELD];
    char shortName[COMMAND_TEXT_FIELD];
    uint16_t reserved192;
    uint16_t reserved194;
};

static_assert(sizeof(CommandInfo) == 196, "the host's buffer is 196 bytes");
static_assert(offsetof(CommandInfo, description) == 64, "layout");
static_assert(offsetof(CommandInfo, shortName) == 128, "layout");
static_assert(offsetof(CommandInfo, reserved192) == 192, "layout");
static_assert(offsetof(CommandInfo, reserved194) == 194, "layout");

// Copies at most `field` bytes of `text` into `field` bytes of `out` and
// pads with zero bytes: a text of `field` characters or more would fill the
// field without a terminating zero.
void CopyTextField(char* out, const char* text, int field);

void FillCommandInfo(CommandInfo* info);
