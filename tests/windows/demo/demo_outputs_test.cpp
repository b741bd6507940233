// What the demo shows agrees with the score it leaves: every row of its table
// is a record of the host's document, in order, with the bpm of the chosen
// beat; every dot of its plot is a record of the plotted measures, placed in
// proportion to its position and its bpm, with the measure lines where the
// measures start; and the files it writes hold what it printed.
#include "tests/windows/demo/demo_test_support.h"

#include <algorithm>
#include <map>
#include <regex>

#include "host/document/score_document.h"

namespace {

struct OutputRun {
    std::vector<std::string> arguments;
    int16_t beat;       // of the bpm column and axis
    bool dotted;
    const char* beatName;
    int16_t firstMeasure;  // plotted
    int16_t lastMeasure;
};

const OutputRun RUNS[] = {
    {{}, 2, false, "quarter", 1, 5},
    {{"--from", "2:512", "--to", "5:2047", "--start", "dotted-8th=90", "--stop", "half=70",
      "--after", "start"},
     1, true, "dotted 8th", 2, 6},
    {{"--from", "5", "--to", "6:end", "--start", "whole=30", "--stop", "16th=500", "--after",
      "none"},
     4, false, "whole", 5, 6},
    {{"--remove", "--from", "3:0", "--to", "3:0"}, 2, false, "quarter", 3, 4},
};

std::string Joined(const std::vector<std::string>& arguments)
{
    std::string text;
    for (const std::string& argument : arguments)
        text += (text.empty() ? "" : " ") + argument;
    return text;
}

// Worked out here on its own: ticks per minute of the beat over 60000 ms,
// against the record's ticks per millisecond in 16.16 fixed point.
double Bpm(int32_t tempoValue, int16_t beat, bool dotted)
{
    const double ticks = (256 << beat) * (dotted ? 1.5 : 1.0);
    return tempoValue * 60000.0 / 65536.0 / ticks;
}

// Ticks from the start of the first plotted measure; the plot spans whole
// measures, and the first tick after them is its right edge.
std::map<int16_t, int64_t> MeasureStarts(const OutputRun& run)
{
    std::map<int16_t, int64_t> starts;
    int64_t tick = 0;
    for (int16_t m = run.firstMeasure; m <= run.lastMeasure + 1; ++m) {
        starts[m] = tick;
        tick += CurrentDocument().MeasureDuration(m);
    }
    return starts;
}

bool Plotted(const OutputRun& run, const PlacedTempoRecord& placed)
{
    return (placed.measure >= run.firstMeasure && placed.measure <= run.lastMeasure) ||
           (placed.measure == run.lastMeasure + 1 && placed.record.position == 0);
}

// value = offset + slope * quantity, from the first and the last pair.
struct Line {
    double offset = 0;
    double slope = 0;
    double At(double quantity) const { return offset + slope * quantity; }
};

Line Through(double q0, double v0, double q1, double v1)
{
    Line line;
    line.slope = (v1 - v0) / (q1 - q0);
    line.offset = v0 - line.slope * q0;
    return line;
}

constexpr double PIXEL = 0.02;  // the plot's numbers have two decimals

using DemoOutputs = DemoTest;

TEST_F(DemoOutputs, TheTableHoldsEveryRecordOfTheScoreInOrderWithTheBpmOfTheChosenBeat)
{
    for (const OutputRun& run : RUNS) {
        SCOPED_TRACE(Joined(run.arguments));
        const DemoOutcome outcome = RunDemoCaught(run.arguments);
        ASSERT_EQ(outcome.status, DEMO_DONE) << outcome.err;
        EXPECT_NE(outcome.out.find(outcome.result.table), std::string::npos)
            << "the table was not printed";

        const ParsedTable table = ParseTable(outcome.result.table);
        EXPECT_NE(table.header.find("measure"), std::string::npos) << table.header;
        EXPECT_NE(table.header.find(std::string(run.beatName) + " bpm"), std::string::npos)
            << table.header;
        const std::vector<PlacedTempoRecord> records = CurrentDocument().AllTempoRecords();
        ASSERT_EQ(table.rows.size(), records.size());
        for (size_t i = 0; i < records.size(); ++i) {
            SCOPED_TRACE("row " + std::to_string(i + 1));
            EXPECT_EQ(table.rows[i].measure, records[i].measure);
            EXPECT_EQ(table.rows[i].position, records[i].record.position);
            EXPECT_EQ(table.rows[i].tempoValue, records[i].record.tempoValue);
            EXPECT_NEAR(table.rows[i].bpm, Bpm(records[i].record.tempoValue, run.beat, run.dotted),
                        0.0051);
        }
    }
}

TEST_F(DemoOutputs, ThePlotHasADotForEachRecordOfItsMeasuresPlacedByPositionAndBpm)
{
    int ramps = 0;  // runs whose dots differ in bpm
    for (const OutputRun& run : RUNS) {
        SCOPED_TRACE(Joined(run.arguments));
        const DemoOutcome outcome = RunDemoCaught(run.arguments);
        ASSERT_EQ(outcome.status, DEMO_DONE) << outcome.err;
        const ParsedPlot plot = ParsePlot(outcome.result.plot);

        std::vector<PlacedTempoRecord> plotted;
        for (const PlacedTempoRecord& placed : CurrentDocument().AllTempoRecords())
            if (Plotted(run, placed))
                plotted.push_back(placed);
        ASSERT_EQ(plot.dots.size(), plotted.size());
        for (size_t i = 0; i < plotted.size(); ++i) {
            SCOPED_TRACE("dot " + std::to_string(i + 1));
            EXPECT_EQ(plot.dots[i].measure, plotted[i].measure);
            EXPECT_EQ(plot.dots[i].position, plotted[i].record.position);
            EXPECT_EQ(plot.dots[i].tempoValue, plotted[i].record.tempoValue);
        }

        // A line at the start of each measure, and one where the last ends;
        // x grows in proportion to the position in the score.
        const std::map<int16_t, int64_t> starts = MeasureStarts(run);
        const size_t lines = static_cast<size_t>(run.lastMeasure + 2 - run.firstMeasure);
        ASSERT_EQ(plot.measureLines.size(), lines);
        const PlotLine& left = plot.measureLines.front();
        const PlotLine& right = plot.measureLines.back();
        const Line x = Through(static_cast<double>(starts.at(left.measure)), left.x,
                               static_cast<double>(starts.at(right.measure)), right.x);
        EXPECT_GT(x.slope, 0);
        for (size_t i = 0; i < lines; ++i) {
            const PlotLine& line = plot.measureLines[i];
            EXPECT_EQ(line.measure, run.firstMeasure + static_cast<int16_t>(i));
            EXPECT_NEAR(line.x, x.At(static_cast<double>(starts.at(line.measure))), PIXEL)
                << "the line of measure " << line.measure;
        }
        auto tick = [&](const PlotDot& dot) {
            return static_cast<double>(starts.at(dot.measure) + dot.position);
        };
        for (const PlotDot& dot : plot.dots)
            EXPECT_NEAR(dot.x, x.At(tick(dot)), PIXEL)
                << "dot at measure " << dot.measure << " position " << dot.position;

        // y falls in proportion to the bpm, where two dots differ in it.
        auto bpm = [&](const PlotDot& dot) { return Bpm(dot.tempoValue, run.beat, run.dotted); };
        size_t lowest = 0;
        size_t highest = 0;
        for (size_t i = 0; i < plot.dots.size(); ++i) {
            lowest = bpm(plot.dots[i]) < bpm(plot.dots[lowest]) ? i : lowest;
            highest = bpm(plot.dots[i]) > bpm(plot.dots[highest]) ? i : highest;
        }
        if (plot.dots.size() >= 2 && bpm(plot.dots[lowest]) != bpm(plot.dots[highest])) {
            ++ramps;
            const Line y = Through(bpm(plot.dots[lowest]), plot.dots[lowest].y,
                                   bpm(plot.dots[highest]), plot.dots[highest].y);
            EXPECT_LT(y.slope, 0) << "a higher tempo must be drawn higher up";
            for (const PlotDot& dot : plot.dots)
                EXPECT_NEAR(dot.y, y.At(bpm(dot)), PIXEL)
                    << "dot at measure " << dot.measure << " position " << dot.position;
        }

        // The curve turns at every dot: the tempo holds from one to the next.
        ASSERT_GE(plot.curve.size(), plot.dots.size());
        const size_t held = plot.curve.size() - plot.dots.size();
        const std::vector<PlacedTempoRecord> all = CurrentDocument().AllTempoRecords();
        const bool before = std::any_of(all.begin(), all.end(), [&](const PlacedTempoRecord& r) {
            return r.measure < run.firstMeasure;
        });
        EXPECT_EQ(held, before ? 1u : 0u) << "a corner for the tempo in force before the plot";
        if (held == 1)
            EXPECT_NEAR(plot.curve.front().first, left.x, PIXEL);
        for (size_t i = 0; i < plot.dots.size(); ++i) {
            EXPECT_NEAR(plot.curve[held + i].first, plot.dots[i].x, PIXEL) << "corner " << i;
            EXPECT_NEAR(plot.curve[held + i].second, plot.dots[i].y, PIXEL) << "corner " << i;
        }
    }
    EXPECT_EQ(ramps, 3);
}

TEST_F(DemoOutputs, TheOutFolderGetsTheTableThePlotAndTheDialogsPicture)
{
    ScratchFolder folder;
    const DemoOutcome outcome = RunDemoCaught({"--out", folder.Path(), "--to", "3:end"});
    ASSERT_EQ(outcome.status, DEMO_DONE) << outcome.err;
    EXPECT_EQ(folder.Read(DEMO_TABLE_FILE), outcome.result.table);
    EXPECT_EQ(folder.Read(DEMO_PLOT_FILE), outcome.result.plot);
    const std::string plot = folder.Read(DEMO_PLOT_FILE);
    EXPECT_EQ(plot.rfind("<svg xmlns=\"http://www.w3.org/2000/svg\"", 0), 0u);
    EXPECT_EQ(plot.substr(plot.size() - 7), "</svg>\n");

    // A 24-bit picture of the whole dialog window.
    const std::string picture = folder.Read(DEMO_PICTURE_FILE);
    ASSERT_GE(picture.size(), 54u);
    EXPECT_EQ(picture.substr(0, 2), "BM");
    const auto word = [&](size_t offset) {
        return static_cast<int32_t>(static_cast<uint8_t>(picture[offset]) |
                                    static_cast<uint8_t>(picture[offset + 1]) << 8 |
                                    static_cast<uint8_t>(picture[offset + 2]) << 16 |
                                    static_cast<uint8_t>(picture[offset + 3]) << 24);
    };
    const RECT& rect = outcome.result.filledIn.rect;
    EXPECT_EQ(word(18), rect.right - rect.left);
    EXPECT_EQ(word(22), rect.bottom - rect.top);
    EXPECT_GT(rect.right - rect.left, 100);
}

// Without a folder nothing is written, and the run says nothing of files.
TEST_F(DemoOutputs, WithoutAnOutFolderTheRunWritesNoFiles)
{
    ScratchFolder folder;
    char current[MAX_PATH] = {};
    GetCurrentDirectoryA(sizeof current, current);
    SetCurrentDirectoryA(folder.Path().c_str());
    const DemoOutcome outcome = RunDemoCaught({});
    SetCurrentDirectoryA(current);
    ASSERT_EQ(outcome.status, DEMO_DONE) << outcome.err;
    for (const char* file : {DEMO_TABLE_FILE, DEMO_PLOT_FILE, DEMO_PICTURE_FILE})
        EXPECT_EQ(GetFileAttributesA(folder.File(file).c_str()), INVALID_FILE_ATTRIBUTES) << file;
}

// The text elements of the plot: their content and y.
struct PlotText {
    std::string text;
    double y;
};

std::vector<PlotText> Texts(const std::string& svg)
{
    std::vector<PlotText> texts;
    const std::regex element("<text [^>]*\\sy=\"([-0-9.]+)\"[^>]*>([^<]*)</text>");
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), element);
         it != std::sregex_iterator(); ++it)
        texts.push_back({(*it)[2].str(), std::stod((*it)[1].str())});
    return texts;
}

