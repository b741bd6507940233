// The plug-in's whole life in the host, as the host drives it: Version, Init,
// Enumerate, the command with its dialog, the first document window,
// Terminate, and then a second load of the module in the same process. What
// the user chose survives through the registry alone; the published block and
// the hook live and die with their load.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "host/windows/dialog_runner.h"
#include "host/user/dialog_user.h"
#include "host/document/score_document.h"
#include "host/emulated_host.h"
#include "host/fault_guard.h"
#include "host/host_lifecycle.h"
#include "host/menu_block.h"
#include "host/windows/message_boxes.h"
#include "host/registry_settings.h"
#include "host/user/tempo_dialog_user.h"
#include "host/watch/watched_calls.h"
#include "shell/host_interface.h"
#include "tempo/tempo_settings.h"

namespace {

// The two runs use different numbers so that their published blocks have different names, and a
// block left by the first run can be told from the second's.
constexpr int32_t FIRST_HOST_NUMBER = 5;
constexpr int32_t SECOND_HOST_NUMBER = 6;
constexpr int DIALOG_LEFT = 200;
constexpr int DIALOG_TOP = 150;

SelectionRegion FourMeasures()
{
    SelectionRegion region;
    // Bytes that the assignments below do not reach keep 0xA5, so a module that read them would
    // not find a convenient zero.
    std::memset(&region, 0xA5, sizeof region);
    region.startMeasure = 1;
    region.startPosition = 0;
    region.endMeasure = 4;
    region.endPosition = END_OF_MEASURE;
    return region;
}

// The size is checked before the copy, so a missing or wrongly sized value fails the test without
// ending it, and the caller gets zeroed settings.
TempoSettings StoredSettings()
{
    const StoredValue value = ReadStoredSettings();
    TempoSettings settings = {};
    if (value.present && value.bytes.size() == sizeof settings)
        std::memcpy(&settings, value.bytes.data(), sizeof settings);
    else
        ADD_FAILURE() << "no 28-byte settings value is stored";
    return settings;
}

// Takes the whole object as it lies in memory, so a comparison with the registry value covers its
// length and every field at once.
std::vector<unsigned char> BytesOf(const TempoSettings& settings)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(&settings);
    return {bytes, bytes + sizeof settings};
}

// The functions of the watched calls since they were last cleared, in order.
std::vector<std::string> FunctionsCalled()
{
    std::vector<std::string> names;
    for (const WatchedCall& call : WatchedCalls())
        names.push_back(call.function);
    return names;
}

// Gives each test a running host with an empty document and no stored settings. A test calls Load
// first, since Invoke, Enumerate and the session calls go through the entry points in host.plugin.
class LifecycleTest : public testing::Test {
protected:
    void SetUp() override
    {
        DeleteSettingsTree();
        ClearModuleCallFaults();
        CurrentDocument().Reset();
        // The bar holds the module's own command text, which the publisher looks for in the menu.
        // If the host does not start, the assertion is fatal and gtest skips the test's body,
        // though TearDown still runs.
        ASSERT_TRUE(StartEmulatedHost(&host, MenuBarWithCommand(BuiltModuleMenuText())));
        ForgetHostRecords();
    }

    void TearDown() override
    {
        // These checks report what happened during the test but was not asserted there. They do
        // not return on failure, so the host is stopped and the settings are deleted in any case.
        EXPECT_TRUE(recordedFaults().empty()) << "a fault inside the module";
        EXPECT_EQ(DialogRunProblems(), std::vector<std::string>{});
        EXPECT_EQ(DialogUserProblems(), std::vector<std::string>{});
        EXPECT_EQ(messageBoxUser().unexpected, 0);
        StopEmulatedHost(&host);
        DeleteSettingsTree();
    }

    // LoadLibrary, with the module's registry and hook calls watched.
    uint32_t Load()
    {
        if (!LoadPlugin(&host, BuiltModulePath()))
            return 0;
        // Watching needs the handle of the loaded module, so it follows LoadPlugin and is done
        // again for each load. Load answers 1 only when both watches are in place.
        const bool watched =
            WatchModuleRegistry(host.plugin.module) && WatchModuleMenuHook(host.plugin.module);
        // Starts the list empty, so that the exact comparison after Init sees only calls made
        // since the load.
        ClearWatchedCalls();
        return watched;
    }

    uint32_t Invoke(DialogScript script)
    {
        const SelectionRegion region = FourMeasures();
        // The script must be ready before invoke, because the dialog opens and is answered inside
        // that call.
        ScriptNextDialog(std::move(script));
        return static_cast<uint16_t>(host.plugin.invoke(host.window.frame, 0, &region, 0));
    }

