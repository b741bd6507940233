// The main job: the emulated host starts, loads the real module and goes
// through the plug-in's life in the host's order; a user selects a region of
// the bundled score, works the tempo dialog (the scripted user, or a person
// with --interactive) and presses OK or Remove. The demo then prints the
// score's tempo map as a table and, given a folder, writes the table, an SVG
// plot of the tempo and a picture of the dialog as it was filled in.
#pragma once

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "host/user/dialog_user.h"

// The files written into the --out folder.
constexpr char DEMO_TABLE_FILE[] = "tempo-map.txt";
constexpr char DEMO_PLOT_FILE[] = "tempo-plot.svg";
constexpr char DEMO_PICTURE_FILE[] = "dialog.bmp";

// Exit statuses.
constexpr int DEMO_DONE = 0;
constexpr int DEMO_FAILED = 1;       // the run did not do what was asked
constexpr int DEMO_BAD_OPTIONS = 2;  // nothing was run

struct DemoEnvironment {
    std::FILE* out = stdout;
    std::FILE* err = stderr;
    // With --interactive, how long the dialog waits for the person; 0: for
    // as long as they take.
    UINT personTimeLimitMs = 0;
};

// What a run leaves besides its output, for the tests.
struct DemoResult {
    bool ran = false;          // the command was invoked over the region
    std::string table;         // as printed
    std::string plot;          // the SVG document
    bool pictureTaken = false;
    DialogView filledIn;       // the dialog when its picture was taken
};

int RunDemo(const std::vector<std::string>& arguments, const DemoEnvironment& environment,
            DemoResult* result);
