#pragma once
// Backend modules: the heavy libraries that only some runs need (the clip decoder, the decoder
// of downloaded pictures, the web client) live in shared objects of our own installed beside
// the game and are opened with dlopen the first time they are needed, so a level, a headless
// run or a command maps only what it uses.
//
// Module NAME is the file liblastline_NAME.so in the first of ModuleFolders() that holds it.
// It exports one C function, lastline_module_NAME, returning its entry table (ModuleEntries.h).
// Its own code calls the engine's functions in the game binary, which exports them.
//
// Lifetime: an opened module stays for the rest of the process (never closed), so what it made
// may live as long as anything holds it. Opening is thread-safe and never logs: the caller logs
// the returned message on its own thread.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Where modules are looked for, in order: $LASTLINE_MODULE_DIR when set, then
// <folder of the executable>/../lib/games/lastline (the install and the build tree).
std::vector<std::filesystem::path> ModuleFolders();

struct OpenedModule {
    const void* entry = nullptr;  // the entry table; null when the module is missing or broken
    std::string message;          // one line for the log: where it came from, or why not
};

// Opens module `name` and calls its entry function; once opened, later calls return the same
// entry. A module not found or not opened is looked for again at the next call.
OpenedModule OpenModule(std::string_view name);

}  // namespace platform
