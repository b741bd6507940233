/*
 * Settles a run's seed and count, environment before defaults, and prints them in the form that
 * sets them again.
 */
#include "tests/support/seeded_run.h"

#include <cstdio>
#include <cstdlib>

std::string SeededRun::Replay() const
{
    return "OSTREL_SEED=" + std::to_string(seed) + " " + countVariable + "=" +
           std::to_string(count);
}

std::string SeededRun::ReplayAlone(int round) const
{
    // With seed 100, round 3 prints 103, which a one-round run uses as its round 0.
    return "OSTREL_SEED=" + std::to_string(SeedOf(round)) + " " + countVariable + "=1";
}

SeededRun SeededRunFromEnvironment(const std::string& what, const char* countVariable,
                                   int defaultCount, std::uint64_t defaultSeed)
{
    SeededRun run;
    run.what = what;
    run.seed = defaultSeed;
    run.count = defaultCount;
    // Only the pointer is kept, so the name must outlive the run.
    run.countVariable = countVariable;
    if (const char* seed = std::getenv("OSTREL_SEED"); seed && *seed)
        run.seed = std::strtoull(seed, nullptr, 10);
    if (const char* count = std::getenv(countVariable); count && *count)
        run.count = std::atoi(count);
    std::printf("[ seeded   ] %s: %s\n", what.c_str(), run.Replay().c_str());
    // Flushed at once, as a crash later would lose buffered output.
    std::fflush(stdout);
    return run;
}
