// The command end to end through the real module in the emulated host, under
// Wine: Invoke over measures 1 to N of 4/4, the scripted user enters the
// ramp's tempi in the real dialog and presses OK, the module writes the ramp
// and ends the dialog. Against it, in the same process: the host replaying
// exactly the host calls that the module made, in their order, without the
// module. The replay runs the same dialog from the module's template through
// the same host operation, with a dialog procedure of the host's that makes
// the module's calls at the same messages (its WM_INITDIALOG's at
// WM_INITDIALOG, its OK's at OK), and the same scripted user. The ratio shows
// what the module adds on top of the host's own work.
//
// Each repeat times one run of each, in turn; an untimed pair warms up first.
// The figures are medians over the repeats; the ratio is the median of the
// per-repeat ratios. Before timing, each case checks that the module wrote
// the records it must and that nothing went wrong (no fault, no call that
// breaks the interface, no dialog or script problem).
//
//   FINALE.EXE [--repeats R]
//
// prints one tab-separated line per case after a header line.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_figures.h"
#include "dialog/plugin_version.h"
#include "dialog/tempo_dialog.h"
#include "host/windows/dialog_runner.h"
#include "host/user/dialog_user.h"
#include "host/document/host_call_log.h"
#include "host/document/score_document.h"
#include "tests/support/selection_region.h"
#include "host/emulated_host.h"
#include "host/fault_guard.h"
#include "host/host_lifecycle.h"
#include "host/user/tempo_dialog_user.h"
#include "shell/host_interface.h"
#include "tempo/tempo_settings.h"

