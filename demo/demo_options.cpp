/*
 * Turns the demo's command line into a ParsedOptions, which holds either the options or an error
 * text with the valid forms. ParseDemoOptions splits each argument into name and value, and
 * ApplyOption passes the value to the parser for its kind, which writes into the ParseState. The
 * first wrong option ends the parsing; what concerns several options at once is left to
 * CheckTogether, after the last argument. Options not given keep the defaults that DemoOptions'
 * constructor sets. The remaining functions put options, tempi and regions into words for the
 * usage text and the demo's output.
 */
#include "demo/demo_options.h"

#include <cstdlib>
#include <cstring>

#include "demo/bundled_score.h"
#include "tempo/tempo_settings.h"

namespace {

const char DOTTED_PREFIX[] = "dotted-";

// The forms of each option, as the usage and the error messages show them.
const char FROM_FORMS[] = "--from MEASURE or --from MEASURE:POSITION";
const char TO_FORMS[] = "--to MEASURE (to its end), --to MEASURE:end or --to MEASURE:POSITION";
// "16th, 8th, quarter, half" and `lastJoin` "whole", from the table.
std::string NoteNames(const char* lastJoin)
{
    std::string names;
    for (int v = 0; v < NOTE_VALUE_COUNT; ++v) {
        // The join goes in front of every name but the first, so nothing trails after the last
        // one.
        if (v > 0)
            names += v + 1 == NOTE_VALUE_COUNT ? lastJoin : ", ";
        names += NOTE_VALUES[v].name;
    }
    return names;
}

// The note list runs on into ", BPM", so its last join is a plain comma too. The limits 20 and 600
// are written out here, in ParseTempo's message and in DemoUsage, while ParseTempo compares with
// TEMPO_MIN_BPM and TEMPO_MAX_BPM; a change of those constants needs all three texts changed.
std::string TempoForms()
{
    return "NOTE=BPM or dotted-NOTE=BPM, NOTE one of " + NoteNames(", ") +
           ", BPM a whole number from 20 to 600 (quarter=60, dotted-8th=90)";
}
const char AFTER_FORMS[] = "--after none, --after stop or --after start";
const char OUT_FORMS[] = "--out FOLDER";

// Accepts decimal digits alone, and leaves *value untouched when it refuses. Leading zeros are
// allowed but count towards the length: "007" is 7.
bool ParseWholeNumber(const std::string& text, long* value)
{
    // Nine digits reach at most 999999999, which fits a 32-bit long, so strtol cannot overflow.
    if (text.empty() || text.size() > 9)
        return false;
    // strtol by itself would skip leading blanks, take a sign and stop quietly at the first other
    // character, reading "12x" as 12.
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    *value = std::strtol(text.c_str(), nullptr, 10);
    return true;
}

std::string MeasureRange()
{
    return std::to_string(BUNDLED_FIRST_MEASURE) + " to " + std::to_string(BUNDLED_LAST_MEASURE);
}

// A measure of the bundled score; `error` says why not.
bool ParseMeasure(const std::string& text, std::int16_t* measure, std::string* error)
{
    long value = 0;
    // The range is checked on the long, before the cast to 16 bits: 65537 cast first would wrap to
    // 1 and pass as a measure.
    if (!ParseWholeNumber(text, &value) || value < BUNDLED_FIRST_MEASURE ||
        value > BUNDLED_LAST_MEASURE) {
        *error = "\"" + text + "\" is no measure of the bundled score, which has measures " +
                 MeasureRange();
        return false;
    }
    *measure = static_cast<std::int16_t>(value);
    return true;
}

// A tick inside `measure`: 0 up to its duration - 1.
bool ParsePosition(const std::string& text, std::int16_t measure, std::int32_t* position,
                   std::string* error)
{
    const std::int32_t duration = BundledMeasureDuration(measure);
    long value = 0;
    // No lower limit is needed, since ParseWholeNumber takes no minus sign. In measure 3 the last
    // position accepted is 3071; 3072 would already be the next measure's first tick. `measure`
    // must have passed ParseMeasure: outside the score the duration is 0 and every position would
    // be refused.
    if (!ParseWholeNumber(text, &value) || value >= duration) {
        *error = "\"" + text + "\" is no position in measure " + std::to_string(measure) + " (" +
                 BundledMeter(measure) + "): a position is a tick from 0 to " +
                 std::to_string(duration - 1) + ", a quarter being 1024 ticks";
        return false;
    }
    *position = static_cast<std::int32_t>(value);
    return true;
}

// Reads one end of the region. Without a position, "3" means tick 0 of measure 3 as a start and
// END_OF_MEASURE as an end; "3:512" means tick 512 for either.
bool ParseRegionEnd(const std::string& text, bool isStart, std::int16_t* measure,
                    std::int32_t* position, std::string* error)
{
    const size_t colon = text.find(':');
    // Without a colon, find gives npos and substr takes the whole text. The measure is read first
    // because the positions allowed depend on it.
    if (!ParseMeasure(text.substr(0, colon), measure, error))
        return false;
    if (colon == std::string::npos) {
        *position = isStart ? 0 : END_OF_MEASURE;
        return true;
    }
    const std::string where = text.substr(colon + 1);
    // "end" is taken for the region's end alone. After --from it goes on to ParsePosition, which
    // refuses it as no number, as it does the empty text of "3:".
    if (!isStart && where == "end") {
        *position = END_OF_MEASURE;
        return true;
    }
    return ParsePosition(where, *measure, position, error);
}

// Takes the text apart from the left: "dotted-8th=90" sets dotted, leaves "8th=90", finds "8th" in
// NOTE_VALUES and reads 90. The note value stored is the index into that table. `tempo` may be
// partly written when this fails, so a caller must drop it then.
bool ParseTempo(const std::string& text, DemoTempo* tempo, std::string* error)
{
    std::string rest = text;
    // A text shorter than the prefix simply compares unequal, so the empty text is no special
    // case.
    tempo->dotted = rest.compare(0, std::strlen(DOTTED_PREFIX), DOTTED_PREFIX) == 0;
    if (tempo->dotted)
        rest = rest.substr(std::strlen(DOTTED_PREFIX));
    const size_t equals = rest.find('=');
    const std::string note = rest.substr(0, equals);
    int noteValue = -1;
    for (int v = 0; v < NOTE_VALUE_COUNT; ++v)
        if (note == NOTE_VALUES[v].name)
            noteValue = v;
    // A known note without "=" gets a message of its own, as "quarter" is half right. Past this
    // test and the next one, "=" is certain to be there, which the substr at equals + 1 below
    // relies on.
    if (equals == std::string::npos && noteValue >= 0) {
        *error = "\"" + text + "\" gives the beat but not =BPM, its beats per minute";
        return false;
    }
    if (noteValue < 0) {
        *error = "\"" + text + "\" names no beat note value";
        return false;
    }
    long bpm = 0;
    if (!ParseWholeNumber(rest.substr(equals + 1), &bpm) || bpm < TEMPO_MIN_BPM ||
        bpm > TEMPO_MAX_BPM) {
        *error = "\"" + text + "\" has no number of beats per minute from 20 to 600";
        return false;
    }
    tempo->noteValue = static_cast<std::int16_t>(noteValue);
    tempo->bpm = static_cast<std::int16_t>(bpm);
    return true;
}

bool ParseAfterAction(const std::string& text, std::int16_t* afterAction, std::string* error)
{
    // The place in this list is the value stored, so the names must stay in the order of the
    // after-action constants, with one for each value below AFTER_ACTION_COUNT.
    static const char* const names[] = {"none", "stop", "start"};
    for (std::int16_t a = 0; a < AFTER_ACTION_COUNT; ++a)
        if (text == names[a]) {
            *afterAction = a;
            return true;
        }
    *error = "\"" + text + "\" is no after-action";
    return false;
}

// Positions count only when both ends lie in the same measure: 2:512 to 2:100 is refused, 2:512 to
// 3:100 is not. Equal ends pass.
bool StartsAfterEnd(const SelectionRegion& region)
{
    if (region.startMeasure != region.endMeasure)
        return region.startMeasure > region.endMeasure;
    // END_OF_MEASURE is a marker and no tick, so it is ruled out before the two positions are
    // compared.
    return region.endPosition != END_OF_MEASURE && region.startPosition > region.endPosition;
}

// Makes the result for a refused command line. The options read so far are not carried over, and
// the text has no line end after it.
ParsedOptions Refuse(const std::string& what, const std::string& forms)
{
    ParsedOptions parsed;
    parsed.error = what + "\n  valid forms: " + forms + "\n  (--help lists every option)";
    return parsed;
}

}  // namespace

