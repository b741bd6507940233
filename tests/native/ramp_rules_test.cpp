// The ramp's spacing and interpolation rules at their boundaries, and with
// the largest values that reach them.
#include <gtest/gtest.h>

#include <cstdint>

#include "tempo/ramp_rules.h"
#include "tests/support/rule_model.h"

namespace {

constexpr int64_t kTwoTo32 = int64_t{1} << 32;
constexpr int64_t kTwoTo46 = int64_t{1} << 46;

struct SpacingCase {
    int64_t distance;
    int32_t lastValue;
    bool expected;
    const char* why;
};

const SpacingCase kSpacingCases[] = {
    {256, 80004, true, "256 x 80004 = 20,481,024: every grid point"},
    {256, 80003, false, "20,480,768 truncates to 20000, not more"},
    {1, 20481024, true, "the product itself decides"},
    {1, 20481023, false, "one below"},
    {1, 20480000, false, "20000 x 1024 is not enough"},
    {512, 40002, true, "every second grid point"},
    {512, 40001, false, ""},
    {3584, 5592, false, "a 16th at 20: 14 steps are too few"},
    {3840, 5592, true, "15 steps pass"},
    {0, INT32_MAX, false, "no distance"},
    {INT32_MAX, 0, false, "no tempo"},
    {-256, 80004, false, "a negative product truncates toward zero"},
    {-256, -80004, true, "a positive product of two negatives"},
    {kTwoTo32 - 1, 1, true, "the largest distance multiplied exactly"},
    {kTwoTo32 - 1, INT32_MIN, false, ""},
    {kTwoTo32, 1, true, "past the exact range, the sign decides"},
    {kTwoTo32, -1, false, ""},
    {-kTwoTo32, -1, true, ""},
    {kTwoTo46, INT32_MAX, true, "the product would pass 64 bits"},
    {-kTwoTo46, INT32_MAX, false, ""},
    {-kTwoTo46, INT32_MIN, true, ""},
    {kTwoTo46, 0, false, ""},
};

TEST(IsSpacingPassed, NeedsAProductOfAtLeast20481024)
{
    for (const SpacingCase& c : kSpacingCases) {
        SCOPED_TRACE(testing::Message() << c.distance << " x " << c.lastValue << ": " << c.why);
        EXPECT_EQ(IsSpacingPassed(c.distance, c.lastValue), c.expected);
    }
}

// The model of the rules decides the same rows without forming the product
// at all, so that it holds exactly at any distance with no 128-bit integers.
TEST(ModelSpacingPassed, DecidesEveryRowAsTheRuleDoes)
{
    for (const SpacingCase& c : kSpacingCases) {
        SCOPED_TRACE(testing::Message() << c.distance << " x " << c.lastValue << ": " << c.why);
        EXPECT_EQ(model::SpacingPassed(c.distance, c.lastValue), c.expected);
    }
}

// valueSpan 67109 over 400,000 ticks, where each form gives another value.
TEST(InterpolateTempoValue, ChangesFormAfter15000And200000)
{
    const int32_t start = 67108;
    const int32_t stop = 134217;
    const int32_t length = 400000;
    const struct {
        int64_t rampPosition;
        int32_t offset;
    } cases[] = {
        {0, 0},
        {15000, 2516},    // 67109 x 15000 / 400000
        {15001, 2500},    // (671 x 15001 / 400000) x 100
        {200000, 33500},  // (671 x 200000 / 400000) x 100
        {200001, 33000},  // (67 x 200001 / 400000) x 1000
        {400000, 67000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "at " << c.rampPosition);
        EXPECT_EQ(InterpolateTempoValue(start, stop, c.rampPosition, length), start + c.offset);
    }
}

// Every division truncates toward zero, so a ritardando computes the mirror
// image of the matching accelerando at every position. A division that
// rounded down would break it at most of them.
TEST(InterpolateTempoValue, ARitardandoMirrorsTheAccelerando)
{
    const int32_t low = 67108;
    const int32_t high = 134217;
    for (int32_t length : {4997, 16384, 250000, 3000000}) {
        for (int64_t position = 0; position <= length; position += 37) {
            const int32_t up = InterpolateTempoValue(low, high, position, length);
            const int32_t down = InterpolateTempoValue(high, low, position, length);
            ASSERT_EQ(down, low + high - up) << "length " << length << " at " << position;
        }
    }
}

TEST(InterpolateTempoValue, StaysBetweenStartAndStopWhateverThePosition)
{
    const struct {
        const char* name;
        int32_t start;
        int32_t stop;
        int64_t rampPosition;
        int32_t regionLength;
        int32_t expected;
    } cases[] = {
        {"past the length: the value at the end", 67108, 134217, 20000, 16384, 134208},
        {"far past the length", 67108, 134217, kTwoTo46, 16384, 134208},
        {"before the start", 67108, 134217, -kTwoTo46, 16384, 67108},
        {"length 0: the start value", 67108, 134217, 256, 0, 67108},
        {"negative length: the start value", 67108, 134217, 256, -4096, 67108},
        {"widest span at the largest length", INT32_MIN, INT32_MAX, INT32_MAX, INT32_MAX,
         INT32_MIN + 4294967000},
        {"widest fall at the largest length", INT32_MAX, INT32_MIN, INT32_MAX - 1, INT32_MAX,
         INT32_MAX - 4294966000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(InterpolateTempoValue(c.start, c.stop, c.rampPosition, c.regionLength),
                  c.expected);
    }
}

}  // namespace
