/*
 * Fills the host's command record from the fixed texts, each cut or zero-padded to its 64-byte
 * field.
 */
#include "shell/command_info.h"

#include "shell/command_texts.h"

void CopyTextField(char* out, const char* text, int field)
{
    int i = 0;
    for (; i < field && text[i] != '\0'; ++i)
        out[i] = text[i];
    // Continues where the copy stopped: a 16-character text leaves bytes 16 to 63 to clear.
    for (; i < field; ++i)
        out[i] = '\0';
}

void FillCommandInfo(CommandInfo* info)
{
    CopyTextField(info->menuText, menuText, COMMAND_TEXT_FIELD);
    CopyTextField(info->description, description, COMMAND_TEXT_FIELD);
    CopyTextField(info->shortName, shortName, COMMAND_TEXT_FIELD);
    info->reserved192 = 0;
    info->reserved194 = 0;
}
