// The emulated host plays the user of a plug-in's dialog. Before the plug-in
// opens a dialog, a test hands over a script; once the host's dialog runner
// has the dialog up, the user works through the script inside the dialog's
// own modal loop and acts only through the real dialog manager, as a person
// would: it clicks buttons it can see, types into edits, presses the arrows
// of up-down controls, drags the dialog and looks at what the dialog shows.
// Message boxes are answered by the message-box user (host/windows/message_boxes.h);
// a script queues those answers with Answer() before the click that opens
// the box.
//
//     ScriptNextDialog({Type(111, "60"), Click(143), Answer(IDOK), PressOk(),
//                       Look("after OK")});
//     plugin.invoke(...);                      // the dialog runs the script
//     const DialogSession& session = LastDialogSession();
//     session.View("after OK")->open;          // false: OK closed the dialog
//
// A step that a person could not do (clicking a hidden button, typing into a
// control that is not there) is not done: it is noted as a problem and the
// script stops. A script that ends with the dialog still up is a problem as
// well; the user then presses Cancel, so that the test goes on. The runner's
// time limit ends anything else.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

// One control as the user sees it.
struct ControlView {
    int id = 0;
    std::string className;
    bool visible = false;
    bool enabled = false;
    bool checked = false;  // buttons only
    std::string text;
};

// The dialog as the user sees it at one moment of the script.
struct DialogView {
    std::string label;
    HWND dialog = nullptr;
    bool open = false;   // still on the screen
    RECT rect{};         // the window's rectangle, screen coordinates
    int focusedItem = 0; // the control with the keyboard focus; 0 when none has it
    // The selection in the focused control, when it is an edit (EM_GETSEL).
    DWORD selectionStart = 0;
    DWORD selectionEnd = 0;
    std::vector<ControlView> controls;

    const ControlView* Control(int id) const;  // null when there is none
    bool IsChecked(int id) const;
    bool IsVisible(int id) const;
    std::string Text(int id) const;
};

// One dialog that the user met, and what came of its script.
struct DialogSession {
    HWND dialog = nullptr;
    std::vector<DialogView> views;       // in the order the script looked
    std::vector<std::string> problems;   // what a person could not have done
    size_t stepsDone = 0;
    size_t stepCount = 0;

    const DialogView* View(const std::string& label) const;  // null when not taken
};

// What one step does. It answers false, with the reason in `*problem`, when
// a person could not have done it.
using DialogAction = std::function<bool(DialogSession& session, HWND dialog, std::string* problem)>;

struct DialogStep {
    std::string what;  // for problem reports: "click 135", "type \"60\" into 111"
    DialogAction act;
};

using DialogScript = std::vector<DialogStep>;

// The steps of one script after another.
DialogScript operator+(DialogScript first, const DialogScript& second);

// Presses a visible, enabled button (BM_CLICK).
DialogStep Click(int item);
DialogStep PressOk();
DialogStep PressCancel();
// Clicks a check box or radio button only when its state differs.
DialogStep SetChecked(int item, bool checked);
// Tabs into edit `item`, selects all its text, deletes it and types `text`
// one character at a time, so that the edit's own rules (digits only, a length
// limit) apply as they would to a person's typing.
DialogStep Type(int item, const std::string& text);
// Presses and releases the mouse on the up or down arrow of an up-down control.
DialogStep SpinUp(int updown);
DialogStep SpinDown(int updown);
// Queues the button to press on the next message box.
DialogStep Answer(int button);
// Drags the dialog so that its top-left corner is at (left, top).
DialogStep MoveDialogTo(int left, int top);
// Takes a DialogView under `label`; also when the dialog has closed.
DialogStep Look(const std::string& label);
// Anything else, done to the dialog window (a screenshot, say).
DialogStep Do(const std::string& what, std::function<void(HWND dialog)> action);

// The script for the next dialog that the host runs; scripts queue up, one
// per dialog, in order.
void ScriptNextDialog(DialogScript script);

// Queues, in place of a script, a dialog that a person at the keyboard works
// (the demo's --interactive): its session takes no steps, and nobody presses
// Cancel for them, so the dialog stays up until they end it.
void LeaveNextDialogToPerson();

// Every dialog met since the last reset, in order.
const std::vector<DialogSession>& DialogSessions();
// The last one; an empty session when none came up.
const DialogSession& LastDialogSession();

// Every problem of every session, and dialogs that came with no script, each
// naming its session and step.
std::vector<std::string> DialogUserProblems();

// Forgets the sessions, their problems and the scripts not yet used.
void ResetDialogUser();

// The host's dialog runner calls this when a dialog has been built; the
// script starts once the dialog's modal loop runs.
void BeginDialogScript(HWND dialog);

// The dialog as the user sees it now.
DialogView LookAtDialog(HWND dialog, const std::string& label);
