/*
 * Turns JSON text into a value or an error string, keeping the parser's exceptions inside, and
 * picks range-checked numbers out of the result. ReadJsonFile loads the file and hands its text to
 * ParseJson, which checks the size, then the depth, and only then builds the tree. The number
 * readers give nullopt for a wrong type or range, so a caller can supply its own default.
 */
#include "platform/core/Json.h"

#include <cmath>

#include "platform/core/Files.h"

namespace platform {

int JsonDepth(std::string_view text, int stopAbove) {
    int depth = 0, deepest = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;  // the escaped character never ends the string
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // The limit is tested only when depth reaches a new maximum. With stopAbove 2, the
            // text "[[[[" returns 3 at its third bracket.
            if (++depth > deepest && (deepest = depth) > stopAbove) return deepest;
        } else if ((c == ']' || c == '}') && depth > 0) {
            // Depth stops at zero on stray closers: "]][[[" gives 3, where going negative would
            // give 1.
            --depth;
        }
    }
    return deepest;
}

JsonResult ParseJson(std::string_view text, const JsonLimits& limits) {
    JsonResult out;
    if (text.size() > limits.maxBytes) {
        out.error = "the text is " + std::to_string(text.size()) + " bytes, more than the limit of " +
                    std::to_string(limits.maxBytes);
        return out;
    }
    if (JsonDepth(text, limits.maxDepth) > limits.maxDepth) {
        out.error = "the text nests deeper than " + std::to_string(limits.maxDepth) + " levels";
        return out;
    }
    try {
        out.value = nlohmann::json::parse(text);
    } catch (const std::exception& e) {
        // The parser's own message says where and why (line, column, expected token).
        out.value = nullptr;
        out.error = e.what();
    }
    return out;
}

JsonResult ReadJsonFile(const std::filesystem::path& file, const JsonLimits& limits) {
    FileText read = ReadRegularFile(file, limits.maxBytes);
    if (!read) return {nullptr, read.error};
    JsonResult out = ParseJson(read.text, limits);
    // ParseJson doesn't know which file the text came from, so the path is put in front here.
    if (!out) out.error = file.string() + ": " + out.error;
    return out;
}

std::optional<int64_t> JsonInt64(const nlohmann::json& v, int64_t lo, int64_t hi) {
    // Tested before is_number_integer, which is also true for unsigned values; get<int64_t> would
    // turn one above the int64_t maximum negative.
    if (v.is_number_unsigned()) {
        const auto u = v.get<uint64_t>();
        // A negative hi is ruled out first: cast to uint64_t, -1 would become the largest value
        // and let every u pass.
        if (hi < 0 || u > static_cast<uint64_t>(hi)) return std::nullopt;
        const auto s = static_cast<int64_t>(u);
        return s >= lo ? std::optional<int64_t>(s) : std::nullopt;
    }
    if (v.is_number_integer()) {
        const auto s = v.get<int64_t>();
        return s >= lo && s <= hi ? std::optional<int64_t>(s) : std::nullopt;
    }
    if (v.is_number_float()) {
        const double d = v.get<double>();
        // Compared as doubles first: converting an out-of-range double to an integer is undefined.
        if (!std::isfinite(d) || d != std::floor(d) || d < static_cast<double>(lo) || d > static_cast<double>(hi))
            return std::nullopt;
        const auto s = static_cast<int64_t>(d);
        return s >= lo && s <= hi ? std::optional<int64_t>(s) : std::nullopt;
    }
    return std::nullopt;
}

std::optional<int> JsonInt(const nlohmann::json& v, int lo, int hi) {
    auto r = JsonInt64(v, lo, hi);
    // The cast loses nothing, since lo and hi are ints and bound the result.
    return r ? std::optional<int>(static_cast<int>(*r)) : std::nullopt;
}

std::optional<int> JsonInt(const nlohmann::json& object, const char* key, int lo, int hi) {
    if (!object.is_object()) return std::nullopt;
    auto it = object.find(key);
    return it == object.end() ? std::nullopt : JsonInt(*it, lo, hi);
}

std::optional<double> JsonNumber(const nlohmann::json& v, double lo, double hi) {
    if (!v.is_number()) return std::nullopt;
    const double d = v.get<double>();
    return std::isfinite(d) && d >= lo && d <= hi ? std::optional<double>(d) : std::nullopt;
}

}  // namespace platform
