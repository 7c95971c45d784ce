#pragma once
// Decimal text to double, quickly, for the common short numbers of our JSON files (level
// outlines: thousands of "-1.2345678" a file).
//
// The browser edition's C library converts every number through 128-bit long doubles, which a
// wasm machine computes in software: about a microsecond and a half a number, most of the time
// a level file takes to parse. A plain decimal with at most 19 significant digits whose value
// as an integer m fits in 53 bits and whose power of ten is within 10^±22 converts exactly
// with one multiplication or division (m and 10^k are both exact doubles, and one IEEE
// operation rounds correctly). Anything else is left to strtod.
//
// In the browser edition strtod itself goes through this first (the link wraps it; see
// platform/CMakeLists.txt), so nlohmann's parser and every other reader of numbers gain.
namespace platform {

// Converts the number at the start of `text` when the quick way is exact: true, with its value
// in `out` and where it ends in `end`, as strtod would give them. False (nothing written)
// for leading spaces, hex, inf/nan, more digits or a larger exponent than the quick way takes,
// an exponent without digits, or no number at all: strtod then decides.
bool QuickDecimal(const char* text, double& out, const char*& end);

}  // namespace platform
