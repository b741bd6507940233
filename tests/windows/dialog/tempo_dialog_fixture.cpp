/*
 * Runs the built module in an emulated host, one session after another, and checks what the module
 * leaves in the registry, the message boxes and the host's records. SetUp clears the stored
 * settings, starts the host and a session, then forgets what the startup recorded, so a test sees
 * only its own effects. Invoke queues a script and runs the command; View then looks up what that
 * script recorded. The module saves its settings when a session ends, so stored settings are
 * written or read only after that point, and the key is deleted last.
 */
#include "tests/support/selection_region.h"
#include "tests/windows/dialog/tempo_dialog_fixture.h"

#include <cstring>

#include "host/windows/dialog_runner.h"
#include "host/document/host_call_log.h"
#include "host/fault_guard.h"
#include "host/host_lifecycle.h"
#include "settings/settings_key.h"

const ExpectedBox START_OUT_OF_RANGE = {
    "The start value is out of range. Only values between 20 and 600 are allowed.",
    "Out of range error", MB_OK | MB_ICONHAND};
const ExpectedBox STOP_OUT_OF_RANGE = {
    "The stop value is out of range. Only values between 20 and 600 are allowed.",
    "Out of range error", MB_OK | MB_ICONHAND};
const ExpectedBox SAME_TEMPO = {"Start tempo is the same as stop tempo.", "No Tempo Change",
                                MB_OK | MB_ICONHAND};

namespace {

constexpr int32_t HOST_NUMBER = 5;

// The result is ignored, because on a first run there is no key to delete.
void ForgetStoredSettings()
{
    RegDeleteKeyA(HKEY_CURRENT_USER, SETTINGS_KEY_PATH);
}

// Creates the key if it is absent. A failed ASSERT leaves only this function, and the caller
// carries on.
void StoreSettings(const TempoSettings& settings)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, SETTINGS_KEY_PATH, 0, nullptr, 0, KEY_WRITE,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExA(key, SETTINGS_VALUE_NAME, 0, REG_BINARY,
                             reinterpret_cast<const BYTE*>(&settings), sizeof settings),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

// Succeeds only for a binary value of exactly the record's size: a longer one makes RegGetValueA
// fail, a shorter one fails the size comparison.
bool ReadStoredSettings(TempoSettings* settings)
{
    DWORD size = sizeof *settings;
    return RegGetValueA(HKEY_CURRENT_USER, SETTINGS_KEY_PATH, SETTINGS_VALUE_NAME, RRF_RT_REG_BINARY,
                        nullptr, settings, &size) == ERROR_SUCCESS &&
           size == sizeof *settings;
}

void ForgetEverythingSeen()
{
    CurrentDocument().Reset();
    ForgetHostRecords();
}

void StartSession(EmulatedHost* host)
{
    ASSERT_TRUE(LoadPlugin(host, BuiltModulePath()));
    const PluginSession session = StartPluginSession(host, HOST_NUMBER);
    ASSERT_EQ(session.initAnswer, 1);
}

// Uses EXPECT throughout, so that one problem does not hide the others and TearDown still goes on
// to shut the host down.
void ExpectNothingWentWrong()
{
    EXPECT_TRUE(recordedFaults().empty()) << "a fault inside the module";
    EXPECT_EQ(InterfaceViolations(), std::vector<std::string>{});
    EXPECT_EQ(DialogRunProblems(), std::vector<std::string>{});
    EXPECT_EQ(DialogUserProblems(), std::vector<std::string>{});
    const MessageBoxUser& boxes = messageBoxUser();
    EXPECT_EQ(boxes.unexpected, 0) << "a message box came that no step expected";
    EXPECT_TRUE(boxes.answers.empty()) << "an expected message box never came";
}

}  // namespace

SelectionRegion FourMeasures()
{
    return MakeSelectionRegion(1, 0, 4, END_OF_MEASURE);
}

