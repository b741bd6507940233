// Dialog template 20128 as the built module carries it, read back field by
// field and compared with the dialog's layout: any change of a style, a
// rectangle, an identifier, a class or a caption fails here.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "dialog/plugin_version.h"
#include "host/plugin_module.h"
#include "host/emulated_host.h"

namespace {

// One control as the template must hold it. Classes are written as names even where the template
// stores an ordinal, since ClassName turns the ordinal into a name before the comparison.
struct ExpectedControl {
    int id;
    const char* className;
    const char* caption;
    // Compared as a whole, so a single changed bit fails, whether it belongs to the window or to
    // the control's class.
    DWORD style;
    // In dialog units, as templates store them, not pixels; the font and screen resolution
    // therefore do not affect the comparison.
    short x, y, cx, cy;
};

// In template order, which is the tab order and fixes the groups.
const ExpectedControl EXPECTED_CONTROLS[] = {
    {101, "BUTTON", "Start", 0x50000107, 9, 3, 109, 83},
    {102, "BUTTON", "16th", 0x50030109, 16, 16, 40, 10},
    {103, "BUTTON", "8th", 0x50000109, 16, 29, 40, 10},
    {104, "BUTTON", "Quarter", 0x50000109, 16, 43, 40, 10},
    {105, "BUTTON", "Half", 0x50000109, 16, 56, 40, 10},
    {106, "BUTTON", "Whole", 0x50000109, 16, 69, 40, 10},
    {109, "BUTTON", "&Dotted", 0x50010103, 73, 31, 40, 10},
    {110, "STATIC", "=", 0x50020001, 68, 61, 12, 8},
    {111, "EDIT", "", 0x50812080, 81, 58, 32, 12},
    {112, "msctls_updown32", "", 0x500000B6, 107, 58, 10, 20},
    {121, "BUTTON", "Stop", 0x50000107, 127, 3, 117, 83},
    {122, "BUTTON", "16th", 0x50030109, 136, 16, 40, 10},
    {123, "BUTTON", "8th", 0x50000109, 136, 29, 40, 10},
    {124, "BUTTON", "Quarter", 0x50000109, 136, 43, 40, 10},
    {125, "BUTTON", "Half", 0x50000109, 136, 56, 40, 10},
    {126, "BUTTON", "Whole", 0x50000109, 136, 69, 40, 10},
    {129, "BUTTON", "D&otted", 0x50010103, 199, 31, 40, 10},
    {130, "STATIC", "=", 0x50020001, 194, 61, 12, 8},
    {131, "EDIT", "", 0x50812080, 207, 58, 32, 12},
    {132, "msctls_updown32", "", 0x500000B6, 236, 59, 10, 20},
    {1, "BUTTON", "OK", 0x50010000, 49, 148, 40, 14},
    {2, "BUTTON", "Cancel", 0x50010000, 109, 148, 40, 14},
    {135, "BUTTON", "&Remove", 0x50010000, 192, 148, 40, 14},
    {141, "BUTTON", "Action directly after selection", 0x50000007, 127, 90, 117, 52},
    {142, "BUTTON", "None", 0x50000009, 136, 101, 82, 12},
    {143, "BUTTON", "Insert Stop Tempo", 0x50000009, 136, 113, 82, 12},
    {144, "BUTTON", "Insert Start Tempo", 0x50000009, 136, 125, 82, 12},
};

// DS_SETFONT is among these bits, so ParseTemplate goes on to read a point size and a face name
// after the caption.
constexpr DWORD DIALOG_STYLE = 0x10C800C8;
constexpr short DIALOG_X = 4, DIALOG_Y = 18, DIALOG_CX = 252, DIALOG_CY = 167;
constexpr WORD FONT_POINTS = 8;
const char FONT_FACE[] = "MS Sans Serif";
// An author note may follow.
const char CAPTION[] = "Ostrel Tempo  v " PLUGIN_VERSION;
// An extended template carries this value in its second word. In a plain one that word is the
// upper half of the style, 0x10C8 for DIALOG_STYLE.
constexpr WORD DLGTEMPLATEEX_SIGNATURE = 0xFFFF;

// A name in a template: a string, or 0xFFFF and a 16-bit ordinal.
struct NameOrOrdinal {
    // Decides which of the other two fields counts. A name that is absent from the template reads
    // as not ordinal with empty text.
    bool isOrdinal = false;
    WORD ordinal = 0;
    std::string text;
};

// Reads a DLGTEMPLATE in order, never past the resource's end.
class TemplateReader {
public:
    // Keeps pointers into the caller's bytes and copies nothing, so the resource must stay loaded
    // while the reader is in use.
    TemplateReader(const BYTE* data, size_t size) : start_(data), at_(data), end_(data + size) {}

    // Stays true once a read has run short. A shorter read may still succeed afterwards, so
    // callers check this once at the end instead of after each field.
    bool failed() const { return failed_; }

