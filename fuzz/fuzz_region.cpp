// Fuzzes the region operations the dialog and the shell call on their own:
// MeasureRegionLength, ScanRegionForTempoData and RemoveRegionTempoData, over
// any region, any durations (changing from one query to the next), records
// anywhere, bulks of records in one measure, and a host that fails loads,
// answers them with high bits set and keeps deleted records.
//
// Each run measures the region twice (the second time after the durations
// changed), scans, removes and scans again. Beyond what the sanitizers catch,
// each operation must make only the calls its rules name, end within the
// bound the input gives, and answer and leave the document as the rules say
// with the host's faults in force.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_input.h"
#include "shell/module_settings.h"
#include "tempo/region_tempo.h"
#include "tests/support/rule_model.h"

namespace {

FuzzDocument& Document()
{
    static FuzzDocument document;
    return document;
}

std::vector<std::string> CheckLength(const SelectionRegion& region, std::int32_t length)
{
    std::vector<std::int32_t> answers;
    const std::vector<std::int16_t> walk = model::WalkMeasures(region);
    const std::vector<HostCall>& log = HostCallLog();
    if (log.size() != walk.size())
        return {"the length made " + std::to_string(log.size()) + " calls over " +
                std::to_string(walk.size()) + " measures"};
    for (std::size_t i = 0; i < walk.size(); ++i) {
        if (log[i].ordinal != HOST_ORDINAL_GET_MEASURE_DURATION || log[i].measure != walk[i])
            return {"the length's call " + std::to_string(i) + " is " + DescribeHostCall(log[i])};
        answers.push_back(log[i].result);
    }
    const std::int32_t expected = model::In32Bits(model::ExactRegionLength(region, answers));
    if (length != expected)
        return {"length " + std::to_string(length) + ", expected " + std::to_string(expected)};
    return {};
}

std::vector<std::string> CheckScan(const SelectionRegion& region, const model::MeasureRecords& records)
{
    const model::ScanOutcome scan = model::Scan(records, region, CurrentDocument().faults);
    std::vector<std::string> problems;
    if (moduleSettings.regionHasTempo != (scan.found ? 1 : 0))
        problems.push_back("regionHasTempo " + std::to_string(moduleSettings.regionHasTempo) +
                           ", expected " + std::to_string(scan.found ? 1 : 0));
    if (HostCallLog().size() != scan.loads || CountHostCalls(HOST_ORDINAL_LOAD_RECORD) != scan.loads)
        problems.push_back("the scan made " + std::to_string(HostCallLog().size()) +
                           " calls, expected " + std::to_string(scan.loads) + " loads");
    const model::MeasureRecords now = model::Snapshot(CurrentDocument());
    if (!model::SameDocument(now, records))
        problems.push_back("the scan changed the document");
    return problems;
}

std::vector<std::string> CheckRemoval(const SelectionRegion& region, const model::MeasureRecords& before,
                                      std::int16_t reported)
{
    const model::RemovalOutcome removal = model::Remove(before, region, CurrentDocument().faults);
    std::vector<std::string> problems;
    if (reported != model::ReportedCount(removal.deleted))
        problems.push_back("the removal reported " + std::to_string(reported) + ", expected " +
                           std::to_string(model::ReportedCount(removal.deleted)));
    if (CountHostCalls(HOST_ORDINAL_LOAD_RECORD) != removal.loads ||
        CountHostCalls(HOST_ORDINAL_DELETE_RECORD) != removal.deletions ||
        HostCallLog().size() != removal.loads + removal.deletions)
        problems.push_back("the removal made " + std::to_string(HostCallLog().size()) + " calls, expected " +
                           std::to_string(removal.loads) + " loads and " +
                           std::to_string(removal.deletions) + " deletions");
    const model::MeasureRecords after = model::Snapshot(CurrentDocument());
    if (after.size() != removal.after.size())
        problems.push_back(std::to_string(after.size()) + " measures hold records, expected " +
                           std::to_string(removal.after.size()));
    for (const auto& entry : removal.after)
        if (!model::SameRecords(model::RecordsOf(after, entry.first), entry.second))
            problems.push_back("measure " + std::to_string(entry.first) + " after the removal");
    return problems;
}

void Expect(const SelectionRegion& region, const std::vector<std::string>& problems)
{
    CheckNoInterfaceViolations(region);
    if (!problems.empty())
        FuzzFailure(region, problems);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzReader in(data, size);
    Document().Prepare();
    const FuzzCase fuzz = Document().Decode(in);
    const SelectionRegion& region = fuzz.region;

    // No operation here asks for more than a duration, a failing load, and a
    // counting load, a load and a deletion for each record, per measure.
    const std::size_t bound = 2 * model::WalkMeasures(region).size() + 3 * fuzz.recordsInWalk + 1;
    auto withinBound = [&](const char* operation) {
        if (HostCallLog().size() > bound)
            FuzzFailure(region, {std::string(operation) + " made " + std::to_string(HostCallLog().size()) +
                                 " host calls, more than " + std::to_string(bound)});
    };

    Expect(region, CheckLength(region, MeasureRegionLength(&region)));
    ClearHostCallLog();
    Expect(region, CheckLength(region, MeasureRegionLength(&region)));
    ClearHostCallLog();

    const model::MeasureRecords before = model::Snapshot(CurrentDocument());
    ScanRegionForTempoData(&region);
    withinBound("the scan");
    Expect(region, CheckScan(region, before));
    ClearHostCallLog();

    const std::int16_t reported = RemoveRegionTempoData(&region);
    withinBound("the removal");
    Expect(region, CheckRemoval(region, before, reported));
    ClearHostCallLog();

    const model::MeasureRecords after = model::Snapshot(CurrentDocument());
    ScanRegionForTempoData(&region);
    Expect(region, CheckScan(region, after));
    return 0;
}
