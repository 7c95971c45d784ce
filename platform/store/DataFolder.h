#pragma once
// The user's data folder: where the store file and other per-user files live.
#include <filesystem>
#include <string>

namespace platform {

// The folder for this user's game data, created (mode 0700) when missing. The first that is
// set wins: `override`, env LASTLINE_DATA_DIR, $XDG_DATA_HOME/lastline (absolute paths only),
// ~/.local/share/lastline (an absolute HOME only). An existing folder must belong to this user and be writable by no
// one else; its regular files are made private to the user (0600) and temporary files a killed
// write left behind are removed.
// On failure (no candidate, cannot create, not a folder, another user's or a shared folder)
// returns an empty path and, when `error` is given, puts the reason there for the caller to
// log. Never throws.
std::filesystem::path UserDataFolder(const std::string& override = "", std::string* error = nullptr);

}  // namespace platform
