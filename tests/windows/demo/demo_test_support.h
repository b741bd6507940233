// Runs the demo in this test program's own process, as its FINALE.EXE runs
// it, with what it prints caught, and reads its outputs back: the rows of
// its table and the dots and lines of its plot.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "demo/demo_run.h"
#include "host/windows/dialog_runner.h"

struct DemoOutcome {
    int status = -1;
    std::string out;  // what it printed
    std::string err;  // its messages
    DemoResult result;
};

// `personTimeLimitMs` bounds a dialog left to a person (--interactive), so
// that a test whose person never ends it fails instead of hanging.
DemoOutcome RunDemoCaught(const std::vector<std::string>& arguments,
                          UINT personTimeLimitMs = DIALOG_TIME_LIMIT_MS);

// Every test starts and ends without stored settings, like the other tests
// of the module in this prefix.
class DemoTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};

// One row of the printed table.
struct TableRow {
    int16_t measure;
    int32_t position;
    int32_t tempoValue;
    double bpm;
    std::string note;  // in parentheses after the numbers; empty: none
};

// The header line (empty when there is none) and the rows under it; a line
// that is neither fails the test.
struct ParsedTable {
    std::string header;
    std::vector<TableRow> rows;
};
ParsedTable ParseTable(const std::string& table);

// One dot of the plot with the record it carries.
struct PlotDot {
    int16_t measure;
    int32_t position;
    int32_t tempoValue;
    double x;
    double y;
};

struct PlotLine {
    int16_t measure;
    double x;
};

struct ParsedPlot {
    std::vector<PlotDot> dots;
    std::vector<PlotLine> measureLines;
    // The corners of the tempo curve, in order.
    std::vector<std::pair<double, double>> curve;
};
ParsedPlot ParsePlot(const std::string& svg);

// A Windows folder of its own for a test's files, removed with them.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    const std::string& Path() const { return path_; }
    std::string File(const char* name) const { return path_ + "\\" + name; }
    // The file's bytes; empty when it cannot be read.
    std::string Read(const char* name) const;

private:
    std::string path_;
};
