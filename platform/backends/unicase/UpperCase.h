#pragma once
// Upper-casing of UTF-8 text by the Unicode character database's full case mapping (so "ß"
// becomes "SS" and "ç" becomes "Ç"), the same on every machine: neither the process locale nor
// the player's language changes the result.
#include <string>
#include <string_view>

namespace platform {

// `text` upper-cased. Text that is not valid UTF-8 comes back unchanged.
std::string UpperCaseText(std::string_view text);

}  // namespace platform
