#include "demo/tempo_plot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <utility>

#include "demo/demo_options.h"
#include "demo/tempo_map.h"

namespace {

constexpr int WIDTH = 960;
constexpr int HEIGHT = 480;
constexpr double LEFT = 80;
constexpr double RIGHT = 24;
// Above the plot: the title, two rows for the legend, and a band for the
// region's label, so that no label can meet the curve.
constexpr double TOP = 100;
constexpr double TITLE_Y = 26;
constexpr double LEGEND_Y = 50;
constexpr double LEGEND_ROW = 18;
constexpr double REGION_BAND = 22;
constexpr double CHARACTER_WIDTH = 6.6;  // of the 12-point sans-serif, at most
constexpr double BOTTOM = 64;
constexpr int MOST_GRID_LINES = 8;
constexpr std::int32_t TICKS_PER_QUARTER = 1024;
constexpr std::int32_t FOUR_FOUR = 4 * TICKS_PER_QUARTER;

const char INK[] = "#333";
const char CURVE[] = "#1f5fbf";
const char BEFORE[] = "#9a9a9a";

std::string Number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

std::string Whole(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.0f", value);
    return text;
}

std::string Escape(const std::string& text)
{
    std::string escaped;
    for (char c : text) {
        if (c == '&')
            escaped += "&amp;";
        else if (c == '<')
            escaped += "&lt;";
        else if (c == '>')
            escaped += "&gt;";
        else if (c == '"')
            escaped += "&quot;";
        else
            escaped += c;
    }
    return escaped;
}

using Attributes = std::vector<std::pair<std::string, std::string>>;

// One element on a line of its own; with no content it closes itself.
// Colours and lines are attributes, not a style sheet, which not every
// renderer reads.
std::string Element(const std::string& name, const Attributes& attributes,
                    const std::string& content = "")
{
    std::string text = "  <" + name;
    for (const auto& attribute : attributes)
        text += " " + attribute.first + "=\"" + Escape(attribute.second) + "\"";
    if (content.empty())
        return text + "/>\n";
    return text + ">" + content + "</" + name + ">\n";
}

std::string Text(double x, double y, const std::string& text, Attributes more = {})
{
    Attributes attributes = {{"class", "label"}, {"fill", INK}, {"x", Number(x)}, {"y", Number(y)}};
    attributes.insert(attributes.end(), more.begin(), more.end());
    return Element("text", attributes, Escape(text));
}

// Where each plotted measure starts, in ticks from the start of the first.
struct Axis {
    std::map<std::int16_t, std::int64_t> measureStart;
    std::int16_t firstMeasure = 0;
    std::int16_t lastMeasure = 0;  // plotted
    std::int64_t length = 0;       // ticks in all

    // False for a place outside the plot. The first tick after the last
    // measure is the plot's right edge.
    bool Place(std::int16_t measure, std::int32_t position, std::int64_t* tick) const
    {
        if (measure == lastMeasure + 1 && position == 0) {
            *tick = length;
            return true;
        }
        auto found = measureStart.find(measure);
        if (found == measureStart.end())
            return false;
        *tick = found->second + position;
        return true;
    }
};

Axis MakeAxis(const TempoPlot& plot)
{
    Axis axis;
    axis.firstMeasure = plot.region.startMeasure;
    axis.lastMeasure = std::max<std::int16_t>(
        plot.region.endMeasure, std::min<std::int16_t>(plot.region.endMeasure + 1, plot.lastMeasure));
    for (std::int16_t m = axis.firstMeasure; m <= axis.lastMeasure; ++m) {
        axis.measureStart[m] = axis.length;
        axis.length += plot.duration(m);
    }
    return axis;
}

struct Scale {
    double low = 0;
    double high = 0;
    double step = 1;
};

// Round grid steps (1, 2, 5, 10, 20, 50, ...) that span the values.
Scale ChooseScale(double low, double high)
{
    Scale scale;
    for (double base = 1;; base *= 10) {
        for (double factor : {1.0, 2.0, 5.0}) {
            scale.step = base * factor;
            scale.low = std::floor(low / scale.step) * scale.step;
            scale.high = std::ceil(high / scale.step) * scale.step;
            if (scale.high == scale.low)
                scale.high += scale.step;
            if ((scale.high - scale.low) / scale.step <= MOST_GRID_LINES)
                return scale;
        }
    }
}

struct Frame {
    Axis axis;
    Scale scale;

