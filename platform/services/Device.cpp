#include "platform/services/Device.h"

#include <algorithm>
#include <cctype>

namespace platform {

namespace {

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Characters a URI may carry (unreserved, reserved and '%'); anything else would need
// escaping, so its presence means the text is not a plain address.
bool IsUriChar(unsigned char c) {
    if (std::isalnum(c)) return true;
    static const std::string allowed = "-._~:/?#[]@!$&'()*+,;=%";
    return allowed.find(static_cast<char>(c)) != std::string::npos;
}

// For the log: the refused text with anything unprintable masked, cut to a sane length.
std::string Printable(const std::string& s) {
    std::string out = s.substr(0, 200);
    for (char& c : out)
        if (!std::isprint(static_cast<unsigned char>(c))) c = '?';
    return out;
}

}  // namespace

bool Device::IsAppInstalled(const std::string& package) const {
    return installedBackend_ && installedBackend_(package);
}

bool Device::IsOpenableUrl(const std::string& url) {
    if (url.empty() || url.size() > 2048) return false;
    if (!std::all_of(url.begin(), url.end(), [](char c) { return IsUriChar(static_cast<unsigned char>(c)); }))
        return false;
    if (url.find('\'') != std::string::npos) return false;  // quotes end arguments in a shell
    const auto colon = url.find(':');
    if (colon == std::string::npos) return false;
    const std::string scheme = Lower(url.substr(0, colon));
    const std::string rest = url.substr(colon + 1);
    if (scheme == "http" || scheme == "https") {
        if (rest.rfind("//", 0) != 0) return false;
        const auto hostEnd = rest.find_first_of("/?#", 2);
        return hostEnd != 2 && rest.size() > 2;  // a host is required
    }
    if (scheme == "market") return rest.size() > 2 && rest.rfind("//", 0) == 0;
    return false;
}

void Device::Vibrate() {
    ++vibrateCount;
    if (vibrateBackend_) vibrateBackend_();
}

bool Device::OpenURL(const std::string& url) {
    if (!IsOpenableUrl(url)) {
        engine_.log().Error("OpenURL refused an address that is not http, https or market: '" + Printable(url) + "'");
        return false;
    }
    if (urlBackend_ && !urlBackend_(url)) {
        engine_.log().Error("OpenURL: the system could not open '" + url + "'");
        return false;
    }
    openedUrls.push_back(url);
    return true;
}

}  // namespace platform
