// The demo's options: each bad one is refused with a message that says what
// was wrong and names the valid forms, and nothing runs (exit status 2);
// each good one gives the region, tempi and actions it names.
#include "tests/windows/demo/demo_test_support.h"

#include "demo/demo_options.h"
#include "host/document/host_call_log.h"
#include "tests/support/selection_region.h"
#include "tempo/tempo_settings.h"

namespace {

// Runs tables of command lines through the demo's option parser and checks what comes back.
// BadRows feeds two tests: one calls ParseDemoOptions directly and checks both halves of its error
// text, the other runs the whole demo with RunDemoCaught and checks the exit status, both output
// streams and that the host saw no call. Further tests cover a refusal that depends on the score,
// and the help and version texts. The last two give valid command lines to the parser and compare
// the resulting fields, defaults included. In the table loops Joined labels the row that fails.
struct BadOptions {
    // The words after the program's name, one string each; a string may itself hold a space, as
    // "dotted quarter=60" does.
    std::vector<std::string> arguments;
    std::string what;   // in the message: what was wrong
    std::string forms;  // in the message, after "valid forms:"
};

// The local static is built on the first call and lives until the program ends, so the returned
// reference stays valid and both refusal tests loop over the same rows.
const std::vector<BadOptions>& BadRows()
{
    // Several rows sit just outside a limit. Measure 3 is in 3/4 and has 3072 ticks, so its last
    // position is 3071 and 3:3072 is refused; a 4/4 measure has 4096 ticks, so 4:4096 is refused.
    // The tempi 19 and 601 frame the range 20 to 600. "--from 5" alone fails because the default
    // region ends with measure 4, and 2:600 to 2:599 ends one tick before it starts.
    static const std::vector<BadOptions> rows = {
        {{"--bogus"}, "unknown option \"--bogus\"", "--from, --to, --start"},
        {{"extra"}, "unknown option \"extra\"", "--from, --to, --start"},
        {{"--from"}, "--from needs a value", "--from MEASURE or --from MEASURE:POSITION"},
        {{"--from", "0"}, "\"0\" is no measure of the bundled score, which has measures 1 to 6",
         "--from MEASURE:POSITION"},
        {{"--from", "7"}, "\"7\" is no measure", "--from MEASURE:POSITION"},
        {{"--from", "one"}, "\"one\" is no measure", "--from MEASURE:POSITION"},
        {{"--from", "2:-1"}, "\"-1\" is no position in measure 2 (4/4)",
         "--from MEASURE:POSITION"},
        {{"--from", "3:3072"}, "a position is a tick from 0 to 3071",
         "--from MEASURE:POSITION"},
        {{"--from", "2:end"}, "\"end\" is no position in measure 2", "--from MEASURE:POSITION"},
        {{"--to", "4:4096"}, "a position is a tick from 0 to 4095", "--to MEASURE:end"},
        {{"--to", "4:"}, "\"\" is no position in measure 4", "--to MEASURE:end"},
        {{"--to"}, "--to needs a value", "--to MEASURE:end"},
        {{"--start", "quarter"}, "\"quarter\" gives the beat but not =BPM", "dotted-NOTE=BPM"},
        {{"--stop", "dotted-half"}, "\"dotted-half\" gives the beat but not =BPM",
         "--stop NOTE=BPM"},
        // The next option is no value: the message names the one typed.
        {{"--start", "--stop", "half=70"},
         "--start needs a value, but the next argument is the option \"--stop\"",
         "--start NOTE=BPM"},
        {{"--from", "--to", "3"},
         "--from needs a value, but the next argument is the option \"--to\"",
         "--from MEASURE"},
        {{"--after", "--remove"},
         "--after needs a value, but the next argument is the option \"--remove\"",
         "--after none"},
        {{"--to=--quiet"}, "--to needs a value, but the next argument is the option \"--quiet\"",
         "--to MEASURE"},
        {{"--start", "crotchet=60"}, "names no beat note value",
         "NOTE one of 16th, 8th, quarter, half, whole"},
        {{"--stop", "dotted quarter=60"}, "names no beat note value", "--stop NOTE=BPM"},
        {{"--start", "quarter=19"}, "has no number of beats per minute from 20 to 600",
         "BPM a whole number from 20 to 600"},
        {{"--stop=half=601"}, "has no number of beats per minute from 20 to 600",
         "--stop NOTE=BPM"},
        {{"--stop", "half=7.5"}, "has no number of beats per minute", "--stop NOTE=BPM"},
        {{"--stop"}, "--stop needs a value", "--stop NOTE=BPM"},
        {{"--after", "later"}, "\"later\" is no after-action",
         "--after none, --after stop or --after start"},
        {{"--after"}, "--after needs a value", "--after none"},
        {{"--out"}, "--out needs a value", "--out FOLDER"},
        {{"--out="}, "the folder's name is empty", "--out FOLDER"},
        {{"--remove=yes"}, "--remove takes no value", "--remove"},
        {{"--quiet=yes"}, "--quiet takes no value", "--quiet"},
        {{"-q"}, "unknown option \"-q\"", "--quiet, --version, --help or -h"},
        {{"--from", "5"}, "the region starts after it ends", "the start comes first"},
        {{"--from", "2:600", "--to", "2:599"}, "the region starts after it ends",
         "the start comes first"},
        {{"--remove", "--stop", "half=80"}, "--stop cannot go with it",
         "--remove with --from and --to only"},
        {{"--remove", "--after", "none"}, "--after cannot go with it",
         "--remove with --from and --to only"},
        {{"--interactive", "--start", "half=80"}, "--start cannot go with it",
         "--interactive with --from, --to and --out only"},
        {{"--interactive", "--remove"}, "--remove cannot go with it",
         "--interactive with --from, --to and --out only"},
    };
    return rows;
}

// An empty list gives an empty string. The result is a label for failure messages, not something
// to parse back, since a space inside an argument looks the same as one between two arguments.
std::string Joined(const std::vector<std::string>& arguments)
{
    std::string text;
    for (const std::string& argument : arguments)
        text += (text.empty() ? "" : " ") + argument;
    return text;
}

TEST(DemoOptions, RefusesEachBadOptionNamingWhatIsWrongAndTheValidForms)
{
    for (const BadOptions& row : BadRows()) {
        SCOPED_TRACE(Joined(row.arguments));
        const ParsedOptions parsed = ParseDemoOptions(row.arguments);
        EXPECT_FALSE(parsed.ok);
        // This label splits the message in two. The text on what was wrong must stand before it,
        // so words that merely turn up in the list of forms do not satisfy that check.
        const size_t forms = parsed.error.find("valid forms: ");
        // Without the label the position is npos and the split below means nothing, hence an
        // assertion. It ends the whole test, so the rows after a failing one are not tried.
        ASSERT_NE(forms, std::string::npos) << parsed.error;
        EXPECT_NE(parsed.error.substr(0, forms).find(row.what), std::string::npos)
            << parsed.error;
        // The search starts at the label, so a form mentioned earlier in the message does not
        // count.
        EXPECT_NE(parsed.error.find(row.forms, forms), std::string::npos) << parsed.error;
    }
}

using DemoRefusal = DemoTest;

// The program's answer to bad options: the message on the error stream, a
// non-zero status, and no run: the module is not even loaded.
TEST_F(DemoRefusal, ExitsWithStatus2AndTheMessageBeforeAnythingRuns)
{
    for (const BadOptions& row : BadRows()) {
        SCOPED_TRACE(Joined(row.arguments));
        // The log outlives a single run, so it is emptied here; the check that it is empty at the
        // end of the pass then speaks for this row alone.
        ClearHostCallLog();
        const DemoOutcome outcome = RunDemoCaught(row.arguments);
        EXPECT_EQ(outcome.status, DEMO_BAD_OPTIONS);
        EXPECT_EQ(outcome.out, "");
        // Position 0 means that the message begins with the script's name, not just that it
        // contains it.
        EXPECT_EQ(outcome.err.find("scripts/demo: "), 0u) << outcome.err;
        EXPECT_NE(outcome.err.find(row.what), std::string::npos) << outcome.err;
        EXPECT_NE(outcome.err.find("valid forms: "), std::string::npos) << outcome.err;
        EXPECT_FALSE(outcome.result.ran);
        EXPECT_TRUE(HostCallLog().empty());
    }
}

// Remove needs tempo data in the region, or the dialog offers no button.
TEST_F(DemoRefusal, RefusesRemoveOverARegionWithoutTempoDataAndSaysWhereTheScoreHasSome)
{
    // The end has to be given: with "--from 2" alone the region would run to the end of measure 4
    // and take in the record at measure 3. The bundled records stand at the start of measures 1, 3
    // and 6, so measure 2 by itself holds none.
    const DemoOutcome outcome = RunDemoCaught({"--remove", "--from", "2", "--to", "2:end"});
    // The options are well formed and fail only against the score, yet the status is the same as
    // for a misspelt option.
    EXPECT_EQ(outcome.status, DEMO_BAD_OPTIONS);
    EXPECT_NE(outcome.err.find("holds no tempo data, so the dialog offers no Remove button"),
              std::string::npos)
        << outcome.err;
    EXPECT_NE(outcome.err.find("measure 1 position 0, measure 3 position 0, measure 6 position 0"),
              std::string::npos)
        << outcome.err;
    EXPECT_FALSE(outcome.result.ran);
}

TEST_F(DemoRefusal, HelpListsEveryOptionAndRunsNothing)
{
    const DemoOutcome outcome = RunDemoCaught({"--help"});
    EXPECT_EQ(outcome.status, DEMO_DONE);
    // Compared as a whole, so nothing may be printed before or after the usage text.
    EXPECT_EQ(outcome.out, DemoUsage());
    // The two spaces put in front look for the option's own entry in the list; a mention within a
    // sentence, after a single space, does not count.
    for (const char* option : {"--from", "--to", "--start", "--stop", "--after", "--remove",
                               "--interactive", "--keep-settings", "--out", "--quiet",
                               "--version", "-h, --help"})
        EXPECT_NE(outcome.out.find(std::string("  ") + option), std::string::npos) << option;
    // Every file that --out gets is named.
    for (const char* file : {"tempo-map.txt", "tempo-plot.svg", "dialog.png"})
        EXPECT_NE(outcome.out.find(file), std::string::npos) << file;
    EXPECT_FALSE(outcome.result.ran);
    EXPECT_EQ(RunDemoCaught({"-h"}).out, DemoUsage());
}

// --version names the version that the module's own menu command shows.
TEST_F(DemoRefusal, VersionIsTheModulesAndRunsNothing)
{
    const DemoOutcome version = RunDemoCaught({"--version"});
    EXPECT_EQ(version.status, DEMO_DONE);
    EXPECT_EQ(version.out, DemoVersion());
    EXPECT_NE(version.out.find(DEMO_PLUGIN_VERSION), std::string::npos);
    EXPECT_FALSE(version.result.ran);

    // The menu text is printed in the course of a run, so this part needs a complete one.
    // DEMO_PLUGIN_VERSION ties the two outputs together, since both must contain it.
    const DemoOutcome run = RunDemoCaught({});
    ASSERT_EQ(run.status, DEMO_DONE) << run.err;
    // The ampersand is part of the menu text, where Windows reads it as the mark of the shortcut
    // letter, so it is expected in the output as it stands.
    EXPECT_NE(run.out.find(std::string("menu text \"Ostrel &Tempo [v ") + DEMO_PLUGIN_VERSION +
                           "]...\""),
              std::string::npos)
        << run.out;
}

// One valid command line with the result expected from it. Fields for options that the row leaves
// out hold the defaults, so a row also checks that naming one option does not disturb the others.
struct GoodOptions {
    std::vector<std::string> arguments;
    SelectionRegion region;  // only the four fields the demo sets
    DemoTempo start;
    DemoTempo stop;
    int16_t afterAction;
    bool remove;
    bool interactive;
    // Empty when the row gives no --out.
    std::string outFolder;
};

TEST(DemoOptions, GivesTheRegionTempiAndActionsThatTheyName)
{
    // The default start and stop tempi, expected wherever a row has no --start or --stop.
    const DemoTempo q60{NOTE_QUARTER, false, 60};
    const DemoTempo q120{NOTE_QUARTER, false, 120};
    // The default region, from the first tick of measure 1 to the end of measure 4.
    const SelectionRegion standard = MakeSelectionRegion(1, 0, 4, END_OF_MEASURE);
    // A measure without a position means its first tick after --from but its end after --to, so
    // "--from 2 --to 5" gives 2:0 to the end of measure 5. The accepted limits are here too:
    // 3:3071 as the last position of the 3/4 measure, 6:0 to 6:0 as a region that starts and ends
    // on one tick, and the tempi 20 and 600. Values come both as a separate argument and after an
    // equals sign.
    const GoodOptions rows[] = {
        {{}, standard, q60, q120, AFTER_INSERT_STOP_TEMPO, false, false, ""},
        {{"--from", "2", "--to", "5"}, MakeSelectionRegion(2, 0, 5, END_OF_MEASURE), q60, q120,
         AFTER_INSERT_STOP_TEMPO, false, false, ""},
        {{"--from=2:512", "--to=5:2047"}, MakeSelectionRegion(2, 512, 5, 2047), q60, q120,
         AFTER_INSERT_STOP_TEMPO, false, false, ""},
        {{"--from", "3:3071", "--to", "3:end"}, MakeSelectionRegion(3, 3071, 3, END_OF_MEASURE), q60, q120,
         AFTER_INSERT_STOP_TEMPO, false, false, ""},
        {{"--from", "6", "--to", "6:0"}, MakeSelectionRegion(6, 0, 6, 0), q60, q120, AFTER_INSERT_STOP_TEMPO,
         false, false, ""},
        {{"--start", "dotted-8th=90", "--stop", "half=70"}, standard,
         {NOTE_8TH, true, 90}, {NOTE_HALF, false, 70}, AFTER_INSERT_STOP_TEMPO, false, false, ""},
        {{"--start=16th=20", "--stop=dotted-whole=600"}, standard, {NOTE_16TH, false, 20},
         {NOTE_WHOLE, true, 600}, AFTER_INSERT_STOP_TEMPO, false, false, ""},
        {{"--after", "none"}, standard, q60, q120, AFTER_NONE, false, false, ""},
        {{"--after=start"}, standard, q60, q120, AFTER_INSERT_START_TEMPO, false, false, ""},
        {{"--after", "stop"}, standard, q60, q120, AFTER_INSERT_STOP_TEMPO, false, false, ""},
        {{"--remove", "--from", "3"}, MakeSelectionRegion(3, 0, 4, END_OF_MEASURE), q60, q120,
         AFTER_INSERT_STOP_TEMPO, true, false, ""},
        {{"--interactive", "--to", "6:end", "--out", "Z:\\tmp\\demo"},
         MakeSelectionRegion(1, 0, 6, END_OF_MEASURE), q60, q120, AFTER_INSERT_STOP_TEMPO, false, true,
         "Z:\\tmp\\demo"},
    };
    for (const GoodOptions& row : rows) {
        SCOPED_TRACE(Joined(row.arguments));
        const ParsedOptions parsed = ParseDemoOptions(row.arguments);
        // A refused row has no result worth comparing, so the test stops here and shows the
        // parser's message.
        ASSERT_TRUE(parsed.ok) << parsed.error;
        const DemoOptions& options = parsed.options;
        EXPECT_EQ(options.region.startMeasure, row.region.startMeasure);
        EXPECT_EQ(options.region.startPosition, row.region.startPosition);
        EXPECT_EQ(options.region.endMeasure, row.region.endMeasure);
        EXPECT_EQ(options.region.endPosition, row.region.endPosition);
        EXPECT_EQ(options.start, row.start) << DescribeTempo(options.start);
        EXPECT_EQ(options.stop, row.stop) << DescribeTempo(options.stop);
        EXPECT_EQ(options.afterAction, row.afterAction);
        EXPECT_EQ(options.remove, row.remove);
        EXPECT_EQ(options.interactive, row.interactive);
        EXPECT_EQ(options.outFolder, row.outFolder);
        // No row names these three flags, so they must have stayed off.
        EXPECT_FALSE(options.help);
        EXPECT_FALSE(options.quiet);
        EXPECT_FALSE(options.keepSettings);
    }
}

TEST(DemoOptions, TakesTheFlagsThatChangeOnlyHowTheRunShowsAndStarts)
{
    struct Flags {
        std::vector<std::string> arguments;
        // The rows fill these by position. Four bools in another order would still compile, so a
        // change here must be made in the rows as well.
        bool quiet, keepSettings, version, help;
    };
    // The third row shows that --quiet and --keep-settings may stand beside --interactive, unlike
    // --start and --remove in BadRows.
    const Flags rows[] = {
        {{"--quiet"}, true, false, false, false},
        {{"--keep-settings", "--to", "5"}, false, true, false, false},
        {{"--interactive", "--keep-settings", "--quiet"}, true, true, false, false},
        {{"--version"}, false, false, true, false},
        {{"-h"}, false, false, false, true},
        {{"--help"}, false, false, false, true},
    };
    for (const Flags& row : rows) {
        SCOPED_TRACE(Joined(row.arguments));
        const ParsedOptions parsed = ParseDemoOptions(row.arguments);
        ASSERT_TRUE(parsed.ok) << parsed.error;
        EXPECT_EQ(parsed.options.quiet, row.quiet);
        EXPECT_EQ(parsed.options.keepSettings, row.keepSettings);
        EXPECT_EQ(parsed.options.version, row.version);
        EXPECT_EQ(parsed.options.help, row.help);
    }
}

}  // namespace
