/*
 * Decides whether an app is installed by looking for its desktop entry on disk at each question;
 * the environment is read and the folder list built anew, with nothing cached. The user's folder
 * comes first, and the first regular file found wins.
 */
#include "platform/backends/desktop/InstalledApps.h"

#include <cstdlib>
#include <system_error>
#include <vector>

#include "platform/services/Device.h"

namespace platform {

namespace {

std::vector<std::filesystem::path> ApplicationFolders() {
    std::vector<std::filesystem::path> out;
    auto absolute = [](const char* v) { return v && v[0] == '/'; };
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (absolute(dataHome)) {
        out.emplace_back(std::filesystem::path(dataHome) / "applications");
    } else if (const char* home = std::getenv("HOME"); absolute(home)) {
        out.emplace_back(std::filesystem::path(home) / ".local/share/applications");
    }
    const char* dirs = std::getenv("XDG_DATA_DIRS");
    std::string list = dirs && *dirs ? dirs : "/usr/local/share:/usr/share";
    size_t pos = 0;
    // Runs until pos is past the end so the last part is handled too: "/a::b" yields /a, then an
    // empty and a relative part, which are skipped.
    while (pos <= list.size()) {
        size_t end = list.find(':', pos);
        if (end == std::string::npos) end = list.size();
        std::string d = list.substr(pos, end - pos);
        if (!d.empty() && d[0] == '/') out.emplace_back(std::filesystem::path(d) / "applications");
        pos = end + 1;
    }
    return out;
}

}  // namespace

std::filesystem::path DesktopEntryOf(const std::string& package) {
    if (package.empty() || package.find('/') != std::string::npos) return {};
    for (const auto& dir : ApplicationFolders()) {
        // The error_code form makes a folder that cannot be read count as not holding the entry
        // instead of throwing.
        std::error_code ec;
        const auto file = dir / (package + ".desktop");
        if (std::filesystem::is_regular_file(file, ec)) return file;
    }
    return {};
}

void UseDesktopInstalledApps(Device& device) {
    device.SetInstalledAppBackend([](const std::string& package) { return !DesktopEntryOf(package).empty(); });
}

}  // namespace platform
