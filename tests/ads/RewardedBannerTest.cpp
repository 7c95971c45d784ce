/*
 * Drives the ads manager API against simulated networks and checks what callers, reports and the
 * store see for rewarded videos, banners, adverts on regaining focus, links and event reporting. A
 * typical test edits the record from BothNetworks, hands it to StartApi, waits in UntilReady and
 * then makes requests. Network answers arrive as the driver steps frames, so the number of steps
 * between a request and a check is part of what is tested. Fill rates and record fields are set
 * before StartApi, because start-up already loads adverts and banners. The manager is reached
 * through the static API::Ins, which outlives a single test and has to be cleared when a test
 * builds its own engine.
 */
#include "tests/ads/AdsFixture.h"

namespace {

using namespace adstest;

// Gathers the answers of rewarded requests in arrival order. Comparing the whole vector catches a
// missing answer and a doubled one alike: {true} means exactly one call, with true.
struct Rewarded : AdsFixture {
    std::vector<bool> got;
    // The callback holds a pointer to the fixture, so answers of several shows in one test land in
    // the same vector.
    std::function<void(bool)> Record() {
        return [this](bool v) { got.push_back(v); };
    }
    API* StartAdmob() {
        APIInfo info = BothNetworks();
        // The numbers name networks: 0 is ADMOB, 1 is Unity and 2 is FB. Listing just one keeps a
        // request from falling through to another network.
        info.AdNetworkCalls = {0};
        API* api = StartApi(info);
        UntilReady(api);
        EXPECT_TRUE(api->IsRewardVideoAdmobAvailable());
        return api;
    }
    // Readiness is set by hand instead of waiting for a simulated load. A show uses it up as far
    // as these tests are concerned, so they set it again before each further Unity show.
    API* StartUnity() {
        APIInfo info = BothNetworks();
        info.IsUseAdmob = false;
        info.AdNetworkCalls = {1};
        API* api = StartApi(info);
        UntilReady(api);
        unity->SetReady("ureward", true);
        return api;
    }
};

TEST_F(Rewarded, NothingToShowAnswersFalseAtOnce) {
    APIInfo info = BothNetworks();
    info.AdNetworkCalls = {2};  // FB only
    API* api = StartApi(info);
    UntilReady(api);
    api->ShowRewardedVideo("HintButton", Record());
    // No frame is stepped after the request, so the answer has to come from inside the call
    // itself.
    EXPECT_EQ(got, (std::vector<bool>{false}));
    // With no advert opened the mark must stay down; otherwise the next return of focus would be
    // taken for a return from an advert.
    EXPECT_FALSE(api->IsAdsLeaveApp);
}

TEST_F(Rewarded, AdmobWatchedToTheEndGivesTrueOnceAndReloads) {
    API* api = StartAdmob();
    api->ShowRewardedVideo("HintButton", Record());
    // Checked before the video is watched: the show is reported when it begins, whatever its
    // outcome.
    EXPECT_EQ(reports.With("analytics show_"),
              (std::vector<std::string>{"analytics show_Admob_Video_ads_at_HintButton"}));
    EXPECT_TRUE(api->IsAdsLeaveApp);
    WatchAndClose();
    driver.Step(3);
    EXPECT_EQ(got, (std::vector<bool>{true}));
    // The watched advert is spent, so being available again shows that the manager asked for the
    // next one by itself. The 0.3 seconds leave time for that load.
    driver.StepSeconds(0.3);
    EXPECT_TRUE(api->IsRewardVideoAdmobAvailable());
}

TEST_F(Rewarded, AdmobClosedEarlyGivesFalseOnce) {
    API* api = StartAdmob();
    api->ShowRewardedVideo("HintButton", Record());
    // Closing without watching means that no reward event comes before the close, and the manager
    // has to settle on false by itself.
    screen().Current()->Close();
    driver.Step(4);
    EXPECT_EQ(got, (std::vector<bool>{false}));
}

// A network may deliver the close before the reward. Answering false straight from the close would
// lose the reward, so the manager has to hold its answer until later frames. Both orders are
// played by calling the handlers directly.
TEST_F(Rewarded, EarnedAndClosedInOneFrameGiveTrueInEitherOrder) {
    for (bool closedFirst : {true, false}) {
        SCOPED_TRACE(closedFirst);
        got.clear();
        // The second round reuses the instance from the first, since a second API object destroys
        // itself while one exists.
        API* api = API::Ins ? API::Ins : StartAdmob();
        driver.StepUntil([&] { return api->IsRewardVideoAdmobAvailable(); }, 50);
        api->ShowRewardedVideo("HintButton", Record());
        auto& h = api->rewardBasedVideo->handlers;
        // Copies are taken before either is called, so the second call stays valid even if the
        // first one makes the manager replace the advert or its handlers.
        auto closed = h.onClosed, earned = h.onEarnedReward;
        if (closedFirst) {
            closed();
            earned();
        } else {
            earned();
            closed();
        }
        driver.Step(3);
        EXPECT_EQ(got, (std::vector<bool>{true}));
        screen().Current()->Close();  // the advert the handlers were faked for
        driver.Step(3);
        // Closing the real advert fires the close handler once more. The count must stay at one,
        // which shows that the action was dropped after its first use.
        EXPECT_EQ(got.size(), 1u);
    }
}

// The counterpart of the case above: here two frames pass between close and reward, which is
// enough to settle on false. The reward that follows must not add a true, as the caller has
// already been answered.
TEST_F(Rewarded, ClosedFramesBeforeEarnedGivesFalseAndTheLateRewardFindsNoAction) {
    API* api = StartAdmob();
    api->ShowRewardedVideo("HintButton", Record());
    auto& h = api->rewardBasedVideo->handlers;
    auto earned = h.onEarnedReward;
    h.onClosed();
    driver.Step(2);
    earned();
    driver.Step(2);
    EXPECT_EQ(got, (std::vector<bool>{false}));
}

// Plays the three ends of a Unity show in one run, so got grows from {false} to {false, true} and
// then stays as it is.
TEST_F(Rewarded, UnitySkippedFinishedAndFailed) {
    API* api = StartUnity();
    api->ShowRewardedVideo("HintButton", Record());
    screen().Current()->Close();
    driver.Step(3);
    EXPECT_EQ(got, (std::vector<bool>{false}));
    EXPECT_TRUE(e.log().HasLine("NotGetGift"));

    unity->SetReady("ureward", true);
    api->ShowRewardedVideo("HintButton", Record());
    WatchAndClose();
    driver.Step();
    EXPECT_EQ(got, (std::vector<bool>{false, true}));
    EXPECT_TRUE(e.log().HasLine("GetGift"));

    unity->settings.failShow = true;
    unity->SetReady("ureward", true);
    api->ShowRewardedVideo("HintButton", Record());
    driver.Step(10);
    // Still two entries after ten frames: a show that fails adds neither true nor false.
    EXPECT_EQ(got.size(), 2u);
}

// The finish call-back carries only a placement id and a result. When both ids are equal the id
// cannot tell which kind ended, so the manager has to go by what it last asked to show.
TEST_F(Rewarded, EqualUnityIdsStillTellAFinishedVideoFromAnInterstitial) {
    APIInfo info = BothNetworks();
    info.IsUseAdmob = false;
    info.AdNetworkCalls = {1};
    info.UNITY_FULL_ID = info.UNITY_REWARD_ID = "";  // as both are until the record sets them
    API* api = StartApi(info);
    UntilReady(api);
    unity->SetReady("", true);
    api->ShowRewardedVideo("HintButton", Record());
    WatchAndClose();
    driver.Step();
    EXPECT_EQ(got, (std::vector<bool>{true}));
    EXPECT_TRUE(e.log().HasLine("GetGift"));
    // An interstitial through the same id still ends as one: its closing action runs.
    unity->SetReady("", true);
    int closed = 0;
    api->ShowAdsInterstitial("NextButton", [&] { ++closed; });
    WatchAndClose();
    driver.Step();
    EXPECT_EQ(closed, 1);
    // The finished interstitial ran its own closing action and must not also hand a reward to the
    // earlier rewarded request.
    EXPECT_EQ(got.size(), 1u);
}

TEST_F(Rewarded, OneReloadAfterAFailedLoadAndNoneAfterASecond) {
    admob->settings.fillRate = 0;
    APIInfo info = BothNetworks();
    info.AdNetworkCalls = {0};
    info.maxClickFull = 0;  // count only the rewarded loads
    API* api = StartApi(info);
    UntilReady(api);
    // Time enough for further attempts to show up. The expected 2 is the first load plus one
    // reload; a manager that retried after each failure would go on counting.
    driver.StepSeconds(2);
    EXPECT_EQ(admob->loadsStarted, 2);
    EXPECT_FALSE(api->IsRewardVideoAvailable());
}

TEST_F(Rewarded, RotationOfItsOwn) {
    APIInfo info = BothNetworks();
    info.IsUseWaterFall = false;
    // Each pair is a network and its number of turns: Unity once, then ADMOB twice, then from the
    // start again. Four shows therefore give Unity, Admob, Admob, Unity.
    info.AdNetworkCallNumsVideo = {{1, 1}, {0, 2}};
    API* api = StartApi(info);
    UntilReady(api);
    std::vector<std::string> nets;
    for (int i = 0; i < 4; ++i) {
        // Both networks are made ready before each show, so the order comes from the rotation and
        // not from which one happens to have a video.
        unity->SetReady("ureward", true);
        driver.StepUntil([&] { return api->IsRewardVideoAdmobAvailable(); }, 50);
        api->ShowRewardedVideo("HintButton", Record());
        WatchAndClose();
    }
    // The prefix "analytics show_" is 15 characters long, and both network names have five
    // letters, so this cuts out just the name.
    for (auto& l : reports.With("analytics show_")) nets.push_back(l.substr(15, 5));
    EXPECT_EQ(nets, (std::vector<std::string>{"Unity", "Admob", "Admob", "Unity"}));
    EXPECT_EQ(got, (std::vector<bool>{true, true, true, true}));
}

TEST_F(Rewarded, RewardedRequestLeavesTheInterstitialGateOpen) {
    API* api = StartAdmob();
    api->ShowRewardedVideo("HintButton", Record());
    WatchAndClose();
    // Checked straight after the video closes: a rewarded show must not start the waiting time or
    // use up the allowance of interstitials.
    EXPECT_TRUE(api->CanShowFull());
}

struct Banner : AdsFixture {};

// Banner type 2 stands for the adaptive size, which takes its width from the screen. The area
// height must be above zero so that the layout makes room for the strip.
TEST_F(Banner, AdmobBannerOfTheConfiguredSizeAtStart) {
    APIInfo info = BothNetworks();
    info.bannerType = 2;
    API* api = StartApi(info, {{"isStartBanner", true}});
    UntilReady(api);
    EXPECT_EQ(admob->lastBannerSize, AdSizeKind::Adaptive);
    EXPECT_EQ(admob->lastBannerWidth, e.screenWidth);
    EXPECT_TRUE(screen().IsBannerShown());
    EXPECT_GT(e.Service<BannerArea>().Height(), 0);
}

TEST_F(Banner, FailedAdmobBannerFallsBackToUnity) {
    admob->settings.fillRate = 0;
    API* api = StartApi(BothNetworks(), {{"isStartBanner", true}});
    UntilReady(api);
    EXPECT_NE(std::find(unity->log.begin(), unity->log.end(), "banner ubanner"), unity->log.end());
    EXPECT_TRUE(screen().IsBannerShown());
}

TEST_F(Banner, WithoutAdmobUnityShowsAndAFailedAdmobRequestShowsItAgain) {
    admob->settings.fillRate = 0;
    APIInfo info = BothNetworks();
    info.IsUseAdmob = false;
    API* api = StartApi(info, {{"isStartBanner", true}});
    UntilReady(api);
    // One entry comes from start-up, which goes straight to Unity. The other comes from the ADMOB
    // request that is made even with ADMOB switched off: it fails at fill rate 0, and its failure
    // handler shows Unity again.
    EXPECT_EQ(std::count(unity->log.begin(), unity->log.end(), "banner ubanner"), 2);
}

TEST_F(Banner, ClicksAreCountedReportedAndCapped) {
    APIInfo info = BothNetworks();
    info.IsUseAdmob = false;
    API* api = StartApi(info, {{"isStartBanner", true}});
    UntilReady(api);
    for (int i = 0; i < 3; ++i) unity->ClickBanner();
    EXPECT_EQ(store->GetInt("APIcountClickBanner"), 3);
    EXPECT_TRUE(api->IsAdsLeaveApp);
    EXPECT_EQ(reports.With("analytics click_"),
              (std::vector<std::string>{"analytics click_Unity_Banner_ads_click_time_1",
                                        "analytics click_Unity_Banner_ads_click_time_2",
                                        "analytics click_Unity_Banner_ads_click_time_3"}));
    EXPECT_EQ(reports.With("engine click_").size(), 3u);
    // The click number is a running count, so the second report, at index 1, carries 2.
    EXPECT_EQ(reports.With("attribution ad_click").at(1),
              "attribution ad_click ad_network_name=Unity ad_type=Banner NumClick=2");
    // Start-up has already logged shows and loads, so the counts are noted here and compared
    // afterwards. After three clicks a further ShowBanner must reach neither network.
    const size_t shows = std::count(unity->log.begin(), unity->log.end(), "banner ubanner");
    const int loads = admob->loadsStarted;
    api->ShowBanner();
    driver.Step(5);
    EXPECT_EQ(static_cast<size_t>(std::count(unity->log.begin(), unity->log.end(), "banner ubanner")), shows);
    EXPECT_EQ(admob->loadsStarted, loads);
}

TEST_F(Banner, TappingTheTestBannerClicksIt) {
    APIInfo info = BothNetworks();
    info.IsUseAdmob = false;
    admob->settings.fillRate = 0;  // the ADMOB banner that is asked for all the same never covers it
    API* api = StartApi(info, {{"isStartBanner", true}});
    UntilReady(api);
    // The result is not used; the call is there so that an event system exists before the tap and
    // can pass it to the banner's button.
    e.Service<EventSystem>();
    driver.Tap(360, 40);
    driver.Step(2);
    EXPECT_EQ(store->GetInt("APIcountClickBanner"), 1);
    (void)api;
}

// The view object exists although its load failed and Unity took over the strip. Hiding has to let
// go of that view and also take down the Unity banner.
TEST_F(Banner, HideForgetsABannerThatNeverLoaded) {
    admob->settings.fillRate = 0;
    API* api = StartApi(BothNetworks(), {{"isStartBanner", true}});
    UntilReady(api);
    api->HideBanner();
    EXPECT_FALSE(api->bannerView);
    EXPECT_FALSE(screen().IsBannerShown());
}

struct Refocus : AdsFixture {
    API* Start() {
        APIInfo info = BothNetworks();
        info.AdNetworkCalls = {0};
        // Removes the pause between interstitials, so that only the refocus rules decide whether
        // an advert shows.
        info.timeInterstitial = 0;
        API* api = StartApi(info);
        UntilReady(api);
        return api;
    }
    // Losing and regaining focus fall in separate frames, so the manager meets them as two events.
    void Focus() {
        driver.SetFocus(false);
        driver.Step();
        driver.SetFocus(true);
        driver.Step();
    }
    // Counts reports and not what is on screen, so adverts that have been closed since still
    // count.
    size_t Shown() const { return reports.With("analytics show_Admob_Interstitial_ads_at_AppRefocus").size(); }
};

TEST_F(Refocus, WallClockGateAndComingBackFromAnAdvert) {
    API* api = Start();
    Focus();
    EXPECT_EQ(Shown(), 1u);
    EXPECT_TRUE(store->HasKey("LastTimeRefocusShow"));
    WatchAndClose();
    EXPECT_TRUE(api->IsAdsLeaveApp);

    e.Service<WallClock>().Advance(3);  // less than timeBetweenRefocusShow
    Focus();
    // The mark is still up, which shows the order of the checks: the time gate comes first, and a
    // return that it turns away does not use up the mark.
    EXPECT_TRUE(api->IsAdsLeaveApp);
    EXPECT_EQ(Shown(), 1u);

    // Now about 6 seconds after the show, so the gate lets this return through to the check of the
    // mark.
    e.Service<WallClock>().Advance(3);
    Focus();  // back from the advert: consumed, nothing shown
    EXPECT_FALSE(api->IsAdsLeaveApp);
    EXPECT_EQ(Shown(), 1u);

    // The first advert is spent. Without waiting for the next to load, an empty slot could be
    // mistaken for a closed gate.
    driver.StepUntil([&] { return api->interstitial && api->interstitial->IsLoaded(); }, 50);
    e.Service<WallClock>().Advance(6);
    Focus();
    EXPECT_EQ(Shown(), 2u);
}

TEST_F(Refocus, StoredTimeIsReadBackAndAFutureOneCountsAsLongPast) {
    const DateTime now = e.Service<WallClock>().Now();
    store->SetString("LastTimeRefocusShow", now.AddSeconds(-2).ToIso());
    Start();
    // The stored time is 2 seconds old, still inside the waiting time, so nothing shows although
    // this instance has shown no advert itself.
    Focus();
    EXPECT_EQ(Shown(), 0u);
    API::Ins->IsAdsLeaveApp = false;
    e.DestroyImmediate(&API::Ins->gameObject());

    // Taken literally, a time an hour ahead would keep the gate shut for more than an hour. It is
    // treated as long past, so the very next return shows an advert.
    store->SetString("LastTimeRefocusShow", now.AddSeconds(3600).ToIso());  // the clock was set back
    Start();
    Focus();
    EXPECT_EQ(Shown(), 1u);
}

TEST_F(Refocus, MoreGameMarksLeavingAndRateDoesNot) {
    API* api = Start();
    api->RateApp();
    EXPECT_FALSE(api->IsAdsLeaveApp);
    EXPECT_EQ(store->GetInt("IsRate"), 1);
    api->MoreGame();
    EXPECT_TRUE(api->IsAdsLeaveApp);
    // The mark set by MoreGame is consumed by this return, so coming back from the link brings no
    // advert.
    Focus();
    EXPECT_FALSE(api->IsAdsLeaveApp);
    EXPECT_EQ(Shown(), 0u);
    auto& urls = e.Service<Device>().openedUrls;
    ASSERT_EQ(urls.size(), 2u);
    EXPECT_EQ(urls[0], "https://play.google.com/store/apps/details?id=com.lastline.game");
    EXPECT_EQ(urls[1], "https://play.google.com/store/apps/dev?id=");
}

TEST(Links, StorePageEndsInTheAppIdAndShareDoesNothingOnTheDesktop) {
    HeadlessDriver driver;
    Engine& e = driver.engine();
    e.SetService<Store>(std::make_unique<MemoryStore>());
    e.Service<Device>().applicationIdentifier = "x.y.z";
    GameObject* go = CreateAPI(e, SettingsReader(nlohmann::json::object(), nullptr, &e.log()));
    API* api = go->GetComponent<API>();
    EXPECT_EQ(api->StorePageLink(), "https://play.google.com/store/apps/details?id=x.y.z");
    api->ShareApp();
    EXPECT_TRUE(e.Service<Device>().openedUrls.empty());
    // The static pointer would outlive the local engine and its objects, so it is cleared for the
    // next test in this process.
    API::Ins = nullptr;
}

struct Reporting : AdsFixture {};

TEST_F(Reporting, EveryOperationSendsItsEventsInOrder) {
    API* api = StartApi(BothNetworks());
    // Drops what start-up reported, so the exact comparison below covers just the calls made here.
    reports.lines.clear();
    api->OnLevelStartLogEvent("7");
    api->OnLevelCompleteLogEvent("7", 31.5);
    api->OnUseItemLog("hint", "12");
    // The argument orders differ: a show takes placement, type and network, while a click takes
    // type, network and running number.
    api->OnAdShowLogEvent("NextButton", "Interstitial", "Unity");
    api->OnAdClickLogEvent("Banner", "More Game", 1);
    api->LogEvent("full_open");
    // Level and item events go to analytics, with level events sent to attribution first. Advert
    // events go to attribution, analytics and the engine, in that order, and a plain LogEvent
    // skips attribution.
    EXPECT_EQ(reports.lines,
              (std::vector<std::string>{
                  "attribution level_complete name=StartLevel 7",
                  "analytics level_7_start",
                  "attribution level_complete name=7 duration=31.5",
                  "analytics level_7_complete play_time=31.5",
                  "analytics use_hint_level_12",
                  "attribution ad_view ad_network_name=Unity ad_placement=NextButton ad_type=Interstitial",
                  "analytics show_Unity_Interstitial_ads_at_NextButton",
                  "engine show_Unity_Interstitial_ads_at_NextButton",
                  "attribution ad_click ad_network_name=More Game ad_type=Banner NumClick=1",
                  "analytics click_More Game_Banner_ads_click_time_1",
                  "engine click_More Game_Banner_ads_click_time_1",
                  "analytics full_open",
                  "engine full_open",
              }));
}

TEST_F(Reporting, AOneParameterServiceKeepsThePlayTimeOfACompletionWithMeasures) {
    API* api = StartApi(BothNetworks());
    reports.lines.clear();
    // The measures are passed in, yet the analytics line has to carry play_time alone and look the
    // same as a completion without them.
    api->OnLevelCompleteLogEvent("7", 31.5, LevelMeasures{.IsUseHint = true, .DrawTime = 3, .RefusedStrokes = 2});
    EXPECT_EQ(reports.lines, (std::vector<std::string>{"attribution level_complete name=7 duration=31.5",
                                                       "analytics level_7_complete play_time=31.5"}));
}

}  // namespace
