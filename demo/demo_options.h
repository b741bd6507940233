// The demo's command line: the region, both tempi, the after-action, Remove
// in place of OK, a person in place of the scripted user, and the folder for
// the pictures. Every mistake gets a message that names the option, what was
// wrong with it and the forms it takes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dialog/plugin_version.h"
#include "shell/host_interface.h"

// A tempo as the options give it: quarter=60, dotted-8th=90.
struct DemoTempo {
    std::int16_t noteValue = 0;
    bool dotted = false;
    std::int16_t bpm = 0;

    bool operator==(const DemoTempo& other) const;
};

struct DemoOptions {
    SelectionRegion region{};     // measures 1 to 4, to the end of measure 4
    DemoTempo start;              // quarter = 60
    DemoTempo stop;               // quarter = 120
    std::int16_t afterAction = 0; // "Insert Stop Tempo"
    bool remove = false;          // press Remove (and confirm) in place of OK
    bool interactive = false;     // a person works the dialog
    bool keepSettings = false;    // start from the stored settings, not the defaults
    bool quiet = false;           // no trace of the host's calls
    bool version = false;
    bool help = false;
    std::string outFolder;        // Windows path; empty: no files are written

    DemoOptions();
};

struct ParsedOptions {
    bool ok = false;
    DemoOptions options;
    std::string error;  // when not ok: what was wrong, then the valid forms
};

ParsedOptions ParseDemoOptions(const std::vector<std::string>& arguments);

// What --help prints: every option with its forms and its default.
std::string DemoUsage();

// The plug-in's version, as its menu command names it.
constexpr char DEMO_PLUGIN_VERSION[] = PLUGIN_VERSION;

// What --version prints.
std::string DemoVersion();

// "quarter", "dotted 8th".
std::string BeatName(std::int16_t noteValue, bool dotted);
// "quarter = 60", "dotted 8th = 90".
std::string DescribeTempo(const DemoTempo& tempo);
// "None", "Insert Stop Tempo", "Insert Start Tempo".
const char* AfterActionName(std::int16_t afterAction);
// "from measure 1, position 0 to the end of measure 4".
std::string DescribeRegion(const SelectionRegion& region);
