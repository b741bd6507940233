// The host's dialog operations on the real controls of a dialog that the
// runner built. Each one checks the interface first (version, a dialog of the
// runner's, an existing control of the kind's class, a kind it knows, a
// button value of 1 or 0) and fails the call on a mismatch, then logs the
// call with its answer.
#include "host/windows/dialog_operations.h"

#include <windows.h>

#include <string>

#include "dialog/tempo_dialog.h"
#include "host/windows/dialog_runner.h"

namespace {

// Pointers and window handles go through HostArgument, so that a call's arguments all reach the
// log as 32-bit slots.
std::uint32_t SlotOf(const void* pointer)
{
    return HostArgument(pointer);
}

// A function pointer does not convert to const void* by itself, so the procedure needs this
// overload. The slot keeps the low 32 bits of its address.
std::uint32_t SlotOf(HostDialogProc procedure)
{
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(procedure));
}

// Stores the answer before the call is logged, so that the entry carries it, and hands the same
// answer back, so that an exit can log and return in one statement.
std::int32_t Logged(HostCall* call, std::int32_t result)
{
    call->result = result;
    LogHostCall(*call);
    return result;
}

// Its answer is false in every case, so that it can end a chain of || or be passed straight to
// Logged, where it becomes 0. As an argument of Logged it runs first: the violation is noted
// before the call is logged.
bool Refuse(const char* operation, const std::string& what)
{
    NoteInterfaceViolation(std::string(operation) + ": " + what);
    return false;
}

// The runner lists a dialog before it passes WM_INITDIALOG on, so calls made from inside that
// message are accepted too.
bool CheckDialog(HWND dialog, const char* operation)
{
    return IsPluginDialog(dialog) || Refuse(operation, "not a dialog that the host runs");
}

// The buffer starts as zeros, so a failed lookup gives an empty string, which matches no kind. A
// name of more than 31 characters is cut.
std::string ClassOf(HWND window)
{
    char name[32] = {};
    GetClassNameA(window, name, sizeof name);
    return name;
}

// Kinds 1 and 2 are buttons' on/off states, kind 3 an edit's number.
const char* ClassForKind(std::int32_t kind)
{
    switch (kind) {
    case HOST_VALUE_BUTTON:
    case HOST_VALUE_BUTTON_ALT:
        return "Button";
    case HOST_VALUE_NUMBER:
        return "Edit";
    default:
        return nullptr;
    }
}

bool CheckItem(HWND dialog, std::int32_t item, const char* operation)
{
    return GetDlgItem(dialog, item) ||
           Refuse(operation, "the dialog has no item " + std::to_string(item));
}

// Works from the general to the particular: the item must exist before its class can be read, and
// the kind must be known before its class name can be compared, since ClassForKind answers null
// for others. An edit asked for as kind 1 is refused here, because its class is "Edit" and not
// "Button".
bool CheckItemOfKind(HWND dialog, std::int32_t item, std::int32_t kind, const char* operation)
{
    if (!CheckItem(dialog, item, operation))
        return false;
    const char* wanted = ClassForKind(kind);
    if (!wanted)
        return Refuse(operation, "unknown value kind " + std::to_string(kind));
    const std::string found = ClassOf(GetDlgItem(dialog, item));
    // Window class names ignore case in Windows, so the comparison does too.
    if (_stricmp(found.c_str(), wanted) != 0)
        return Refuse(operation, "item " + std::to_string(item) + " is a " + found +
                                     ", not a control of kind " + std::to_string(kind));
    return true;
}

bool IsButtonKind(std::int32_t kind)
{
    return kind == HOST_VALUE_BUTTON || kind == HOST_VALUE_BUTTON_ALT;
}

// Expects an item that CheckItemOfKind has accepted. A button in the indeterminate state reads as
// 0, like one that is off.
std::int32_t ReadItem(HWND dialog, std::int32_t item, std::int32_t kind)
{
    if (IsButtonKind(kind))
        return IsDlgButtonChecked(dialog, item) == BST_CHECKED ? 1 : 0;
    BOOL translated = FALSE;
    // The number is read as signed and comes back in a UINT, so the cast restores the sign: "-5"
    // arrives as 0xFFFFFFFB and leaves as -5. Text that is no number, or too large for one, reads
    // as 0, since `translated` is not consulted.
    return static_cast<std::int32_t>(GetDlgItemInt(dialog, item, &translated, TRUE));
}

// The last argument of SetDlgItemInt makes it treat the bits as signed, so -3 survives the cast to
// UINT and is shown as "-3".
void WriteItem(HWND dialog, std::int32_t item, std::int32_t kind, std::int32_t value)
{
    if (IsButtonKind(kind))
        CheckDlgButton(dialog, item, value ? BST_CHECKED : BST_UNCHECKED);
    else
        SetDlgItemInt(dialog, item, static_cast<UINT>(value), TRUE);
}

}  // namespace

// Relies on the argument order in which the operations below build their calls: dialog, item, then
// kind and value where there are any, and the version last. The fields are gathered in a local, so
// `*itemCall` stays untouched when the answer is false.
bool ReadDialogItemCall(const HostCall& call, DialogItemCall* itemCall)
{
    DialogItemCall read;
    read.ordinal = call.ordinal;
    read.dialog = call.arguments[0];
    read.item = static_cast<std::int32_t>(call.arguments[1]);
    switch (call.ordinal) {
    // The third argument of a focus call is the version, not a kind, so `kind` and `value` keep
    // their zeros.
    case HOST_ORDINAL_SET_DIALOG_FOCUS:
        break;
    case HOST_ORDINAL_GET_DIALOG_ITEM_VALUE:
        read.kind = static_cast<std::int32_t>(call.arguments[2]);
        // A get call has no value argument; what it read is the logged result, which includes any
        // fault bits and is 0 for a refused call.
        read.value = call.result;
        break;
    case HOST_ORDINAL_SET_DIALOG_ITEM_VALUE:
        read.kind = static_cast<std::int32_t>(call.arguments[2]);
        // This is the value asked for, even if the call was refused and the control never changed;
        // the call's result tells the two apart.
        read.value = static_cast<std::int32_t>(call.arguments[3]);
        break;
    default:
        return false;
    }
    *itemCall = read;
    return true;
}