    double X(std::int64_t tick) const
    {
        const double span = axis.length > 0 ? static_cast<double>(axis.length) : 1;
        return LEFT + (WIDTH - LEFT - RIGHT) * static_cast<double>(tick) / span;
    }
    double Y(double bpm) const
    {
        return TOP + (HEIGHT - TOP - BOTTOM) * (scale.high - bpm) / (scale.high - scale.low);
    }
};

struct PlacedPoint {
    TempoPoint point;
    std::int64_t tick;
    double bpm;
    std::string note;  // PlaceNote: where it lies, when that needs saying
};

// The records inside the plot, and the tempo in force where it starts: that
// of the last record before it, if any.
struct PlotData {
    std::vector<PlacedPoint> points;
    bool held = false;
    double heldBpm = 0;
};

ScoreShape ShapeOf(const TempoPlot& plot)
{
    ScoreShape score;
    score.duration = plot.duration;
    score.lastMeasure = plot.lastMeasure;
    return score;
}

// `withNotes`: note where a record lies after the region (the map after the
// run; the one before it was not written by the run).
PlotData Place(const std::vector<TempoPoint>& map, const TempoPlot& plot, const Axis& axis,
               bool withNotes)
{
    PlotData data;
    const ScoreShape score = ShapeOf(plot);
    for (const TempoPoint& point : map) {
        const double bpm = BeatsPerMinute(point.tempoValue, plot.noteValue, plot.dotted);
        std::int64_t tick = 0;
        if (axis.Place(point.measure, point.position, &tick)) {
            data.points.push_back(
                {point, tick, bpm, withNotes ? PlaceNote(point, plot.region, score) : ""});
        } else if (point.measure < axis.firstMeasure) {
            data.held = true;
            data.heldBpm = bpm;
        }
    }
    return data;
}

void Widen(const PlotData& data, double* low, double* high)
{
    for (const PlacedPoint& placed : data.points) {
        *low = std::min(*low, placed.bpm);
        *high = std::max(*high, placed.bpm);
    }
    if (data.held) {
        *low = std::min(*low, data.heldBpm);
        *high = std::max(*high, data.heldBpm);
    }
}

Scale ScaleFor(const PlotData& data, const PlotData& before)
{
    double low = 1e9;
    double high = -1e9;
    Widen(data, &low, &high);
    Widen(before, &low, &high);
    if (low > high)
        low = high = 100;
    return ChooseScale(low, high);
}

void DrawRegion(const Frame& frame, const TempoPlot& plot, std::string* svg)
{
    const SelectionRegion& region = plot.region;
    std::int64_t from = 0;
    std::int64_t to = 0;
    frame.axis.Place(region.startMeasure, region.startPosition, &from);
    const std::int32_t after = region.endPosition == END_OF_MEASURE
                                   ? plot.duration(region.endMeasure)
                                   : region.endPosition + 1;
    frame.axis.Place(region.endMeasure, after, &to);
    const double x = frame.X(from);
    // The shading reaches into a band above the plot, where the label sits
    // clear of every line; a narrow region's label runs on to the right.
    *svg += Element("rect", {{"class", "region"}, {"fill", "#e4eefb"}, {"x", Number(x)},
                             {"y", Number(TOP - REGION_BAND)}, {"width", Number(frame.X(to) - x)},
                             {"height", Number(HEIGHT - TOP - BOTTOM + REGION_BAND)}});
    *svg += Text(x + 4, TOP - 8, "region");
}

void DrawBpmGrid(const Frame& frame, const TempoPlot& plot, std::string* svg)
{
    const Scale& scale = frame.scale;
    for (double bpm = scale.low; bpm <= scale.high + 1e-9; bpm += scale.step) {
        const std::string y = Number(frame.Y(bpm));
        *svg += Element("line", {{"class", "grid"}, {"stroke", "#c8c8c8"}, {"x1", Number(LEFT)},
                                 {"y1", y}, {"x2", Number(WIDTH - RIGHT)}, {"y2", y}});
        *svg += Text(LEFT - 8, frame.Y(bpm) + 4, Whole(bpm), {{"text-anchor", "end"}});
    }
    *svg += Text(18, (TOP + HEIGHT - BOTTOM) / 2,
                 BeatName(plot.noteValue, plot.dotted) + " beats per minute",
                 {{"text-anchor", "middle"},
                  {"transform", "rotate(-90 18 " + Number((TOP + HEIGHT - BOTTOM) / 2) + ")"}});
}

// A line at the start of every measure and at the end of the last one.
void DrawMeasureLines(const Frame& frame, const TempoPlot& plot, std::string* svg)
{
    const Axis& axis = frame.axis;
    const double bottom = HEIGHT - BOTTOM;
    for (std::int16_t m = axis.firstMeasure; m <= axis.lastMeasure + 1; ++m) {
        const std::int64_t tick = m <= axis.lastMeasure ? axis.measureStart.at(m) : axis.length;
        const std::string x = Number(frame.X(tick));
        *svg += Element("line", {{"class", "measure"}, {"stroke", "#555"},
                                 {"data-measure", std::to_string(m)}, {"x1", x},
                                 {"y1", Number(TOP)}, {"x2", x}, {"y2", Number(bottom)}});
        // The line after the score's last measure is the end of the score,
        // not the start of a measure that is not there.
        if (m > plot.lastMeasure) {
            *svg += Text(frame.X(tick), bottom + 18, "end of the score", {{"text-anchor", "end"}});
            continue;
        }
        std::string label = std::to_string(m);
        if (m <= axis.lastMeasure && plot.duration(m) != FOUR_FOUR)
            label += " (" + std::to_string(plot.duration(m) / TICKS_PER_QUARTER) + "/4)";
        *svg += Text(frame.X(tick) + 4, bottom + 18, label);
    }
    *svg += Text((LEFT + WIDTH - RIGHT) / 2, HEIGHT - 14, "measure", {{"text-anchor", "middle"}});
}

struct CurveLook {
    const char* curveClass;
    const char* colour;
    const char* dashes;  // empty: a solid line
};

const CurveLook AFTER_LOOK = {"tempo", CURVE, ""};
const CurveLook BEFORE_LOOK = {"tempo-before", BEFORE, "5 4"};

// The tempo holds from one record to the next.
void DrawCurve(const Frame& frame, const PlotData& data, const CurveLook& look, std::string* svg)
{
    std::string path;
    if (data.held)
        path = "M" + Number(frame.X(0)) + " " + Number(frame.Y(data.heldBpm));
    for (const PlacedPoint& placed : data.points) {
        const std::string x = Number(frame.X(placed.tick));
        const std::string y = Number(frame.Y(placed.bpm));
        path += path.empty() ? "M" + x + " " + y : " H" + x + " V" + y;
    }
    if (path.empty())
        return;
    path += " H" + Number(frame.X(frame.axis.length));
    Attributes attributes = {{"class", look.curveClass}, {"fill", "none"}, {"stroke", look.colour},
                             {"stroke-width", "1.5"}};
    if (*look.dashes)
        attributes.push_back({"stroke-dasharray", look.dashes});
    attributes.push_back({"d", path});
    *svg += Element("path", attributes);
}

// Each dot in a group with its tooltip first: some renderers draw no circle
// that has children.
void DrawRecords(const Frame& frame, const TempoPlot& plot, const PlotData& data,
                 std::string* svg)
{
    for (const PlacedPoint& placed : data.points) {
        const TempoPoint& p = placed.point;
        std::string tooltip = "measure " + std::to_string(p.measure) + ", position " +
                              std::to_string(p.position) + ": " + std::to_string(p.tempoValue) +
                              " (" + BeatName(plot.noteValue, plot.dotted) + " = " +
                              Number(placed.bpm) + ")";
        if (!placed.note.empty())
            tooltip += ", " + placed.note;
        // A record after the region is a ring, which the legend explains.
        const bool ring = !placed.note.empty();
        Attributes attributes = {
            {"class", "record"}, {"fill", ring ? "white" : CURVE},
            {"stroke", ring ? CURVE : "none"}, {"stroke-width", "1.5"},
            {"cx", Number(frame.X(placed.tick))}, {"cy", Number(frame.Y(placed.bpm))},
            {"r", ring ? "4" : "3"}, {"data-measure", std::to_string(p.measure)},
            {"data-position", std::to_string(p.position)},
            {"data-tempo", std::to_string(p.tempoValue)}};
        if (ring)
            attributes.push_back({"data-note", placed.note});
        std::string dot = Element("circle", attributes);
        dot = dot.substr(2, dot.size() - 3);  // no indent, no line end
        *svg += "  <g><title>" + Escape(tooltip) + "</title>" + dot + "</g>\n";
    }
}

// The records before the run: small grey dots, without the data of the
// records that the score now holds.
void DrawBeforeRecords(const Frame& frame, const PlotData& before, std::string* svg)
{
    for (const PlacedPoint& placed : before.points)
        *svg += Element("circle", {{"class", "record-before"}, {"fill", BEFORE},
                                   {"cx", Number(frame.X(placed.tick))},
                                   {"cy", Number(frame.Y(placed.bpm))}, {"r", "2.5"}});
}

// The legend's entries in a row, wrapped onto a second row if they do not
// fit; each key is drawn where its entry lands.
struct Legend {
    double x = LEFT;
    double y = LEGEND_Y;
    std::string svg;

