// The settings record's defaults and the conversion of a beat into a host
// tempo value, checked against the published table of values.
#include <gtest/gtest.h>

#include <cstring>

#include "tempo/tempo_settings.h"

namespace {

struct ConversionCase {
    int16_t noteValue;
    int16_t bpm;
    int16_t modifier;
    int32_t expected;
};

// Every value of the table: each note value, plain and dotted, at 20, 100
// and 600, followed by the worked examples whose intermediates pass 32 bits.
const ConversionCase kConversionTable[] = {
    {NOTE_16TH, 20, MODIFIER_PLAIN, 5592},       {NOTE_16TH, 20, MODIFIER_DOTTED, 8388},
    {NOTE_16TH, 100, MODIFIER_PLAIN, 27962},     {NOTE_16TH, 100, MODIFIER_DOTTED, 41943},
    {NOTE_16TH, 600, MODIFIER_PLAIN, 167772},    {NOTE_16TH, 600, MODIFIER_DOTTED, 251658},
    {NOTE_8TH, 20, MODIFIER_PLAIN, 11184},       {NOTE_8TH, 20, MODIFIER_DOTTED, 16777},
    {NOTE_8TH, 100, MODIFIER_PLAIN, 55924},      {NOTE_8TH, 100, MODIFIER_DOTTED, 83886},
    {NOTE_8TH, 600, MODIFIER_PLAIN, 335544},     {NOTE_8TH, 600, MODIFIER_DOTTED, 503316},
    {NOTE_QUARTER, 20, MODIFIER_PLAIN, 22369},   {NOTE_QUARTER, 20, MODIFIER_DOTTED, 33554},
    {NOTE_QUARTER, 100, MODIFIER_PLAIN, 111848}, {NOTE_QUARTER, 100, MODIFIER_DOTTED, 167772},
    {NOTE_QUARTER, 600, MODIFIER_PLAIN, 671088}, {NOTE_QUARTER, 600, MODIFIER_DOTTED, 1006632},
    {NOTE_HALF, 20, MODIFIER_PLAIN, 44739},      {NOTE_HALF, 20, MODIFIER_DOTTED, 67108},
    {NOTE_HALF, 100, MODIFIER_PLAIN, 223696},    {NOTE_HALF, 100, MODIFIER_DOTTED, 335544},
    {NOTE_HALF, 600, MODIFIER_PLAIN, 1342177},   {NOTE_HALF, 600, MODIFIER_DOTTED, 2013265},
    {NOTE_WHOLE, 20, MODIFIER_PLAIN, 89478},     {NOTE_WHOLE, 20, MODIFIER_DOTTED, 134217},
    {NOTE_WHOLE, 100, MODIFIER_PLAIN, 447392},   {NOTE_WHOLE, 100, MODIFIER_DOTTED, 671088},
    {NOTE_WHOLE, 600, MODIFIER_PLAIN, 2684354},  {NOTE_WHOLE, 600, MODIFIER_DOTTED, 4026531},
    // Worked examples.
    {NOTE_QUARTER, 512, MODIFIER_PLAIN, 572662},
    {NOTE_WHOLE, 200, MODIFIER_PLAIN, 894784},
    {NOTE_HALF, 50, MODIFIER_PLAIN, 111848},
    {NOTE_8TH, 300, MODIFIER_PLAIN, 167772},
    {NOTE_QUARTER, 60, MODIFIER_PLAIN, 67108},
    {NOTE_QUARTER, 120, MODIFIER_PLAIN, 134217},
};

TEST(NoteTempoToHostTempo, MatchesTheTableOfValues)
{
    for (const ConversionCase& c : kConversionTable) {
        // The rows carry no names, so the trace is what tells which one failed; the loop goes on
        // to the rest.
        SCOPED_TRACE(testing::Message() << "note " << c.noteValue << " bpm " << c.bpm
                                        << " modifier " << c.modifier);
        EXPECT_EQ(NoteTempoToHostTempo(c.noteValue, c.bpm, c.modifier), c.expected);
    }
}

TEST(NoteTempoToHostTempo, EqualTicksPerMinuteGiveEqualValues)
{
    // Both sides come to 102400 ticks a minute: 1024 * 100 and 2048 * 50.
    EXPECT_EQ(NoteTempoToHostTempo(NOTE_QUARTER, 100, MODIFIER_PLAIN),
              NoteTempoToHostTempo(NOTE_HALF, 50, MODIFIER_PLAIN));
    // The dot counts before the tempo is applied: 1536 * 100 and 512 * 300 are both 153600 ticks,
    // so both give 167772.
    EXPECT_EQ(NoteTempoToHostTempo(NOTE_QUARTER, 100, MODIFIER_DOTTED),
              NoteTempoToHostTempo(NOTE_8TH, 300, MODIFIER_PLAIN));
    EXPECT_EQ(NoteTempoToHostTempo(NOTE_QUARTER, 120, MODIFIER_PLAIN),
              NoteTempoToHostTempo(NOTE_8TH, 240, MODIFIER_PLAIN));
}

// Inputs from outside the dialog's ranges: a stored record can hold anything.
TEST(NoteTempoToHostTempo, OutOfRangeInputsGiveDefinedValues)
{
    // The fraction is dropped toward zero for negative tempi as well: -100 gives -111848, where
    // rounding down would give -111849. The last two rows take bpm to both ends of 16 bits with
    // the longest dotted note; the results fit 32 bits, but the product before the division does
    // not.
    const struct {
        int16_t noteValue, bpm, modifier;
        int32_t expected;
    } cases[] = {
        {-1, 100, MODIFIER_PLAIN, 0},          // below the table: no tempo
        {5, 100, MODIFIER_PLAIN, 0},           // past the table: no tempo
        {-32768, 100, MODIFIER_DOTTED, 0},
        {32767, 600, MODIFIER_DOTTED, 0},
        {NOTE_QUARTER, 100, 1, 111848},        // any modifier but 2 is plain
        {NOTE_QUARTER, 100, -2, 111848},
        {NOTE_QUARTER, 0, MODIFIER_PLAIN, 0},  // bpm goes through the formula
        {NOTE_QUARTER, -100, MODIFIER_PLAIN, -111848},
        {NOTE_WHOLE, 32767, MODIFIER_DOTTED, 219895614},
        {NOTE_WHOLE, -32768, MODIFIER_DOTTED, -219902325},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "note " << c.noteValue << " bpm " << c.bpm
                                        << " modifier " << c.modifier);
        EXPECT_EQ(NoteTempoToHostTempo(c.noteValue, c.bpm, c.modifier), c.expected);
    }
}