    uint32_t Enumerate()
    {
        // The zero fill ends the text when it is read as a C string from the start of the block.
        unsigned char info[196] = {};
        const int16_t answer = host.plugin.enumerate(0, 0, info);
        EXPECT_EQ(reinterpret_cast<const char*>(info), BuiltModuleMenuText());
        // Going through 16 unsigned bits avoids sign extension: an answer of -1 becomes 65535, not
        // 4294967295.
        return static_cast<uint16_t>(answer);
    }

    const DialogView& View(const std::string& label)
    {
        // The empty view is static because the function returns a reference. A missing label fails
        // the test, but the caller can still read the result.
        static const DialogView none;
        const DialogView* view = LastDialogSession().View(label);
        EXPECT_NE(view, nullptr) << "no view \"" << label << "\"";
        return view ? *view : none;
    }

    // One host serves both loads in a test, so the second load meets the same process and the same
    // main window.
    EmulatedHost host;
};

// One row of the life cycle: act runs, its result must equal answer, and then check runs. The
// window and unload steps return a truth value, which widens to 1.
struct LifecycleStep {
    const char* what;
    std::function<uint32_t()> act;
    uint32_t answer;              // what the call answers
    std::function<void()> check;  // what must hold afterwards
};

// The table drives two loads in turn, and its steps cannot be reordered: each relies on the state
// the earlier ones left in the host, the document and the registry.
TEST_F(LifecycleTest, SettingsSurviveASecondLoadThroughTheRegistry)
{
    const TempoChoice start = Tempo(NOTE_QUARTER, "60", true);
    const TempoChoice stop = Tempo(NOTE_HALF, "120", false);
    // The same choices are written down twice: chosen as the dialog shows them, with tempi as
    // text, and saved as the registry holds them, with tempi as numbers and the dialog's position
    // added.
    ShownTempoSettings chosen;
    chosen.startNoteValue = NOTE_QUARTER;
    chosen.startDotted = true;
    chosen.startTempo = "60";
    chosen.stopNoteValue = NOTE_HALF;
    chosen.stopDotted = false;
    chosen.stopTempo = "120";
    chosen.afterAction = AFTER_NONE;
    chosen.removeShown = false;

    TempoSettings saved = {NOTE_QUARTER, MODIFIER_DOTTED, 60, 3, NOTE_HALF, MODIFIER_PLAIN, 120, 3,
                           AFTER_NONE, 0, 0, 0, DIALOG_LEFT, DIALOG_TOP};

    const std::string firstBlock = PublishedBlockName(FIRST_HOST_NUMBER);
    const std::string secondBlock = PublishedBlockName(SECOND_HOST_NUMBER);

    const LifecycleStep steps[] = {
        // The first run of the host, with no stored settings.
        {"load the module", [&] { return Load(); }, 1, [] {}},
        {"Version", [&] { return host.plugin.version(FIRST_HOST_NUMBER); }, HOST_INTERFACE_VERSION,
         [] {}},
        {"Init loads the settings, then hooks the host's thread",
         [&] { return static_cast<uint16_t>(host.plugin.init(host.window.frame, 0)); }, 1,
         [] {
             // The whole list is compared, so order and absence both count. SetUp deleted the
             // settings, so opening the key finds nothing and no query or close of a key follows.
             EXPECT_EQ(FunctionsCalled(),
                       (std::vector<std::string>{"RegOpenKeyExA", "OpenProcess", "CloseHandle",
                                                 "SetWindowsHookExA"}));
         }},
        {"Enumerate", [&] { return Enumerate(); }, 1, [] {}},
        {"GetMenuStatus", [&] { return static_cast<uint16_t>(host.plugin.getMenuStatus(0)); }, 1,
         [] {}},
        {"Invoke: the user enters a ramp, moves the dialog and presses OK",
         [&] {
             return Invoke(EnterTempoSettings(start, stop, AFTER_NONE) +
                           DialogScript{MoveDialogTo(DIALOG_LEFT, DIALOG_TOP), PressOk()});
         },
         1,
         [] {
             EXPECT_GT(CurrentDocument().TempoRecordCount(), 0u) << "no ramp was written";
             EXPECT_FALSE(SettingsKeyExists(SETTINGS_KEY_PATH_SEEN))
                 << "the settings reach the registry only at Terminate";
         }},
        {"the first document window publishes the command",
         [&] { return CreateDocumentWindow(&host.window, "Score") != nullptr; }, 1,
         [&] { EXPECT_EQ(ReadPublishedBlock(firstBlock).value, HOST_PLUGIN_COMMAND_ID); }},
        {"Terminate releases the block, then saves",
         [&] {
             // Cleared inside the step, just before the call; otherwise the list would still begin
             // with the calls that Init made.
             ClearWatchedCalls();
             return host.plugin.terminate(0);
         },
         0,
         [&] {
             // No UnhookWindowsHookEx appears here, because the hook already removed itself when
             // the first document window was created.
             EXPECT_EQ(FunctionsCalled(),
                       (std::vector<std::string>{"CloseHandle", "RegCreateKeyExA",
                                                 "RegSetValueExA", "RegCloseKey"}));
             EXPECT_FALSE(ReadPublishedBlock(firstBlock).exists);
             EXPECT_EQ(ReadStoredSettings().bytes, BytesOf(saved));
         }},
        {"unload the module", [&] { return UnloadPlugin(&host); }, 1, [] {}},

        // The second run: the same process, a fresh load of the module.
        {"load the module again", [&] { return Load(); }, 1, [] {}},
        {"Version with another number",
         [&] { return host.plugin.version(SECOND_HOST_NUMBER); }, HOST_INTERFACE_VERSION, [] {}},
        {"Init", [&] { return static_cast<uint16_t>(host.plugin.init(host.window.frame, 0)); }, 1,
         [] {}},
        {"Invoke: the dialog opens with the saved choices where it was left",
         [&] { return Invoke({Look("reopened"), PressCancel()}); }, 1,
         [&] {
             const DialogView& view = View("reopened");
             ShownTempoSettings expected = chosen;
             expected.removeShown = true;  // the first run's ramp lies in the region
             EXPECT_EQ(ReadShownSettings(view), expected) << Describe(ReadShownSettings(view));
             EXPECT_EQ(view.rect.left, DIALOG_LEFT);
             EXPECT_EQ(view.rect.top, DIALOG_TOP);
         }},
        {"a document window publishes under the new number",
         [&] { return CreateDocumentWindow(&host.window, "Score 2") != nullptr; }, 1,
         [&] {
             EXPECT_EQ(ReadPublishedBlock(secondBlock).value, HOST_PLUGIN_COMMAND_ID);
             // The first run's block must stay gone: the new load publishes under its own number
             // only.
             EXPECT_FALSE(ReadPublishedBlock(firstBlock).exists);
         }},
        {"Terminate saves the same choices, and the region's scan with them",
         [&] { return host.plugin.terminate(0); }, 0,
         [&] {
             // The document is not reset between the loads, so the ramp from the first run is
             // found in the same four measures. That flag is the only difference from the first
             // save.
             TempoSettings expected = saved;
             expected.regionHasTempo = 1;
             EXPECT_EQ(ReadStoredSettings().bytes, BytesOf(expected));
             EXPECT_FALSE(ReadPublishedBlock(secondBlock).exists);
         }},
        {"unload the module again", [&] { return UnloadPlugin(&host); }, 1, [] {}},
    };
    for (const LifecycleStep& step : steps) {
        SCOPED_TRACE(step.what);
        // A wrong answer ends the test here, since the later steps would only fail as a
        // consequence.
        ASSERT_EQ(step.act(), step.answer);
        step.check();
        // A fatal assertion inside a check would return from its lambda alone, so the loop has to
        // ask for it.
        if (HasFatalFailure())
            return;
    }
}

