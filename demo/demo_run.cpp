/*
 * Loads the plug-in into an emulated host, opens its dialog over one region of a bundled score,
 * has a script or a person work it, and reports the resulting tempo map as a table, a plot and a
 * picture. RunDemo checks the options before it touches the host, then starts the host, loads the
 * module, invokes it and takes everything down again. One Run object passes by reference through
 * these steps and gathers their findings in the DemoResult. The logs of host calls and message
 * boxes sit outside Run, so the order in which they are cleared, filled and read matters.
 */
#include "demo/demo_run.h"

#include <cstdarg>

#include "demo/bundled_score.h"
#include "demo/demo_options.h"
#include "demo/tempo_map.h"
#include "demo/tempo_plot.h"
#include "dialog/dialog_ids.h"
#include "host/windows/dialog_runner.h"
#include "host/document/host_call_log.h"
#include "host/document/score_document.h"
#include "host/emulated_host.h"
#include "host/fault_guard.h"
#include "host/host_lifecycle.h"
#include "host/windows/message_boxes.h"
#include "host/user/tempo_dialog_user.h"
#include "host/windows/window_capture.h"
#include "settings/settings_key.h"
#include "tempo/tempo_settings.h"

namespace {

constexpr int32_t HOST_NUMBER = 5;
const char FILLED_IN[] = "filled in";

// State of one run. The three references must outlive it, and RunDemo fills it with a brace list,
// so the order of the fields matters there.
struct Run {
    const DemoOptions& options;
    const DemoEnvironment& environment;
    DemoResult& result;
    EmulatedHost host;
    std::string picturePath;  // empty: no picture
    std::vector<TempoPoint> before;  // the score's tempo map before the invocation
};

// The trace of the host's calls and the module's answers, which --quiet
// leaves out.
void Trace(const Run& run, const char* format, ...)
{
    if (run.options.quiet)
        return;
    va_list arguments;
    // va_start needs the last named parameter, and va_end must follow before the function returns;
    // a quiet run has left before either.
    va_start(arguments, format);
    std::vfprintf(run.environment.out, format, arguments);
    va_end(arguments);
}

// An empty folder gives an empty path, which TakePicture takes as "no picture". Otherwise a
// separator is added only where it is lacking: "C:\out" and "C:\out/" both end in exactly one
// before the file name. The early return also keeps back() off an empty string, where it is
// undefined.
std::string InFolder(const std::string& folder, const char* file)
{
    if (folder.empty())
        return "";
    const char last = folder.back();
    return folder + (last == '\\' || last == '/' ? "" : "\\") + file;
}

bool WriteTextFile(const std::string& path, const std::string& text)
{
    // Binary mode, so that line ends reach the file exactly as they stand in the text.
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // fclose comes first in the condition so that the file is closed even after a short write. Its
    // result counts because buffered data may fail to reach the disk only at this point.
    return std::fclose(file) == 0 && written;
}

// Both ends belong to the region, and positions matter only in its first and last measures. For a
// region from measure 2, position 1024 to the end of measure 4, measure 2 position 0 is outside,
// while measure 3 position 0 is inside.
bool InsideRegion(const SelectionRegion& region, int16_t measure, int32_t position)
{
    if (measure < region.startMeasure || measure > region.endMeasure)
        return false;
    if (measure == region.startMeasure && position < region.startPosition)
        return false;
    // END_OF_MEASURE is a marker, not a position to compare with; it lets in everything in the
    // last measure.
    return !(measure == region.endMeasure && region.endPosition != END_OF_MEASURE &&
             position > region.endPosition);
}

// Asks the bundled list instead of the loaded score, so RunDemo can call it before a host exists.
bool RegionHoldsTempo(const SelectionRegion& region)
{
    for (const BundledTempo& tempo : BundledTempi())
        if (InsideRegion(region, tempo.measure, tempo.position))
            return true;
    return false;
}

std::string BundledTempoList()
{
    std::string list;
    for (const BundledTempo& tempo : BundledTempi())
        list += std::string(list.empty() ? "" : ", ") + "measure " +
                std::to_string(tempo.measure) + " position " + std::to_string(tempo.position);
    return list;
}

TempoChoice ChoiceOf(const DemoTempo& tempo)
{
    TempoChoice choice;
    choice.noteValue = tempo.noteValue;
    choice.dotted = tempo.dotted;
    choice.bpm = std::to_string(tempo.bpm);
    return choice;
}

// Looks at the dialog and takes its picture, as it is at this moment.
void TakePicture(Run& run, HWND dialog)
{
    // Kept for ChosenBeat, which reads a person's entries from it after the dialog has gone. A
    // later call replaces both the look and the picture.
    run.result.filledIn = LookAtDialog(dialog, FILLED_IN);
    // A run without a picture path counts as a success here, so that ReportOutcome doesn't
    // complain about a picture nobody wanted.
    run.result.pictureTaken =
        run.picturePath.empty() || CaptureWindowToBmp(dialog, run.picturePath);
}

// A refused OK leaves the dialog up with a message box answered; the user
// then gives up with Cancel, as a person would.
DialogStep CancelIfStillUp()
{
    return {"cancel if the dialog is still up",
            [](DialogSession& session, HWND dialog, std::string* problem) {
                // After an accepted OK there is nothing left to cancel, and the step succeeds.
                // IsWindowVisible is also false for a handle whose window has been destroyed.
                if (!IsWindowVisible(dialog))
                    return true;
                return PressCancel().act(session, dialog, problem);
            }};
}

// Builds the steps in the order in which they run: entries first, then the picture, then the
// buttons, so that the picture shows the filled-in dialog. The picture step holds a reference to
// run, which must live until the dialog has closed.
DialogScript ScriptFor(Run& run)
{
    const DemoOptions& options = run.options;
    DialogScript script;
    if (!options.remove)
        script = EnterTempoSettings(ChoiceOf(options.start), ChoiceOf(options.stop),
                                    options.afterAction);
    script.push_back(Do("take the picture", [&run](HWND dialog) { TakePicture(run, dialog); }));
    // Both answers stand ahead of PressRemove because the message boxes come up while that press
    // is still being handled: Yes for the first, OK for the second. Cancel then closes the dialog.
    if (options.remove)
        return script + DialogScript{Answer(IDYES), Answer(IDOK), PressRemove(), PressCancel()};
    return script + DialogScript{PressOk(), CancelIfStillUp()};
}

// --interactive: the picture is taken whenever the person presses OK, Cancel
// or Remove, just before the plug-in sees it, so that the last one shows the
// dialog as they left it.
Run* pictureRun = nullptr;
// Windows passes a hook procedure no context of the caller's, so the run and the hook handle are
// globals, set by HandOverToPerson and cleared by TakeBackFromPerson.
HHOOK pictureHook = nullptr;

// A WH_CALLWNDPROC hook sees a sent message before the window procedure does, so the dialog still
// holds the person's entries when the button's WM_COMMAND passes here.
LRESULT CALLBACK PictureHookProc(int code, WPARAM wParam, LPARAM lParam)
{
    const auto* message = reinterpret_cast<const CWPSTRUCT*>(lParam);
    // The code is tested first, since lParam is to be read as a message only for HC_ACTION.
    if (code == HC_ACTION && pictureRun && message->message == WM_COMMAND &&
        HIWORD(message->wParam) == BN_CLICKED && IsPluginDialog(message->hwnd)) {
        const WORD item = LOWORD(message->wParam);
        if (item == IDOK || item == IDCANCEL || item == IDC_REMOVE)
            TakePicture(*pictureRun, message->hwnd);
    }
    return CallNextHookEx(pictureHook, code, wParam, lParam);
}

// Does more than print: it starts the plug-in's session, so it must run before any invocation, and
// --quiet drops only the text. The menu status is asked for even then, being an argument of the
// call.
void PrintLifecycleStart(Run& run)
{
    const PluginSession session = StartPluginSession(&run.host, HOST_NUMBER);
    Trace(run, "FinaleExtensionVersion(%d) = 0x%08X\n", HOST_NUMBER, session.versionAnswer);
    Trace(run, "FinaleExtensionInit(main window) = %d\n", session.initAnswer);
    Trace(run, "FinaleExtensionEnumerate(0) = %d, menu text \"%s\"\n", session.enumerateAnswer,
          session.menuText.c_str());
    Trace(run, "FinaleExtensionGetMenuStatus() = %d\n", run.host.plugin.getMenuStatus(0));
}

// The command without a selection only reminds the user to select an area.
void InvokeWithoutRegion(Run& run)
{
    // Queued before the invocation, because the message box has to be answered while invoke is
    // still running.
    AnswerNextMessageBox(IDOK);
    const int16_t answer = run.host.plugin.invoke(run.host.window.frame, 0, nullptr, 0);
    Trace(run, "FinaleExtensionInvoke(no region) = %d", answer);
    const MessageBoxUser& boxes = messageBoxUser();
    if (!boxes.boxes.empty())
        Trace(run, ", message box \"%s\"", boxes.boxes.back().caption.c_str());
    Trace(run, "\n");
    // Without this the reminder would be printed and judged as one of the boxes of the region's
    // invocation.
    ResetMessageBoxes();
}

std::string WhatTheUserDoes(const DemoOptions& options)
{
    if (options.interactive)
        return "you work the dialog: enter the tempi, then press OK (or Cancel)";
    if (options.remove)
        return "the user presses Remove, answers Yes, and closes the dialog with Cancel";
    return "the user enters start " + DescribeTempo(options.start) + ", stop " +
           DescribeTempo(options.stop) + ", \"" + AfterActionName(options.afterAction) +
           "\", and presses OK";
}

// Everything that went wrong out of sight; the answers to the message boxes
// the run expected are not among it.
std::vector<std::string> Problems(bool expectRefusal)
{
    std::vector<std::string> problems = DialogUserProblems();
    for (const std::string& problem : DialogRunProblems())
        problems.push_back(problem);
    for (const std::string& violation : InterfaceViolations())
        problems.push_back("host interface: " + violation);
    if (!recordedFaults().empty())
        problems.push_back("a fault inside the module");
    // A scripted OK queues no answer for the box that refuses it, so the count is left aside when
    // a refusal is known; ReportOutcome reports that case itself.
    if (!expectRefusal && messageBoxUser().unexpected != 0)
        problems.push_back("a message box came that nobody expected");
    return problems;
}

// Reports the message boxes of the region's invocation.
void PrintMessageBoxes(Run& run)
{
    for (const MessageBoxRecord& box : messageBoxUser().boxes)
        std::fprintf(run.environment.out, "message box \"%s\": \"%s\"\n", box.caption.c_str(),
                     box.text.c_str());
}

// The beat of the table and the plot: the start tempo's, as entered.
void ChosenBeat(const Run& run, int16_t* noteValue, bool* dotted)
{
    *noteValue = run.options.start.noteValue;
    *dotted = run.options.start.dotted;
    // A scripted run enters exactly the options' tempo; with a person, only the recorded look at
    // the dialog tells what was chosen.
    if (!run.options.interactive)
        return;
    // A negative note value means that none was read from the look; the table and plot then count
    // in quarters.
    const ShownTempoSettings shown = ReadShownSettings(run.result.filledIn);
    *noteValue = shown.startNoteValue >= 0 ? static_cast<int16_t>(shown.startNoteValue)
                                           : static_cast<int16_t>(NOTE_QUARTER);
    *dotted = shown.startDotted;
}

// With the default options this gives "Tempo, quarter = 60 to quarter = 120, Insert Stop Tempo;
// region from measure 1, position 0 to the end of measure 4".
std::string PlotTitle(const Run& run)
{
    const DemoOptions& options = run.options;
    std::string what;
    if (options.interactive)
        what = "as entered in the dialog";
    else if (options.remove)
        what = "before and after Remove";
    else
        what = DescribeTempo(options.start) + " to " + DescribeTempo(options.stop) + ", " +
               AfterActionName(options.afterAction);
    return "Tempo, " + what + "; region " + DescribeRegion(options.region);
}

std::string Records(size_t count)
{
    return std::to_string(count) + (count == 1 ? " tempo record" : " tempo records");
}

// Runs after the invocation and reads the score as the plug-in left it. False means only that a
// file could not be written; without a folder nothing is written and the answer is true.
bool ShowTempoMap(Run& run)
{
    std::FILE* out = run.environment.out;
    int16_t noteValue = NOTE_QUARTER;
    bool dotted = false;
    ChosenBeat(run, &noteValue, &dotted);
    const std::vector<TempoPoint> map = ScoreTempoMap();
    // Both counts cover the region's invocation because InvokeOverRegion clears the call log just
    // before it.
    std::fprintf(out, "the plug-in removed %s and wrote %s\n",
                 Records(CountHostCalls(HOST_ORDINAL_DELETE_RECORD)).c_str(),
                 Records(CountHostCalls(HOST_ORDINAL_SAVE_NEW_RECORD)).c_str());
    ScoreShape score;
    score.duration = BundledMeasureDuration;
    score.lastMeasure = BUNDLED_LAST_MEASURE;
    const SelectionRegion& region = run.options.region;
    if (run.options.remove)
        std::fprintf(out, "\nbefore the removal, the score held %s:\n%s",
                     Records(run.before.size()).c_str(),
                     FormatTempoMapTable(run.before, noteValue, dotted, region, score).c_str());
    std::fprintf(out, "\nthe score's tempo map, %s:\n", Records(map.size()).c_str());
    run.result.table = FormatTempoMapTable(map, noteValue, dotted, region, score);
    std::fputs(run.result.table.c_str(), out);

    TempoPlot plot;
    plot.region = region;
    plot.noteValue = noteValue;
    plot.dotted = dotted;
    plot.title = PlotTitle(run);
    plot.duration = score.duration;
    plot.lastMeasure = score.lastMeasure;
    // The earlier map is handed over in either case; this flag alone asks for it to be drawn.
    plot.showBefore = run.options.remove;
    plot.before = run.before;
    run.result.plot = DrawTempoPlot(map, plot);

    const std::string& folder = run.options.outFolder;
    if (folder.empty())
        return true;
    // The plot is not attempted once the table has failed.
    bool written = WriteTextFile(InFolder(folder, DEMO_TABLE_FILE), run.result.table) &&
                   WriteTextFile(InFolder(folder, DEMO_PLOT_FILE), run.result.plot);
    if (!written)
        std::fprintf(run.environment.err, "could not write into %s\n", folder.c_str());
    return written;
}

// --interactive: the person answers the plug-in's message boxes, takes as
// long as they like, and gets their picture taken at each button.
void HandOverToPerson(Run& run)
{
    StopAnsweringMessageBoxes();
    SetDialogTimeLimit(run.environment.personTimeLimitMs);
    LeaveNextDialogToPerson();
    pictureRun = &run;
    // The hook covers this thread alone, which is enough as the plug-in is invoked on it, and
    // needs no module handle because the procedure lies in this process. pictureRun is set
    // beforehand so that the first message finds it.
    pictureHook = SetWindowsHookExA(WH_CALLWNDPROC, PictureHookProc, nullptr,
                                    GetCurrentThreadId());
}

// Undoes HandOverToPerson step by step. The hook goes first, and pictureRun must not outlast the
// Run it points to, which is a local of RunDemo.
void TakeBackFromPerson()
{
    UnhookWindowsHookEx(pictureHook);
    pictureHook = nullptr;
    pictureRun = nullptr;
    SetDialogTimeLimit(DIALOG_TIME_LIMIT_MS);
    StartAnsweringMessageBoxes();
}

// An OK that the plug-in refused showed a message box and left the dialog up.
bool OkRefused(const DemoOptions& options)
{
    if (options.remove || options.interactive)
        return false;
    // The refusal is known only by the caption of its box, compared letter for letter; these
    // strings must match the plug-in's captions.
    for (const MessageBoxRecord& box : messageBoxUser().boxes)
        if (box.caption == "No Tempo Change" || box.caption == "Out of range error")
            return true;
    return false;
}

// False when the run did not do what was asked; says why.
bool ReportOutcome(Run& run)
{
    std::FILE* err = run.environment.err;
    // Settled first, because it decides whether Problems counts an unexpected message box.
    const bool refused = OkRefused(run.options);
    bool done = !refused;
    for (const std::string& problem : Problems(refused)) {
        std::fprintf(err, "%s\n", problem.c_str());
        done = false;
    }
    if (refused)
        std::fprintf(err, "the plug-in refused OK (the message box above); the user pressed "
                          "Cancel\n");
    // A person may close the dialog with its close box, which presses no
    // button; then there is no picture, and nothing failed.
    if (!run.result.pictureTaken && run.options.interactive) {
        std::fprintf(run.environment.out, "the dialog closed without a button: no picture\n");
    } else if (!run.result.pictureTaken) {
        std::fprintf(err, "no picture of the dialog was taken\n");
        done = false;
    }
    return done;
}

// The dialog over the region, worked by the scripted user or by a person.
bool InvokeOverRegion(Run& run)
{
    // Who works the dialog is arranged before invoke, which opens it and returns only when the
    // dialog is done.
    if (run.options.interactive)
        HandOverToPerson(run);
    else
        ScriptNextDialog(ScriptFor(run));
    ClearHostCallLog();
    // Must be read before invoke, since the plug-in changes this same score.
    run.before = ScoreTempoMap();
    const SelectionRegion region = run.options.region;
    const int16_t answer = run.host.plugin.invoke(run.host.window.frame, 0, &region, 0);
    run.result.ran = true;
    if (run.options.interactive)
        TakeBackFromPerson();
    Trace(run, "FinaleExtensionInvoke(region) = %d\n", answer);
    PrintMessageBoxes(run);
    const bool done = ReportOutcome(run);
    // ShowTempoMap stands on the left so that it runs even when done is false: a failed run still
    // prints its table and writes its files.
    return ShowTempoMap(run) && done;
}

int Refuse(const DemoEnvironment& environment, const std::string& message)
{
    std::fprintf(environment.err, "scripts/demo: %s\n", message.c_str());
    return DEMO_BAD_OPTIONS;
}

}  // namespace