TEST(InitTempoSettings, WritesEveryDefaultButRegionHasTempo)
{
    // The record read as 16-bit words in memory order, so moving, inserting or resizing a field
    // among the first 14 words fails here even if each default is still right.
    const int16_t expectedWords[14] = {2, 0, 100, 3, 2, 0, 100, 3, 1, 0, 0, 1, -32768, -32768};
    TempoSettings settings;
    std::memset(&settings, 0x5A, sizeof settings);  // marker: unwritten fields show
    // The one field the call must leave alone. It gets 1 instead of the marker, and the expected
    // words hold that 1; the next test starts from 0, so together they rule out a call that writes
    // either constant.
    settings.regionHasTempo = 1;

    // The call hands back the pointer it was given.
    EXPECT_EQ(InitTempoSettings(&settings), &settings);

    int16_t words[14];
    // Copying the bytes out lets the words be compared without reading the struct through a
    // pointer of another type.
    std::memcpy(words, &settings, sizeof words);
    for (int i = 0; i < 14; ++i)
        EXPECT_EQ(words[i], expectedWords[i]) << "word " << i;
}

TEST(InitTempoSettings, KeepsAZeroRegionHasTempoAndIgnoresNull)
{
    TempoSettings settings{};
    settings.regionHasTempo = 0;
    InitTempoSettings(&settings);
    EXPECT_EQ(settings.regionHasTempo, 0);
    // Null comes straight back, with nothing written through it.
    EXPECT_EQ(InitTempoSettings(nullptr), nullptr);
}

TEST(InitTempoSettings, DefaultTempiConvertToTheSameValue)
{
    // The start and stop defaults are separate fields, so this catches a change made to only one
    // of the pair.
    TempoSettings settings{};
    InitTempoSettings(&settings);
    const int32_t start = NoteTempoToHostTempo(settings.startNoteValue, settings.startTempo,
                                               settings.startModifier);
    const int32_t stop = NoteTempoToHostTempo(settings.stopNoteValue, settings.stopTempo,
                                              settings.stopModifier);
    // Pinning the value first matters: two note values outside the table would both convert to 0
    // and still compare equal.
    EXPECT_EQ(start, 111848);
    EXPECT_EQ(stop, start);
}

}  // namespace