    void Entry(const std::function<std::string(double, double)>& key, double keyWidth,
               const std::string& text)
    {
        const double width = keyWidth + 6 + CHARACTER_WIDTH * static_cast<double>(text.size());
        if (x > LEFT && x + width > WIDTH - RIGHT) {
            x = LEFT;
            y += LEGEND_ROW;
        }
        svg += key(x, y);
        svg += Text(x + keyWidth + 6, y + 4, text);
        x += width + 24;
    }
};

std::function<std::string(double, double)> LegendDot(bool ring)
{
    return [ring](double x, double y) {
        return Element("circle", {{"class", "legend-key"}, {"fill", ring ? "white" : CURVE},
                                  {"stroke", ring ? CURVE : "none"}, {"stroke-width", "1.5"},
                                  {"cx", Number(x + 4)}, {"cy", Number(y)},
                                  {"r", ring ? "4" : "3"}});
    };
}

std::function<std::string(double, double)> LegendLine(const CurveLook& look)
{
    return [look](double x, double y) {
        Attributes attributes = {{"class", "legend-key"}, {"stroke", look.colour},
                                 {"stroke-width", "1.5"}, {"x1", Number(x)}, {"y1", Number(y)},
                                 {"x2", Number(x + 24)}, {"y2", Number(y)}};
        if (*look.dashes)
            attributes.push_back({"stroke-dasharray", look.dashes});
        return Element("line", attributes);
    };
}

std::string DrawLegend(const TempoPlot& plot, const PlotData& data)
{
    Legend legend;
    legend.Entry(LegendDot(false), 8, "a tempo change; the tempo holds until the next one");
    for (const PlacedPoint& placed : data.points)
        if (!placed.note.empty())
            legend.Entry(LegendDot(true), 8,
                         "a tempo change on the " + placed.note + " (measure " +
                             std::to_string(placed.point.measure) + ", position " +
                             std::to_string(placed.point.position) + ")");
    if (plot.showBefore) {
        legend.Entry(LegendLine(BEFORE_LOOK), 24, "before");
        const bool nothingAfter = data.points.empty() && !data.held;
        legend.Entry(LegendLine(AFTER_LOOK), 24,
                     nothingAfter ? "after: no tempo change in these measures" : "after");
    }
    return legend.svg;
}

}  // namespace

