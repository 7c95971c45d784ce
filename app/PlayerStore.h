#pragma once
// The player's store as the desktop game opens it: the data folder is found and checked, the
// store file in it opened (read-only when it cannot be written), and when nothing can be opened
// a memory store that says why. The reason always reaches the log and, through
// Store::SaveProblem(), the banner in the game scene.
#include <filesystem>
#include <memory>
#include <string>

#include "platform/store/Store.h"

namespace platform {
class Log;
}

struct PlayerStore {
    std::unique_ptr<platform::Store> store;  // never null
    std::filesystem::path folder;            // empty when no data folder can be used
};

// `dataOverride`: the --data value, or "" for the usual places. Never throws.
PlayerStore OpenPlayerStore(const std::string& dataOverride, platform::Log& log);
