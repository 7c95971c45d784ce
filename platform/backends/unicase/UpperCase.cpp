#include "platform/backends/unicase/UpperCase.h"

#include <unicase.h>
#include <unistr.h>

#include <cstdlib>

namespace platform {

std::string UpperCaseText(std::string_view text) {
    const auto* in = reinterpret_cast<const uint8_t*>(text.data());
    if (u8_check(in, text.size()) != nullptr) return std::string(text);
    size_t length = 0;
    // No language: the mapping is the language-independent one of the character database.
    uint8_t* upper = u8_toupper(in, text.size(), nullptr, nullptr, nullptr, &length);
    if (!upper) return std::string(text);
    std::string out(reinterpret_cast<const char*>(upper), length);
    std::free(upper);
    return out;
}

}  // namespace platform
