/*
 * Plays scripted user input into a live modal dialog. Scripts wait in a queue; when a dialog has
 * been built, the front one moves into a pending slot and a thread timer is set, whose callback
 * runs the steps from inside the dialog's message loop. Each step is a closure that works on the
 * window and reports failure as text, and the outcome is gathered in one session per dialog. All
 * of this shares one static state without locks, so it belongs on the thread that runs the
 * dialogs.
 */
#include "host/user/dialog_user.h"

#include <deque>

#include "host/windows/message_boxes.h"

namespace {

// A script, or a dialog left to a person.
struct QueuedScript {
    DialogScript steps;
    // When set, steps is empty and no timer is started for the dialog.
    bool person = false;
};

struct DialogUser {
    std::deque<QueuedScript> scripts;
    std::vector<DialogSession> sessions;
    std::vector<std::string> unscripted;
    // The dialog whose script waits for its modal loop, and its script.
    HWND pending = nullptr;
    DialogScript pendingScript;
    // An index, not a pointer, because a dialog opened by a step appends to sessions and may move
    // its elements.
    size_t pendingSession = 0;
};

DialogUser& User()
{
    static DialogUser user;
    return user;
}

std::string ClassOf(HWND window)
{
    char name[64] = {};
    GetClassNameA(window, name, sizeof name);
    return name;
}

std::string TextOf(HWND window)
{
    // Longer text is cut to 1023 bytes and the terminator.
    char text[1024] = {};
    GetWindowTextA(window, text, sizeof text);
    return text;
}

// Check boxes, radio buttons and group boxes are of this class too. Window class names ignore
// case, and so does the comparison.
bool IsButton(HWND window)
{
    return _stricmp(ClassOf(window).c_str(), "Button") == 0;
}

bool IsEdit(HWND window)
{
    return _stricmp(ClassOf(window).c_str(), "Edit") == 0;
}

// A dialog that EndDialog has ended is hidden at once, though its window
// lives on until the modal loop returns.
bool IsDialogUp(HWND dialog)
{
    return IsWindow(dialog) && IsWindowVisible(dialog);
}

// What a person can reach: a control that is there, shown and enabled, in a
// dialog that is still up.
HWND ReachableControl(HWND dialog, int item, std::string* problem)
{
    // The tests go from the dialog inwards, so the problem names the first obstacle.
    if (!IsDialogUp(dialog)) {
        *problem = "the dialog is no longer up";
        return nullptr;
    }
    HWND control = GetDlgItem(dialog, item);
    if (!control) {
        *problem = "the dialog has no control " + std::to_string(item);
        return nullptr;
    }
    // This is false as well when a parent of the control is hidden.
    if (!IsWindowVisible(control)) {
        *problem = "control " + std::to_string(item) + " is hidden; a person cannot use it";
        return nullptr;
    }
    if (!IsWindowEnabled(control)) {
        *problem = "control " + std::to_string(item) + " is disabled";
        return nullptr;
    }
    return control;
}

// EnumChildWindows also descends into children of children, so the parts of a compound control are
// listed too. Returning TRUE keeps the enumeration going.
BOOL CALLBACK AddControlView(HWND control, LPARAM parameter)
{
    auto* view = reinterpret_cast<DialogView*>(parameter);
    ControlView seen;
    seen.id = GetDlgCtrlID(control);
    seen.className = ClassOf(control);
    seen.visible = IsWindowVisible(control) != FALSE;
    seen.enabled = IsWindowEnabled(control) != FALSE;
    // A three-state box in its indeterminate state answers BST_INDETERMINATE and counts as
    // unchecked.
    seen.checked = IsButton(control) && SendMessageA(control, BM_GETCHECK, 0, 0) == BST_CHECKED;
    seen.text = TextOf(control);
    view->controls.push_back(seen);
    return TRUE;
}

// The arrows of a vertical up-down control share its client area: the upper
// half is the up arrow.
bool PressArrow(HWND dialog, int updown, bool up, std::string* problem)
{
    HWND control = ReachableControl(dialog, updown, problem);
    if (!control)
        return false;
    RECT client;
    GetClientRect(control, &client);
    const int x = (client.right - client.left) / 2;
    // The middle of the chosen half: a client area 16 wide and 24 high gives x = 8, and y = 6 for
    // up or 18 for down.
    const int y = up ? (client.bottom - client.top) / 4 : (client.bottom - client.top) * 3 / 4;
    // A press alone would leave the arrow held and repeating, so the release follows at the same
    // point.
    SendMessageA(control, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    SendMessageA(control, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    return true;
}

// Works through the steps until one fails. stepsDone counts successes, so a failure after two good
// steps is reported as step 3.
void RunScript(DialogSession& session, HWND dialog, const DialogScript& script)
{
    for (const DialogStep& step : script) {
        std::string problem;
        if (!step.act(session, dialog, &problem)) {
            session.problems.push_back("step " + std::to_string(session.stepsDone + 1) + " (" +
                                       step.what + "): " + problem);
            break;
        }
        ++session.stepsDone;
    }
    if (!IsDialogUp(dialog))
        return;
    // After a failed step the open dialog is a mere consequence, so it is not noted as a second
    // problem.
    if (session.problems.empty())
        session.problems.push_back("the script ended with the dialog still up");
    HWND cancel = GetDlgItem(dialog, IDCANCEL);
    if (cancel)
        SendMessageA(cancel, BM_CLICK, 0, 0);
}

// Runs once the dialog's modal loop has shown and painted the dialog: timer
// messages come after every paint.
void CALLBACK RunPendingScript(HWND, UINT, UINT_PTR timer, DWORD)
{
    // The timer would repeat until killed. It has to go before the first step, since a step that
    // opens a message box runs another message loop in which it could fire again.
    KillTimer(nullptr, timer);
    DialogUser& user = User();
    HWND dialog = user.pending;
    DialogScript script = std::move(user.pendingScript);
    const size_t index = user.pendingSession;
    // The slot is emptied before the script runs, so that a dialog opened by one of the steps can
    // put its own script there.
    user.pending = nullptr;
    user.pendingScript.clear();
    // ResetDialogUser clears the slot but not the timer, so the callback can arrive with nothing
    // to do.
    if (!dialog)
        return;
    // Steps may add sessions (a dialog opened from a dialog): work on a copy
    // and put it back.
    DialogSession session = user.sessions[index];
    RunScript(session, dialog, script);
    // Until here DialogSessions() shows this dialog without steps, views or problems, even to an
    // action run by one of its own steps.
    user.sessions[index] = session;
}

}  // namespace

// Returns the first match when several controls share an identifier. The pointer leads into this
// view's own list and is good as long as that list is unchanged.
const ControlView* DialogView::Control(int id) const
{
    for (const ControlView& control : controls)
        if (control.id == id)
            return &control;
    return nullptr;
}

// A control that does not exist answers like an unchecked one; Control() tells the two apart.
bool DialogView::IsChecked(int id) const
{
    const ControlView* control = Control(id);
    return control && control->checked;
}

bool DialogView::IsVisible(int id) const
{
    const ControlView* control = Control(id);
    return control && control->visible;
}

std::string DialogView::Text(int id) const
{
    const ControlView* control = Control(id);
    return control ? control->text : std::string();
}

// If a label was used twice, the earlier view is returned.
const DialogView* DialogSession::View(const std::string& label) const
{
    for (const DialogView& view : views)
        if (view.label == label)
            return &view;
    return nullptr;
}

DialogScript operator+(DialogScript first, const DialogScript& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// Building the step touches no window. The control is looked up when the step runs, so an earlier
// step may be the one that shows or enables it.
DialogStep Click(int item)
{
    return {"click " + std::to_string(item),
            [item](DialogSession&, HWND dialog, std::string* problem) {
                HWND control = ReachableControl(dialog, item, problem);
                if (!control)
                    return false;
                // SendMessage returns after the click has been handled, including a message box
                // that it opens. The answer to such a box must therefore be queued by an earlier
                // step.
                SendMessageA(control, BM_CLICK, 0, 0);
                return true;
            }};
}

DialogStep PressOk()
{
    return Click(IDOK);
}

DialogStep PressCancel()
{
    return Click(IDCANCEL);
}

DialogStep SetChecked(int item, bool checked)
{
    return {std::string(checked ? "tick " : "untick ") + std::to_string(item),
            [item, checked](DialogSession&, HWND dialog, std::string* problem) {
                HWND control = ReachableControl(dialog, item, problem);
                if (!control)
                    return false;
                const bool isChecked = SendMessageA(control, BM_GETCHECK, 0, 0) == BST_CHECKED;
                // A real click lets the dialog react as it would to a person, which setting the
                // state directly would not. It is skipped when the state already fits, because it
                // would toggle the box away from it.
                if (isChecked != checked)
                    SendMessageA(control, BM_CLICK, 0, 0);
                return true;
            }};
}

DialogStep Type(int item, const std::string& text)
{
    return {"type \"" + text + "\" into " + std::to_string(item),
            [item, text](DialogSession&, HWND dialog, std::string* problem) {
                HWND control = ReachableControl(dialog, item, problem);
                if (!control)
                    return false;
                if (!IsEdit(control)) {
                    *problem = "control " + std::to_string(item) + " is no edit";
                    return false;
                }
                // With TRUE as the last argument, the WPARAM is the control to focus and not a
                // direction. Going through the dialog manager also keeps its default button in
                // order, which a bare SetFocus would not.
                SendMessageA(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control), TRUE);
                // 0 to -1 selects everything, so a single Backspace empties the edit. Typing "60"
                // over "120" goes from "120" to "", "6" and "60"; an empty text just clears the
                // edit.
                SendMessageA(control, EM_SETSEL, 0, -1);
                SendMessageA(control, WM_CHAR, VK_BACK, 1);
                // Unsigned, so that a byte above 0x7F is not sign-extended into the message
                // parameter.
                for (unsigned char character : text)
                    SendMessageA(control, WM_CHAR, character, 1);
                return true;
            }};
}

DialogStep SpinUp(int updown)
{
    return {"up arrow of " + std::to_string(updown),
            [updown](DialogSession&, HWND dialog, std::string* problem) {
                return PressArrow(dialog, updown, true, problem);
            }};
}

DialogStep SpinDown(int updown)
{
    return {"down arrow of " + std::to_string(updown),
            [updown](DialogSession&, HWND dialog, std::string* problem) {
                return PressArrow(dialog, updown, false, problem);
            }};
}

DialogStep Answer(int button)
{
    // Succeeds without looking at the dialog; whether a box then appears is not checked here.
    return {"answer the next message box with " + std::to_string(button),
            [button](DialogSession&, HWND, std::string*) {
                AnswerNextMessageBox(button);
                return true;
            }};
}

DialogStep MoveDialogTo(int left, int top)
{
    return {"move the dialog to " + std::to_string(left) + ", " + std::to_string(top),
            [left, top](DialogSession&, HWND dialog, std::string* problem) {
                if (!IsDialogUp(dialog)) {
                    *problem = "the dialog is no longer up";
                    return false;
                }
                // The flags make the call ignore the zero size and the null insert-after window,
                // so the position alone changes.
                SetWindowPos(dialog, nullptr, left, top, 0, 0,
                             SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
                return true;
            }};
}

DialogStep Look(const std::string& label)
{
    return {"look (" + label + ")", [label](DialogSession& session, HWND dialog, std::string*) {
                session.views.push_back(LookAtDialog(dialog, label));
                return true;
            }};
}

DialogStep Do(const std::string& what, std::function<void(HWND dialog)> action)
{
    // The action reports nothing back and runs even if the dialog has closed, so it must cope with
    // a dead window itself.
    return {what, [action](DialogSession&, HWND dialog, std::string*) {
                action(dialog);
                return true;
            }};
}

DialogView LookAtDialog(HWND dialog, const std::string& label)
{
    DialogView view;
    view.label = label;
    view.dialog = dialog;
    view.open = IsDialogUp(dialog);
    // A destroyed window yields a view with its label and handle but no controls. One that is
    // hidden yet still alive is read in full, with open set to false.
    if (!IsWindow(dialog))
        return view;
    GetWindowRect(dialog, &view.rect);
    EnumChildWindows(dialog, AddControlView, reinterpret_cast<LPARAM>(&view));
    // GetFocus sees the calling thread's focus alone, so this must run on the dialog's thread to
    // find the focused control.
    HWND focus = GetFocus();
    if (focus && IsChild(dialog, focus)) {
        view.focusedItem = GetDlgCtrlID(focus);
        if (IsEdit(focus))
            SendMessageA(focus, EM_GETSEL, reinterpret_cast<WPARAM>(&view.selectionStart),
                         reinterpret_cast<LPARAM>(&view.selectionEnd));
    }
    return view;
}

void ScriptNextDialog(DialogScript script)
{
    User().scripts.push_back({std::move(script), false});
}

void LeaveNextDialogToPerson()
{
    User().scripts.push_back({{}, true});
}

// Refers to the live list, which later dialogs and ResetDialogUser change.
const std::vector<DialogSession>& DialogSessions()
{
    return User().sessions;
}

const DialogSession& LastDialogSession()
{
    // Gives the returned reference something to point at while there are no sessions.
    static const DialogSession none;
    return User().sessions.empty() ? none : User().sessions.back();
}

// Dialogs without a script come first, then each session's problems under its number counted from
// 1, such as "dialog 2, step 3 (click 135): control 135 is disabled".
std::vector<std::string> DialogUserProblems()
{
    DialogUser& user = User();
    std::vector<std::string> problems = user.unscripted;
    for (size_t i = 0; i < user.sessions.size(); ++i) {
        const DialogSession& session = user.sessions[i];
        for (const std::string& problem : session.problems)
            problems.push_back("dialog " + std::to_string(i + 1) + ", " + problem);
    }
    return problems;
}

void ResetDialogUser()
{
    // Also drops a script that is pending but has not started.
    User() = DialogUser{};
}

// Without a script nobody would ever end the dialog; the user notes it and
// cancels at once rather than leaving the test to the time limit.
void BeginDialogScript(HWND dialog)
{
    DialogUser& user = User();
    DialogSession session;
    session.dialog = dialog;
    DialogScript script;
    if (user.scripts.empty()) {
        user.unscripted.push_back("a dialog came up with no script for it");
        script.push_back(PressCancel());
    } else {
        QueuedScript queued = std::move(user.scripts.front());
        user.scripts.pop_front();
        // The session is recorded, but with no pending script and no timer nothing here acts on
        // the dialog.
        if (queued.person) {
            user.sessions.push_back(session);
            return;
        }
        script = std::move(queued.steps);
    }
    // Counted before the script is moved away below. A stepsDone that stays lower means the script
    // stopped early.
    session.stepCount = script.size();
    user.sessions.push_back(session);
    user.pending = dialog;
    user.pendingScript = std::move(script);
    user.pendingSession = user.sessions.size() - 1;
    // With no window given, the timer belongs to the calling thread, and nothing happens until
    // that thread dispatches messages.
    SetTimer(nullptr, 0, 0, RunPendingScript);
}
