/*
 * Finds a shared object by name in a short list of folders, opens it with dlopen and calls its one
 * exported function to get an entry table. Successful results are kept in a process-wide table
 * under a mutex, so later calls skip the search; failures come back as a message.
 */
#include "platform/backends/modules/Modules.h"

#include <dlfcn.h>

#include <cstdlib>
#include <map>
#include <mutex>
#include <system_error>

namespace platform {

std::vector<std::filesystem::path> ModuleFolders() {
    std::vector<std::filesystem::path> out;
    if (const char* dir = std::getenv("LASTLINE_MODULE_DIR"); dir && *dir) out.emplace_back(dir);
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    // An executable at /opt/x/bin/game gives /opt/x/lib/games/lastline. If the link cannot be
    // read, this folder is left out and the list may be empty.
    if (!ec) out.push_back((exe.parent_path() / ".." / "lib" / "games" / "lastline").lexically_normal());
    return out;
}

OpenedModule OpenModule(std::string_view name) {
    // The process-wide table mirrors dlopen's own: a library is opened once per process.
    static std::mutex lock;
    static std::map<std::string, OpenedModule, std::less<>> opened;
    // Held through dlopen and the entry call, so two threads cannot open the same module at once.
    // An entry function must therefore not call OpenModule itself.
    std::lock_guard<std::mutex> hold(lock);
    if (auto it = opened.find(name); it != opened.end()) return it->second;

    const std::string file = "liblastline_" + std::string(name) + ".so";
    const std::string symbol = "lastline_module_" + std::string(name);
    OpenedModule result;
    std::string tried;
    for (const auto& dir : ModuleFolders()) {
        const std::filesystem::path path = dir / file;
        std::error_code ec;
        if (!std::filesystem::is_regular_file(path, ec)) {
            tried += (tried.empty() ? "" : ", ") + dir.string();
            continue;
        }
        // RTLD_NOW makes unresolved functions fail here, with a message, instead of at their first
        // call.
        void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* why = dlerror();
            result.message = "module " + std::string(name) + " at " + path.string() +
                             " could not be opened: " + (why ? why : "unknown reason");
            // A file that exists but cannot be opened ends the search; later folders are not
            // tried.
            break;
        }
        using Entry = const void* (*)();
        auto entry = reinterpret_cast<Entry>(dlsym(handle, symbol.c_str()));
        if (!entry) {
            result.message = "module " + std::string(name) + " at " + path.string() + " has no " + symbol;
            break;
        }
        result.entry = entry();
        result.message = "module " + std::string(name) + " loaded from " + path.string();
        break;
    }
    if (result.message.empty())
        result.message = "module " + std::string(name) + " not found (" + file + " in " +
                         (tried.empty() ? std::string("no folder") : tried) + ")";
    // A missing module is looked for again next time (it may be installed meanwhile); callers
    // ask once per backend.
    if (result.entry) opened.emplace(std::string(name), result);
    return result;
}

}  // namespace platform
