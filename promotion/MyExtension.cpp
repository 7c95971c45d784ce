/*
 * Stateless text helpers, plus an installed-game test that runs the package-name check first, so
 * the device is asked only about well-formed names.
 */
#include "promotion/MyExtension.h"

#include <cstdlib>
#include <system_error>

#include "platform/backends/unicase/UpperCase.h"
#include "platform/core/Log.h"
#include "platform/services/Device.h"

bool MyExtension::IsValidPackageName(const std::string& name) {
    if (name.empty() || name.size() > 255) return false;
    int parts = 0;
    size_t i = 0;
    // The bound includes the size itself so that a trailing dot is caught: for "a." the second
    // pass starts at 2, finds an empty part and returns false. After the last part, i becomes size
    // + 1 and ends the loop.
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
    // A single part such as "game" counts 1 and is refused.
    return parts >= 2;
}

bool MyExtension::IsAppInstalled(const std::string& bundleID, const platform::Device& device, platform::Log* log) {
    if (log) log->Info(" ********LaunchOtherApp ");
    if (!IsValidPackageName(bundleID)) {
        if (log) log->Info("exception" + std::string("not a package name"));
        return false;
    }
    return device.IsAppInstalled(bundleID);
}

std::string MyExtension::ToUpper(const std::string& text) { return platform::UpperCaseText(text); }

std::string MyExtension::PercentEncode(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // Bytes are read unsigned, since a negative char would index outside hex. UTF-8 text is
    // encoded byte by byte: "é" becomes "%C3%A9".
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
