// The browser build's upper-casing: the browser's own full case mapping
// (String.prototype.toUpperCase, which no locale changes), through web.js.
#include "platform/backends/unicase/UpperCase.h"

#include <cstdlib>

extern "C" char* lastline_upper_case(const char* text);

namespace platform {
namespace {

// The lead byte gives n, the count of following bytes, each of which adds six bits to cp: C3 9F
// has n = 1 and gives (0x03 << 6) | 0x1F = 0xDF. C0 and C1 could only start overlong forms, so
// they are refused as lead bytes.
bool IsUtf8(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        size_t n = 0;
        unsigned cp = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            n = 1, cp = c & 0x1Fu;
        } else if (c >= 0xE0 && c <= 0xEF) {
            n = 2, cp = c & 0x0Fu;
        } else if (c >= 0xF0 && c <= 0xF4) {
            n = 3, cp = c & 0x07u;
        } else {
            return false;
        }
        // i + n is the sequence's last byte; a sequence cut off by the end of the text is refused
        // unread.
        if (i + n >= s.size()) return false;
        for (size_t k = 1; k <= n; ++k) {
            const unsigned char d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0u) != 0x80u) return false;
            cp = (cp << 6) | (d & 0x3Fu);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
        if ((n == 2 && cp < 0x800) || (n == 3 && cp < 0x10000) || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += n + 1;
    }
    return true;
}

}  // namespace

std::string UpperCaseText(std::string_view text) {
    // A C string ends at its first zero byte, so text holding one is returned unchanged, not cut
    // short.
    if (!IsUtf8(text) || text.find('\0') != std::string_view::npos) return std::string(text);
    char* upper = lastline_upper_case(std::string(text).c_str());
    std::string out = upper ? upper : std::string(text);
    std::free(upper);
    return out;
}

}  // namespace platform
