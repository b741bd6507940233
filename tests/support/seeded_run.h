// Seeded, repeatable runs for the reliability tests under Wine. The seed and
// the number of rounds come from the environment when set (OSTREL_SEED, and a
// count variable that each run names), else from the fixed defaults that CI
// runs. Every run prints both, so that a failure can be replayed exactly.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "tests/support/seeded_random.h"

struct SeededRun {
    std::string what;
    std::uint64_t seed = 0;
    int count = 0;
    const char* countVariable = "";

    // The seed of round `round` when each round stands alone: with it as
    // OSTREL_SEED and a count of 1, the round runs again by itself.
    std::uint64_t SeedOf(int round) const { return seed + static_cast<std::uint64_t>(round); }
    // "OSTREL_SEED=... OSTREL_CYCLES=..." to replay the whole run.
    std::string Replay() const;
    // The same for round `round` alone.
    std::string ReplayAlone(int round) const;
};

// Reads OSTREL_SEED and `countVariable`, falling back on the defaults, and
// prints "[ seeded ] what: OSTREL_SEED=... countVariable=...".
SeededRun SeededRunFromEnvironment(const std::string& what, const char* countVariable,
                                   int defaultCount, std::uint64_t defaultSeed);
