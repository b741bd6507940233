/*
 * Runs a plug-in's dialogs modally and keeps a record of each run. RunPluginDialog adds the
 * record, starts the timer and enters DialogBoxParamA, which brings the run's state to
 * ForwardingDialogProc with WM_INITDIALOG; from then on the state is found by window. The run ends
 * through EndPluginDialog or OnTimeLimit, and the result is written once the modal loop has
 * returned. The maps, the records and the timers are shared without a lock and belong to the one
 * thread that runs the dialogs.
 */
#include "host/windows/dialog_runner.h"

#include <map>

#include "host/user/dialog_user.h"

namespace {

// Lives on the stack of RunPluginDialog while the maps point to it, so both entries have to be
// gone before that function returns.
struct ActiveDialog {
    HostDialogProc procedure = nullptr;
    std::uint32_t parameter = 0;
    // An index and not a pointer, because a dialog opened from inside this one adds a run and may
    // move the vector's elements.
    std::size_t run = 0;  // index into the runs
    UINT_PTR timer = 0;
};

HMODULE resourceModule = nullptr;
UINT timeLimit = DIALOG_TIME_LIMIT_MS;

std::vector<DialogRun>& Runs()
{
    static std::vector<DialogRun> runs;
    return runs;
}

// The dialogs up now, by window; a dialog is listed from WM_INITDIALOG until
// WM_NCDESTROY.
std::map<HWND, ActiveDialog*>& Dialogs()
{
    static std::map<HWND, ActiveDialog*> dialogs;
    return dialogs;
}

// Runs whose time limit has not passed yet, by timer.
std::map<UINT_PTR, ActiveDialog*>& Timers()
{
    static std::map<UINT_PTR, ActiveDialog*> timers;
    return timers;
}

// "#32770" is the system's class for dialogs, message boxes included. Hidden windows are passed
// over.
bool IsOtherModalDialog(HWND window, HWND dialog)
{
    char className[16] = {};
    GetClassNameA(window, className, sizeof className);
    return window != dialog && std::string(className) == "#32770" && IsWindowVisible(window);
}

struct ModalDialogSearch {
    HWND dialog;
    std::vector<HWND> found;
};

// Only collects, and returns TRUE to go on to the next window; the ending waits until the
// enumeration is over, so that the window list does not change under it.
BOOL CALLBACK CollectOtherModalDialog(HWND window, LPARAM parameter)
{
    auto* search = reinterpret_cast<ModalDialogSearch*>(parameter);
    if (IsOtherModalDialog(window, search->dialog))
        search->found.push_back(window);
    return TRUE;
}

// The dialog's own nested modal loops (message boxes) end first, so that the
// dialog's loop gets to see that it is over.
void EndThreadModalDialogs(HWND dialog)
{
    ModalDialogSearch search{dialog, {}};
    EnumThreadWindows(GetCurrentThreadId(), CollectOtherModalDialog,
                      reinterpret_cast<LPARAM>(&search));
    for (HWND window : search.found)
        EndDialog(window, IDCANCEL);
}

void CALLBACK OnTimeLimit(HWND, UINT, UINT_PTR timer, DWORD)
{
    // A timer made by SetTimer repeats until it is killed, and one run needs a single tick.
    KillTimer(nullptr, timer);
    auto found = Timers().find(timer);
    // A tick that arrives after its run has finished finds no entry and is dropped.
    if (found == Timers().end())
        return;
    ActiveDialog* active = found->second;
    Timers().erase(found);
    DialogRun& run = Runs()[active->run];
    run.timedOut = true;
    // The dialog is null until WM_INITDIALOG; a limit that passes earlier only marks the run.
    if (run.dialog) {
        EndThreadModalDialogs(run.dialog);
        EndDialog(run.dialog, DIALOG_ENDED_AT_TIME_LIMIT);
    }
}

// Messages before WM_INITDIALOG (WM_SETFONT) belong to the host's set-up; the
// plug-in's procedure sees WM_INITDIALOG first. Its fourth and fifth
// arguments carry nothing but what the host was given to pass on.
INT_PTR CALLBACK ForwardingDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        auto* active = reinterpret_cast<ActiveDialog*>(lParam);
        // Listed before the procedure runs, since the plug-in may call the host's dialog
        // operations from WM_INITDIALOG and they refuse an unlisted dialog.
        Dialogs()[dialog] = active;
        Runs()[active->run].dialog = dialog;
        const std::int32_t result = active->procedure(dialog, message,
                                                      static_cast<std::uint32_t>(wParam),
                                                      active->parameter, 0);
        // The script starts only after the plug-in has handled WM_INITDIALOG, so it meets the
        // dialog as the plug-in set it up.
        BeginDialogScript(dialog);
        return result;
    }
    auto found = Dialogs().find(dialog);
    if (found == Dialogs().end())
        return FALSE;
    const std::int32_t result =
        found->second->procedure(dialog, message, static_cast<std::uint32_t>(wParam),
                                 static_cast<std::uint32_t>(lParam), 0);
    // Erased after the message has been forwarded, so that the procedure gets WM_NCDESTROY as
    // well.
    if (message == WM_NCDESTROY)
        Dialogs().erase(dialog);
    return result;
}

}  // namespace

