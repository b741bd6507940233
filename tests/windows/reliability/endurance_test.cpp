// A thousand lives of the plug-in in one host process (CI runs a shorter
// version): whatever a cycle takes it gives back, and nothing grows from one
// cycle to the next. scripts/endurance runs the long version.
#include <cstdio>

#include "tests/windows/reliability/endurance_cycle.h"

namespace {

constexpr int CI_CYCLES = 100;
constexpr std::uint64_t CI_SEED = 20240611;

std::string Lines(const Problems& problems)
{
    std::string lines;
    for (const std::string& problem : problems)
        lines += "\n  " + problem;
    return lines;
}

using EnduranceTest = ReliabilityTest;

TEST_F(EnduranceTest, EveryCycleGivesBackAllItTookAndNothingGrows)
{
    const SeededRun run = SeededRunFromEnvironment("endurance", "OSTREL_CYCLES", CI_CYCLES, CI_SEED);
    SeededRandom random(run.seed);
    PlaceSentinelRecords();
    std::size_t taken = 0;
    std::size_t written = 0;
    std::size_t removed = 0;
    std::size_t faults = 0;
    std::size_t leaks = 0;
    std::size_t lost = 0;
    int cycles = 0;
    for (int cycle = 1; cycle <= run.count; ++cycle) {
        const CycleChoices choices = RandomCycleChoices(random);
        const CycleOutcome outcome = RunCycle(host, choices);
        faults += outcome.faults;
        leaks += outcome.leaks;
        lost += outcome.recordsLost;
        if (!outcome.problems.empty()) {
            ADD_FAILURE() << "cycle " << cycle << " of " << run.count << " (replay up to it with "
                          << "OSTREL_SEED=" << run.seed << " OSTREL_CYCLES=" << cycle
                          << "):" << Lines(outcome.problems);
            break;
        }
        ++cycles;
        taken += outcome.balance.taken;
        written += outcome.recordsWritten;
        removed += outcome.recordsRemoved;
    }
    std::printf("[ figures  ] endurance: %d of %d cycles clean; crashes %zu, leaks %zu, records "
                "lost %zu; in the clean cycles %zu resources taken and given back, %zu tempo "
                "records written, %zu removed\n",
                cycles, run.count, faults, leaks, lost, taken, written, removed);
}

}  // namespace
