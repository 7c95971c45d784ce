#pragma once
// Seedable random numbers; one generator per engine so runs can be replayed.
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
        return std::uniform_int_distribution<int>(minInclusive, maxExclusive - 1)(gen_);
    }
    // Float in [min, max].
    float Range(float min, float max) { return min + (max - min) * Value(); }
    // Float in [0, 1].
    float Value() { return std::uniform_real_distribution<float>(0.f, 1.f)(gen_); }

private:
    std::mt19937_64 gen_;
};

}  // namespace platform
