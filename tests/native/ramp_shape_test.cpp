// The ramp's curved shapes: every shape over worked ramps against the
// double-precision model of its definition, the fixed-point logarithm and
// power it is built on, and the straight line, which stays the plug-in's
// ramp call for call.
#include <cmath>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "tempo/fixed_log2.h"
#include "tempo/fraction_root.h"
#include "tempo/ramp_curve.h"
#include "tempo/tempo_ramp.h"
#include "tests/support/ramp_examples.h"
#include "tests/support/rule_model.h"
#include "tests/support/shape_model.h"

namespace {

const Tempo kQuarter60{NOTE_QUARTER, 60, MODIFIER_PLAIN};
const Tempo kQuarter120{NOTE_QUARTER, 120, MODIFIER_PLAIN};
const Tempo kQuarter50{NOTE_QUARTER, 50, MODIFIER_PLAIN};
const Tempo kDottedQuarter40{NOTE_QUARTER, 40, MODIFIER_DOTTED};
const Tempo kEighth200{NOTE_8TH, 200, MODIFIER_PLAIN};
const Tempo kSixteenth20{NOTE_16TH, 20, MODIFIER_PLAIN};
const Tempo kDottedWhole600{NOTE_WHOLE, 600, MODIFIER_DOTTED};
const Tempo kQuarter100{NOTE_QUARTER, 100, MODIFIER_PLAIN};
const Tempo kQuarter101{NOTE_QUARTER, 101, MODIFIER_PLAIN};
const Tempo kNoTempo{7, 120, MODIFIER_PLAIN};  // a note value past the table: 0
const Tempo kNegative{NOTE_QUARTER, -120, MODIFIER_PLAIN};

std::vector<int16_t> CurvedShapes()
{
    std::vector<int16_t> shapes;
    for (int16_t shape = RAMP_LINEAR + 1; shape < RAMP_SHAPE_COUNT; ++shape)
        shapes.push_back(shape);
    return shapes;
}

struct WorkedRamp {
    const char* name;
    Tempo start;
    Tempo stop;
    SelectionRegion region;
    int16_t afterAction;
    int16_t shortMeasure;  // a measure of 3072 ticks, or 0
};

const WorkedRamp kWorkedRamps[] = {
    {"accelerando over four measures", kQuarter60, kQuarter120, MakeSelectionRegion(1, 0, 4, END_OF_MEASURE), AFTER_INSERT_STOP_TEMPO, 0},
    {"final ritardando over eight measures", kQuarter120, kQuarter50, MakeSelectionRegion(1, 0, 8, END_OF_MEASURE), AFTER_NONE, 0},
    {"partial measures and a 3/4 measure", kDottedQuarter40, kEighth200, MakeSelectionRegion(2, 1024, 5, 2048), AFTER_INSERT_START_TEMPO, 3},
    {"the widest ratio, rising", kSixteenth20, kDottedWhole600, MakeSelectionRegion(1, 0, 3, END_OF_MEASURE), AFTER_INSERT_STOP_TEMPO, 0},
    {"the widest ratio, falling", kDottedWhole600, kSixteenth20, MakeSelectionRegion(1, 0, 3, END_OF_MEASURE), AFTER_INSERT_STOP_TEMPO, 0},
    {"a long ramp of one bpm", kQuarter100, kQuarter101, MakeSelectionRegion(1, 0, 400, END_OF_MEASURE), AFTER_INSERT_STOP_TEMPO, 0},
    {"start and stop the same", kQuarter60, kQuarter60, MakeSelectionRegion(1, 0, 2, END_OF_MEASURE), AFTER_INSERT_STOP_TEMPO, 0},
    {"one grid step", kQuarter60, kQuarter120, MakeSelectionRegion(1, 0, 1, 256), AFTER_INSERT_STOP_TEMPO, 0},
    {"no tempo at the start: the straight line", kNoTempo, kQuarter120, MakeSelectionRegion(1, 0, 2, END_OF_MEASURE), AFTER_INSERT_STOP_TEMPO, 0},
    {"a negative stop: the straight line", kQuarter60, kNegative, MakeSelectionRegion(1, 0, 2, END_OF_MEASURE), AFTER_NONE, 0},
};

using RampShapeTest = EngineTest;

// Every shape over every worked ramp: the grid, the spacing between every
// two records, the final record and the removal as the rules give them, and
// every value within a host tempo unit of the shape's model, never stepping
// back. The first record carries the start value on the region's first tick.
TEST_F(RampShapeTest, FollowsTheModelOfEachShapeOverTheWorkedRamps)
{
    for (const WorkedRamp& ramp : kWorkedRamps) {
        for (int16_t shape : CurvedShapes()) {
            SCOPED_TRACE(std::string(ramp.name) + ", " + RAMP_SHAPE_NAMES[shape]);
            document().Reset();
            if (ramp.shortMeasure != 0)
                document().SetMeasureDuration(ramp.shortMeasure, 3072);
            ClearHostCallLog();
            const TempoSettings settings = MakeRampSettings(ramp.start, ramp.stop, ramp.afterAction);

            BuildShapedTempoRamp(&settings, &ramp.region, shape);

            const model::RampCheck check =
                model::CheckRampCalls(settings, ramp.region, HostCallLog(), shape);
            for (const std::string& problem : check.problems)
                ADD_FAILURE() << problem;
            ASSERT_FALSE(check.records.empty());
            const int16_t startMeasure = ramp.region.startMeasure;  // the region is packed
            const int64_t startPosition = ramp.region.startPosition;
            EXPECT_EQ(check.records.front().measure, startMeasure);
            EXPECT_EQ(check.records.front().position, startPosition);
            EXPECT_EQ(check.records.front().value, model::ValuesOf(settings).startValue);
        }
    }
}

// The shapes bend as they are named: halfway through a rising ramp, ease in
// lies below the straight line and ease out above it; ease in and out
// crosses it there; the exponential and the runner's curves lie below.
TEST_F(RampShapeTest, EachShapeBendsItsOwnWay)
{
    const int32_t a = 67108;   // quarter = 60
    const int32_t b = 134217;  // quarter = 120
    const int32_t length = 16384;
    const int32_t line = a + (b - a) / 2;
    const struct {
        int16_t shape;
        int comparedWithLine;  // the sign of value - line at the middle
    } rows[] = {
        {RAMP_EXPONENTIAL, -1}, {RAMP_EASE_IN, -1}, {RAMP_EASE_OUT, 1},
        {RAMP_EASE_IN_OUT, 0},  {RAMP_RUNNER_2, 1}, {RAMP_RUNNER_3, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(RAMP_SHAPE_NAMES[row.shape]);
        RampCurve curve;
        BeginRampCurve(&curve, row.shape, a, b, length);
        const int32_t middle = RampCurveValue(&curve, length / 2);
        const int sign = middle > line + 1 ? 1 : (middle < line - 1 ? -1 : 0);
        EXPECT_EQ(sign, row.comparedWithLine) << middle << " against " << line;
        EXPECT_EQ(RampCurveValue(&curve, 0), a);
        EXPECT_EQ(RampCurveValue(&curve, -5), a);
        EXPECT_EQ(RampCurveValue(&curve, length), b);
        EXPECT_EQ(RampCurveValue(&curve, int64_t{1} << 40), b);
    }
}

// The value at every grid point of a long ramp, held to the model, for
// every shape and both directions, and never against the direction even
// before the walk's hold.
TEST_F(RampShapeTest, EveryPointOfALongRampLiesWithinAUnitOfTheModel)
{
    const int32_t length = 32767 * 4096;
    const int32_t ends[][2] = {{5592, 4026531}, {4026531, 5592}, {67108, 67174}, {134217, 61516}};
    for (int16_t shape : CurvedShapes()) {
        for (const auto& end : ends) {
            SCOPED_TRACE(std::string(RAMP_SHAPE_NAMES[shape]) + " from " + std::to_string(end[0]) +
                         " to " + std::to_string(end[1]));
            RampCurve curve;
            BeginRampCurve(&curve, shape, end[0], end[1], length);
            int32_t last = end[0];
            int failures = 0;
            for (int64_t position = 0; position <= length && failures < 3; position += 256 * 97) {
                const int32_t value = RampCurveValue(&curve, position);
                const double expected = model::ShapeValueAt(shape, end[0], end[1], position, length);
                if (std::fabs(value - expected) > 1 ||
                    (end[1] > end[0] ? value < last : value > last)) {
                    ADD_FAILURE() << "at " << position << ": " << value << ", the model "
                                  << expected << ", the last " << last;
                    ++failures;
                }
                last = value;
            }
        }
    }
}

// The logarithm and the power against the C library's, over their ranges:
// each table entry and the series between them.
TEST(FixedLog2Test, AgreesWithTheLibraryWithinItsPrecision)
{
    for (uint64_t value = 1; value < (uint64_t{1} << 62); value = value * 3 / 2 + 7) {
        const double exact = std::log2(static_cast<double>(value));
        EXPECT_NEAR(static_cast<double>(Log2Fixed(value)) / LOG2_ONE, exact, 0x1p-28) << value;
    }
    for (uint64_t m = uint64_t{1} << 40; m < uint64_t{1} << 41; m += (uint64_t{1} << 40) / 1000 + 12345)
        EXPECT_NEAR(static_cast<double>(Log2Fixed(m)) / LOG2_ONE, std::log2(static_cast<double>(m)),
                    0x1p-28)
            << m;
    EXPECT_EQ(Log2Fixed(1), 0);
    EXPECT_EQ(Log2Fixed(uint64_t{1} << 40), 40 * LOG2_ONE);

    for (int64_t exponent = -30 * LOG2_ONE; exponent <= 10 * LOG2_ONE; exponent += LOG2_ONE / 777 * 31) {
        const double power = std::exp2(static_cast<double>(exponent) / LOG2_ONE);
        const double scaled = 100000.0 * power;
        EXPECT_NEAR(ScaleByExp2(100000, exponent), scaled, 0.5 + scaled * 0x1p-28) << exponent;
        if (exponent <= 0) {
            EXPECT_NEAR(static_cast<double>(Exp2Fraction(exponent)) / FRACTION_ONE, power,
                        power * 0x1p-29 + 0x1p-62)
                << exponent;
        }
    }
    EXPECT_EQ(ScaleByExp2(12345, 0), 12345);
    EXPECT_EQ(ScaleByExp2(12345, 3 * LOG2_ONE), 98760);
    EXPECT_EQ(ScaleByExp2(1 << 30, 2 * LOG2_ONE), INT32_MAX);
    EXPECT_EQ(ScaleByExp2(12345, -64 * LOG2_ONE), 0);
    EXPECT_EQ(Exp2Fraction(0), FRACTION_ONE);
    EXPECT_EQ(Exp2Fraction(-LOG2_ONE), FRACTION_ONE / 2);
    EXPECT_EQ(Exp2Fraction(-70 * LOG2_ONE), 0u);
}

// The runner's root against the C library's, for both roots, over fractions
// from 1 down to the smallest that two tempi of the dialog's range give
// (1/720 cubed) and on to the bottom of the Q62 range.
TEST(FractionRootTest, AgreesWithTheLibraryWithinItsPrecision)
{
    for (int16_t q : {2, 3}) {
        SCOPED_TRACE("q = " + std::to_string(q));
        FractionRoot root;
        BeginFractionRoot(&root, q);
        const int32_t base = 4026531;  // a dotted whole at 600
        for (uint64_t z = FRACTION_ONE; z > 0; z = z / 7 * 5 + z % 7 / 3) {
            const double exact = base * std::pow(static_cast<double>(z) / FRACTION_ONE, 1.0 / q);
            EXPECT_NEAR(ScaleByFractionRoot(&root, base, z), exact, 0.5 + exact * 0x1p-27) << z;
        }
        EXPECT_EQ(ScaleByFractionRoot(&root, base, FRACTION_ONE), base);
        EXPECT_EQ(ScaleByFractionRoot(&root, base, FRACTION_ONE / (q == 2 ? 4 : 8)), (base + 1) / 2);
        EXPECT_EQ(ScaleByFractionRoot(&root, 0, FRACTION_ONE / 3), 0);
        EXPECT_EQ(ScaleByFractionRoot(&root, base, 0), ScaleByFractionRoot(&root, base, 1));
    }
}

// The straight line, and any number that names no shape, is the plug-in's
// ramp call for call, over every worked example of the plug-in's table.
TEST_F(RampShapeTest, TheStraightLineIsThePluginsRampCallForCall)
{
    for (const RampExample& example : RampExamples()) {
        for (int16_t shape : {int16_t{RAMP_LINEAR}, int16_t{-1}, RAMP_SHAPE_COUNT, int16_t{32767}}) {
            SCOPED_TRACE(std::string(example.name) + ", shape " + std::to_string(shape));
            const TempoSettings settings = SettingsOf(example.request);
            std::vector<std::string> logs[2];
            for (int run = 0; run < 2; ++run) {
                document().Reset();
                for (const auto& [measure, duration] : example.durations)
                    document().SetMeasureDuration(measure, duration);
                ClearHostCallLog();
                if (run == 0)
                    BuildTempoRamp(&settings, &example.region);
                else
                    BuildShapedTempoRamp(&settings, &example.region, shape);
                for (const HostCall& call : HostCallLog())
                    logs[run].push_back(DescribeHostCall(call) + " " +
                                        std::to_string(call.record.position) + " " +
                                        std::to_string(call.record.tempoValue));
            }
            EXPECT_EQ(logs[0], logs[1]);
        }
    }
}

}  // namespace
