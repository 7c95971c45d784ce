#include "platform/store/DataFolder.h"

#include <cstdlib>
#include <system_error>

namespace platform {
namespace {

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

std::filesystem::path Candidate(const std::string& override, std::string* error) {
    if (!override.empty()) return override;
    if (auto dir = Env("LASTLINE_DATA_DIR"); !dir.empty()) return dir;
    // Relative XDG paths are invalid by the XDG rules and are ignored.
    if (auto xdg = Env("XDG_DATA_HOME"); !xdg.empty() && std::filesystem::path(xdg).is_absolute())
        return std::filesystem::path(xdg) / "lastline";
    if (auto home = Env("HOME"); !home.empty()) return std::filesystem::path(home) / ".local" / "share" / "lastline";
    if (error) *error = "no data folder: neither LASTLINE_DATA_DIR, XDG_DATA_HOME nor HOME is set";
    return {};
}

}  // namespace

std::filesystem::path UserDataFolder(const std::string& override, std::string* error) {
    namespace fs = std::filesystem;
    fs::path dir = Candidate(override, error);
    if (dir.empty()) return {};

    std::error_code ec;
    if (fs::is_directory(dir, ec)) return dir;
    if (fs::exists(dir, ec)) {
        if (error) *error = "data folder " + dir.string() + " exists and is not a folder";
        return {};
    }
    // Parents get the usual permissions; only our own folder is private to the user.
    if (dir.has_parent_path()) fs::create_directories(dir.parent_path(), ec);
    if (!ec) fs::create_directory(dir, ec);
    if (!ec) fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace, ec);
    if (ec) {
        if (error) *error = "cannot create data folder " + dir.string() + ": " + ec.message();
        return {};
    }
    return dir;
}

}  // namespace platform
