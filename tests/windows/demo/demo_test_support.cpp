/*
 * Points the demo's two output streams at temporary files, then turns the text into values a test
 * can compare. RunDemoCaught passes the open files to RunDemo through DemoEnvironment and reads
 * both back once it returns. ParseTable works line by line and ParsePlot element by element, both
 * with regular expressions on text they are given. ScratchFolder shares the temporary naming and
 * whole-file reading used for the captured streams.
 */
#include "tests/windows/demo/demo_test_support.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <regex>
#include <sstream>

#include "settings/settings_key.h"

namespace {

std::string TempName(const char* prefix)
{
    char folder[MAX_PATH] = {};
    char name[MAX_PATH] = {};
    GetTempPathA(sizeof folder, folder);
    // With 0 as the unique number Windows picks an unused name and also creates an empty file
    // under it, so whoever asks for a name has a file to delete.
    GetTempFileNameA(folder, prefix, 0, name);
    return name;
}

std::string ReadWhole(std::FILE* file)
{
    std::string text;
    // Moves from the end of what was written to the start; a stream opened for update also needs
    // such a repositioning between writing and reading.
    std::rewind(file);
    char buffer[4096];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        text.append(buffer, got);
    return text;
}

// A captured stream in a file of its own.
struct Capture {
    std::string path = TempName("dmo");
    std::FILE* file = std::fopen(path.c_str(), "w+b");
    ~Capture()
    {
        // Closed first, because Windows does not delete a file that fopen still holds open. `path`
        // is declared before `file` since members are initialized in that order.
        if (file)
            std::fclose(file);
        DeleteFileA(path.c_str());
    }
};

std::string Attribute(const std::string& element, const std::string& name)
{
    // The leading whitespace keeps a short name from matching the tail of a longer one: "d" does
    // not match inside `id="..."`. An absent attribute gives an empty string, on which std::stoi
    // and std::stod throw.
    const std::regex pattern("\\s" + name + "=\"([^\"]*)\"");
    std::smatch match;
    return std::regex_search(element, match, pattern) ? match[1].str() : std::string();
}

}  // namespace

DemoOutcome RunDemoCaught(const std::vector<std::string>& arguments, UINT personTimeLimitMs)
{
    DemoOutcome outcome;
    Capture out;
    Capture err;
    if (!out.file || !err.file) {
        ADD_FAILURE() << "cannot open files for the demo's output";
        return outcome;
    }
    DemoEnvironment environment;
    environment.out = out.file;
    environment.err = err.file;
    environment.personTimeLimitMs = personTimeLimitMs;
    outcome.status = RunDemo(arguments, environment, &outcome.result);
    std::fflush(out.file);
    std::fflush(err.file);
    outcome.out = ReadWhole(out.file);
    outcome.err = ReadWhole(err.file);
    return outcome;
}

void DemoTest::SetUp()
{
    // The result is ignored, so a key that does not exist yet is no failure.
    RegDeleteKeyA(HKEY_CURRENT_USER, SETTINGS_KEY_PATH);
}

void DemoTest::TearDown()
{
    RegDeleteKeyA(HKEY_CURRENT_USER, SETTINGS_KEY_PATH);
}

ParsedTable ParseTable(const std::string& table)
{
    ParsedTable parsed;
    std::istringstream lines(table);
    std::string line;
    const std::regex row(
        "\\s*(-?\\d+)\\s+(-?\\d+)\\s+(-?\\d+)\\s+(-?\\d+\\.\\d\\d)(?:  \\(([^)]+)\\))?");
    while (std::getline(lines, line)) {
        std::smatch match;
        if (std::regex_match(line, match, row)) {
            parsed.rows.push_back({static_cast<int16_t>(std::stoi(match[1])), std::stoi(match[2]),
                                   std::stoi(match[3]), std::stod(match[4]), match[5].str()});
        } else if (parsed.header.empty() && parsed.rows.empty()) {
            parsed.header = line;
        } else {
            // Reached by a non-row line once a header or a row is stored, so even a blank line
            // after the header fails the test.
            ADD_FAILURE() << "a line of the table that is no row: \"" << line << "\"";
        }
    }
    return parsed;
}

ParsedPlot ParsePlot(const std::string& svg)
{
    ParsedPlot plot;
    const std::regex element("<(circle|line|path)\\s[^>]*>");
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), element);
         it != std::sregex_iterator(); ++it) {
        const std::string text = it->str();
        const std::string kind = (*it)[1].str();
        const std::string which = Attribute(text, "class");
        if (kind == "circle" && which == "record") {
            plot.dots.push_back({static_cast<int16_t>(std::stoi(Attribute(text, "data-measure"))),
                                 std::stoi(Attribute(text, "data-position")),
                                 std::stoi(Attribute(text, "data-tempo")),
                                 std::stod(Attribute(text, "cx")),
                                 std::stod(Attribute(text, "cy"))});
        } else if (kind == "line" && which == "measure") {
            plot.measureLines.push_back(
                {static_cast<int16_t>(std::stoi(Attribute(text, "data-measure"))),
                 std::stod(Attribute(text, "x1"))});
        } else if (kind == "path" && which == "tempo") {
            // "M x y", then "H x V y" for every corner, and a last "H x".
            std::istringstream path(Attribute(text, "d"));
            std::string step;
            double x = 0;
            // Each letter is joined to its number: "M10 50 H30 V40 H60" gives the corners (10, 50)
            // and (30, 40). H only moves x, so the last one adds no corner.
            while (path >> step) {
                if (step[0] == 'M') {
                    x = std::stod(step.substr(1));
                    path >> step;
                    plot.curve.push_back({x, std::stod(step)});
                } else if (step[0] == 'H') {
                    x = std::stod(step.substr(1));
                } else if (step[0] == 'V') {
                    plot.curve.push_back({x, std::stod(step.substr(1))});
                }
            }
        }
    }
    return plot;
}

ScratchFolder::ScratchFolder() : path_(TempName("dmf"))
{
    DeleteFileA(path_.c_str());  // the name is taken as a file; make it a folder
    CreateDirectoryA(path_.c_str(), nullptr);
}

ScratchFolder::~ScratchFolder()
{
    for (const char* name : {DEMO_TABLE_FILE, DEMO_PLOT_FILE, DEMO_PICTURE_FILE})
        DeleteFileA(File(name).c_str());
    // Succeeds only on an empty folder, so a file under a name not in the list above would keep
    // the folder on disk.
    RemoveDirectoryA(path_.c_str());
}

std::string ScratchFolder::Read(const char* name) const
{
    std::FILE* file = std::fopen(File(name).c_str(), "rb");
    if (!file)
        return "";
    const std::string text = ReadWhole(file);
    std::fclose(file);
    return text;
}
