// A session of the emulated host with the real module: the host's calls in
// the host's order, each printed with its result, and then the main job: a
// ramp over a region of the bundled score, entered in the tempo dialog by
// the scripted user, with the tempo records it wrote.
#include <cstdio>
#include <cstring>
#include <string>

#include "host/dialog_runner.h"
#include "host/dialog_user.h"
#include "host/document/host_call_log.h"
#include "host/document/score_document.h"
#include "host/emulated_host.h"
#include "host/message_boxes.h"
#include "host/tempo_dialog_user.h"

namespace {

constexpr int32_t HOST_NUMBER = 5;

// The bundled score: six measures of 4/4 but the third, which is in 3/4,
// with the piece's opening tempo (quarter = 100) on its first beat and a
// return to it in measure 6.
struct BundledMeasure {
    int16_t number;
    int32_t duration;
};
const BundledMeasure SCORE_MEASURES[] = {{1, 4096}, {2, 4096}, {3, 3072},
                                         {4, 4096}, {5, 4096}, {6, 4096}};
constexpr int32_t OPENING_TEMPO = 111848;  // quarter = 100

// The region: measures 1 to 4, to the end of measure 4.
constexpr int16_t REGION_START = 1;
constexpr int16_t REGION_END = 4;

// What the user enters: quarter = 60 to quarter = 120, and the stop tempo
// written directly after the selection.
constexpr int16_t BEAT = NOTE_QUARTER;
const char START_BPM[] = "60";
const char STOP_BPM[] = "120";
constexpr int16_t AFTER_ACTION = AFTER_INSERT_STOP_TEMPO;

constexpr double TICKS_PER_QUARTER = 1024;
constexpr double MILLISECONDS_PER_MINUTE = 60000;
constexpr double FIXED_POINT_ONE = 65536;

void PrintCommandInfo(const unsigned char* info)
{
    auto field = [&](int offset) { return std::string(reinterpret_cast<const char*>(info + offset),
                                                      strnlen(reinterpret_cast<const char*>(info + offset), 64)); };
    std::printf("    menu text   \"%s\"\n", field(0).c_str());
    std::printf("    description \"%s\"\n", field(64).c_str());
    std::printf("    short name  \"%s\"\n", field(128).c_str());
}

void PrintLastMessageBox()
{
    const MessageBoxUser& user = messageBoxUser();
    if (user.boxes.empty())
        return;
    const MessageBoxRecord& box = user.boxes.back();
    std::printf("    message box \"%s\" (flags 0x%X): \"%s\"\n", box.caption.c_str(), box.flags,
                box.text.c_str());
}

void LoadBundledScore()
{
    ScoreDocument& score = CurrentDocument();
    score.Reset();
    for (const BundledMeasure& measure : SCORE_MEASURES)
        score.SetMeasureDuration(measure.number, measure.duration);
    score.AddTempoRecord(1, 0, OPENING_TEMPO);
    score.AddTempoRecord(6, 0, OPENING_TEMPO);
}

// A host tempo value is ticks per millisecond in 16.16 fixed point.
double BeatsPerMinute(int32_t tempoValue, int16_t beat)
{
    const double ticksPerBeat = TICKS_PER_QUARTER * (1 << beat) / (1 << NOTE_QUARTER);
    return tempoValue / FIXED_POINT_ONE * MILLISECONDS_PER_MINUTE / ticksPerBeat;
}

void PrintWrittenRecords(int16_t beat)
{
    std::printf("    %7s  %8s  %10s  %11s\n", "measure", "position", "host tempo", "quarter bpm");
    int written = 0;
    for (const HostCall& call : HostCallLog()) {
        if (call.ordinal != HOST_ORDINAL_SAVE_NEW_RECORD || !call.hasRecord)
            continue;
        std::printf("    %7d  %8d  %10d  %11.2f\n", call.key.measure, call.record.position,
                    call.record.tempoValue, BeatsPerMinute(call.record.tempoValue, beat));
        ++written;
    }
    std::printf("    %d records written\n", written);
}

bool RunRamp(EmulatedHost* host)
{
    LoadBundledScore();
    std::printf("\nbundled score: measures 1 to 6 in 4/4, measure 3 in 3/4; quarter = 100 at "
                "measures 1 and 6\n");
    std::printf("region: measure %d to the end of measure %d\n", REGION_START, REGION_END);
    std::printf("the user enters quarter = %s to quarter = %s, \"Insert Stop Tempo\", and "
                "presses OK\n",
                START_BPM, STOP_BPM);

    TempoChoice start;
    start.noteValue = BEAT;
    start.bpm = START_BPM;
    TempoChoice stop = start;
    stop.bpm = STOP_BPM;
    ScriptNextDialog(EnterTempoSettings(start, stop, AFTER_ACTION) + DialogScript{PressOk()});
    const SelectionRegion region = {{}, REGION_START, 0, {}, REGION_END, END_OF_MEASURE};
    ClearHostCallLog();
    std::printf("FinaleExtensionInvoke(region) = %d\n",
                host->plugin.invoke(host->window.frame, 0, &region, 0));

    bool clean = true;
    for (const std::string& problem : DialogUserProblems()) {
        std::fprintf(stderr, "%s\n", problem.c_str());
        clean = false;
    }
    for (const std::string& problem : DialogRunProblems()) {
        std::fprintf(stderr, "%s\n", problem.c_str());
        clean = false;
    }
    PrintWrittenRecords(BEAT);
    return clean;
}

}  // namespace

int main()
{
    EmulatedHost host;
    if (!StartEmulatedHost(&host, StandardMenuBar({}))) {
        std::fprintf(stderr, "cannot create the host's main window\n");
        return 1;
    }
    const std::string path = BuiltModulePath();
    if (!LoadPlugin(&host, path)) {
        std::fprintf(stderr, "cannot load the module %s\n", path.c_str());
        return 1;
    }
    std::printf("loaded %s\n", path.c_str());

    PluginModule& plugin = host.plugin;
    std::printf("FinaleExtensionVersion(%d) = 0x%08X\n", HOST_NUMBER, plugin.version(HOST_NUMBER));
    std::printf("FinaleExtensionInit(main window) = %d\n", plugin.init(host.window.frame, 0));

    unsigned char info[196] = {};
    std::printf("FinaleExtensionEnumerate(0) = %d\n", plugin.enumerate(0, 0, info));
    PrintCommandInfo(info);
    std::printf("FinaleExtensionEnumerate(1) = %d\n", plugin.enumerate(0, 1, info));
    std::printf("FinaleExtensionGetMenuStatus() = %d\n", plugin.getMenuStatus(0));

    AnswerNextMessageBox(IDOK);
    std::printf("FinaleExtensionInvoke(no region) = %d\n",
                plugin.invoke(host.window.frame, 0, nullptr, 0));
    PrintLastMessageBox();

    const bool rampRan = RunRamp(&host);

    std::printf("\nFinaleExtensionTerminate() = %u\n", plugin.terminate(0));
    std::printf("unloaded: %s\n", UnloadPlugin(&host) ? "yes" : "no");
    StopEmulatedHost(&host);
    return rampRan ? 0 : 1;
}
