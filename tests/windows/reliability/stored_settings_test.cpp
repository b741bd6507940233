// Whatever an earlier run, another version or a damaged registry left under
// "UserDialog", the module starts, its dialog opens and shows what it loaded,
// a user's valid entries are stored through OK, and Terminate writes the 28
// bytes of a sound record. Values of random length (0 to 64 bytes; half of
// them exactly 28, the length the module takes) and random contents (each
// 16-bit field anything, or a value at an edge of its range), mostly binary
// and now and then of another type, which the module does not examine.
#include <gtest/gtest.h>

#include <cstring>

#include "dialog/dialog_ids.h"
#include "host/windows/dialog_runner.h"
#include "host/document/score_document.h"
#include "host/fault_guard.h"
#include "host/host_lifecycle.h"
#include "host/registry_settings.h"
#include "host/watch/resource_counts.h"
#include "host/watch/watched_calls.h"
#include "tests/windows/reliability/reliability_host.h"

namespace {

constexpr int CI_VALUES = 100;
constexpr std::uint64_t CI_SEED = 20240612;
constexpr std::size_t RECORD_SIZE = sizeof(TempoSettings);
constexpr std::size_t LONGEST_VALUE = 64;

using Bytes = std::vector<unsigned char>;

const std::int16_t EDGES[] = {-32768, -601, -20, -2, -1, 0,    1,    2,    3,    4,    5,
                              19,     20,   100, 600, 601, 1023, 1024, 1025, 1279, 1280, 1281,
                              32767};

Bytes RandomValue(SeededRandom& random)
{
    const std::size_t length = random.Percent(50)
                                   ? RECORD_SIZE
                                   : static_cast<std::size_t>(random.Between(0, LONGEST_VALUE));
    Bytes bytes;
    while (bytes.size() < length) {
        const std::uint16_t field =
            random.Percent(50)
                ? static_cast<std::uint16_t>(random.Next())
                : static_cast<std::uint16_t>(EDGES[random.Between(0, std::size(EDGES) - 1)]);
        bytes.push_back(static_cast<unsigned char>(field));
        bytes.push_back(static_cast<unsigned char>(field >> 8));
    }
    bytes.resize(length);
    return bytes;
}

DWORD RandomType(SeededRandom& random)
{
    if (random.Percent(85))
        return REG_BINARY;
    return random.OneOf<DWORD>({REG_NONE, REG_DWORD, REG_SZ, REG_EXPAND_SZ, REG_MULTI_SZ});
}

TempoSettings Defaults()
{
    return TempoSettings{NOTE_QUARTER, MODIFIER_PLAIN, 100, 3, NOTE_QUARTER, MODIFIER_PLAIN, 100, 3,
                         AFTER_INSERT_STOP_TEMPO, 0, 0, 0, DIALOG_POSITION_UNSET,
                         DIALOG_POSITION_UNSET};
}

// What the module loads: the defaults, replaced whole by the stored value
// when a query made as the module makes it (a buffer of 28 bytes) answers
// exactly 28 of them, whatever the value's type.
// True when the value is taken.
bool ExpectedLoad(TempoSettings* loaded)
{
    *loaded = Defaults();
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, SETTINGS_KEY_PATH_SEEN, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    TempoSettings stored;
    DWORD type = 0;
    DWORD length = RECORD_SIZE;
    const bool taken = RegQueryValueExA(key, SETTINGS_VALUE_NAME_SEEN, nullptr, &type,
                                        reinterpret_cast<BYTE*>(&stored), &length) ==
                           ERROR_SUCCESS &&
                       length == RECORD_SIZE;
    if (taken)
        *loaded = stored;
    RegCloseKey(key);
    return taken;
}

// What the user does: types both tempi, always, and for each choice either
// picks one or leaves what the dialog shows. Left alone, a set with no
// button on stores its fallback (the whole note, "Insert Start Tempo").
struct UserEntries {
    DialogScript script;
    TempoSettings stored;  // the fields that OK stores
};

UserEntries RandomUserEntries(SeededRandom& random, const TempoSettings& loaded)
{
    struct Side {
        int firstButton, dottedBox, edit;
        std::int16_t shownNote;
        bool shownDotted;
    };
    auto shownNote = [](std::int16_t v) {
        return v >= 0 && v < NOTE_VALUE_COUNT ? v : std::int16_t(NOTE_VALUE_COUNT - 1);
    };
    Side sides[] = {
        {IDC_START_16TH, IDC_START_DOTTED, IDC_START_TEMPO, shownNote(loaded.startNoteValue),
         loaded.startModifier == MODIFIER_DOTTED},
        {IDC_STOP_16TH, IDC_STOP_DOTTED, IDC_STOP_TEMPO, shownNote(loaded.stopNoteValue),
         loaded.stopModifier == MODIFIER_DOTTED},
    };
    UserEntries entries;
    std::int16_t note[2];
    bool dotted[2];
    std::int32_t bpm[2];
    for (int s = 0; s < 2; ++s) {
        note[s] = sides[s].shownNote;
        dotted[s] = sides[s].shownDotted;
        if (random.Percent(70)) {
            note[s] = static_cast<std::int16_t>(random.Between(0, NOTE_VALUE_COUNT - 1));
            entries.script.push_back(Click(sides[s].firstButton + note[s]));
        }
        if (random.Percent(70)) {
            dotted[s] = random.Percent(40);
            entries.script.push_back(SetChecked(sides[s].dottedBox, dotted[s]));
        }
    }
    bpm[0] = static_cast<std::int32_t>(random.Between(TEMPO_MIN_BPM, TEMPO_MAX_BPM));
    do
        bpm[1] = static_cast<std::int32_t>(random.Between(TEMPO_MIN_BPM, TEMPO_MAX_BPM));
    while (HostTempoOf(note[1], bpm[1], dotted[1]) == HostTempoOf(note[0], bpm[0], dotted[0]));
    for (int s = 0; s < 2; ++s)
        entries.script.push_back(Type(sides[s].edit, std::to_string(bpm[s])));

    std::int16_t after = loaded.afterAction >= 0 && loaded.afterAction < AFTER_ACTION_COUNT
                             ? loaded.afterAction
                             : std::int16_t(AFTER_ACTION_COUNT - 1);
    if (random.Percent(70)) {
        after = static_cast<std::int16_t>(random.Between(0, AFTER_ACTION_COUNT - 1));
        entries.script.push_back(ChooseAfterAction(after));
    }
    entries.stored = loaded;
    entries.stored.startNoteValue = note[0];
    entries.stored.startModifier = dotted[0] ? MODIFIER_DOTTED : MODIFIER_PLAIN;
    entries.stored.startTempo = static_cast<std::int16_t>(bpm[0]);
    entries.stored.stopNoteValue = note[1];
    entries.stored.stopModifier = dotted[1] ? MODIFIER_DOTTED : MODIFIER_PLAIN;
    entries.stored.stopTempo = static_cast<std::int16_t>(bpm[1]);
    entries.stored.afterAction = after;
    return entries;
}

// Note values and after-actions of their sets, modifiers 0 or 2, tempi 20 to
// 600: what the ramp relies on finding.
bool IsSound(const TempoSettings& s)
{
    auto note = [](std::int16_t v) { return v >= 0 && v < NOTE_VALUE_COUNT; };
    auto modifier = [](std::int16_t v) { return v == MODIFIER_PLAIN || v == MODIFIER_DOTTED; };
    auto tempo = [](std::int16_t v) { return v >= TEMPO_MIN_BPM && v <= TEMPO_MAX_BPM; };
    return note(s.startNoteValue) && note(s.stopNoteValue) && modifier(s.startModifier) &&
           modifier(s.stopModifier) && tempo(s.startTempo) && tempo(s.stopTempo) &&
           s.afterAction >= 0 && s.afterAction < AFTER_ACTION_COUNT;
}

std::string Fields(const TempoSettings& settings)
{
    const auto* words = reinterpret_cast<const std::int16_t*>(&settings);
    std::string text;
    for (std::size_t i = 0; i < RECORD_SIZE / 2; ++i)
        text += (i ? " " : "") + std::to_string(words[i]);
    return text;
}

std::string Hex(const Bytes& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (unsigned char byte : bytes) {
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text.empty() ? "(empty)" : text;
}

using StoredSettingsTest = ReliabilityTest;

TEST_F(StoredSettingsTest, AnyStoredValueGivesAnOpenDialogAndOkStoresASoundRecord)
{
    const SeededRun run = SeededRunFromEnvironment("stored settings", "OSTREL_VALUES", CI_VALUES, CI_SEED);
    const SelectionRegion region = MakeSelectionRegion(1, 0, 4, END_OF_MEASURE);
    int taken = 0;
    int tried = 0;
    // For the figures; each also fails the test.
    int crashes = 0;
    int notOpened = 0;
    int outOfRange = 0;
    int badWrites = 0;
    for (int i = 0; i < run.count; ++i) {
        SeededRandom random(run.SeedOf(i));
        const Bytes value = RandomValue(random);
        const DWORD type = RandomType(random);
        SCOPED_TRACE(testing::Message() << "value " << i << " of type " << type << ": "
                                        << Hex(value) << "; replay alone with " << run.ReplayAlone(i));
        DeleteSettingsTree();
        WriteStoredSettings(value, type);
        TempoSettings loaded;
        taken += ExpectedLoad(&loaded);
        loaded.regionHasTempo = 0;  // the scan's, over an empty score
        UserEntries user = RandomUserEntries(random, loaded);

        CurrentDocument().Reset();
        ForgetHostRecords();
        ASSERT_TRUE(LoadPlugin(&host, BuiltModulePath()));
        ASSERT_TRUE(WatchModuleRegistry(host.plugin.module));
        ASSERT_TRUE(WatchModuleMenuHook(host.plugin.module));
        StartPluginSession(&host, 5);
        ScriptNextDialog(DialogScript{Look("opened")} + user.script +
                         DialogScript{Look("at OK"), PressOk()});
        EXPECT_EQ(host.plugin.invoke(host.window.frame, 0, &region, 0), 1);
        EXPECT_EQ(EndPluginSession(&host), 0u);
        const std::vector<WatchedCall> writes = WatchedCallsTo("RegSetValueExA");
        EXPECT_TRUE(UnloadPlugin(&host));
        ++tried;
        crashes += !recordedFaults().empty();
        notOpened += DialogRuns().size() != 1 || !DialogRuns()[0].dialog;
        badWrites += writes.size() != 1 || writes[0].data.size() != RECORD_SIZE;

        // The dialog opened, showed the record it loaded, and OK ended it.
        ASSERT_EQ(DialogRuns().size(), 1u);
        EXPECT_NE(DialogRuns()[0].dialog, nullptr) << "the dialog never came up";
        EXPECT_TRUE(DialogRuns()[0].endedByPlugin) << "OK did not end the dialog";
        const DialogView* opened = LastDialogSession().View("opened");
        const DialogView* atOk = LastDialogSession().View("at OK");
        ASSERT_TRUE(opened && atOk);
        EXPECT_EQ(ReadShownSettings(*opened), ShownSettingsOf(loaded)) << "loaded " << Fields(loaded);

        // Terminate wrote the 28 bytes of the record that OK left.
        ASSERT_EQ(writes.size(), 1u);
        EXPECT_EQ(writes[0].args[3], DWORD{REG_BINARY});
        EXPECT_EQ(writes[0].args[5], RECORD_SIZE);
        const StoredValue stored = ReadStoredSettings();
        ASSERT_EQ(stored.bytes.size(), RECORD_SIZE);
        EXPECT_EQ(stored.type, DWORD{REG_BINARY});
        EXPECT_EQ(stored.bytes, writes[0].data);
        TempoSettings saved;
        std::memcpy(&saved, stored.bytes.data(), RECORD_SIZE);
        outOfRange += !IsSound(saved);
        EXPECT_TRUE(IsSound(saved)) << Fields(saved);
        // Exactly the user's entries; the rest as loaded, and the position
        // where the dialog stood at OK.
        TempoSettings expected = user.stored;
        expected.dialogLeft = static_cast<std::int16_t>(atOk->rect.left);
        expected.dialogTop = static_cast<std::int16_t>(atOk->rect.top);
        EXPECT_EQ(Fields(saved), Fields(expected));

        EXPECT_EQ(BalanceOf(WatchedCalls()).Problems(), std::vector<std::string>{});
        EXPECT_EQ(ProblemsOutOfSight(), Problems{});
        if (HasFailure())
            break;
    }
    std::printf("[ figures  ] stored settings: %d of %d values tried, %d of them taken whole; "
                "crashes %d, dialogs that did not open %d, records stored out of range %d, "
                "writes other than 28 bytes %d\n",
                tried, run.count, taken, crashes, notOpened, outOfRange, badWrites);
}

}  // namespace