    WORD Word()
    {
        WORD value = 0;
        Read(&value, sizeof value);
        return value;
    }
    DWORD Dword()
    {
        DWORD value = 0;
        Read(&value, sizeof value);
        return value;
    }
    // Coordinates are signed 16-bit values: the word 0xFFFF becomes -1.
    short Short() { return static_cast<short>(Word()); }

    // Takes 16-bit characters up to and including the terminating zero. Anything outside ASCII
    // becomes '?', so 0x00E9 can never match an expected ASCII letter by accident.
    std::string String()
    {
        std::string text;
        // A read past the end gives 0, so a string without a terminator ends the loop as well.
        for (WORD c = Word(); c != 0 && !failed_; c = Word())
            text += c < 0x80 ? static_cast<char>(c) : '?';
        return text;
    }

    // The first word tells the two forms apart: 0xFFFF announces an ordinal in the next word,
    // anything else already belongs to the string. A lone zero word gives an empty string.
    NameOrOrdinal Name()
    {
        NameOrOrdinal name;
        const BYTE* mark = at_;
        if (Word() == 0xFFFF) {
            name.isOrdinal = true;
            name.ordinal = Word();
            return name;
        }
        // Goes back to the first word, which is the string's first character or its terminator;
        // without this the text would lose a letter.
        at_ = mark;
        name.text = String();
        return name;
    }

    // Counts from the start of the template, not from the memory address: offset 70 moves to 72,
    // and 72 stays.
    void AlignToDword()
    {
        while ((at_ - start_) % 4 != 0 && at_ < end_)
            ++at_;
    }

    // Compares with the number of bytes left before adding, so that no pointer beyond the end is
    // ever formed.
    void Skip(size_t bytes) { at_ = bytes <= static_cast<size_t>(end_ - at_) ? at_ + bytes : end_; }

private:
    // All or nothing: when too few bytes remain, the output is zeroed and the position does not
    // move. The zeros make strings end and counts come out as 0, so parsing winds down by itself.
    void Read(void* out, size_t bytes)
    {
        if (static_cast<size_t>(end_ - at_) < bytes) {
            failed_ = true;
            std::memset(out, 0, bytes);
            return;
        }
        // Copied rather than read through a cast pointer, so the position need not be aligned for
        // the type.
        std::memcpy(out, at_, bytes);
        at_ += bytes;
    }

    const BYTE* start_;
    const BYTE* at_;
    const BYTE* end_;
    bool failed_ = false;
};

struct TemplateControl {
    DWORD style = 0;
    DWORD exStyle = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    WORD id = 0;
    NameOrOrdinal className;
    NameOrOrdinal caption;
    WORD creationDataSize = 0;
};

struct DialogTemplate {
    DWORD style = 0;
    DWORD exStyle = 0;
    // The number the header claims; the controls vector can be shorter when the data runs out.
    WORD controlCount = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    NameOrOrdinal menu;
    NameOrOrdinal className;
    std::string caption;
    // Keeps its default, like fontFace, when the style lacks DS_SETFONT.
    WORD fontPoints = 0;
    std::string fontFace;
    std::vector<TemplateControl> controls;
};

// The order of the reads is the format itself: names vary in length, so each field's place depends
// on everything read before it. The result counts only if the reader has not failed, which the
// caller must check.
DialogTemplate ParseTemplate(TemplateReader* reader)
{
    DialogTemplate dialog;
    dialog.style = reader->Dword();
    dialog.exStyle = reader->Dword();
    dialog.controlCount = reader->Word();
    dialog.x = reader->Short();
    dialog.y = reader->Short();
    dialog.cx = reader->Short();
    dialog.cy = reader->Short();
    dialog.menu = reader->Name();
    dialog.className = reader->Name();
    dialog.caption = reader->String();
    if (dialog.style & DS_SETFONT) {
        dialog.fontPoints = reader->Word();
        dialog.fontFace = reader->String();
    }
    // The failure check stops a wrong count from adding thousands of zeroed controls. The control
    // during which the data ran out is still added.
    for (WORD i = 0; i < dialog.controlCount && !reader->failed(); ++i) {
        // Each control starts on a 4-byte boundary, but the strings before it can end on any even
        // offset.
        reader->AlignToDword();
        TemplateControl control;
        control.style = reader->Dword();
        control.exStyle = reader->Dword();
        control.x = reader->Short();
        control.y = reader->Short();
        control.cx = reader->Short();
        control.cy = reader->Short();
        control.id = reader->Word();
        control.className = reader->Name();
        control.caption = reader->Name();
        control.creationDataSize = reader->Word();
        reader->Skip(control.creationDataSize);
        dialog.controls.push_back(control);
    }
    return dialog;
}

// The predefined classes may be given by ordinal; class names are compared
// as Windows compares them, without regard to case.
std::string ClassName(const NameOrOrdinal& name)
{
    // A class given by text, such as the up-down control's, passes through unchanged.
    if (!name.isOrdinal)
        return name.text;
    switch (name.ordinal) {
    case 0x0080: return "BUTTON";
    case 0x0081: return "EDIT";
    case 0x0082: return "STATIC";
    case 0x0083: return "LISTBOX";
    case 0x0084: return "SCROLLBAR";
    case 0x0085: return "COMBOBOX";
    // Matches no expected class, and shows the number in the failure message: 0x0086 gives "#134".
    default: return "#" + std::to_string(name.ordinal);
    }
}

bool SameClass(const std::string& a, const std::string& b)
{
    return _stricmp(a.c_str(), b.c_str()) == 0;
}

// Loads the built module and finds the dialog resource in it for each test. A failed assertion in
// SetUp skips the test body, but TearDown still runs.
class TemplateTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(LoadPluginModule(BuiltModulePath(), &plugin));
        HRSRC resource = FindResourceA(plugin.module, MAKEINTRESOURCEA(20128), RT_DIALOG);
        ASSERT_NE(resource, nullptr) << "no dialog resource 20128 in the module";
        HGLOBAL loaded = LoadResource(plugin.module, resource);
        ASSERT_NE(loaded, nullptr);
        // The pointer leads into the loaded module and needs no release, but it is valid only
        // until TearDown unloads the module.
        data = static_cast<const BYTE*>(LockResource(loaded));
        size = SizeofResource(plugin.module, resource);
        ASSERT_NE(data, nullptr);
    }
    void TearDown() override { UnloadPluginModule(&plugin); }

    PluginModule plugin;
    const BYTE* data = nullptr;
    size_t size = 0;
};

