/*
 * Turns the optional data path into an open store; with no usable folder it opens a memory store
 * instead.
 */
#include "app/PlayerStore.h"

#include "platform/backends/sqlite/SqliteStore.h"
#include "platform/core/Log.h"
#include "platform/store/DataFolder.h"

PlayerStore OpenPlayerStore(const std::string& dataOverride, platform::Log& log) {
    PlayerStore out;
    std::string error;
    out.folder = platform::UserDataFolder(dataOverride, &error);
    if (out.folder.empty()) {
        log.Error("Store: " + error + "; nothing will be saved this run");
        // The same reason goes to the log and the store, and `folder` stays empty.
        out.store = std::make_unique<platform::MemoryStore>(error);
        return out;
    }
    out.store = platform::SqliteStore::OpenOrMemory(out.folder / "store.db", &log);
    return out;
}