// Compares the tempi as they were entered, not their speed: dotted quarter = 60 and quarter = 90
// run equally fast but are unequal here.
bool DemoTempo::operator==(const DemoTempo& other) const
{
    return noteValue == other.noteValue && dotted == other.dotted && bpm == other.bpm;
}

// The default region covers measures 1 to 4, so it takes in the 3/4 measure: 3 x 4096 + 3072 =
// 15360 ticks. DemoUsage states these defaults by hand and must follow any change here.
DemoOptions::DemoOptions()
{
    region.startMeasure = 1;
    region.startPosition = 0;
    region.endMeasure = 4;
    region.endPosition = END_OF_MEASURE;
    start = {NOTE_QUARTER, false, 60};
    stop = {NOTE_QUARTER, false, 120};
    afterAction = AFTER_INSERT_STOP_TEMPO;
}

namespace {

// The tempo options given, which --remove and --interactive do not take.
struct ParseState {
    DemoOptions options;
    std::string tempoOption;  // the last of --start, --stop, --after; empty: none
};

// Decides whether ParseDemoOptions takes the next argument as a value. A name added here also
// needs its branch in ApplyOption and its forms in FormsOf.
bool TakesValue(const std::string& name)
{
    return name == "--from" || name == "--to" || name == "--start" || name == "--stop" ||
           name == "--after" || name == "--out";
}

std::string FormsOf(const std::string& name)
{
    if (name == "--from")
        return FROM_FORMS;
    if (name == "--to")
        return TO_FORMS;
    if (name == "--after")
        return AFTER_FORMS;
    if (name == "--out")
        return OUT_FORMS;
    // Both tempo options share one description, headed by the name the user typed.
    if (name == "--start" || name == "--stop")
        return name + " " + TempoForms();
    return name;
}

// One option with its value; false with `*error` set when it is wrong.
bool ApplyOption(const std::string& name, const std::string& value, ParseState* state,
                 std::string* error)
{
    DemoOptions& options = state->options;
    std::string why;
    bool ok = true;
    // Flags arrive with an empty value, which does not match "--", so they pass on to their
    // branches below.
    if (value.compare(0, 2, "--") == 0) {
        // Options given after this one are no value of it: "--start --stop
        // half=70" misses the start tempo.
        ok = false;
        why = "needs a value, but the next argument is the option \"" + value + "\"";
    } else if (name == "--from") {
        ok = ParseRegionEnd(value, true, &options.region.startMeasure,
                            &options.region.startPosition, &why);
    } else if (name == "--to") {
        ok = ParseRegionEnd(value, false, &options.region.endMeasure,
                            &options.region.endPosition, &why);
    } else if (name == "--start" || name == "--stop") {
        ok = ParseTempo(value, name == "--start" ? &options.start : &options.stop, &why);
        // Noted apart from the tempo itself, because "--start quarter=60" equals the default and
        // would leave no trace for CheckTogether to find.
        state->tempoOption = name;
    } else if (name == "--after") {
        ok = ParseAfterAction(value, &options.afterAction, &why);
        state->tempoOption = name;
    } else if (name == "--out") {
        ok = !value.empty();
        // Set whether or not the name is empty; `why` is read only when ok is false.
        why = "the folder's name is empty";
        options.outFolder = value;
    } else if (name == "--remove") {
        options.remove = true;
    } else if (name == "--interactive") {
        options.interactive = true;
    } else if (name == "--keep-settings") {
        options.keepSettings = true;
    } else if (name == "--quiet") {
        options.quiet = true;
    } else if (name == "--version") {
        options.version = true;
    } else if (name == "--help" || name == "-h") {
        options.help = true;
    }
    // A reason starting with "needs" continues the sentence ("--start needs a value, ..."); the
    // others follow a colon ("--from: "9" is no measure ...").
    if (!ok)
        *error = name + (why.compare(0, 5, "needs") == 0 ? " " : ": ") + why;
    return ok;
}

// Each flag here must have its branch in ApplyOption; without one it would be accepted and do
// nothing.
const char* const FLAGS[] = {"--remove", "--interactive", "--keep-settings", "--quiet",
                             "--version", "--help", "-h"};

bool IsKnown(const std::string& name)
{
    if (TakesValue(name))
        return true;
    for (const char* flag : FLAGS)
        if (name == flag)
            return true;
    return false;
}

// What the options cannot do together; empty when they can.
ParsedOptions CheckTogether(const ParseState& state)
{
    const DemoOptions& options = state.options;
    // Checked after all the options are read, since one end alone proves nothing: in "--from 5
    // --to 6" the region runs from 5 to the default 4 until --to is applied. "--from 5" by itself
    // is refused for that reason.
    if (StartsAfterEnd(options.region))
        return Refuse("the region starts after it ends: " + DescribeRegion(options.region),
                      std::string(FROM_FORMS) + "; " + TO_FORMS + "; the start comes first");
    if (options.remove && !state.tempoOption.empty())
        return Refuse("--remove deletes the region's tempo data and enters no tempi; " +
                          state.tempoOption + " cannot go with it",
                      "--remove with --from and --to only");
    // --remove together with a tempo option has already been refused above, so just one of the two
    // is set here, and the message names that one.
    if (options.interactive && (!state.tempoOption.empty() || options.remove))
        return Refuse("--interactive leaves the dialog to you; " +
                          (options.remove ? std::string("--remove") : state.tempoOption) +
                          " cannot go with it",
                      "--interactive with --from, --to and --out only");
    ParsedOptions parsed;
    parsed.ok = true;
    parsed.options = options;
    return parsed;
}

}  // namespace

