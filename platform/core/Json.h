#pragma once
// Bounded JSON reading for every text that comes from outside the program: settings files,
// level resources and prefabs, the reminder schedule and registry, remote records, downloaded
// bodies. Every such parser calls ParseJson or ReadJsonFile instead of nlohmann::json::parse,
// so that a hostile text never costs more than the caller's limits and never throws:
//
//     platform::JsonResult r = platform::ReadJsonFile(file, {.maxBytes = 256 * 1024});
//     if (!r) { log.Error("settings: " + r.error); return fallback; }   // r.error names the file
//     int pool = platform::JsonInt(r.value, "poolSize", 1, 64).value_or(4);
//
// Limits: the size is checked before parsing, the nesting depth by a linear scan before the
// recursive structures are built (deep nesting would overflow the stack in the code that later
// walks, copies or prints the tree). Errors are plain text results, never exceptions.
//
// Only .cpp files include this header (it brings in the whole of nlohmann/json.hpp).
#include <cstddef>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

struct JsonLimits {
    // Texts longer than this are refused unread. 1 MiB is far above any file the game writes.
    size_t maxBytes = 1024 * 1024;
    // Arrays and objects nested deeper than this are refused ([[1]] has depth 2).
    int maxDepth = 64;
};

struct JsonResult {
    nlohmann::json value;  // null when parsing failed
    std::string error;     // empty on success; otherwise says why (and, from a file, which file)
    explicit operator bool() const { return error.empty(); }
};

// Parses `text` within `limits`. Never throws.
JsonResult ParseJson(std::string_view text, const JsonLimits& limits = {});

// Reads and parses `file`. Refuses a file that is not a regular file (a folder, a FIFO, a
// device) or is larger than limits.maxBytes without reading it. The error names the file.
JsonResult ReadJsonFile(const std::filesystem::path& file, const JsonLimits& limits = {});

// The deepest nesting of arrays and objects in `text`, scanning at most until `stopAbove`
// is exceeded. Strings are skipped, so brackets inside them do not count. Linear time.
int JsonDepth(std::string_view text, int stopAbove);

// Checked numbers. The value must be a JSON number whose value is a whole number (3 and 3.0
// both count) within [lo, hi]; anything else (absent, text, 3.5, 1e300) is nullopt.
std::optional<int> JsonInt(const nlohmann::json& v, int lo, int hi);
std::optional<int> JsonInt(const nlohmann::json& object, const char* key, int lo, int hi);
std::optional<int64_t> JsonInt64(const nlohmann::json& v, int64_t lo, int64_t hi);
// A finite JSON number within [lo, hi], or nullopt.
std::optional<double> JsonNumber(const nlohmann::json& v, double lo, double hi);

}  // namespace platform