extern "C" {

// Logged before the dialog runs, so that the calls the plug-in makes from
// inside the dialog follow it in the log; its result there is 0, and the
// runner keeps the real one (DialogRuns()).
std::int32_t HOST_API HostRunModalDialog(std::uint32_t resourceId, HostDialogProc proc,
                                         HostWindow parent, std::uint32_t one,
                                         std::uint32_t zero, std::uint32_t version)
{
    const char* name = "HostRunModalDialog";
    HostCall call = MakeHostCall(HOST_ORDINAL_RUN_MODAL_DIALOG,
                                 {resourceId, SlotOf(proc), SlotOf(parent), one, zero, version});
    // Each refusal returns before RunPluginDialog, so a refused call leaves no entry among the
    // runs.
    if (!CheckHostVersion(version, name))
        return Logged(&call, 0);
    if (!proc)
        return Logged(&call, Refuse(name, "no dialog procedure"));
    if (one != HOST_DIALOG_MODAL || zero != HOST_DIALOG_NO_PARAMETER)
        return Logged(&call, Refuse(name, "arguments " + std::to_string(one) + ", " +
                                              std::to_string(zero) + " instead of 1, 0"));
    Logged(&call, 0);
    // The plug-in gets the runner's result: 1 when it ended the dialog itself, 2 at the time
    // limit, -1 when the dialog could not be built. The check above has left `zero` as the only
    // possible parameter.
    return static_cast<std::int32_t>(RunPluginDialog(resourceId, proc, parent, zero));
}

// The dialog does not vanish inside this call: EndDialog only marks it as over, and the window
// goes once the dialog procedure has returned to the modal loop. A second call before then is
// still accepted.
std::int32_t HOST_API HostEndDialog(HostWindow dialog, std::uint32_t version)
{
    const char* name = "HostEndDialog";
    HostCall call = MakeHostCall(HOST_ORDINAL_END_DIALOG, {SlotOf(dialog), version});
    if (!CheckHostVersion(version, name) || !CheckDialog(dialog, name))
        return Logged(&call, 0);
    EndPluginDialog(dialog);
    return Logged(&call, 1);
}

std::int32_t HOST_API HostSetDialogFocus(HostWindow dialog, std::int32_t item,
                                         std::uint32_t version)
{
    const char* name = "HostSetDialogFocus";
    HostCall call = MakeHostCall(HOST_ORDINAL_SET_DIALOG_FOCUS,
                                 {SlotOf(dialog), HostArgument(item), version});
    // The checks stop at the first that fails, so one bad call notes one violation, and the item
    // is looked up only in a dialog that the runner knows.
    if (!CheckHostVersion(version, name) || !CheckDialog(dialog, name) ||
        !CheckItem(dialog, item, name))
        return Logged(&call, 0);
    // Only the focus moves; the text of an edit keeps its selection.
    SetFocus(GetDlgItem(dialog, item));
    // The answer says that the call was accepted; what SetFocus returns is not looked at.
    return Logged(&call, 1);
}

std::int32_t HOST_API HostGetDialogItemValue(HostWindow dialog, std::int32_t item,
                                             std::int32_t kind, std::uint32_t version)
{
    const char* name = "HostGetDialogItemValue";
    HostCall call = MakeHostCall(HOST_ORDINAL_GET_DIALOG_ITEM_VALUE,
                                 {SlotOf(dialog), HostArgument(item), HostArgument(kind), version});
    if (!CheckHostVersion(version, name) || !CheckDialog(dialog, name) ||
        !CheckItemOfKind(dialog, item, kind, name))
        return Logged(&call, 0);
    // Fault bits join accepted answers only; a refused call answers a plain 0. With bits of
    // 0x10000, an edit holding 5 answers 0x10005, whose low 16 bits are still 5.
    return Logged(&call, ReadItem(dialog, item, kind) | dialogOperationFaults().itemValueHighBits);
}

std::int32_t HOST_API HostSetDialogItemValue(HostWindow dialog, std::int32_t item,
                                             std::int32_t kind, std::int32_t value,
                                             std::uint32_t version)
{
    const char* name = "HostSetDialogItemValue";
    HostCall call = MakeHostCall(HOST_ORDINAL_SET_DIALOG_ITEM_VALUE,
                                 {SlotOf(dialog), HostArgument(item), HostArgument(kind),
                                  HostArgument(value), version});
    if (!CheckHostVersion(version, name) || !CheckDialog(dialog, name) ||
        !CheckItemOfKind(dialog, item, kind, name))
        return Logged(&call, 0);
    // Comes after the kind check because the range depends on the kind: a button takes 0 or 1,
    // while a number may be any 32-bit value. A refused value, such as 2 for a button, leaves the
    // control as it was.
    if (IsButtonKind(kind) && value != 0 && value != 1)
        return Logged(&call, Refuse(name, "button value " + std::to_string(value)));
    WriteItem(dialog, item, kind, value);
    return Logged(&call, 1);
}

}  // extern "C"
