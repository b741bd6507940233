/*
 * Records message boxes and answers them without a person. A call from a watched module enters
 * RecordingMessageBoxA, which adds a record and opens the real box; the CBT hook sees that box
 * activated, and AnswerBox completes the record and posts a click on the next queued button. The
 * records and the answers are shared through messageBoxUser(), and the hook must be set on the
 * thread that opens the boxes.
 */
#include "host/windows/message_boxes.h"

#include "host/watch/import_patch.h"

namespace {

// The static control that holds a message box's text.
constexpr int MESSAGE_BOX_TEXT_ID = 0xFFFF;

HHOOK answerHook = nullptr;
decltype(&MessageBoxA) realMessageBoxA = nullptr;

std::string WindowText(HWND window)
{
    char text[1024] = {};
    GetWindowTextA(window, text, sizeof text);
    return text;
}

// Other dialogs have the same class, so the text control is what marks a message box.
bool IsMessageBox(HWND window)
{
    char className[32] = {};
    GetClassNameA(window, className, sizeof className);
    return std::string(className) == "#32770" && GetDlgItem(window, MESSAGE_BOX_TEXT_ID);
}

// A box with no answer queued: press the most cautious button it has.
int FallbackButton(HWND box)
{
    // The order is the choice: a box with Yes, No and Cancel gets No, and one with OK and Cancel
    // gets Cancel.
    for (int button : {IDNO, IDCANCEL, IDOK})
        if (GetDlgItem(box, button))
            return button;
    return IDOK;
}

// A last record that has not appeared yet was just added by RecordingMessageBoxA and belongs to
// this box.
MessageBoxRecord& CurrentRecord()
{
    MessageBoxUser& user = messageBoxUser();
    if (user.boxes.empty() || user.boxes.back().appeared)
        user.boxes.emplace_back();  // a box the module did not open itself
    return user.boxes.back();
}

void AnswerBox(HWND box)
{
    MessageBoxUser& user = messageBoxUser();
    MessageBoxRecord& record = CurrentRecord();
    record.appeared = true;
    record.windowOwner = GetWindow(box, GW_OWNER);
    record.windowText = WindowText(GetDlgItem(box, MESSAGE_BOX_TEXT_ID));
    record.windowCaption = WindowText(box);
    int button = 0;
    if (user.answers.empty()) {
        ++user.unexpected;
        button = FallbackButton(box);
    } else {
        button = user.answers.front();
        user.answers.pop_front();
    }
    record.pressed = button;
    // Posted, not sent: the box's own modal loop handles the click, as it
    // would a person's.
    PostMessageA(GetDlgItem(box, button), BM_CLICK, 0, 0);
}

LRESULT CALLBACK AnswerHookProc(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HCBT_ACTIVATE) {
        HWND window = reinterpret_cast<HWND>(wParam);
        if (IsMessageBox(window))
            AnswerBox(window);
    }
    return CallNextHookEx(answerHook, code, wParam, lParam);
}

int WINAPI RecordingMessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT flags)
{
    MessageBoxRecord record;
    record.owner = owner;
    record.text = text ? text : "";
    record.caption = caption ? caption : "";
    record.flags = flags;
    messageBoxUser().boxes.push_back(record);
    // Remembered as an index, because more boxes may be recorded while this one is open, and the
    // vector may then move its elements.
    const size_t index = messageBoxUser().boxes.size() - 1;
    const int result = realMessageBoxA(owner, text, caption, flags);
    messageBoxUser().boxes[index].result = result;
    return result;
}

}  // namespace

MessageBoxUser& messageBoxUser()
{
    static MessageBoxUser user;
    return user;
}

void StartAnsweringMessageBoxes()
{
    // A second call keeps the first hook, so a box is not answered twice.
    if (!answerHook)
        answerHook = SetWindowsHookExA(WH_CBT, AnswerHookProc, nullptr, GetCurrentThreadId());
}

void StopAnsweringMessageBoxes()
{
    if (answerHook)
        UnhookWindowsHookEx(answerHook);
    answerHook = nullptr;
}

void WatchModuleMessageBoxes(HMODULE module)
{
    void* original = PatchModuleImport(module, "USER32.dll", "MessageBoxA",
                                       reinterpret_cast<void*>(&RecordingMessageBoxA));
    // On a repeated call the import may already lead to the recorder. Storing that as the real
    // function would make the recorder call itself without end.
    if (original && original != reinterpret_cast<void*>(&RecordingMessageBoxA))
        realMessageBoxA = reinterpret_cast<decltype(&MessageBoxA)>(original);
}

void AnswerNextMessageBox(int button)
{
    messageBoxUser().answers.push_back(button);
}

void ResetMessageBoxes()
{
    messageBoxUser() = MessageBoxUser{};
}
