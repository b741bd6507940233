// Takes a picture of the tempo dialog as a user sees it: filled in, over a
// region that holds tempo data (so that Remove is offered), just before OK.
// The picture goes to the BMP file named on the command line.
#include <cstdio>
#include <string>

#include "host/windows/dialog_runner.h"
#include "host/user/dialog_user.h"
#include "host/document/score_document.h"
#include "host/emulated_host.h"
#include "host/host_lifecycle.h"
#include "host/user/tempo_dialog_user.h"
#include "host/windows/window_capture.h"

namespace {

constexpr int32_t HOST_NUMBER = 5;

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: FINALE.EXE picture.bmp\n");
        return 2;
    }
    const std::string picture = argv[1];

    EmulatedHost host;
    if (!StartEmulatedHost(&host, StandardMenuBar({})) || !LoadPlugin(&host, BuiltModulePath())) {
        std::fprintf(stderr, "cannot start the host with the module\n");
        return 1;
    }
    StartPluginSession(&host, HOST_NUMBER);
    CurrentDocument().AddTempoRecord(2, 0, 111848);

    bool captured = false;
    ScriptNextDialog(EnterTempoSettings(Tempo(NOTE_QUARTER, "60"), Tempo(NOTE_QUARTER, "120"),
                                        AFTER_INSERT_STOP_TEMPO) +
                     DialogScript{Do("take the picture",
                                     [&](HWND dialog) {
                                         captured = CaptureWindowToBmp(dialog, picture);
                                     }),
                                  PressCancel()});
    const SelectionRegion region = {{}, 1, 0, {}, 4, END_OF_MEASURE};
    host.plugin.invoke(host.window.frame, 0, &region, 0);

    for (const std::string& problem : DialogUserProblems())
        std::fprintf(stderr, "%s\n", problem.c_str());
    for (const std::string& problem : DialogRunProblems())
        std::fprintf(stderr, "%s\n", problem.c_str());
    EndPluginSession(&host);
    StopEmulatedHost(&host);
    if (!captured) {
        std::fprintf(stderr, "could not take the picture %s\n", picture.c_str());
        return 1;
    }
    std::printf("%s\n", picture.c_str());
    return 0;
}
