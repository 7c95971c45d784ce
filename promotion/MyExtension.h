#pragma once
// Small helpers of the promotion: the installed-game test, the shuffle, the package-name rule
// and Unicode upper-casing.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace platform {
class Device;
class Log;
}  // namespace platform

struct MyExtension {
    // Whether a game with this package name is installed, as the device's backend finds it. A
    // name that is not a package name is never installed (and never reaches the backend).
    static bool IsAppInstalled(const std::string& bundleID, const platform::Device& device,
                               platform::Log* log = nullptr);

    // Fisher-Yates, in place, from a generator seeded with the millisecond tick count.
    template <class T>
    static void Shuffle1(std::vector<T>& list) {
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
                .count();
        std::mt19937 rng(static_cast<uint32_t>(ms));
        size_t n = list.size();
        while (n > 1) {
            const size_t k = std::uniform_int_distribution<size_t>(0, n - 1)(rng);
            --n;
            std::swap(list[k], list[n]);
        }
    }

    // Application package names: two or more dot-separated parts, each a letter followed by
    // letters, digits or '_', at most 255 characters in all.
    static bool IsValidPackageName(const std::string& name);
    // Upper-cases UTF-8 text by Unicode's full case mapping, whatever the process locale.
    static std::string ToUpper(const std::string& text);
    // `text` with every character outside the URI unreserved set percent-encoded.
    static std::string PercentEncode(const std::string& text);
};
