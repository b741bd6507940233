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
    std::size_t firstWindows = 0;
    int cycles = 0;
    for (int cycle = 1; cycle <= run.count; ++cycle) {
        const CycleChoices choices = RandomCycleChoices(random);
        CycleOutcome outcome = RunCycle(host, choices);
        if (cycle == 1)
            firstWindows = outcome.threadWindows;
        else if (outcome.threadWindows != firstWindows)
            outcome.problems.push_back("the host's thread has " +
                                       std::to_string(outcome.threadWindows) +
                                       " windows, after the first cycle " +
                                       std::to_string(firstWindows));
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
    std::printf("[ figures  ] endurance: %d of %d cycles clean; %zu resources taken and all "
                "given back; %zu tempo records written, %zu removed\n",
                cycles, run.count, taken, written, removed);
}

}  // namespace