// Returns DEMO_BAD_OPTIONS when the options are refused, DEMO_FAILED when the host, the module or
// the run itself fails, and otherwise DEMO_DONE. The result may be null.
int RunDemo(const std::vector<std::string>& arguments, const DemoEnvironment& environment,
            DemoResult* result)
{
    DemoResult ignored;
    DemoResult& kept = result ? *result : ignored;
    // Cleared before anything can return, so a refused call leaves no values from an earlier run
    // in the caller's result.
    kept = DemoResult{};

    const ParsedOptions parsed = ParseDemoOptions(arguments);
    if (!parsed.ok)
        return Refuse(environment, parsed.error);
    const DemoOptions& options = parsed.options;
    if (options.help || options.version) {
        std::fputs(options.help ? DemoUsage().c_str() : DemoVersion().c_str(), environment.out);
        return DEMO_DONE;
    }
    // Checked up front, because the script would otherwise press a button that the dialog does not
    // offer.
    if (options.remove && !RegionHoldsTempo(options.region))
        return Refuse(environment,
                      "--remove: the region " + DescribeRegion(options.region) +
                          " holds no tempo data, so the dialog offers no Remove button\n"
                          "  the bundled score has tempo changes at " + BundledTempoList());

    // The two empty braces are the host, started below, and the earlier tempo map, which
    // InvokeOverRegion fills.
    Run run{options, environment, kept, {}, InFolder(options.outFolder, DEMO_PICTURE_FILE), {}};
    ForgetHostRecords();
    LoadBundledScore();
    // The settings that an earlier run stored would fill the dialog, and its
    // picture would show them; a run starts from the defaults unless asked.
    if (!options.keepSettings)
        RegDeleteKeyA(HKEY_CURRENT_USER, SETTINGS_KEY_PATH);
    if (!StartEmulatedHost(&run.host, StandardMenuBar({}), options.interactive)) {
        std::fprintf(environment.err, "cannot create the host's main window\n");
        return DEMO_FAILED;
    }
    const std::string path = BuiltModulePath();
    if (!LoadPlugin(&run.host, path)) {
        std::fprintf(environment.err, "cannot load the module %s\n", path.c_str());
        // The host is already running here, unlike in the failure above, so it has to be stopped
        // before returning.
        StopEmulatedHost(&run.host);
        return DEMO_FAILED;
    }
    Trace(run, "loaded %s\n", path.c_str());
    PrintLifecycleStart(run);
    if (!options.interactive)
        InvokeWithoutRegion(run);

    // The blank line sets the report off from the trace, which a quiet run does not print.
    std::fprintf(environment.out, "%s%s\n", options.quiet ? "" : "\n", DescribeBundledScore());
    std::fprintf(environment.out, "region: %s\n", DescribeRegion(options.region).c_str());
    std::fprintf(environment.out, "%s\n", WhatTheUserDoes(options).c_str());
    const bool done = InvokeOverRegion(run);

    // Terminate is code inside the module, so it has to be called before the module is unloaded;
    // the host goes last.
    const unsigned terminated = run.host.plugin.terminate(0);
    Trace(run, "\nFinaleExtensionTerminate() = %u\n", terminated);
    const bool unloaded = UnloadPlugin(&run.host);
    Trace(run, "unloaded: %s\n", unloaded ? "yes" : "no");
    StopEmulatedHost(&run.host);
    return done ? DEMO_DONE : DEMO_FAILED;
}
