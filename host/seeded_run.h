// Seeded, repeatable runs for the reliability tests under Wine. The seed and
// the number of rounds come from the environment when set (OSTREL_SEED, and a
// count variable that each run names), else from the fixed defaults that CI
// runs. Every run prints both, so that a failure can be replayed exactly.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

// splitmix64: small, and the same numbers from the same seed with any
// compiler and standard library.
class SeededRandom {
public:
    explicit SeededRandom(std::uint64_t seed) : state_(seed) {}

    std::uint64_t Next()
    {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    // From `low` to `high`, both included.
    std::int64_t Between(std::int64_t low, std::int64_t high)
    {
        const std::uint64_t range = static_cast<std::uint64_t>(high - low) + 1;
        return low + static_cast<std::int64_t>(range == 0 ? Next() : Next() % range);
    }

    bool Percent(int percent) { return Between(0, 99) < percent; }

    template <typename T>
    T OneOf(std::initializer_list<T> choices)
    {
        return *(choices.begin() + Between(0, static_cast<std::int64_t>(choices.size()) - 1));
    }

private:
    std::uint64_t state_;
};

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