std::string DrawTempoPlot(const std::vector<TempoPoint>& map, const TempoPlot& plot)
{
    Frame frame;
    frame.axis = MakeAxis(plot);
    const PlotData data = Place(map, plot, frame.axis, true);
    PlotData before;
    if (plot.showBefore)
        before = Place(plot.before, plot, frame.axis, false);
    frame.scale = ScaleFor(data, before);

    const std::string width = std::to_string(WIDTH);
    const std::string height = std::to_string(HEIGHT);
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + width +
                      "\" height=\"" + height + "\" viewBox=\"0 0 " + width + " " + height +
                      "\" font-family=\"sans-serif\" font-size=\"12\">\n";
    svg += Element("rect", {{"width", width}, {"height", height}, {"fill", "white"}});
    svg += Text(LEFT, TITLE_Y, plot.title, {{"font-size", "15"}, {"font-weight", "bold"}});
    svg += DrawLegend(plot, data);
    DrawRegion(frame, plot, &svg);
    DrawBpmGrid(frame, plot, &svg);
    DrawMeasureLines(frame, plot, &svg);
    if (plot.showBefore) {
        DrawCurve(frame, before, BEFORE_LOOK, &svg);
        DrawBeforeRecords(frame, before, &svg);
    }
    DrawCurve(frame, data, AFTER_LOOK, &svg);
    DrawRecords(frame, plot, data, &svg);
    svg += "</svg>\n";
    return svg;
}
