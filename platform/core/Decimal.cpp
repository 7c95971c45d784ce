/*
 * Parses a short decimal by gathering its digits into one integer and a power of ten, then does a
 * single multiplication or division. Where that might not be exact, or the text is unusual,
 * QuickDecimal returns false and leaves its results untouched. In the browser build the strtod
 * wrapper tries it first and passes such texts to the real strtod.
 */
#include "platform/core/Decimal.h"

#include <cstdint>
#include <cstdlib>

namespace platform {

namespace {

constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr int kMaxPow = 22;
constexpr uint64_t kMaxExact = uint64_t(1) << 53;
constexpr int kMaxDigits = 19;  // 10^19 - 1 still fits in 64 bits

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool QuickDecimal(const char* text, double& out, const char*& end) {
    const char* p = text;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) return false;
    uint64_t m = 0;
    int significant = 0, exponent = 0;
    bool anyDigit = false;
    auto take = [&](char c) {
        anyDigit = true;
        // Zeros before the first other digit do not use up the 19 places, but those after the
        // point still lower the exponent: "0.001" gives m = 1, exponent -3.
        if (m == 0 && c == '0') return true;  // leading zeros add nothing
        if (++significant > kMaxDigits) return false;
        m = m * 10 + static_cast<uint64_t>(c - '0');
        return true;
    };
    for (; IsDigit(*p); ++p)
        if (!take(*p)) return false;
    if (*p == '.') {
        ++p;
        for (; IsDigit(*p); ++p, --exponent)
            if (!take(*p)) return false;
    }
    if (!anyDigit) return false;
    if (*p == 'e' || *p == 'E') {
        const char* q = p + 1;
        const bool minus = *q == '-';
        if (*q == '-' || *q == '+') ++q;
        if (!IsDigit(*q)) return false;  // strtod stops before the 'e' then
        int e = 0;
        for (; IsDigit(*q); ++q) {
            e = e * 10 + (*q - '0');
            // Stops long before e could overflow an int.
            if (e > 9999) return false;
        }
        exponent += minus ? -e : e;
        p = q;
    }
    // Zero skips the range checks below, so "0e500" is settled here, and "-0" keeps its sign.
    if (m == 0) {
        out = negative ? -0.0 : 0.0;
    } else {
        if (m > kMaxExact || exponent < -kMaxPow || exponent > kMaxPow) return false;
        const double v = static_cast<double>(m);
        // 10^-k has no exact double for k > 0, so negative powers divide: "-1.2345678" becomes
        // 12345678 / 1e7, then is negated.
        out = exponent >= 0 ? v * kPow10[exponent] : v / kPow10[-exponent];
        if (negative) out = -out;
    }
    end = p;
    return true;
}

}  // namespace platform

#ifdef __EMSCRIPTEN__
// The link wraps strtod (-Wl,--wrap=strtod): every call lands here first.
extern "C" double __real_strtod(const char* text, char** end);
extern "C" double __wrap_strtod(const char* text, char** end) {
    double out;
    const char* stop;
    if (!platform::QuickDecimal(text, out, stop)) return __real_strtod(text, end);
    if (end) *end = const_cast<char*>(stop);
    return out;
}
#endif