bool HasText(const std::string& svg, const std::string& text)
{
    for (const PlotText& t : Texts(svg))
        if (t.text == text)
            return true;
    return false;
}

// The record dots drawn as rings, each with its data-note.
std::vector<std::string> RingNotes(const std::string& svg)
{
    std::vector<std::string> notes;
    const std::regex ring("<circle class=\"record\"[^>]*data-note=\"([^\"]*)\"");
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), ring);
         it != std::sregex_iterator(); ++it)
        notes.push_back((*it)[1].str());
    return notes;
}

// "Insert Stop Tempo" and "Insert Start Tempo" write on the first tick after
// the region, which may be the end of a measure or of the score; the table
// and the plot say so in words, and of no other record.
TEST_F(DemoOutputs, SayPlainlyWhereARecordLiesOnTheFirstTickAfterTheRegion)
{
    struct Row {
        std::vector<std::string> arguments;
        int16_t measure;  // of the record after the region; 0: none
        int32_t position;
        std::string note;
    };
    const std::string after = "first tick after the region";
    const Row rows[] = {
        {{}, 5, 0, after},
        {{"--to", "4:2047", "--after", "start"}, 4, 2048, after},
        {{"--to", "4:4095"}, 4, 4096, after + ", the end of measure 4, where measure 5 starts"},
        {{"--from", "6", "--to", "6", "--after", "stop"}, 7, 0, after + ", the end of the score"},
        {{"--from", "6", "--to", "6:4095", "--after", "start"}, 6, 4096,
         after + ", the end of the score"},
        {{"--after", "none"}, 0, 0, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(Joined(row.arguments));
        const DemoOutcome outcome = RunDemoCaught(row.arguments);
        ASSERT_EQ(outcome.status, DEMO_DONE) << outcome.err;
        std::vector<TableRow> noted;
        for (const TableRow& line : ParseTable(outcome.result.table).rows)
            if (!line.note.empty())
                noted.push_back(line);
        const std::vector<std::string> rings = RingNotes(outcome.result.plot);
        if (row.measure == 0) {
            EXPECT_TRUE(noted.empty()) << outcome.result.table;
            EXPECT_TRUE(rings.empty());
            continue;
        }
        ASSERT_EQ(noted.size(), 1u) << outcome.result.table;
        EXPECT_EQ(noted[0].measure, row.measure);
        EXPECT_EQ(noted[0].position, row.position);
        EXPECT_EQ(noted[0].note, row.note);
        ASSERT_EQ(rings.size(), 1u);
        EXPECT_EQ(rings[0], row.note);
        EXPECT_TRUE(HasText(outcome.result.plot,
                            "a tempo change on the " + row.note + " (measure " +
                                std::to_string(row.measure) + ", position " +
                                std::to_string(row.position) + ")"))
            << outcome.result.plot;
    }
}

// A legend says what a dot is; the labels stay clear of the plotting area,
// where the curve runs, whatever the tempi; and the right edge of a plot
// that reaches the end of the score is labelled as such, not as a measure
// that is not there.
TEST_F(DemoOutputs, ThePlotHasALegendLabelsClearOfTheCurveAndTheEndOfTheScore)
{
    struct Row {
        std::vector<std::string> arguments;
        std::string lastLabel;  // under the plot's right edge
    };
    const Row rows[] = {
        {{}, "6"},
        {{"--start", "dotted-whole=600", "--stop", "16th=20"}, "6"},
        {{"--start", "16th=20", "--stop", "dotted-whole=600", "--after", "start"}, "6"},
        {{"--from", "5", "--to", "6"}, "end of the score"},
        {{"--from", "6", "--to", "6", "--after", "stop"}, "end of the score"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(Joined(row.arguments));
        const DemoOutcome outcome = RunDemoCaught(row.arguments);
        ASSERT_EQ(outcome.status, DEMO_DONE) << outcome.err;
        const std::string& svg = outcome.result.plot;
        EXPECT_TRUE(HasText(svg, "a tempo change; the tempo holds until the next one"));
        EXPECT_FALSE(HasText(svg, "7"));

        const ParsedPlot plot = ParsePlot(svg);
        double top = 1e9;  // of the curve and the dots
        for (const auto& corner : plot.curve)
            top = std::min(top, corner.second);
        for (const PlotDot& dot : plot.dots)
            top = std::min(top, dot.y);
        ASSERT_LT(top, 1e9);
        for (const PlotText& text : Texts(svg))
            if (text.text == "region" || text.text.rfind("a tempo change", 0) == 0)
                EXPECT_LT(text.y + 4, top - 3) << "\"" << text.text << "\" meets the curve";

        // The measure lines' labels come last before the axis's name.
        const std::vector<PlotText> texts = Texts(svg);
        const auto axisName = std::find_if(texts.begin(), texts.end(),
                                           [](const PlotText& t) { return t.text == "measure"; });
        ASSERT_NE(axisName, texts.end());
        ASSERT_NE(axisName, texts.begin());
        EXPECT_EQ((axisName - 1)->text, row.lastLabel);
    }
}

// A removal leaves less to plot; the plot shows the tempo map before it in
// grey beneath the one after it, and the bpm axis spans both.
TEST_F(DemoOutputs, TheRemovalsPlotShowsTheTempoMapBeforeAndAfterIt)
{
    const DemoOutcome outcome = RunDemoCaught({"--remove", "--from", "1", "--to", "3"});
    ASSERT_EQ(outcome.status, DEMO_DONE) << outcome.err;
    const std::string& svg = outcome.result.plot;
    EXPECT_NE(svg.find("class=\"tempo-before\""), std::string::npos);
    // The bundled records at measures 1 and 3, in the plotted measures 1 to 4.
    size_t before = 0;
    for (size_t at = svg.find("class=\"record-before\""); at != std::string::npos;
         at = svg.find("class=\"record-before\"", at + 1))
        ++before;
    EXPECT_EQ(before, 2u);
    EXPECT_TRUE(ParsePlot(svg).dots.empty());
    for (const char* label : {"80", "100", "before", "after: no tempo change in these measures"})
        EXPECT_TRUE(HasText(svg, label)) << label;
    EXPECT_NE(outcome.out.find("before the removal, the score held 3 tempo records:"),
              std::string::npos)
        << outcome.out;

    // A ramp's plot shows only the map after it.
    const DemoOutcome ramp = RunDemoCaught({});
    ASSERT_EQ(ramp.status, DEMO_DONE) << ramp.err;
    EXPECT_EQ(ramp.result.plot.find("tempo-before"), std::string::npos);
}

}  // namespace
