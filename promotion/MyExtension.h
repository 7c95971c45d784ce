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
class Log;
}

struct MyExtension {
    // Whether a game with this package name is installed: on the desktop, whether a desktop
    // entry "<package>.desktop" exists in the XDG applications folders ($XDG_DATA_HOME, then
    // $XDG_DATA_DIRS, each with "/applications"). A name that is not a package name is never
    // installed (and never becomes part of a path). Failures count as not installed.
    static bool IsAppInstalled(const std::string& bundleID, platform::Log* log = nullptr);
    // The desktop entry of an installed game, or an empty path.
    static std::filesystem::path DesktopEntryOf(const std::string& bundleID);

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
