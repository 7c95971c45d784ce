/*
 * Finds the game's folders from the path of the running binary, so a build tree and an install
 * tree work from any current directory.
 */
#include "app/desktop/AppPaths.h"

#include <cstdlib>
#include <system_error>

std::filesystem::path ExecutableDir() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::current_path() : exe.parent_path();
}

std::filesystem::path FindDataDir(const std::string& given, const char* envName, const std::string& buildRel) {
    std::error_code ec;
    if (!given.empty()) return given;
    if (const char* env = std::getenv(envName); env && *env) return env;
    const auto exe = ExecutableDir();
    for (auto candidate : {exe.parent_path() / buildRel, exe.parent_path() / "share" / "lastline" / buildRel})
        if (std::filesystem::is_directory(candidate, ec)) return candidate;
    // With no candidate on disk, callers still get a path, which may not exist.
    return exe.parent_path() / buildRel;
}