TEST_F(TemplateTest, IsAPlainDialogTemplate)
{
    // The second word occupies bytes 2 and 3, so four bytes must exist before it is copied.
    ASSERT_GE(size, 4u);
    WORD second = 0;
    std::memcpy(&second, data + 2, sizeof second);
    EXPECT_NE(second, DLGTEMPLATEEX_SIGNATURE) << "an extended template (DLGTEMPLATEEX)";
}

TEST_F(TemplateTest, DialogHeaderMatchesTheLayout)
{
    TemplateReader reader(data, size);
    const DialogTemplate dialog = ParseTemplate(&reader);
    // Stops here, because the zeros left by a short read would only produce misleading mismatches
    // below.
    ASSERT_FALSE(reader.failed()) << "the template ends early";

    EXPECT_EQ(dialog.style, DIALOG_STYLE) << std::hex << dialog.style;
    EXPECT_EQ(dialog.style & WS_POPUP, 0u);
    EXPECT_EQ(dialog.exStyle, 0u);
    EXPECT_EQ(dialog.controlCount, std::size(EXPECTED_CONTROLS));
    EXPECT_EQ(dialog.x, DIALOG_X);
    EXPECT_EQ(dialog.y, DIALOG_Y);
    EXPECT_EQ(dialog.cx, DIALOG_CX);
    EXPECT_EQ(dialog.cy, DIALOG_CY);
    EXPECT_FALSE(dialog.menu.isOrdinal);
    EXPECT_EQ(dialog.menu.text, "") << "the dialog has no menu";
    EXPECT_FALSE(dialog.className.isOrdinal);
    EXPECT_EQ(dialog.className.text, "") << "the dialog uses the standard dialog class";
    // Compares only as many characters as CAPTION has, which lets text follow it; a shorter
    // caption fails.
    EXPECT_EQ(dialog.caption.compare(0, std::strlen(CAPTION), CAPTION), 0) << dialog.caption;
    EXPECT_EQ(dialog.fontPoints, FONT_POINTS);
    EXPECT_EQ(dialog.fontFace, FONT_FACE);
}

TEST_F(TemplateTest, EveryControlMatchesItsRowInOrder)
{
    TemplateReader reader(data, size);
    const DialogTemplate dialog = ParseTemplate(&reader);
    ASSERT_FALSE(reader.failed()) << "the template ends early";
    // Must be fatal: the loop below uses one index for both lists.
    ASSERT_EQ(dialog.controls.size(), std::size(EXPECTED_CONTROLS));

    for (size_t i = 0; i < dialog.controls.size(); ++i) {
        const TemplateControl& control = dialog.controls[i];
        const ExpectedControl& expected = EXPECTED_CONTROLS[i];
        SCOPED_TRACE(testing::Message() << "control #" << i + 1 << " (expected ID " << expected.id
                                        << ")");
        EXPECT_EQ(control.id, expected.id);
        EXPECT_TRUE(SameClass(ClassName(control.className), expected.className))
            << ClassName(control.className);
        // An ordinal here would refer to a resource instead of giving text, and the caption
        // comparison would see only an empty string.
        EXPECT_FALSE(control.caption.isOrdinal);
        EXPECT_EQ(control.caption.text, expected.caption);
        EXPECT_EQ(control.style, expected.style) << std::hex << control.style;
        EXPECT_EQ(control.exStyle, 0u);
        EXPECT_EQ(control.x, expected.x);
        EXPECT_EQ(control.y, expected.y);
        EXPECT_EQ(control.cx, expected.cx);
        EXPECT_EQ(control.cy, expected.cy);
        EXPECT_EQ(control.creationDataSize, 0);
    }
}

}  // namespace
