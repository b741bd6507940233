// The in-memory document keeps the rules that the engine relies on, checks
// the interface on every call, logs what it saw, and misbehaves on request.
#include <cstring>

#include "engine_fixture.h"
#include "tempo/tempo_record.h"

namespace {

using ScoreDocumentTest = EngineTest;

// The size variable of the loads below; the document never writes it.
uint32_t kSize = TEMPO_RECORD_SIZE;

// Returns the raw answer, high bits included, so callers either mask the low half or rely on no
// high bits being set. The key and size are fresh locals in each call, so nothing carries over
// from one load to the next.
int32_t Load(int16_t measure, int16_t incidence, TempoChangeRecord* buffer)
{
    RecordKey key{measure, incidence};
    uint32_t size = TEMPO_RECORD_SIZE;
    return HostLoadRecord(TEMPO_RECORD_TAG, &key, buffer, &size, HOST_INTERFACE_VERSION);
}

// Builds a new appending key on each call, because the host writes the new incidence into the key
// it is given. keyOut receives that key after the call, whatever the result, so a test should
// check the result before it trusts the incidence.
int32_t Create(int16_t measure, int32_t position, RecordKey* keyOut = nullptr)
{
    RecordKey key{measure, INCIDENCE_APPEND};
    const TempoChangeRecord record{position, 111848, TEMPO_RECORD_SCALE, 0};
    const int32_t result = HostSaveNewRecord(TEMPO_RECORD_TAG, &key, &record,
                                             TEMPO_RECORD_SIZE, HOST_INTERFACE_VERSION);
    if (keyOut)
        *keyOut = key;
    return result;
}

// Passes the incidence on unchecked, so tests can ask for -1 or for one past the end and see the
// document's own refusal.
int32_t Delete(int16_t measure, int16_t incidence)
{
    RecordKey key{measure, incidence};
    return HostDeleteRecord(TEMPO_RECORD_TAG, &key, HOST_INTERFACE_VERSION);
}

// Reads the document directly instead of loading through the host, so it adds nothing to the call
// log. The creation test depends on this: it calls Positions and then expects the last log entry
// to be its creation. The result is in incidence order, not sorted by position.
std::vector<int32_t> Positions(int16_t measure)
{
    std::vector<int32_t> positions;
    for (const TempoChangeRecord& record : CurrentDocument().TempoRecords(measure))
        positions.push_back(record.position);
    return positions;
}

TEST_F(ScoreDocumentTest, LoadsAnswerAtGaplessIncidencesAndCopyTheWholeRecord)
{
    document().AddTempoRecord(3, TempoChangeRecord{256, 67108, 1000, 0});
    document().AddTempoRecord(3, TempoChangeRecord{-5, 5592, 7, 9});

    TempoChangeRecord buffer;
    std::memset(&buffer, 0xCD, sizeof buffer);  // a byte left unwritten shows
    // Only the low 16 bits say whether the record was found, hence the mask.
    EXPECT_NE(Load(3, 1, &buffer) & 0xFFFF, 0);
    // Every field differs from the 0xCD fill, and the last one is nonzero, so the byte comparison
    // also catches a copy that stops before the end of the record.
    const TempoChangeRecord expected{-5, 5592, 7, 9};
    EXPECT_EQ(std::memcmp(&buffer, &expected, sizeof buffer), 0);

    EXPECT_NE(Load(3, 0, nullptr), 0) << "a null buffer only asks whether it exists";
    EXPECT_EQ(Load(3, 2, nullptr), 0) << "the first missing incidence ends the records";
    // -1 is the incidence that asks a creation to append; in a load it names no record.
    EXPECT_EQ(Load(3, -1, nullptr), 0);
    EXPECT_EQ(Load(4, 0, nullptr), 0);
    // The lowest 16-bit measure is a valid key and must simply be answered as empty.
    EXPECT_EQ(Load(-32768, 0, nullptr), 0);
}

TEST_F(ScoreDocumentTest, DeletionKeepsTheLowerIncidencesAndMovesTheHigherDown)
{
    for (int32_t position : {0, 256, 512, 768})
        document().AddTempoRecord(1, position);
    // Removing 256 at incidence 1 moves 512 from 2 to 1 and 768 from 3 to 2. Code that deletes
    // while walking upwards must therefore try the same incidence again after a successful
    // deletion, or it skips a record.
    EXPECT_EQ(Delete(1, 1), 1);
    EXPECT_EQ(Positions(1), (std::vector<int32_t>{0, 512, 768}));
    EXPECT_EQ(Delete(1, 3), 0) << "nothing at incidence 3 any more";
    EXPECT_EQ(Delete(1, -1), 0);
    EXPECT_EQ(Positions(1), (std::vector<int32_t>{0, 512, 768}));
}

TEST_F(ScoreDocumentTest, CreationAppendsAndGivesTheNewIncidenceBack)
{
    RecordKey key{};
    EXPECT_EQ(Create(-7, 100, &key), 1);
    EXPECT_EQ(key.incidence, 0);
    // The lower position comes second on purpose: 50 gets incidence 1 behind 100, so incidence
    // order says nothing about position order.
    EXPECT_EQ(Create(-7, 50, &key), 1);
    EXPECT_EQ(key.incidence, 1);
    EXPECT_EQ(Positions(-7), (std::vector<int32_t>{100, 50})) << "appended, not sorted";

    // The log keeps the key as the caller passed it, before the answer.
    const HostCall& last = HostCallLog().back();
    EXPECT_EQ(last.key.measure, -7);
    EXPECT_EQ(last.key.incidence, INCIDENCE_APPEND);
    EXPECT_TRUE(last.hasRecord);
    EXPECT_EQ(last.record.position, 50);
}

TEST_F(ScoreDocumentTest, DurationsDefaultToFourFourAndReadTheMeasureFromTheLowHalf)
{
    document().SetMeasureDuration(1, 3072);
    document().SetMeasureDuration(-1, 1024);
    EXPECT_EQ(HostGetMeasureDuration(0, 1, HOST_INTERFACE_VERSION), 3072);
    // The measure is the signed low half of the 32-bit argument: 0x00050001 gives 1, and
    // 0x0000FFFF on the next line gives -1, whose duration was set to 1024.
    EXPECT_EQ(HostGetMeasureDuration(0, 0x00050001, HOST_INTERFACE_VERSION), 3072);
    EXPECT_EQ(HostGetMeasureDuration(0, 0x0000FFFF, HOST_INTERFACE_VERSION), 1024);
    EXPECT_EQ(HostGetMeasureDuration(0, 2, HOST_INTERFACE_VERSION), DEFAULT_MEASURE_DURATION);
    EXPECT_EQ(HostCallLog().back().measure, 2);
    // The log holds both the decoded measure and the raw argument slot, which is unsigned.
    EXPECT_EQ(HostCallLog().back().arguments[1], 2u);
}

// Each operation refuses a call that breaks the interface, answers 0, notes
// the violation and still logs the call.
TEST_F(ScoreDocumentTest, CallsThatBreakTheInterfaceFailAndAreCounted)
{
    // With this record present, the load and delete rows below would succeed if their arguments
    // were in order, so their 0 comes from the broken argument and not from a missing record.
    document().AddTempoRecord(1, 0);

    // Each row breaks one rule and keeps the other arguments valid, so exactly one violation is
    // expected. The lambdas capture nothing, which lets them convert to plain function pointers;
    // that is why they build their own keys and take the size from the file-level kSize.
    const struct {
        const char* what;
        int32_t (*call)();
    } cases[] = {
        {"load, wrong version", [] {
             RecordKey k{1, 0};
             return HostLoadRecord(TEMPO_RECORD_TAG, &k, nullptr, &kSize, 0x05000004);
         }},
        {"load, wrong tag", [] {
             RecordKey k{1, 0};
             return HostLoadRecord(0x43417446, &k, nullptr, &kSize, HOST_INTERFACE_VERSION);
         }},
        {"load, no key", [] {
             // The call must be logged even though there is no key to copy into the entry.
             return HostLoadRecord(TEMPO_RECORD_TAG, nullptr, nullptr, &kSize,
                                   HOST_INTERFACE_VERSION);
         }},
        {"load, no size", [] {
             RecordKey k{1, 0};
             return HostLoadRecord(TEMPO_RECORD_TAG, &k, nullptr, nullptr,
                                   HOST_INTERFACE_VERSION);
         }},
        {"load, size 8", [] {
             RecordKey k{1, 0};
             uint32_t eight = 8;
             return HostLoadRecord(TEMPO_RECORD_TAG, &k, nullptr, &eight,
                                   HOST_INTERFACE_VERSION);
         }},
        {"create, wrong version", [] {
             RecordKey k{1, INCIDENCE_APPEND};
             TempoChangeRecord r{0, 1, 1000, 0};
             return HostSaveNewRecord(TEMPO_RECORD_TAG, &k, &r, TEMPO_RECORD_SIZE, 0);
         }},
        {"create, wrong tag", [] {
             RecordKey k{1, INCIDENCE_APPEND};
             TempoChangeRecord r{0, 1, 1000, 0};
             return HostSaveNewRecord(0, &k, &r, TEMPO_RECORD_SIZE, HOST_INTERFACE_VERSION);
         }},
        {"create, size 8", [] {
             RecordKey k{1, INCIDENCE_APPEND};
             TempoChangeRecord r{0, 1, 1000, 0};
             return HostSaveNewRecord(TEMPO_RECORD_TAG, &k, &r, 8, HOST_INTERFACE_VERSION);
         }},
        {"create, incidence 0", [] {
             // A creation must ask to append; naming a concrete incidence is refused.
             RecordKey k{1, 0};
             TempoChangeRecord r{0, 1, 1000, 0};
             return HostSaveNewRecord(TEMPO_RECORD_TAG, &k, &r, TEMPO_RECORD_SIZE,
                                      HOST_INTERFACE_VERSION);
         }},
        {"create, no record", [] {
             RecordKey k{1, INCIDENCE_APPEND};
             return HostSaveNewRecord(TEMPO_RECORD_TAG, &k, nullptr, TEMPO_RECORD_SIZE,
                                      HOST_INTERFACE_VERSION);
         }},
        {"delete, wrong version", [] {
             RecordKey k{1, 0};
             return HostDeleteRecord(TEMPO_RECORD_TAG, &k, HOST_INTERFACE_VERSION + 1);
         }},
        {"delete, wrong tag", [] {
             RecordKey k{1, 0};
             return HostDeleteRecord(TEMPO_RECORD_TAG + 1, &k, HOST_INTERFACE_VERSION);
         }},
        {"duration, wrong version", [] { return HostGetMeasureDuration(0, 1, 5); }},
        {"duration, first argument 1", [] {
             return HostGetMeasureDuration(1, 1, HOST_INTERFACE_VERSION);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Both lists are emptied before each row, so the counts of 1 below belong to that row
        // alone.
        ClearHostCallLog();
        ClearInterfaceViolations();
        EXPECT_EQ(c.call(), 0);
        EXPECT_EQ(InterfaceViolations().size(), 1u);
        EXPECT_EQ(HostCallLog().size(), 1u);
    }
    // The loop clears at the start of a row, so the last row's violation is still listed here.
    ClearInterfaceViolations();
    EXPECT_EQ(Positions(1), (std::vector<int32_t>{0})) << "no failed call changed the document";
}

TEST_F(ScoreDocumentTest, TheLogKeepsEveryArgumentSlotAndWhatTheCallSaw)
{
    document().AddTempoRecord(2, TempoChangeRecord{300, 5592, 1000, 0});
    RecordKey key{2, 0};
    uint32_t size = TEMPO_RECORD_SIZE;
    TempoChangeRecord buffer{};
    HostLoadRecord(TEMPO_RECORD_TAG, &key, &buffer, &size, HOST_INTERFACE_VERSION);

    ASSERT_EQ(HostCallLog().size(), 1u);
    const HostCall& call = HostCallLog()[0];
    EXPECT_EQ(call.ordinal, HOST_ORDINAL_LOAD_RECORD);
    ASSERT_EQ(call.argumentCount, 5);
    EXPECT_EQ(call.arguments[0], TEMPO_RECORD_TAG);
    // Pointer arguments are logged as the addresses passed, so they can be compared with the
    // caller's variables while those are still alive.
    EXPECT_EQ(call.arguments[1], HostArgument(&key));
    EXPECT_EQ(call.arguments[2], HostArgument(&buffer));
    EXPECT_EQ(call.arguments[3], HostArgument(&size));
    EXPECT_EQ(call.arguments[4], HOST_INTERFACE_VERSION);
    EXPECT_FALSE(call.bufferNull);
    EXPECT_EQ(call.size, TEMPO_RECORD_SIZE);
    EXPECT_TRUE(call.hasRecord);
    EXPECT_EQ(call.record.position, 300);
    EXPECT_EQ(call.result, 1);
    EXPECT_EQ(DescribeHostCall(call), "load (2, 0) -> 1");
}

// The dialog operations of the emulated host log through the same function.
TEST_F(ScoreDocumentTest, OtherOperationsAppendToTheSameLog)
{
    HostGetMeasureDuration(0, 1, HOST_INTERFACE_VERSION);
    // The number of values in the braces becomes argumentCount, here 5, and arguments[3] is the
    // 100. The result is not part of them and is set separately before logging.
    HostCall dialogCall = MakeHostCall(HOST_ORDINAL_SET_DIALOG_ITEM_VALUE,
                                       {0x1234, 111, HOST_VALUE_NUMBER, 100,
                                        HOST_INTERFACE_VERSION});
    dialogCall.result = 1;
    LogHostCall(dialogCall);

    ASSERT_EQ(HostCallLog().size(), 2u);
    EXPECT_EQ(HostCallLog()[1].ordinal, HOST_ORDINAL_SET_DIALOG_ITEM_VALUE);
    EXPECT_EQ(HostCallLog()[1].argumentCount, 5);
    EXPECT_EQ(HostCallLog()[1].arguments[3], 100u);
    EXPECT_EQ(CountHostCalls(HOST_ORDINAL_SET_DIALOG_ITEM_VALUE), 1u);
    EXPECT_EQ(CountHostCalls(HOST_ORDINAL_GET_MEASURE_DURATION), 1u);
    // A wrong version yields false and notes one violation, which is cleared again below.
    EXPECT_FALSE(CheckHostVersion(0, "HostEndDialog"));
    EXPECT_EQ(InterfaceViolations().size(), 1u);
    ClearInterfaceViolations();
}

TEST_F(ScoreDocumentTest, FailingLoadsFailOnlyAtTheirKeyAndKind)
{
    for (int32_t position : {0, 256, 512})
        document().AddTempoRecord(1, position);
    // The third member picks the kind of load: false fails the key with or without a buffer, true
    // fails it only when a buffer is passed. So (1, 1) fails both ways, (1, 2) still answers that
    // it exists, and (1, 0) is untouched.
    document().faults.failingLoads = {{1, 1, false}, {1, 2, true}};
    TempoChangeRecord buffer{};
    EXPECT_NE(Load(1, 0, &buffer), 0);
    EXPECT_EQ(Load(1, 1, nullptr), 0);
    EXPECT_EQ(Load(1, 1, &buffer), 0);
    EXPECT_NE(Load(1, 2, nullptr), 0) << "fails only when the contents are asked for";
    EXPECT_EQ(Load(1, 2, &buffer), 0);
}

TEST_F(ScoreDocumentTest, DeletionsAndCreationsCanBeRefused)
{
    document().AddTempoRecord(1, 0);
    // A refused deletion answers 0 and leaves the record loadable, so code that repeats a deletion
    // until the load fails would not finish under this fault.
    document().faults.deletionsDoNothing = true;
    document().faults.creationsRefused = true;
    EXPECT_EQ(Delete(1, 0), 0);
    EXPECT_EQ(Create(1, 256), 0);
    EXPECT_EQ(Positions(1), (std::vector<int32_t>{0}));
}

TEST_F(ScoreDocumentTest, LoadAnswersCanCarryHighBits)
{
    document().AddTempoRecord(1, 0);
    document().faults.loadAnswerHighBits = 0x7FFF0000;
    // The fault bits are combined with the normal answer of 1. Without a record the whole value is
    // still nonzero, so a caller that tests all 32 bits would take it as found.
    EXPECT_EQ(Load(1, 0, nullptr), 0x7FFF0001);
    EXPECT_EQ(Load(1, 1, nullptr), 0x7FFF0000) << "not found: low half 0";
}

TEST_F(ScoreDocumentTest, DurationsCanChangeFromOneQueryToTheNext)
{
    document().SetMeasureDuration(1, 3072);
    int queries = 0;
    // The hook gets the stored duration and its return value becomes the answer: 3072 for the
    // first query, 0 from the second on. It holds a reference to the local counter, so it must not
    // be called once this test has returned.
    document().faults.durationOf = [&queries](int16_t, int32_t stored) {
        return ++queries == 1 ? stored : 0;
    };
    EXPECT_EQ(HostGetMeasureDuration(0, 1, HOST_INTERFACE_VERSION), 3072);
    EXPECT_EQ(HostGetMeasureDuration(0, 1, HOST_INTERFACE_VERSION), 0);
    // Reading the document directly bypasses the hook.
    EXPECT_EQ(document().MeasureDuration(1), 3072) << "the stored duration stays";
}

TEST_F(ScoreDocumentTest, ResetForgetsRecordsDurationsAndFaults)
{
    // Records and durations are checked at both ends of the 16-bit measure range, where a reset
    // that walks the measures could stop one short.
    document().AddTempoRecord(-32768, 0);
    document().AddTempoRecord(32767, 0);
    document().SetAllMeasureDurations(1024);
    document().faults.creationsRefused = true;
    document().faults.failingLoads = {{0, 0, false}};
    document().faults.durationOf = [](int16_t, int32_t) { return 1; };

    document().Reset();

    EXPECT_EQ(document().TempoRecordCount(), 0u);
    EXPECT_TRUE(document().AllTempoRecords().empty());
    EXPECT_EQ(document().MeasureDuration(-32768), DEFAULT_MEASURE_DURATION);
    EXPECT_EQ(document().MeasureDuration(32767), DEFAULT_MEASURE_DURATION);
    EXPECT_FALSE(document().faults.creationsRefused);
    EXPECT_TRUE(document().faults.failingLoads.empty());
    // An empty function means that queries answer with the stored duration.
    EXPECT_FALSE(document().faults.durationOf);
}

TEST_F(ScoreDocumentTest, AllRecordsReadBackByMeasureThenIncidence)
{
    // Measure 5 gets its records with others added in between. Incidences count per measure, so
    // they are still 0 and 1, and the signed order puts -3 before 0.
    document().AddTempoRecord(5, 10);
    document().AddTempoRecord(-3, 20);
    document().AddTempoRecord(5, 30);
    document().AddTempoRecord(0, 40);
    const std::vector<PlacedTempoRecord> all = document().AllTempoRecords();
    ASSERT_EQ(all.size(), 4u);
    // The three arrays are read by column: the last entry is measure 5, incidence 1, position 30.
    const int16_t measures[] = {-3, 0, 5, 5};
    const int16_t incidences[] = {0, 0, 0, 1};
    const int32_t positions[] = {20, 40, 10, 30};
    for (size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i].measure, measures[i]) << i;
        EXPECT_EQ(all[i].incidence, incidences[i]) << i;
        EXPECT_EQ(all[i].record.position, positions[i]) << i;
    }
    EXPECT_EQ(document().TempoRecordCount(), 4u);
}

}  // namespace
