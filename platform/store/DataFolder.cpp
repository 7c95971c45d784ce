#include "platform/store/DataFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "platform/core/Files.h"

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
    if (auto home = Env("HOME"); !home.empty()) {
        // A relative HOME would put the data wherever the game happens to be started.
        if (std::filesystem::path(home).is_absolute())
            return std::filesystem::path(home) / ".local" / "share" / "lastline";
        if (error) *error = "no data folder: HOME (" + home + ") is not an absolute path";
        return {};
    }
    if (error) *error = "no data folder: neither LASTLINE_DATA_DIR, XDG_DATA_HOME nor HOME is set";
    return {};
}

std::string Octal(unsigned mode) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04o", mode & 07777);
    return buf;
}

// Another user's folder, or one that others may write into, could hold files planted to be
// read or written through: refused rather than used.
std::string CheckFolder(const std::filesystem::path& dir) {
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0) return "data folder " + dir.string() + " cannot be examined";
    if (st.st_uid != ::geteuid())
        return "data folder " + dir.string() + " belongs to user " + std::to_string(st.st_uid) + ", not to this user " +
               std::to_string(::geteuid());
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return "data folder " + dir.string() + " can be written by other users (mode " + Octal(st.st_mode) + ")";
    return {};
}

// Our files are private to the user whatever made them, and a killed write leaves nothing.
void TidyFolder(const std::filesystem::path& dir) {
    RemoveStaleTempFiles(dir);
    std::error_code ec;
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        struct stat st {};
        if (::lstat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
        if ((st.st_mode & 077) != 0) ::chmod(it->path().c_str(), st.st_mode & 0700);
    }
}

}  // namespace

std::filesystem::path UserDataFolder(const std::string& override, std::string* error) {
    namespace fs = std::filesystem;
    fs::path dir = Candidate(override, error);
    if (dir.empty()) return {};

    std::error_code ec;
    if (fs::is_directory(dir, ec)) {
        if (std::string why = CheckFolder(dir); !why.empty()) {
            if (error) *error = why;
            return {};
        }
        TidyFolder(dir);
        return dir;
    }
    if (fs::exists(dir, ec)) {
        if (error) *error = "data folder " + dir.string() + " exists and is not a folder";
        return {};
    }
    if (std::string why; !MakePrivateFolder(dir, &why)) {
        if (error) *error = "cannot create data folder " + dir.string() + ": " + why;
        return {};
    }
    return dir;
}

}  // namespace platform