// Each argument is --name, --name=value or --name followed by its value.
ParsedOptions ParseDemoOptions(const std::vector<std::string>& arguments)
{
    // Starts from the defaults and is overwritten option by option, so when an option is repeated
    // the later one wins.
    ParseState state;
    for (size_t i = 0; i < arguments.size(); ++i) {
        std::string name = arguments[i];
        std::string value;
        // The first "=" divides name and value, so "--start=quarter=60" gives "--start" and
        // "quarter=60".
        const size_t equals = name.find('=');
        const bool joined = name.compare(0, 2, "--") == 0 && equals != std::string::npos;
        if (joined) {
            value = name.substr(equals + 1);
            name = name.substr(0, equals);
        }
        if (!IsKnown(name))
            return Refuse("unknown option \"" + arguments[i] + "\"",
                          "--from, --to, --start, --stop, --after, --remove, --interactive, "
                          "--keep-settings, --out, --quiet, --version, --help or -h");
        // "--quiet=1" is refused, and so is "--quiet=", because `joined` tells of the "=" and not
        // of a value after it.
        if (!TakesValue(name) && joined)
            return Refuse(name + " takes no value", name);
        if (TakesValue(name) && !joined) {
            // Concerns a missing argument alone. "--out=" is joined with an empty value and is
            // refused later, by ApplyOption.
            if (i + 1 == arguments.size())
                return Refuse(name + " needs a value", FormsOf(name));
            // Moving i on keeps the loop from reading the value as an option in its turn.
            value = arguments[++i];
        }
        std::string error;
        // Ends at the first error, so a wrong option is reported even when --help came before it.
        if (!ApplyOption(name, value, &state, &error))
            return Refuse(error, FormsOf(name));
    }
    return CheckTogether(state);
}

