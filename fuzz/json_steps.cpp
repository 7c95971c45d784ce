// The stepped JSON reader against nlohmann's parser on the same text: a text it reads to the
// end must be one the parser accepts, with the same tree and the same number kinds (floats bit
// for bit); the quick decimal conversion must give strtod's value and end wherever it answers.
#include <cstdlib>
#include <cstring>
#include <string>

#include "FuzzSupport.h"
#include "platform/core/Decimal.h"
#include "platform/core/JsonSteps.h"

namespace {

bool Same(const nlohmann::json& a, const nlohmann::json& b) {
    if (a.type() != b.type()) return false;
    if (a.is_number_float()) {
        const double x = a.get<double>(), y = b.get<double>();
        return std::memcmp(&x, &y, sizeof x) == 0;
    }
    if (a.is_array() || a.is_object()) {
        if (a.size() != b.size()) return false;
        for (auto it = a.begin(), jt = b.begin(); it != a.end(); ++it, ++jt)
            if ((a.is_object() && it.key() != jt.key()) || !Same(it.value(), jt.value())) return false;
        return true;
    }
    return a == b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // The first byte picks the slice size, so tokens are cut at every place a slice can end.
    const size_t slice = 1 + data[0] % 64;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    const platform::JsonLimits limits{.maxBytes = 64 * 1024, .maxDepth = 16};

    platform::JsonSteps read(text, limits);
    while (read.Step(slice) == platform::JsonSteps::State::Reading) {
    }
    if (read.Current() == platform::JsonSteps::State::Done) {
        platform::JsonResult r = platform::ParseJson(text, limits);
        FUZZ_CHECK(static_cast<bool>(r));
        FUZZ_CHECK(Same(read.TakeValue(), r.value));
    }

    double quick = 0;
    const char* end = nullptr;
    if (platform::QuickDecimal(text.c_str(), quick, end)) {
        char* strtodEnd = nullptr;
        const double slow = std::strtod(text.c_str(), &strtodEnd);
        FUZZ_CHECK(std::memcmp(&quick, &slow, sizeof quick) == 0);
        FUZZ_CHECK(end == strtodEnd);
    }
    return 0;
}