void SetDialogResourceModule(HMODULE module)
{
    resourceModule = module;
}

HMODULE DialogResourceModule()
{
    return resourceModule;
}

void SetDialogTimeLimit(UINT milliseconds)
{
    timeLimit = milliseconds;
}

INT_PTR RunPluginDialog(std::uint32_t resourceId, HostDialogProc procedure, HWND parent,
                        std::uint32_t parameter)
{
    Runs().push_back(DialogRun{});
    Runs().back().resourceId = resourceId;
    ActiveDialog active;
    active.procedure = procedure;
    active.parameter = parameter;
    active.run = Runs().size() - 1;
    // With a limit of 0 no timer is made, and `active.timer` stays 0, which also skips the
    // clean-up below.
    if (timeLimit != 0) {
        active.timer = SetTimer(nullptr, 0, timeLimit, OnTimeLimit);
        Timers()[active.timer] = &active;
    }

    const INT_PTR result =
        DialogBoxParamA(resourceModule, MAKEINTRESOURCEA(resourceId), parent,
                        ForwardingDialogProc, reinterpret_cast<LPARAM>(&active));

    if (active.timer != 0) {
        KillTimer(nullptr, active.timer);
        Timers().erase(active.timer);
    }
    // Looked up afresh: a reference taken before the modal loop could dangle after a nested run
    // had made the vector grow.
    DialogRun& run = Runs()[active.run];
    run.result = result;
    // A window that outlives its modal loop would be one leaked per use.
    run.windowLeftUp = run.dialog && IsWindow(run.dialog);
    return result;
}

bool IsPluginDialog(HWND dialog)
{
    return Dialogs().count(dialog) != 0;
}

// The value passed to EndDialog becomes the result of DialogBoxParamA, and so of the run.
void EndPluginDialog(HWND dialog)
{
    for (DialogRun& run : Runs())
        if (run.dialog == dialog)
            run.endedByPlugin = true;
    EndDialog(dialog, DIALOG_ENDED_BY_PLUGIN);
}

const std::vector<DialogRun>& DialogRuns()
{
    return Runs();
}

// One run can add more than one line, for instance when it timed out and also left its window up.
std::vector<std::string> DialogRunProblems()
{
    std::vector<std::string> problems;
    for (const DialogRun& run : Runs()) {
        const std::string name = "dialog " + std::to_string(run.resourceId);
        if (run.result == -1)
            problems.push_back(name + ": DialogBoxParamA could not build it (-1)");
        if (run.timedOut)
            problems.push_back(name + ": still up after the time limit; the host ended it");
        if (run.windowLeftUp)
            problems.push_back(name + ": its window still existed when the run returned");
    }
    return problems;
}

// A running dialog holds an index into the runs, so this belongs between dialogs, never inside
// one.
void ResetDialogRuns()
{
    Runs().clear();
    dialogOperationFaults() = DialogOperationFaults{};
}

DialogOperationFaults& dialogOperationFaults()
{
    static DialogOperationFaults faults;
    return faults;
}