// The note names come from the table through NoteNames; the defaults, limits and score details are
// plain text to be kept in step by hand.
std::string DemoUsage()
{
    return std::string(
               "usage: scripts/demo [options]\n"
               "\n"
               "Runs the Ostrel Tempo plug-in in the emulated host on the bundled score\n"
               "(measures 1 to 6, measure 3 in 3/4). A scripted user selects the region,\n"
               "enters the tempi in the plug-in's dialog and presses OK; the score's tempo\n"
               "map is then printed as a table and drawn as a plot. Every run starts from\n"
               "the bundled score as it is shipped.\n"
               "\n"
               "  --from MEASURE[:POSITION]   region start (default 1:0)\n"
               "  --to MEASURE[:POSITION|:end]\n"
               "                              region end, its last tick or the end of the\n"
               "                              measure (default 4:end); a position is a tick,\n"
               "                              a quarter being 1024 ticks\n"
               "  --start [dotted-]NOTE=BPM   start tempo (default quarter=60)\n"
               "  --stop [dotted-]NOTE=BPM    stop tempo (default quarter=120)\n"
               "                              NOTE: " + NoteNames(" or ") + ";\n"
               "                              BPM: 20 to 600\n"
               "  --after none|stop|start     what is written directly after the region:\n"
               "                              nothing more, the stop tempo (default) or the\n"
               "                              start tempo\n"
               "  --remove                    press Remove (and confirm) in place of OK\n"
               "  --interactive               you work the dialog yourself (needs a display)\n"
               "  --keep-settings             start from the settings that the last run\n"
               "                              stored; without it every run starts from the\n"
               "                              plug-in's default settings\n"
               "  --out FOLDER                where the table (tempo-map.txt), the plot\n"
               "                              (tempo-plot.svg) and the picture of the dialog\n"
               "                              (dialog.png) go (default out/demo); they are\n"
               "                              replaced only when the run succeeds\n"
               "  --quiet                     leave out the trace of the host's calls and\n"
               "                              the progress lines\n"
               "  --version                   the plug-in's version\n"
               "  -h, --help                  this text\n"
               "\n"
               "Exit status: 0 done, 1 the run did not do what was asked (the plug-in\n"
               "refused OK, say), 2 a bad option or a folder that cannot be written.\n");
}

