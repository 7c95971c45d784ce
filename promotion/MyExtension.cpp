/*
 * Connects a package name with a game installed on a Linux desktop, and adds two text helpers.
 * DesktopEntryOf checks the name, then looks in the application folders for a desktop entry named
 * after it; IsAppInstalled reports whether one was found, and LaunchDesktopEntry starts the path
 * it gave. ToUpper and PercentEncode stand apart from this, and no state is kept between calls.
 */
#include "promotion/MyExtension.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <cwctype>
#include <locale>
#include <system_error>

#include "platform/core/Log.h"

namespace {

// The user's folder comes before the system ones, and DesktopEntryOf takes the first match, so a
// user's entry wins. Empty and relative paths are skipped: "/a::b:/c" gives /a/applications and
// /c/applications.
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

// Asks for two or more parts, each starting with an ASCII letter: com.a1 passes; com, com..a and
// com.1a do not. A slash cannot pass, so the name stays inside the folder it is joined to.
bool MyExtension::IsValidPackageName(const std::string& name) {
    if (name.empty() || name.size() > 255) return false;
    int parts = 0;
    size_t i = 0;
    // i may equal the size so that a trailing dot is caught: for "com.a." i reaches 6, the last
    // part is empty and the name fails.
    while (i <= name.size()) {
        size_t end = name.find('.', i);
        if (end == std::string::npos) end = name.size();
        if (end == i) return false;
        const unsigned char first = static_cast<unsigned char>(name[i]);
        if (!((first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z'))) return false;
        for (size_t k = i + 1; k < end; ++k) {
            const unsigned char c = static_cast<unsigned char>(name[k]);
            const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
            if (!ok) return false;
        }
        ++parts;
        i = end + 1;
    }
    return parts >= 2;
}

std::filesystem::path MyExtension::DesktopEntryOf(const std::string& bundleID) {
    if (!IsValidPackageName(bundleID)) return {};
    for (const auto& dir : ApplicationFolders()) {
        // With an error_code the check does not throw, and a folder that cannot be read counts as
        // having no entry.
        std::error_code ec;
        const auto file = dir / (bundleID + ".desktop");
        if (std::filesystem::is_regular_file(file, ec)) return file;
    }
    return {};
}

bool MyExtension::IsAppInstalled(const std::string& bundleID, platform::Log* log) {
    if (log) log->Info(" ********LaunchOtherApp ");
    if (!IsValidPackageName(bundleID)) {
        if (log) log->Info("exception" + std::string("not a package name"));
        return false;
    }
    return !DesktopEntryOf(bundleID).empty();
}

bool MyExtension::LaunchDesktopEntry(const std::filesystem::path& entry) {
    if (entry.empty()) return false;
    // argv needs writable strings, which these locals provide. No shell is involved, so a path
    // with spaces stays one argument.
    std::string program = "gio", verb = "launch", file = entry.string();
    char* argv[] = {program.data(), verb.data(), file.data(), nullptr};
    extern char** environ;
    pid_t pid = 0;
    if (posix_spawnp(&pid, "gio", nullptr, nullptr, argv, environ) != 0) return false;
    // gio hands the game to the desktop and ends at once; reap it so no zombie stays.
    int status = 0;
    ::waitpid(pid, &status, 0);
    // An end by signal counts as failure, like a non-zero exit code; OpenStore then opens the
    // store page.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string MyExtension::ToUpper(const std::string& text) {
    // Decode UTF-8, map each code point, encode again; bytes that are not UTF-8 pass unchanged.
    const std::locale loc;
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // The top bits of the first byte give the length: 0xC3 >> 5 is 6, so two bytes. A stray
        // continuation byte gives 0.
        int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1f) : len == 3 ? (c & 0x0f) : (c & 0x07);
        bool ok = len > 0 && i + static_cast<size_t>(len) <= text.size();
        for (int k = 1; ok && k < len; ++k) {
            const unsigned char cc = static_cast<unsigned char>(text[i + k]);
            if ((cc >> 6) != 2) ok = false;
            cp = (cp << 6) | (cc & 0x3f);
        }
        if (!ok) {
            // One byte is passed on, so decoding resumes at the very next one.
            out += text[i++];
            continue;
        }
        char32_t up = cp;
        if (cp < 0x80) {
            up = static_cast<char32_t>(std::toupper(static_cast<char>(cp), loc));
        } else {
            // towupper follows the C locale. Where it maps U+00E9 to U+00C9, the bytes C3 A9
            // become C3 89.
            const wint_t w = std::towupper(static_cast<wint_t>(cp));
            up = static_cast<char32_t>(w);
        }
        if (up < 0x80) {
            out += static_cast<char>(up);
        } else if (up < 0x800) {
            out += static_cast<char>(0xC0 | (up >> 6));
            out += static_cast<char>(0x80 | (up & 0x3f));
        } else if (up < 0x10000) {
            out += static_cast<char>(0xE0 | (up >> 12));
            out += static_cast<char>(0x80 | ((up >> 6) & 0x3f));
            out += static_cast<char>(0x80 | (up & 0x3f));
        } else {
            out += static_cast<char>(0xF0 | (up >> 18));
            out += static_cast<char>(0x80 | ((up >> 12) & 0x3f));
            out += static_cast<char>(0x80 | ((up >> 6) & 0x3f));
            out += static_cast<char>(0x80 | (up & 0x3f));
        }
        // Moves on by the input length, as the upper-case form may take a different number of
        // bytes.
        i += static_cast<size_t>(len);
    }
    return out;
}

std::string MyExtension::PercentEncode(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // Works byte by byte; unsigned keeps c >> 4 within 0 to 15. A space, 0x20, becomes %20.
    for (unsigned char c : text) {
        const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                          c == '.' || c == '_' || c == '~';
        if (keep) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}
