// A seeded generator of our own for the property tests and the reliability
// runs: the same seed gives the same cases in the native and in the Windows
// builds, so that a printed seed replays a failure exactly. Platform-free.
#pragma once

#include <cstdint>
#include <initializer_list>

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

    // A number from `low` to `high`, both included.
    std::int64_t Between(std::int64_t low, std::int64_t high)
    {
        const std::uint64_t range = static_cast<std::uint64_t>(high - low) + 1;
        return low + static_cast<std::int64_t>(range == 0 ? Next() : Next() % range);
    }

    // True in `percent` of the calls.
    bool Percent(int percent) { return Between(0, 99) < percent; }

    template <typename T>
    T OneOf(std::initializer_list<T> choices)
    {
        const std::int64_t index = Between(0, static_cast<std::int64_t>(choices.size()) - 1);
        return *(choices.begin() + index);
    }

    std::int16_t AnyInt16() { return static_cast<std::int16_t>(Next()); }
    std::int32_t AnyInt32() { return static_cast<std::int32_t>(Next()); }

private:
    std::uint64_t state_;
};