namespace {

constexpr int DEFAULT_REPEATS = 7;
constexpr int32_t HOST_NUMBER = 5;

struct RampCase {
    const char* name;
    TempoChoice start;
    TempoChoice stop;
};

// The ramps of the engine's benchmark: host tempo values 5592 -> 11184 and
// 335544 -> 671088.
const RampCase kRamps[] = {
    {"slow", {NOTE_16TH, false, "20"}, {NOTE_16TH, false, "40"}},
    {"fast", {NOTE_QUARTER, false, "300"}, {NOTE_QUARTER, false, "600"}},
};

const int16_t kMeasures[] = {1000, 32767};

// The score as the last run left it, emptied of tempo data, and nothing of
// the last run remembered.
void StartAfresh()
{
    CurrentDocument().ClearTempoRecords();
    ForgetHostRecords();
}

// What the user does: the two tempi, "Insert Stop Tempo", OK. Just before OK
// the script notes how far the host's log has come: the calls before it are
// the module's calls from opening the dialog, the calls after it its OK's.
DialogScript UserScript(const RampCase& ramp, size_t* okStart)
{
    DialogScript script = EnterTempoSettings(ramp.start, ramp.stop, AFTER_INSERT_STOP_TEMPO);
    script.push_back(Do("note the log", [okStart](HWND) { *okStart = HostCallLog().size(); }));
    script.push_back(PressOk());
    return script;
}

std::vector<std::string> Problems()
{
    std::vector<std::string> problems = InterfaceViolations();
    for (const std::string& problem : DialogRunProblems())
        problems.push_back(problem);
    for (const std::string& problem : DialogUserProblems())
        problems.push_back(problem);
    if (!recordedFaults().empty())
        problems.push_back("a fault inside the module");
    return problems;
}

// ---- The replay ------------------------------------------------------------

struct Replay {
    std::vector<HostCall> calls;  // the module's, in order
    size_t dialogAt = 0;          // the run-dialog call
    size_t okStart = 0;           // the first call of OK
    size_t dialogEnd = 0;         // one past the end-dialog call
};

Replay* activeReplay = nullptr;
TempoChangeRecord replayBuffer;

// Makes one logged call again, on `dialog` where it names the dialog.
void Remake(const HostCall& call, HWND dialog)
{
    RecordKey key = call.key;
    uint32_t size = call.size;
    const uint32_t* a = call.arguments;
    switch (call.ordinal) {
    case HOST_ORDINAL_LOAD_RECORD:
        HostLoadRecord(a[0], &key, call.bufferNull ? nullptr : &replayBuffer, &size, a[4]);
        break;
    case HOST_ORDINAL_SAVE_NEW_RECORD:
        HostSaveNewRecord(a[0], &key, &call.record, a[3], a[4]);
        break;
    case HOST_ORDINAL_DELETE_RECORD:
        HostDeleteRecord(a[0], &key, a[2]);
        break;
    case HOST_ORDINAL_GET_MEASURE_DURATION:
        HostGetMeasureDuration(a[0], static_cast<int32_t>(a[1]), a[2]);
        break;
    case HOST_ORDINAL_SET_DIALOG_ITEM_VALUE:
        HostSetDialogItemValue(dialog, static_cast<int32_t>(a[1]), static_cast<int32_t>(a[2]),
                               static_cast<int32_t>(a[3]), a[4]);
        break;
    case HOST_ORDINAL_GET_DIALOG_ITEM_VALUE:
        HostGetDialogItemValue(dialog, static_cast<int32_t>(a[1]), static_cast<int32_t>(a[2]), a[3]);
        break;
    case HOST_ORDINAL_SET_DIALOG_FOCUS:
        HostSetDialogFocus(dialog, static_cast<int32_t>(a[1]), a[2]);
        break;
    case HOST_ORDINAL_END_DIALOG:
        HostEndDialog(dialog, a[1]);
        break;
    case HOST_ORDINAL_RUN_MODAL_DIALOG:
        break;
    }
}

void RemakeRange(size_t from, size_t to, HWND dialog)
{
    for (size_t i = from; i < to; ++i)
        Remake(activeReplay->calls[i], dialog);
}

// The host's stand-in for the module's dialog procedure: the module's calls
// at the messages where the module made them, nothing else.
int32_t HOST_API ReplayDialogProc(HostWindow dialog, uint32_t message, uint32_t wParam, uint32_t,
                                  uint32_t)
{
    const Replay& replay = *activeReplay;
    if (message == WM_INITDIALOG) {
        RemakeRange(replay.dialogAt + 1, replay.okStart, dialog);
        return 1;
    }
    if (message == WM_COMMAND && (wParam & 0xFFFF) == IDOK)
        RemakeRange(replay.okStart, replay.dialogEnd, dialog);
    return 0;
}

bool PrepareReplay(Replay* replay, size_t okStart)
{
    replay->calls = HostCallLog();
    replay->okStart = okStart;
    const std::vector<HostCall>& calls = replay->calls;
    size_t runs = 0, ends = 0;
    for (size_t i = 0; i < calls.size(); ++i) {
        if (calls[i].ordinal == HOST_ORDINAL_RUN_MODAL_DIALOG) {
            replay->dialogAt = i;
            ++runs;
        } else if (calls[i].ordinal == HOST_ORDINAL_END_DIALOG) {
            replay->dialogEnd = i + 1;
            ++ends;
        }
    }
    return runs == 1 && ends == 1 && replay->dialogAt < okStart && okStart < replay->dialogEnd;
}

// The whole replay: the calls before the dialog, the dialog with the calls
// inside it, and those after it.
void RunReplay(Replay* replay, HWND frame)
{
    activeReplay = replay;
    RemakeRange(0, replay->dialogAt, nullptr);
    const HostCall& run = replay->calls[replay->dialogAt];
    HostRunModalDialog(run.arguments[0], ReplayDialogProc, frame, run.arguments[3], run.arguments[4],
                       run.arguments[5]);
    RemakeRange(replay->dialogEnd, replay->calls.size(), nullptr);
    activeReplay = nullptr;
}

// ---- The cases -------------------------------------------------------------

struct Sample {
    double module = 0;
    double replay = 0;
};

// One run through the module; its time in seconds, or a negative number when
// something went wrong.
double RunModule(EmulatedHost* host, const RampCase& ramp, const SelectionRegion& region,
                 size_t* okStart)
{
    StartAfresh();
    ScriptNextDialog(UserScript(ramp, okStart));
    const double start = NowSeconds();
    const int16_t answer = host->plugin.invoke(host->window.frame, 0, &region, 0);
    const double seconds = NowSeconds() - start;
    return answer == 1 ? seconds : -1;
}

double RunHostReplay(EmulatedHost* host, const RampCase& ramp, Replay* replay)
{
    StartAfresh();
    size_t ignored = 0;
    ScriptNextDialog(UserScript(ramp, &ignored));
    const double start = NowSeconds();
    RunReplay(replay, host->window.frame);
    return NowSeconds() - start;
}

bool RunCase(EmulatedHost* host, int16_t measures, const RampCase& ramp, int repeats)
{
    const SelectionRegion region = MakeSelectionRegion(1, 0, measures, END_OF_MEASURE);
    size_t okStart = 0;
    if (RunModule(host, ramp, region, &okStart) < 0 || !Problems().empty()) {
        std::fprintf(stderr, "%d measures, %s: the command did not run cleanly\n", measures, ramp.name);
        for (const std::string& problem : Problems())
            std::fprintf(stderr, "  %s\n", problem.c_str());
        return false;
    }
    const size_t records = CurrentDocument().TempoRecordCount();
    const size_t calls = HostCallLog().size();
    Replay replay;
    if (!PrepareReplay(&replay, okStart)) {
        std::fprintf(stderr, "%d measures, %s: the calls do not have one dialog with OK in it\n",
                     measures, ramp.name);
        return false;
    }
    RunHostReplay(host, ramp, &replay);
    if (CurrentDocument().TempoRecordCount() != records || HostCallLog().size() != calls ||
        !Problems().empty()) {
        std::fprintf(stderr, "%d measures, %s: the replay did not make the same calls\n", measures,
                     ramp.name);
        return false;
    }

    std::vector<double> module, replayed, ratio;
    for (int r = 0; r < repeats; ++r) {
        const double m = RunModule(host, ramp, region, &okStart);
        const double h = RunHostReplay(host, ramp, &replay);
        if (m < 0 || !Problems().empty()) {
            std::fprintf(stderr, "%d measures, %s: a timed run went wrong\n", measures, ramp.name);
            return false;
        }
        module.push_back(m * 1e3);
        replayed.push_back(h * 1e3);
        ratio.push_back(m / h);
    }
    std::printf("%d\t%s\t%zu\t%zu\t%.2f\t%.2f\t%.3f\n", measures, ramp.name, records, calls,
                Median(module), Median(replayed), Median(ratio));
    std::fflush(stdout);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    int repeats = DEFAULT_REPEATS;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--repeats") == 0 && i + 1 < argc) {
            repeats = std::max(1, std::atoi(argv[++i]));
        } else {
            std::fprintf(stderr, "usage: FINALE.EXE [--repeats R]\n");
            return 2;
        }
    }
    EmulatedHost host;
    if (!StartEmulatedHost(&host, MenuBarWithCommand(PLUGIN_MENU_TEXT)) ||
        !LoadPlugin(&host, BuiltModulePath())) {
        std::fprintf(stderr, "cannot set up the host or load the module\n");
        return 1;
    }
    const PluginSession session = StartPluginSession(&host, HOST_NUMBER);
    if (session.initAnswer != 1) {
        std::fprintf(stderr, "the module's Init failed\n");
        return 1;
    }
    CurrentDocument().Reset();
    std::printf("measures\tramp\trecords\thost_calls\tmodule_ms\treplay_ms\tratio\n");
    bool ok = true;
    for (int16_t measures : kMeasures)
        for (const RampCase& ramp : kRamps)
            ok = RunCase(&host, measures, ramp, repeats) && ok;
    EndPluginSession(&host);
    StopEmulatedHost(&host);
    return ok ? 0 : 1;
}
