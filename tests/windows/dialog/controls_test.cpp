// The controls as the module prepares and reads them: the up-down ranges,
// the edits' length, the stored values shown on opening (also those no
// button stands for), and the value kind of every control the module moves
// through the host.
#include "tests/windows/dialog/tempo_dialog_fixture.h"

#include <map>
#include <set>

#include "dialog/dialog_ids.h"
#include "host/windows/dialog_operations.h"
#include "host/windows/dialog_runner.h"
#include "host/document/host_call_log.h"

namespace {

using ControlsTest = TempoDialogTest;

// Each up-down runs from 20 to 600 and writes its number back without a
// thousands separator.
TEST_F(ControlsTest, ArrowsKeepTheTempoWithin20To600)
{
    const struct {
        const char* name;
        int edit;
        int spin;
        const char* typed;
        bool up;
        const char* shown;
    } cases[] = {
        {"start: up from 599", IDC_START_TEMPO, IDC_START_SPIN, "599", true, "600"},
        {"start: up at 600", IDC_START_TEMPO, IDC_START_SPIN, "600", true, "600"},
        {"start: down from 21", IDC_START_TEMPO, IDC_START_SPIN, "21", false, "20"},
        {"start: down at 20", IDC_START_TEMPO, IDC_START_SPIN, "20", false, "20"},
        {"stop: up from 599", IDC_STOP_TEMPO, IDC_STOP_SPIN, "599", true, "600"},
        {"stop: up at 600", IDC_STOP_TEMPO, IDC_STOP_SPIN, "600", true, "600"},
        {"stop: down from 21", IDC_STOP_TEMPO, IDC_STOP_SPIN, "21", false, "20"},
        {"stop: down at 20", IDC_STOP_TEMPO, IDC_STOP_SPIN, "20", false, "20"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Invoke(FourMeasures(), {Type(c.edit, c.typed), c.up ? SpinUp(c.spin) : SpinDown(c.spin),
                                          Look("after the arrow"), PressCancel()}),
                  1);
        EXPECT_EQ(View("after the arrow").Text(c.edit), c.shown);
    }
}

// The host hands over only the low 16 bits of an edit's number: 65636 would
// come back as 100 and pass as a valid tempo. The edits take four digits, so
// that every number typed is below 32768 and reaches the range check whole;
// 601 to 9999 are then refused by that check, as any tempo above 600 is.
TEST_F(ControlsTest, TempoEditsTakeFourDigitsAndRefuseEveryNumberAbove600)
{
    const struct {
        const char* name;
        int edit;
        const char* typed;
        const char* shown;
        const ExpectedBox& message;
    } cases[] = {
        {"start 1000", IDC_START_TEMPO, "1000", "1000", START_OUT_OF_RANGE},
        {"start 9999", IDC_START_TEMPO, "9999", "9999", START_OUT_OF_RANGE},
        {"start 65636 is cut to 6563", IDC_START_TEMPO, "65636", "6563", START_OUT_OF_RANGE},
        {"stop 1000", IDC_STOP_TEMPO, "1000", "1000", STOP_OUT_OF_RANGE},
        {"stop 9999", IDC_STOP_TEMPO, "9999", "9999", STOP_OUT_OF_RANGE},
        {"stop 65636 is cut to 6563", IDC_STOP_TEMPO, "65636", "6563", STOP_OUT_OF_RANGE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ResetMessageBoxes();
        ASSERT_EQ(Invoke(FourMeasures(), {Type(c.edit, c.typed), Look("typed"), Answer(IDOK),
                                          PressOk(), Look("after OK"), PressCancel()}),
                  1);
        EXPECT_EQ(View("typed").Text(c.edit), c.shown);
        EXPECT_TRUE(View("after OK").open) << "OK took the entry";
        ExpectMessageBoxes({c.message}, LastDialogSession().dialog);
    }
}

// Stored values that no button stands for show no button on; OK with nothing
// picked stores the whole note, "Insert Start Tempo" and a plain beat.
TEST_F(ControlsTest, StoredValuesOutsideTheirSetsShowNothingAndOkStoresTheLastChoice)
{
    const struct {
        const char* name;
        int16_t TempoSettings::*field;
        int16_t stored;
        int16_t afterOk;
    } cases[] = {
        {"start note value 7", &TempoSettings::startNoteValue, 7, NOTE_WHOLE},
        {"start note value -1", &TempoSettings::startNoteValue, -1, NOTE_WHOLE},
        {"stop note value 5", &TempoSettings::stopNoteValue, 5, NOTE_WHOLE},
        {"after-action 3", &TempoSettings::afterAction, 3, AFTER_INSERT_START_TEMPO},
        {"after-action -1", &TempoSettings::afterAction, -1, AFTER_INSERT_START_TEMPO},
        {"start modifier 1", &TempoSettings::startModifier, 1, MODIFIER_PLAIN},
        {"stop modifier 3", &TempoSettings::stopModifier, 3, MODIFIER_PLAIN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempoSettings stored = DefaultSettings();
        stored.stopTempo = 120;  // so that OK is not refused as the same tempo
        stored.*c.field = c.stored;
        RestartWithStoredSettings(stored);
        ASSERT_EQ(Invoke(FourMeasures(), {Look("opened"), PressOk(), Look("after OK")}), 1);
        EXPECT_EQ(ReadShownSettings(View("opened")), ShownSettingsOf(stored));
        EXPECT_FALSE(View("after OK").open);
        EXPECT_EQ(EndRunAndReadStoredSettings().*c.field, c.afterOk);
    }
}

// The host knows box 109 under kind 1 and box 129 under kind 2, though both
// are check boxes; radio buttons are kind 2 and the edits kind 3.
TEST_F(ControlsTest, EveryControlIsMovedWithItsOwnValueKind)
{
    std::map<int, int> kinds = {{IDC_START_DOTTED, HOST_VALUE_BUTTON},
                                {IDC_STOP_DOTTED, HOST_VALUE_BUTTON_ALT},
                                {IDC_START_TEMPO, HOST_VALUE_NUMBER},
                                {IDC_STOP_TEMPO, HOST_VALUE_NUMBER}};
    for (int v = 0; v < NOTE_VALUE_COUNT; ++v) {
        kinds[IDC_START_16TH + v] = HOST_VALUE_BUTTON_ALT;
        kinds[IDC_STOP_16TH + v] = HOST_VALUE_BUTTON_ALT;
    }
    for (int a = 0; a < AFTER_ACTION_COUNT; ++a)
        kinds[IDC_AFTER_NONE + a] = HOST_VALUE_BUTTON_ALT;

    // Whole notes, so that OK asks every note button it asks at all.
    ASSERT_EQ(Invoke(FourMeasures(),
                     EnterTempoSettings(Tempo(NOTE_WHOLE, "60", true), Tempo(NOTE_WHOLE, "70", true),
                                        AFTER_INSERT_START_TEMPO) +
                         DialogScript{PressOk()}),
              1);

    std::set<int> set;
    std::set<int> read;
    for (const HostCall& call : HostCallLog()) {
        DialogItemCall item;
        if (!ReadDialogItemCall(call, &item) || call.ordinal == HOST_ORDINAL_SET_DIALOG_FOCUS)
            continue;
        ASSERT_TRUE(kinds.count(item.item)) << "the module moved item " << item.item;
        EXPECT_EQ(item.kind, kinds[item.item]) << "item " << item.item;
        (call.ordinal == HOST_ORDINAL_SET_DIALOG_ITEM_VALUE ? set : read).insert(item.item);
    }
    std::set<int> all;
    for (const auto& [item, kind] : kinds)
        all.insert(item);
    EXPECT_EQ(set, all) << "opening sets every control";
    std::set<int> asked = all;
    for (int item : {IDC_START_WHOLE, IDC_STOP_WHOLE, IDC_AFTER_INSERT_START})
        asked.erase(item);
    EXPECT_EQ(read, asked) << "OK asks every control but the last button of each set";
}

// Only the low 16 bits of the host's answers count: whatever a host leaves
// in the high half changes nothing of what OK stores.
TEST_F(ControlsTest, OkReadsOnlyTheLowHalfOfTheHostsAnswers)
{
    dialogOperationFaults().itemValueHighBits = 0x5A5A0000;
    ASSERT_EQ(Invoke(FourMeasures(),
                     EnterTempoSettings(Tempo(NOTE_HALF, "45"), Tempo(NOTE_8TH, "300", true),
                                        AFTER_NONE) +
                         DialogScript{PressOk()}),
              1);
    dialogOperationFaults().itemValueHighBits = 0;
    const TempoSettings stored = EndRunAndReadStoredSettings();
    EXPECT_EQ(stored.startNoteValue, NOTE_HALF);
    EXPECT_EQ(stored.startModifier, MODIFIER_PLAIN);
    EXPECT_EQ(stored.startTempo, 45);
    EXPECT_EQ(stored.stopNoteValue, NOTE_8TH);
    EXPECT_EQ(stored.stopModifier, MODIFIER_DOTTED);
    EXPECT_EQ(stored.stopTempo, 300);
    EXPECT_EQ(stored.afterAction, AFTER_NONE);
}

}  // namespace
