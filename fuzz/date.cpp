// Stored date-times: whatever the reader accepts, the writers write in a form it reads back
// to the same instant.
#include <cstdlib>

#include "FuzzSupport.h"
#include "platform/core/DateTime.h"

using platform::DateTime;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("TZ", "America/New_York", 1);
    tzset();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto t = DateTime::ParseIso(fuzz::Text(data, size));
    if (!t) return 0;
    auto back = DateTime::ParseIso(t->ToIso());
    FUZZ_CHECK(back.has_value());
    FUZZ_CHECK(back->ticks == t->ticks);
    auto utc = DateTime::ParseIso(t->ToUniversalIso());
    FUZZ_CHECK(utc.has_value());
    FUZZ_CHECK(utc->ticks <= t->ticks && t->ticks - utc->ticks < DateTime::TicksPerSecond);
    return 0;
}
