#pragma once
// A headless engine with the simulated ad networks, a memory store, a fixed wall clock and
// recording analytics, and helpers to start `API` with a record.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "ads/API.h"
#include "ads/AdsKeys.h"
#include "platform/backends/headless/HeadlessDriver.h"
#include "platform/backends/simulated/DesktopServices.h"
#include "platform/core/DateTime.h"
#include "platform/core/Settings.h"
#include "platform/services/Analytics.h"
#include "platform/services/Device.h"
#include "platform/store/Store.h"
#include "platform/ui/EventSystem.h"

namespace adstest {

using namespace platform;

// Every report of the three analytics receivers, as one text per event, in order:
// "analytics <name>", "analytics <name> <param>=<value>", "engine <name>",
// "attribution <type> key=value ...".
struct Reports {
    std::vector<std::string> lines;
    std::vector<std::string> With(const std::string& prefix) const {
        std::vector<std::string> out;
        for (auto& l : lines)
            if (l.rfind(prefix, 0) == 0) out.push_back(l);
        return out;
    }
};

class RecordingAnalytics : public AnalyticsService {
public:
    explicit RecordingAnalytics(Reports& r) : r_(r) {}
    void LogEvent(const std::string& name) override { r_.lines.push_back("analytics " + name); }
    void LogEvent(const std::string& name, const std::string& p, double v) override {
        std::ostringstream s;
        s << "analytics " << name << " " << p << "=" << v;
        r_.lines.push_back(s.str());
    }

private:
    Reports& r_;
};

class RecordingEngineAnalytics : public EngineAnalytics {
public:
    explicit RecordingEngineAnalytics(Reports& r) : r_(r) {}
    void CustomEvent(const std::string& name) override { r_.lines.push_back("engine " + name); }

private:
    Reports& r_;
};

class RecordingAttribution : public AttributionTracker {
public:
    explicit RecordingAttribution(Reports& r) : r_(r) {}
    void Send(const AttributionEvent& e) override {
        std::ostringstream s;
        s << "attribution " << AttributionEventName(e.type);
        for (auto& [k, v] : e.fields) s << " " << k << "=" << v;
        for (auto& [k, v] : e.numbers) s << " " << k << "=" << v;
        r_.lines.push_back(s.str());
    }

private:
    Reports& r_;
};

// A record with both networks on, ids filled, and the waterfall [UNITY, ADMOB].
inline APIInfo BothNetworks() {
    APIInfo a;
    a.IsUseAdmob = true;
    a.ID_APP = "app";
    a.ID_BANNER = "banner";
    a.ID_FULL = "full";
    a.ID_REWARD = "reward";
    a.IsUseUnityAds = true;
    a.UNITY_ID = "game";
    a.UNITY_BANNER_ID = "ubanner";
    a.UNITY_FULL_ID = "ufull";
    a.UNITY_REWARD_ID = "ureward";
    a.AdNetworkCalls = {1, 0};
    return a;
}

struct AdsFixture : ::testing::Test {
    HeadlessDriver driver{0.1f};
    Engine& e = driver.engine();
    MemoryStore* store = nullptr;
    Reports reports;
    SimulatedMobileAds* admob = nullptr;
    SimulatedUnityAds* unity = nullptr;
    DesktopReachability* reach = nullptr;

    AdsFixture() {
        e.log().SetCapture(true);
        store = &static_cast<MemoryStore&>(e.SetService<Store>(std::make_unique<MemoryStore>()));
        e.Service<WallClock>().SetNow(DateTime::FromLocal(2026, 12, 18, 9, 30, 0));
        InstallSimulatedServices(
            e, R"({"networks":"simulated","admob":{"initSeconds":0.1,"loadSeconds":0.1,"countdownSeconds":1},
                                       "unity":{"initSeconds":0.1,"loadSeconds":0.1,"countdownSeconds":1},
                                       "reachability":"online"})");
        admob = static_cast<SimulatedMobileAds*>(e.FindService<MobileAds>());
        unity = static_cast<SimulatedUnityAds*>(e.FindService<UnityAds>());
        reach = static_cast<DesktopReachability*>(e.FindService<Reachability>());
        e.SetService<AnalyticsService>(std::make_unique<RecordingAnalytics>(reports));
        e.SetService<EngineAnalytics>(std::make_unique<RecordingEngineAnalytics>(reports));
        e.SetService<AttributionTracker>(std::make_unique<RecordingAttribution>(reports));
        e.scenes().Register("Loading", [](Engine&) {});
        e.scenes().Register("GameScene", [](Engine&) {});
    }
    ~AdsFixture() override { API::Ins = nullptr; }

    // Creates API with `info` as its built-in record and `extra` settings; steps its first frame.
    API* StartApi(const APIInfo& info, nlohmann::json extra = nlohmann::json::object()) {
        nlohmann::json s = extra;
        s["apiAndroidInfo"] = nlohmann::json::parse(info.ToJson());
        if (!s.contains("homeScene")) s["homeScene"] = "GameScene";
        GameObject* go = CreateAPI(e, SettingsReader(s, nullptr, &e.log()));
        driver.Step();
        return go->GetComponent<API>();
    }
    // Steps until the networks report initialised and the first loads are done.
    void UntilReady(API* api) {
        ASSERT_TRUE(driver.StepUntil([&] { return api->IsAdsInited; }, 100));
        driver.StepSeconds(0.5);
    }
    // The captured log lines from `first` on that are among `wanted`, in order.
    std::vector<std::string> LogAmong(const std::vector<std::string>& wanted, size_t first = 0) const {
        std::vector<std::string> out;
        auto texts = e.log().Texts();
        for (size_t i = first; i < texts.size(); ++i)
            if (std::find(wanted.begin(), wanted.end(), texts[i]) != wanted.end()) out.push_back(texts[i]);
        return out;
    }
    TestAdScreen& screen() { return e.Service<TestAdScreen>(); }
    // Closes the advert on screen after watching it to the end, then steps two frames.
    void WatchAndClose() {
        ASSERT_NE(screen().Current(), nullptr);
        driver.StepSeconds(1.0);
        screen().Current()->Close();
        driver.Step(2);
    }
};

}  // namespace adstest