// A stored tempo outside what the dialog accepts is loaded as it stands,
// and the user sees it so in the dialog's edit.
TEST_F(LifecycleTest, AStoredStartTempoOf5ShowsAs5InTheDialog)
{
    TempoSettings stored = {NOTE_QUARTER, MODIFIER_PLAIN, 5, 3, NOTE_QUARTER, MODIFIER_PLAIN, 100,
                            3, AFTER_INSERT_STOP_TEMPO, 0, 0, 0, DIALOG_POSITION_UNSET,
                            DIALOG_POSITION_UNSET};
    // The value has to be in the registry before the session starts, because Init is what loads
    // it.
    WriteStoredSettings(BytesOf(stored));
    ASSERT_EQ(Load(), 1u);
    StartPluginSession(&host, FIRST_HOST_NUMBER);

    EXPECT_EQ(Invoke({Look("opened"), PressCancel()}), 1u);

    EXPECT_EQ(ReadShownSettings(View("opened")).startTempo, "5");
    EXPECT_EQ(EndPluginSession(&host), 0u);
    // Read after the session has ended, since Terminate is what saves. Any earlier, this would
    // only find the bytes the test wrote itself.
    EXPECT_EQ(StoredSettings().startTempo, 5) << "Cancel keeps the loaded tempo";
}

}  // namespace
