#pragma once
// Where a test finds the build's outputs (resources, settings) and the source tree, whether
// ctest runs it or someone starts the executable by hand: $LASTLINE_BUILD_DIR, else the build
// folder that holds the running executable; $LASTLINE_SOURCE_DIR, else the source folder that
// build was configured from. A missing folder stops the run with one line naming it.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace testpaths {

namespace detail {
inline std::filesystem::path FromEnv(const char* name) {
    const char* v = std::getenv(name);
    return v && *v ? std::filesystem::path(v) : std::filesystem::path();
}

// The nearest folder above the executable that holds a CMakeCache.txt.
inline std::filesystem::path BuildOfExecutable() {
    std::error_code ec;
    std::filesystem::path p = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    for (p = p.parent_path(); !p.empty() && p != p.root_path(); p = p.parent_path())
        if (std::filesystem::exists(p / "CMakeCache.txt", ec)) return p;
    return {};
}

// CMAKE_HOME_DIRECTORY as recorded in the build's cache.
inline std::filesystem::path SourceOfBuild(const std::filesystem::path& build) {
    std::ifstream in(build / "CMakeCache.txt");
    const std::string key = "CMAKE_HOME_DIRECTORY:INTERNAL=";
    for (std::string line; std::getline(in, line);)
        if (line.starts_with(key)) return line.substr(key.size());
    return {};
}
}  // namespace detail

// Stops the test run when `p` does not exist: one line, exit status 2.
inline const std::filesystem::path& Require(const std::filesystem::path& p, const char* what) {
    std::error_code ec;
    if (p.empty() || !std::filesystem::exists(p, ec)) {
        std::fprintf(
            stderr, "%s not found%s%s; build the project and run from its build folder, or set %s\n", what,
            p.empty() ? "" : " at ", p.string().c_str(),
            std::string(what).find("source") != std::string::npos ? "LASTLINE_SOURCE_DIR" : "LASTLINE_BUILD_DIR");
        std::exit(2);
    }
    return p;
}

inline std::filesystem::path BuildDir() {
    std::filesystem::path p = detail::FromEnv("LASTLINE_BUILD_DIR");
    return Require(p.empty() ? detail::BuildOfExecutable() : p, "build folder");
}

inline std::filesystem::path SourceDir() {
    std::filesystem::path p = detail::FromEnv("LASTLINE_SOURCE_DIR");
    if (p.empty()) {
        const std::filesystem::path build = detail::BuildOfExecutable();
        if (!build.empty()) p = detail::SourceOfBuild(build);
    }
    return Require(p, "source folder");
}

// The generated level resources and pictures of the build.
inline std::filesystem::path Resources() { return Require(BuildDir() / "resources", "build resources"); }

}  // namespace testpaths
