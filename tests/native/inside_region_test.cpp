// Whether a record lies inside the region: only the start and the end
// measure cut by position, and both bounds are inclusive.
#include "engine_fixture.h"
#include "tempo/region_tempo.h"

namespace {

struct InsideCase {
    int16_t measure;
    int32_t position;
    // Exactly 1 for inside and 0 for outside: another nonzero answer would fail the comparison.
    int16_t expected;
};

TEST(IsInsideRegion, BothBoundsAreInclusiveAndMiddleMeasuresTakeEverything)
{
    const SelectionRegion region = MakeSelectionRegion(2, 300, 4, 2047);
    // The start measure has only a lower bound, so {2, INT32_MAX} is inside; the end measure has
    // only an upper one, so {4, INT32_MIN} is inside too. Neither bound cuts measure 3, which
    // takes even negative positions.
    const InsideCase cases[] = {
        {2, 299, 0},       {2, 300, 1},       {2, INT32_MAX, 1}, {2, INT32_MIN, 0},
        {3, INT32_MIN, 1}, {3, -1, 1},        {3, 0, 1},         {3, 999999, 1},
        {3, INT32_MAX, 1}, {4, INT32_MIN, 1}, {4, 2047, 1},      {4, 2048, 0},
        {4, INT32_MAX, 0},
    };
    for (const InsideCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "measure " << c.measure << " position " << c.position);
        EXPECT_EQ(IsInsideRegion(c.measure, &c.position, &region), c.expected);
    }
}

TEST(IsInsideRegion, AOneMeasureRegionTakesItsStartToItsEnd)
{
    const SelectionRegion region = MakeSelectionRegion(5, 100, 5, 200);
    // Both bounds meet in one measure here: 99 fails the start and 201 the end, so testing the
    // start alone would let 201 in.
    const InsideCase cases[] = {{5, 99, 0}, {5, 100, 1}, {5, 200, 1}, {5, 201, 0}};
    for (const InsideCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "position " << c.position);
        EXPECT_EQ(IsInsideRegion(c.measure, &c.position, &region), c.expected);
    }
}

TEST(IsInsideRegion, ARegionToTheEndOfItsMeasureTakesEveryLaterPosition)
{
    // END_OF_MEASURE lifts the upper bound only; the start bound still turns away -1 in measure 1.
    const SelectionRegion region = MakeSelectionRegion(1, 0, 32767, END_OF_MEASURE);
    const int32_t last = INT32_MAX;
    const int32_t beforeStart = -1;
    EXPECT_EQ(IsInsideRegion(32767, &last, &region), 1);
    EXPECT_EQ(IsInsideRegion(1, &beforeStart, &region), 0);
}

}  // namespace
