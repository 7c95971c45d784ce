// Settings files as the game reads them: the bounded parse, then every typed read the
// components' settings use, on every member.
#include "platform/core/Json.h"

#include <cstdio>

#include "FuzzSupport.h"
#include "platform/core/AnimationCurve.h"
#include "platform/core/Settings.h"

// Each member is read as every type in turn, whatever it holds, so many reads meet a value of the
// wrong kind. Their results are dropped: the run looks for crashes and for broken limits. Input
// that is refused, or is not an object, ends early because the reader looks members up by name.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    platform::JsonResult r = platform::ParseJson(fuzz::Text(data, size), {.maxBytes = 1024 * 1024, .maxDepth = 32});
    FUZZ_CHECK(static_cast<bool>(r) == r.error.empty());
    if (!r || !r.value.is_object()) return 0;
    // Writing the value out and measuring it again confirms the depth limit of 32 given to the
    // parse.
    FUZZ_CHECK(platform::JsonDepth(r.value.dump(), 64) <= 32);
    fuzz::QuietLog log;
    platform::SettingsReader s(r.value, nullptr, &log);
    for (const auto& [key, value] : r.value.items()) {
        const char* k = key.c_str();
        s.Float(k, 0);
        s.Int(k, 0);
        s.Bool(k, false);
        s.String(k, "");
        s.Strings(k);
        s.Floats(k);
        s.Vector(k, {});
        s.Vectors(k);
        s.Colour(k, {});
        platform::AnimationCurve::FromJson(value, &log).Evaluate(0.5f);
        if (auto n = platform::JsonInt(value, -1000, 1000)) FUZZ_CHECK(*n >= -1000 && *n <= 1000);
    }
    return 0;
}
