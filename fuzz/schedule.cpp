// The desktop reminder schedule file: read, written back and read again to the same schedule.
#include "FuzzSupport.h"
#include "platform/backends/desktop/DesktopNotifications.h"

using platform::DesktopNotifications;

// What FromJson accepts must come through ToJson and a second reading unchanged; input it refuses
// ends the run early.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    DesktopNotifications::Schedule first, second;
    int skipped = 0;
    std::string error;
    if (!DesktopNotifications::FromJson(std::string(fuzz::Text(data, size)), first, &skipped, &error)) return 0;
    FUZZ_CHECK(first.pending.size() <= 4096);
    const std::string text = DesktopNotifications::ToJson(first);
    FUZZ_CHECK(DesktopNotifications::FromJson(text, second, &skipped, &error));
    // `skipped` still holds the first reading's count, so FromJson has to set it anew, and ToJson
    // may write no entry that the reader skips.
    FUZZ_CHECK(skipped == 0);
    FUZZ_CHECK(second.enabled == first.enabled);
    FUZZ_CHECK(second.shown.size() == first.shown.size());
    FUZZ_CHECK(second.pending.size() == first.pending.size());
    // Entries are compared by index, so their order must survive too.
    for (size_t i = 0; i < first.pending.size(); ++i) {
        FUZZ_CHECK(second.pending[i].id == first.pending[i].id);
        FUZZ_CHECK(second.pending[i].due == first.pending[i].due);
    }
    return 0;
}
