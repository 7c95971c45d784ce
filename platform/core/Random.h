#pragma once
// Seedable random numbers; one generator per engine so runs can be replayed. Values are made
// from the generator's own bits, not through <random>'s distributions, whose algorithms differ
// between standard libraries: the same seed gives the same particles on every front end.
#include <cstdint>
#include <random>

namespace platform {

class Random {
public:
    explicit Random(uint64_t seed = 0x1a57u) : gen_(seed) {}
    void Seed(uint64_t seed) { gen_.seed(seed); }
    // Integer in [minInclusive, maxExclusive); returns minInclusive when the range is empty.
    int Range(int minInclusive, int maxExclusive) {
        if (maxExclusive <= minInclusive) return minInclusive;
        const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - minInclusive);
        // Draws below the largest multiple of span are taken, so every value is equally likely.
        const uint64_t limit = UINT64_MAX - UINT64_MAX % span;
        uint64_t v = gen_();
        while (v >= limit) v = gen_();
        return static_cast<int>(static_cast<int64_t>(minInclusive) + static_cast<int64_t>(v % span));
    }
    // Float in [min, max].
    float Range(float min, float max) { return min + (max - min) * Value(); }
    // Float in [0, 1): 24 random bits, the precision of a float.
    float Value() { return static_cast<float>(gen_() >> 40) * (1.0f / 16777216.0f); }

private:
    std::mt19937_64 gen_;
};

}  // namespace platform
