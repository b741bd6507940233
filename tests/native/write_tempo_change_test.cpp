// One tempo-change record, created through the host with an appending key.
#include "engine_fixture.h"
#include "tempo/region_tempo.h"

namespace {

using WriteTempoChangeTest = EngineTest;

TEST_F(WriteTempoChangeTest, CreatesTheRecordWithAnAppendingKey)
{
    EXPECT_EQ(WriteTempoChange(-2, 2048, 134217), 1);

    ASSERT_EQ(HostCallLog().size(), 1u);
    const HostCall& call = HostCallLog()[0];
    EXPECT_EQ(call.ordinal, HOST_ORDINAL_SAVE_NEW_RECORD);
    EXPECT_EQ(call.arguments[0], TEMPO_RECORD_TAG);
    EXPECT_EQ(call.arguments[3], TEMPO_RECORD_SIZE);
    EXPECT_EQ(call.arguments[4], HOST_INTERFACE_VERSION);
    EXPECT_EQ(call.key.measure, -2);
    EXPECT_EQ(call.key.incidence, INCIDENCE_APPEND);

    ASSERT_EQ(document().TempoRecords(-2).size(), 1u);
    const TempoChangeRecord& record = document().TempoRecords(-2)[0];
    EXPECT_EQ(record.position, 2048);
    EXPECT_EQ(record.tempoValue, 134217);
    EXPECT_EQ(record.scale, 1000);
    EXPECT_EQ(record.reserved, 0);
}

// The document gives the new incidence back through the key; a writer that
// kept its key would ask for incidence 0 the second time, and be refused.
TEST_F(WriteTempoChangeTest, EveryRecordOfAMeasureAsksToAppend)
{
    EXPECT_EQ(WriteTempoChange(1, 0, 67108), 1);
    EXPECT_EQ(WriteTempoChange(1, 256, 69205), 1);
    EXPECT_EQ(document().TempoRecords(1).size(), 2u);
}

TEST_F(WriteTempoChangeTest, PassesARefusalBack)
{
    document().faults.creationsRefused = true;
    EXPECT_EQ(WriteTempoChange(1, 0, 67108), 0);
    EXPECT_EQ(document().TempoRecordCount(), 0u);
}

}  // namespace