std::string BeatName(std::int16_t noteValue, bool dotted)
{
    // An index outside NOTE_VALUES gives "?" and does not reach the table.
    const char* note = noteValue >= 0 && noteValue < NOTE_VALUE_COUNT ? NOTE_VALUES[noteValue].name : "?";
    return std::string(dotted ? "dotted " : "") + note;
}

// Written for reading, as "dotted 8th = 90"; ParseTempo would not take this form back, since it
// wants "dotted-8th=90".
std::string DescribeTempo(const DemoTempo& tempo)
{
    return BeatName(tempo.noteValue, tempo.dotted) + " = " + std::to_string(tempo.bpm);
}

const char* AfterActionName(std::int16_t afterAction)
{
    return afterAction >= 0 && afterAction < AFTER_ACTION_COUNT ? AFTER_ACTION_NAMES[afterAction]
                                                                 : "?";
}

// The default region reads "from measure 1, position 0 to the end of measure 4". CheckTogether
// uses this for its error too, so it must also cope with a region that starts after its end.
std::string DescribeRegion(const SelectionRegion& region)
{
    std::string text = "from measure " + std::to_string(region.startMeasure) + ", position " +
                       std::to_string(region.startPosition) + " to ";
    // The marker is put into words, as its number would mean nothing as a position.
    if (region.endPosition == END_OF_MEASURE)
        return text + "the end of measure " + std::to_string(region.endMeasure);
    return text + "measure " + std::to_string(region.endMeasure) + ", position " +
           std::to_string(region.endPosition);
}

std::string DemoVersion()
{
    return std::string("scripts/demo: Ostrel Tempo ") + DEMO_PLUGIN_VERSION + "\n";
}
