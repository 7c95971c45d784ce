/*
 * Answers whether the machine is online and fills the engine's service slots from one settings
 * text. InstallSimulatedServices parses the text once, then small lambdas pick out each section,
 * and what they yield goes into the constructors of the services handed to the engine. A bad value
 * is logged and replaced by its default, so installation runs to its end whatever the text holds.
 * Afterwards DesktopReachability answers from a forced word or from a briefly kept scan of the
 * network interfaces.
 */
#include "platform/backends/simulated/DesktopServices.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include "platform/core/Json.h"

namespace platform {

bool HasNonLoopbackInterface() {
    ifaddrs* list = nullptr;
    // A failed query counts as no interface; there is no list to free at this point.
    if (getifaddrs(&list) != 0) return false;
    bool found = false;
    for (ifaddrs* a = list; a && !found; a = a->ifa_next) {
        // An entry may have no address, so the null test must come before the family is read
        // below.
        if (!a->ifa_addr || !(a->ifa_flags & IFF_UP) || !(a->ifa_flags & IFF_RUNNING) || (a->ifa_flags & IFF_LOOPBACK))
            continue;
        const int family = a->ifa_addr->sa_family;
        // The list has one entry per address, and other families (such as link-layer ones) don't
        // count; the first IPv4 or IPv6 address ends the loop.
        found = family == AF_INET || family == AF_INET6;
    }
    freeifaddrs(list);
    return found;
}

NetworkReachability DesktopReachability::Current() {
    if (forced_ == "online") return NetworkReachability::ReachableViaLocalAreaNetwork;
    if (forced_ == "offline") return NetworkReachability::NotReachable;
    const double now = engine_.time().realtime;
    // The negative start value forces a scan on the first call. After a scan at 12.0, a call at
    // 12.9 returns the kept answer and one at 13.0 scans again.
    if (checkedAt_ < 0 || now - checkedAt_ >= 1.0) {
        checkedAt_ = now;
        last_ = HasNonLoopbackInterface() ? NetworkReachability::ReachableViaLocalAreaNetwork
                                          : NetworkReachability::NotReachable;
    }
    return last_;
}

void SimulatedSocialSdk::Init() {
    initialized_ = true;
    engine_.log().Info("social SDK initialised (simulated)");
}

void InstallSimulatedServices(Engine& engine, const std::string& settingsJson) {
    JsonResult r = ParseJson(settingsJson, {.maxBytes = 256 * 1024, .maxDepth = 16});
    // Anything but an object becomes an empty one, so each lookup below finds its key absent and
    // takes the default path.
    nlohmann::json j = r && r.value.is_object() ? r.value : nlohmann::json::object();
    if (!r || !r.value.is_object()) engine.log().Error("ads settings are not a JSON object; the defaults serve");
    auto refused = [&](const std::string& key, const char* want) {
        engine.log().Error("ads setting '" + key + "' is not " + want + "; using its default");
    };
    // Turns the section back into text, which is what Read is given; an absent section reads as an
    // empty object.
    auto section = [&](const char* key) { return j.contains(key) ? j[key].dump() : std::string("{}"); };
    auto source = [&](const char* key) {
        // Starts with the defaults; each field is replaced only if its own value passes, so one
        // bad field leaves the others in force.
        RemoteDocumentSource s;
        if (!j.contains(key)) return s;
        if (!j[key].is_object()) {
            refused(key, "an object");
            return s;
        }
        const auto& o = j[key];
        const std::string where = std::string(key) + ".";
        if (o.contains("url")) {
            if (o["url"].is_string())
                s.url = o["url"].get<std::string>();
            else
                refused(where + "url", "a text");
        }
        if (o.contains("timeoutSeconds")) {
            if (auto v = JsonNumber(o["timeoutSeconds"], 0.1, 300))
                s.timeoutSeconds = *v;
            else
                refused(where + "timeoutSeconds", "a number from 0.1 to 300");
        }
        if (o.contains("maxBytes")) {
            // The upper bound is 16 * 1,048,576 = 16,777,216, the figure in the message; the lower
            // bound keeps the cast to size_t from seeing a negative.
            if (auto v = JsonInt64(o["maxBytes"], 16, 16 << 20))
                s.maxBytes = static_cast<size_t>(*v);
            else
                refused(where + "maxBytes", "a whole number from 16 to 16777216");
        }
        return s;
    };
    engine.Service<BannerArea>();
    // A desktop or browser edition has no real ad network: without "networks": "simulated" it
    // is ad-free, and the ads manager starts none, shows none and reports none.
    std::string networks = "none";
    if (j.contains("networks")) {
        if (j["networks"].is_string() && (j["networks"] == "none" || j["networks"] == "simulated"))
            networks = j["networks"].get<std::string>();
        else
            engine.log().Error("ads settings: \"networks\" is not \"none\" or \"simulated\"; no ad network serves");
    }
    // Read either way, so a bad value is reported before the networks are switched on.
    SimulatedAdSettings admob, unity;
    admob.Read(section("admob"), engine.log());
    unity.Read(section("unity"), engine.log());
    if (networks == "simulated") {
        engine.Service<TestAdScreen>();
        engine.SetService<MobileAds>(std::make_unique<SimulatedMobileAds>(engine, admob));
        engine.SetService<UnityAds>(std::make_unique<SimulatedUnityAds>(engine, unity));
    }
    engine.SetService<RemoteConfig>(std::make_unique<HttpRemoteConfig>(engine, source("remoteConfig")));
    engine.SetService<RemoteSettings>(std::make_unique<HttpRemoteSettings>(engine, source("remoteSettings")));
    std::string forced;
    if (j.contains("reachability")) {
        if (j["reachability"].is_string())
            forced = j["reachability"].get<std::string>();
        else
            refused("reachability", "a text");
    }
    // A text other than "online" or "offline" is passed on too, and Current then goes by the
    // interfaces.
    engine.SetService<Reachability>(std::make_unique<DesktopReachability>(engine, forced));
    engine.SetService<SocialSdk>(std::make_unique<SimulatedSocialSdk>(engine));
}

}  // namespace platform
