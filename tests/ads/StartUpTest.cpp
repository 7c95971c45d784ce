/*
 * Checks which APIInfo record the ads manager puts in force at start and when the networks are
 * started with it. The record can come from the stored copy, from a remote-configuration service
 * or from the engine's remote settings, with the built-in one behind them. Fakes stand in for both
 * remote sources and are placed in the engine before StartApi; their answers come when polled or
 * when a test fires them. The choice is read through Current, the kept text through the store key
 * "APIInfo", and progress through the captured log. Tests without the fixture cover an engine with
 * no networks or just one.
 */
#include "platform/services/RemoteConfig.h"
#include "tests/ads/AdsFixture.h"

namespace {

using namespace adstest;

// A remote-configuration service whose answers the test sets.
class FakeRemoteConfig : public RemoteConfig {
public:
    bool available = true;
    FetchStatus status = FetchStatus::Success;
    // Three layers: server is what a test prepares, active is what Activate last took from it, and
    // defaults is what the manager supplied.
    std::map<std::string, std::string> server, defaults, active;
    void CheckDependencies(std::function<void(bool)> done) override {
        // Only the callback is copied; available is read through the object when the queue runs,
        // so a test can still change it after the question was asked.
        later.push_back([=, this] { done(available); });
    }
    void SetDefaults(std::map<std::string, std::string> d, std::function<void()> done) override {
        defaults = std::move(d);
        later.push_back(done);
    }
    // Ends the same way whether the fetch is meant to succeed or fail. The outcome is read
    // separately through LastFetchStatus, and the time argument is ignored.
    void Fetch(double, std::function<void()> done) override { later.push_back(done); }
    FetchStatus LastFetchStatus() const override { return status; }
    // The copy is made at once and only the completion waits for a poll. It does not look at the
    // fetch status.
    void Activate(std::function<void()> done) override {
        active = server;
        later.push_back(done);
    }
    // An activated value wins over a default, and a key found in neither gives an empty text. A
    // broken activated text therefore hides a good default.
    std::string GetString(const std::string& key) const override {
        if (auto it = active.find(key); it != active.end()) return it->second;
        if (auto it = defaults.find(key); it != defaults.end()) return it->second;
        return "";
    }
    void OnPoll() override {
        // The queue is moved out before it runs because a callback may ask for the next step and
        // push onto it, which would break the loop. Such a step waits for the next poll, so a
        // chain of requests takes several frames.
        auto due = std::move(later);
        later.clear();
        for (auto& f : due) f();
    }
    std::vector<std::function<void()>> later;
};

// ForceUpdate does nothing here: a test sets the values and fires the completed event by hand,
// which gives it full control of the timing.
class FakeRemoteSettings : public RemoteSettings {
public:
    std::map<std::string, std::string> values;
    void ForceUpdate() override {}
    std::string GetString(const std::string& key, const std::string& def) const override {
        auto it = values.find(key);
        return it == values.end() ? def : it->second;
    }
};

struct StartUp : AdsFixture {
    // Ends one run of the game so that a test can start another on the same store. The static
    // instance must be gone, or the next API object would destroy itself. A failed ASSERT here
    // leaves this helper, not the calling test.
    void DestroyApi(API* api) {
        e.DestroyImmediate(&api->gameObject());
        ASSERT_EQ(API::Ins, nullptr);
    }
};

TEST_F(StartUp, StorePathWritesTheBuiltInRecordAndLaterStartsKeepTheStoredOne) {
    APIInfo first = BothNetworks();
    first.timeInterstitial = 11;
    API* api = StartApi(first);
    EXPECT_EQ(store->GetString("APIInfo"), first.ToJson());
    ASSERT_NE(api->Current(), nullptr);
    EXPECT_EQ(api->Current(), &api->apiAndroidInfo);  // the very object, not a copy
    DestroyApi(api);

    APIInfo changed = first;
    changed.timeInterstitial = 99;  // a new version of the game
    api = StartApi(changed);
    ASSERT_NE(api->Current(), nullptr);
    // The stored 11 wins over the new built-in 99: once a record is stored, this path no longer
    // looks at the built-in one while the stored text can be read.
    EXPECT_EQ(*api->Current(), first);
    EXPECT_EQ(store->GetString("APIInfo"), first.ToJson());
}

TEST_F(StartUp, StoredTextThatIsNotJsonFallsBackToTheBuiltInRecord) {
    store->SetString("APIInfo", "{broken");
    APIInfo builtIn = BothNetworks();
    API* api = StartApi(builtIn);
    ASSERT_NE(api->Current(), nullptr);
    EXPECT_EQ(*api->Current(), builtIn);
    int errors = 0;
    // Adds 1 for each line at error level, so the check below wants the bad text reported once and
    // not again by a later step.
    for (auto& l : e.log().Captured()) errors += l.level == LogLevel::Error;
    EXPECT_EQ(errors, 1);
}

TEST_F(StartUp, OfflineFirstStartWaitsForTheNetworkThenSeedsTheTimes) {
    reach->Force("offline");
    APIInfo info = BothNetworks();
    API* api = StartApi(info);
    driver.Step(20);
    EXPECT_FALSE(api->IsAdsInited);
    EXPECT_TRUE(e.log().HasLine("Start Wait Internet"));
    EXPECT_FALSE(e.log().HasLine("AdsInited"));
    // Choosing and storing the record does not wait for the network; only starting the adverts
    // does.
    EXPECT_EQ(store->GetString("APIInfo"), info.ToJson());
    reach->Force("online");
    UntilReady(api);
    const DateTime now = e.Service<WallClock>().Now();
    // Both times are optional values, so they are checked before they are dereferenced.
    ASSERT_TRUE(api->lastTimeRefocusShow && api->lastTimeAfterLoadShow);
    // 86400 seconds is one day. With nothing stored, the times are put that far back so that the
    // waiting times count as already over.
    EXPECT_EQ(*api->lastTimeRefocusShow, now.AddSeconds(-86400));
    EXPECT_EQ(*api->lastTimeAfterLoadShow, now.AddSeconds(-86400));
    EXPECT_EQ(unity->gameId, "game");
}

TEST_F(StartUp, StoredTimesThatDoNotParseCountAsNothingStored) {
    store->SetString("LastTimeRefocusShow", "yesterday-ish");
    // Shaped like a real time but with month 13, day 45 and hour 99, so the ranges have to be
    // checked and not just the form. The other text fails on its form.
    store->SetString("LastTimeAfterLoadShow", "2026-13-45T99:00:00");
    API* api = StartApi(BothNetworks());
    UntilReady(api);
    const DateTime now = e.Service<WallClock>().Now();
    EXPECT_EQ(*api->lastTimeRefocusShow, now.AddSeconds(-86400));
    EXPECT_EQ(*api->lastTimeAfterLoadShow, now.AddSeconds(-86400));
}

TEST_F(StartUp, AdmobWithoutAppIdNeverCountsAsStarted) {
    APIInfo info = BothNetworks();
    info.ID_APP = "";
    API* api = StartApi(info);
    driver.Step(30);
    // The log line and the flag mean different things: the line says that the start was carried
    // out, while the flag also needs ADMOB to have started, which it cannot without an app id.
    EXPECT_TRUE(e.log().HasLine("AdsInited"));
    EXPECT_FALSE(api->IsAdsInited);
}

// Builds its own engine, since the networks must be missing as services and not merely switched
// off in the record. The record itself still asks for both.
TEST(AdFreeEdition, NoNetworkStartsNoAdvertShowsAndNoAdvertEventIsReported) {
    HeadlessDriver driver{0.1f};
    Engine& e = driver.engine();
    e.log().SetCapture(true);
    e.SetService<Store>(std::make_unique<MemoryStore>());
    InstallSimulatedServices(e, R"({"reachability":"online"})");  // no "networks": ad-free
    Reports reports;
    e.SetService<AnalyticsService>(std::make_unique<RecordingAnalytics>(reports));
    e.SetService<EngineAnalytics>(std::make_unique<RecordingEngineAnalytics>(reports));
    e.SetService<AttributionTracker>(std::make_unique<RecordingAttribution>(reports));
    e.scenes().Register("GameScene", [](Engine&) {});
    nlohmann::json s = {{"homeScene", "GameScene"}, {"isStartBanner", true}};
    // The record is turned into text and parsed again so that it sits in the settings as a JSON
    // object.
    s["apiAndroidInfo"] = nlohmann::json::parse(BothNetworks().ToJson());
    API* api = CreateAPI(e, SettingsReader(s, nullptr, &e.log()))->GetComponent<API>();
    e.scenes().LoadScene("GameScene");
    driver.Step(30);
    EXPECT_EQ(e.FindService<MobileAds>(), nullptr);
    EXPECT_EQ(e.FindService<UnityAds>(), nullptr);
    EXPECT_FALSE(api->HasAdNetworks());
    EXPECT_FALSE(api->IsAdsInited);
    EXPECT_FALSE(e.log().HasLine("AdsInited"));
    EXPECT_TRUE(e.log().HasLine("API: this edition has no ad networks; no advert is shown"));
    int closed = 0;
    api->ShowAdsInterstitial("NextButton", [&] { ++closed; });
    driver.Step();
    // Callers go on after an interstitial only when its closing action runs, so it has to run even
    // with nothing to show.
    EXPECT_EQ(closed, 1);
    std::vector<bool> answers;
    api->ShowRewardedVideo("HintButton", [&](bool v) { answers.push_back(v); });
    EXPECT_EQ(answers, (std::vector<bool>{false}));
    // A return of focus is another moment at which an advert could be shown; here it must pass
    // without a report.
    driver.SetFocus(false);
    driver.Step();
    driver.SetFocus(true);
    driver.Step(3);
    api->OnLevelStartLogEvent("3");
    // The whole list is compared: the two requests and the return of focus above left no line,
    // while level events are still reported.
    EXPECT_EQ(reports.lines,
              (std::vector<std::string>{"attribution level_complete name=StartLevel 3", "analytics level_3_start"}));
    // Having no networks is a normal edition, so nothing may be logged above the information
    // level.
    for (const LogLine& l : e.log().Captured()) EXPECT_EQ(l.level, LogLevel::Info) << l.text;
    API::Ins = nullptr;
}

// Only Unity is installed and the record switches ADMOB off, so the missing ADMOB service must not
// hold up the start.
TEST(AdFreeEdition, OneNetworkIsEnoughToStart) {
    HeadlessDriver driver{0.1f};
    Engine& e = driver.engine();
    e.log().SetCapture(true);
    e.SetService<Store>(std::make_unique<MemoryStore>());
    e.SetService<UnityAds>(std::make_unique<SimulatedUnityAds>(e));
    APIInfo info = BothNetworks();
    info.IsUseAdmob = false;
    nlohmann::json s = {{"homeScene", "GameScene"}};
    s["apiAndroidInfo"] = nlohmann::json::parse(info.ToJson());
    API* api = CreateAPI(e, SettingsReader(s, nullptr, &e.log()))->GetComponent<API>();
    driver.Step(5);
    EXPECT_TRUE(api->HasAdNetworks());
    EXPECT_TRUE(api->IsAdsInited);
    API::Ins = nullptr;
}

// Puts the fake service in place in the constructor, before a test can call Start. The engine owns
// it and rc only points to it, so its activated texts survive when the API object is destroyed and
// made again.
struct ServicePath : StartUp {
    FakeRemoteConfig* rc = nullptr;
    ServicePath() {
        rc = &static_cast<FakeRemoteConfig&>(e.SetService<RemoteConfig>(std::make_unique<FakeRemoteConfig>()));
    }
    API* Start(const APIInfo& builtIn) { return StartApi(builtIn, {{"isUsingFirebaseRemoteConfig", true}}); }
};

TEST_F(ServicePath, RemoteTextIsCleanedLoggedStoredAndNamesOnlyWhatItSets) {
    // Holds a carriage return both before a line feed and at the very end. Cleaning drops both and
    // keeps the line feed, as the expected text shows.
    rc->server["APIInfo_android"] = "{\"timeInterstitial\":7,\r\n\"IsUseWaterFall\":false}\r";
    API* api = Start(BothNetworks());
    // Current stays null until the chain of service calls has ended, and each link of it waits for
    // a poll, hence the allowance of 20 frames.
    ASSERT_TRUE(driver.StepUntil([&] { return api->Current() != nullptr; }, 20));
    const std::string clean = "{\"timeInterstitial\":7,\n\"IsUseWaterFall\":false}";
    EXPECT_EQ(store->GetString("APIInfo"), clean);
    EXPECT_TRUE(e.log().HasLine("FirebaseRemote - key APIInfo_android\n" + clean));
    EXPECT_EQ(api->Current()->timeInterstitial, 7);
    EXPECT_FALSE(api->Current()->IsUseAdmob);  // this record's default, not the built-in's
    // Looks only at the named lines and at their order, so other log output does not disturb the
    // comparison.
    EXPECT_EQ(LogAmong({"StarInitFirebase", "EndInitFirebase", "FirebaseInitComplete", "Firebase Fetch Complete",
                        "RunInitAPI", "RunHereReachableViaLocalAreaNetwork", "Start Wait Internet"}),
              (std::vector<std::string>{"StarInitFirebase", "EndInitFirebase", "FirebaseInitComplete",
                                        "Firebase Fetch Complete", "RunInitAPI", "RunHereReachableViaLocalAreaNetwork",
                                        "Start Wait Internet"}));
}

TEST_F(ServicePath, StoredRecordIsTheDefaultWhenTheFetchFails) {
    APIInfo stored = BothNetworks();
    stored.timeInterstitial = 42;
    store->SetString("APIInfo", stored.ToJson());
    rc->status = FetchStatus::Failure;
    // The built-in record is left at its defaults, so the 42 can only have come from the stored
    // copy.
    API* api = Start(APIInfo{});
    ASSERT_TRUE(driver.StepUntil([&] { return api->Current() != nullptr; }, 20));
    EXPECT_TRUE(e.log().HasLine("DefaultsAPIData " + stored.ToJson()));
    EXPECT_EQ(*api->Current(), stored);
}

TEST_F(ServicePath, ABrokenRemoteRecordLeavesTheLastGoodOneInForceAlsoOnLaterStarts) {
    APIInfo stored = BothNetworks();
    stored.timeInterstitial = 42;
    store->SetString("APIInfo", stored.ToJson());
    rc->server["APIInfo_android"] = "<html>maintenance</html>";
    APIInfo builtIn;
    // Three sources are in play, and the values 3 and 42 tell the built-in record from the stored
    // one; the remote text is no JSON at all.
    builtIn.timeInterstitial = 3;
    API* api = Start(builtIn);
    ASSERT_TRUE(driver.StepUntil([&] { return api->Current() != nullptr; }, 20));
    // The bad text must not overwrite the stored copy, which is what later starts fall back on.
    EXPECT_EQ(store->GetString("APIInfo"), stored.ToJson());
    EXPECT_EQ(*api->Current(), stored);
    int refused = 0;
    for (auto& l : e.log().Captured())
        refused += l.level == LogLevel::Error && l.text.ends_with("; the last good record serves");
    EXPECT_EQ(refused, 1);
    // A later start that cannot fetch still reads the broken activated text: the last good
    // record serves again, not the built-in one.
    DestroyApi(api);
    rc->status = FetchStatus::Failure;
    // The fake still holds the broken text as activated, and it outranks the defaults. The manager
    // has to notice this again and go back to the stored record.
    api = Start(builtIn);
    ASSERT_TRUE(driver.StepUntil([&] { return api->Current() != nullptr; }, 20));
    EXPECT_EQ(*api->Current(), stored);
}

TEST_F(ServicePath, UnavailableServiceChoosesNoRecordAndStartsNothing) {
    rc->available = false;
    API* api = Start(BothNetworks());
    driver.Step(30);
    EXPECT_EQ(api->Current(), nullptr);
    EXPECT_FALSE(e.log().HasLine("AdsInited"));
    // Requests still end for their callers.
    bool closed = false, rewarded = true;
    api->ShowAdsInterstitial("NextButton", [&] { closed = true; });
    api->ShowRewardedVideo("HintButton", [&](bool v) { rewarded = v; });
    // Starts as true, so false proves that the callback ran, and it did so inside the call. The
    // closing action of the interstitial may take a frame or two more.
    EXPECT_FALSE(rewarded);
    driver.Step(2);
    EXPECT_TRUE(closed);
}

TEST_F(StartUp, EngineRemoteSettingsChooseOnEveryCompletionAndStartTheNetworksEachTime) {
    auto& rs = static_cast<FakeRemoteSettings&>(e.SetService<RemoteSettings>(std::make_unique<FakeRemoteSettings>()));
    APIInfo builtIn = BothNetworks();
    API* api = StartApi(builtIn, {{"isUsingUnityRemoteConfig", true}});
    driver.Step(5);
    // This path waits for the completed event: five frames alone choose no record.
    EXPECT_EQ(api->Current(), nullptr);
    rs.completed.Invoke(true, true, 0);  // empty text, nothing in force: the built-in record
    EXPECT_EQ(api->Current(), &api->apiAndroidInfo);
    rs.values["APIInfo_android"] = R"({"timeInterstitial":8})";
    rs.completed.Invoke(true, true, 1);
    EXPECT_EQ(api->Current()->timeInterstitial, 8);
    rs.values["APIInfo_android"] = "nope";
    rs.completed.Invoke(true, true, 1);
    // Unlike the service path, unreadable text here goes back to the built-in record and does not
    // keep the 8 that was in force.
    EXPECT_EQ(api->Current(), &api->apiAndroidInfo);
    const auto texts = e.log().Texts();
    // One start for each of the three completions, including those that ended with the built-in
    // record.
    EXPECT_EQ(std::count(texts.begin(), texts.end(), std::string("AdsInited")), 3);
    EXPECT_EQ(store->GetString("APIInfo", "O"), "O");  // this path neither reads nor writes the stored copy
}

TEST_F(StartUp, SecondApiDestroysItsOwnObject) {
    API* first = StartApi(BothNetworks());
    GameObject* second = CreateAPI(e, SettingsReader(nlohmann::json::object(), nullptr, &e.log()));
    // A handle turns false once its object is destroyed, which the plain pointer could not show.
    Handle<GameObject> h(second);
    driver.Step();
    EXPECT_FALSE(h);
    // The earlier instance stays in charge: the newcomer must neither replace the static pointer
    // nor clear it as it goes.
    EXPECT_EQ(API::Ins, first);
}

TEST_F(StartUp, EnableLogSwitchesTheWholeLog) {
    StartApi(BothNetworks(), {{"enableLog", false}});
    EXPECT_FALSE(e.log().IsEnabled());
}

}  // namespace
