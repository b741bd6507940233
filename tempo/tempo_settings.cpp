/*
 * Fills a settings record with its defaults; both ends get the same beat and tempo, so their host
 * tempo values come out equal.
 */
#include "tempo/tempo_settings.h"

TempoSettings* InitTempoSettings(TempoSettings* settings)
{
    if (!settings)
        return settings;
    settings->startNoteValue = NOTE_QUARTER;
    settings->startModifier = MODIFIER_PLAIN;
    settings->startTempo = 100;
    settings->startDivisor = 3;
    settings->stopNoteValue = NOTE_QUARTER;
    settings->stopModifier = MODIFIER_PLAIN;
    settings->stopTempo = 100;
    settings->stopDivisor = 3;
    settings->afterAction = AFTER_INSERT_STOP_TEMPO;
    // The record is stored byte for byte, so unset reserved fields would carry leftover memory
    // into it.
    settings->reserved1 = 0;
    settings->reserved2 = 0;
    // regionHasTempo is the scan's to set; the defaults leave it alone.
    settings->dialogLeft = DIALOG_POSITION_UNSET;
    settings->dialogTop = DIALOG_POSITION_UNSET;
    return settings;
}