TempoSettings DefaultSettings()
{
    // Filled by position, so the values must follow the order of the struct's fields. With both
    // coordinates unset, the dialog opens where the host creates it.
    return TempoSettings{NOTE_QUARTER, MODIFIER_PLAIN, 100, 3, NOTE_QUARTER, MODIFIER_PLAIN, 100, 3,
                         AFTER_INSERT_STOP_TEMPO, 0, 0, 0, DIALOG_POSITION_UNSET,
                         DIALOG_POSITION_UNSET};
}

void ExpectMessageBoxes(const std::vector<ExpectedBox>& expected, HWND dialog)
{
    const std::vector<MessageBoxRecord>& boxes = messageBoxUser().boxes;
    // Fatal, since the loop indexes both lists by the same i.
    ASSERT_EQ(boxes.size(), expected.size());
    for (size_t i = 0; i < boxes.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "message box " << i + 1 << ": " << expected[i].text);
        const MessageBoxRecord& box = boxes[i];
        EXPECT_EQ(box.text, expected[i].text);
        EXPECT_EQ(box.caption, expected[i].caption);
        EXPECT_EQ(box.flags, expected[i].flags);
        EXPECT_EQ(box.owner, dialog) << "owner passed to MessageBoxA";
        EXPECT_TRUE(box.appeared);
        EXPECT_EQ(box.windowText, expected[i].text);
        EXPECT_EQ(box.windowCaption, expected[i].caption);
        EXPECT_EQ(box.windowOwner, dialog) << "owner of the box that appeared";
        EXPECT_EQ(box.result, box.pressed);
    }
}

void TempoDialogTest::SetUp()
{
    // Comes before the session starts, because the module loads its settings at Init and an
    // interrupted run may have left some behind.
    ForgetStoredSettings();
    ASSERT_TRUE(StartEmulatedHost(&host, StandardMenuBar({})));
    StartSession(&host);
    ForgetEverythingSeen();
}

void TempoDialogTest::TearDown()
{
    ExpectNothingWentWrong();
    // Skipped when the test has already ended the run itself through EndRunAndReadStoredSettings.
    if (host.plugin.module)
        EndPluginSession(&host);
    StopEmulatedHost(&host);
    // Has to follow the end of the session, which stores the settings again.
    ForgetStoredSettings();
}

void TempoDialogTest::RestartWithStoredSettings(const TempoSettings& stored)
{
    if (host.plugin.module) {
        EndPluginSession(&host);
        ASSERT_TRUE(UnloadPlugin(&host));
    }
    // Written only after the old session has ended; otherwise that session's own save would
    // overwrite the record.
    StoreSettings(stored);
    StartSession(&host);
    ForgetEverythingSeen();
}

TempoSettings TempoDialogTest::EndRunAndReadStoredSettings()
{
    // Ending the session makes the module save, so this must come before the read. Afterwards no
    // module is loaded, and a test must call RestartWithStoredSettings before it can Invoke again.
    EXPECT_EQ(EndPluginSession(&host), 0u) << "saving the settings failed";
    EXPECT_TRUE(UnloadPlugin(&host));
    // Zeroed so that a failed read returns a defined record; a function that returns a value
    // cannot use ASSERT to stop.
    TempoSettings stored = {};
    EXPECT_TRUE(ReadStoredSettings(&stored)) << "no settings record of 28 bytes was stored";
    return stored;
}

int16_t TempoDialogTest::Invoke(const SelectionRegion& region, DialogScript script)
{
    // Queued first, because the dialog opens and closes within the call below.
    ScriptNextDialog(std::move(script));
    return host.plugin.invoke(host.window.frame, 0, &region, 0);
}

const DialogView& TempoDialogTest::View(const std::string& label)
{
    // Static, so the reference returned for a missing label stays valid and the test can go on
    // after the recorded failure.
    static const DialogView none;
    const DialogView* view = LastDialogSession().View(label);
    EXPECT_NE(view, nullptr) << "the script took no view \"" << label << "\"";
    return view ? *view : none;
}
