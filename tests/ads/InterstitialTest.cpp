#include "platform/input/Input.h"
#include "tests/ads/AdsFixture.h"

namespace {

using namespace adstest;

struct Interstitial : AdsFixture {
    // The networks of the shows reported so far, as "Admob"/"Unity", in order.
    std::vector<std::string> Shows() const {
        std::vector<std::string> out;
        // "analytics show_" is 15 characters long and both network names have five letters, so
        // this cuts out exactly the name.
        for (auto& l : reports.With("analytics show_")) out.push_back(l.substr(15, 5));
        return out;
    }
    // Makes both networks ready again (a new ADMOB interstitial loaded, the UNITY placement ready).
    void Refill(API* api) {
        unity->SetReady("ufull", true);
        // The result is not checked, so a test in which Admob never loads can call this too; it
        // just runs into the limit of 50.
        driver.StepUntil([&] { return api->interstitial && api->interstitial->IsLoaded(); }, 50);
    }
};

TEST_F(Interstitial, GameClockGateAndClosingActionOneFrameLater) {
    APIInfo info = BothNetworks();
    // With Admob as the only entry, the reports can name no other network.
    info.AdNetworkCalls = {0};
    API* api = StartApi(info);
    UntilReady(api);
    ASSERT_TRUE(api->interstitial && api->interstitial->IsLoaded());

    int closed = 0;
    api->ShowAdsInterstitial("NextButton", [&] { ++closed; });  // the first request passes at once
    ASSERT_NE(screen().Current(), nullptr);
    EXPECT_TRUE(api->IsAdsLeaveApp);
    driver.Step();
    EXPECT_EQ(reports.With("analytics"),
              (std::vector<std::string>{"analytics show_Admob_Interstitial_ads_at_NextButton", "analytics full_open"}));
    EXPECT_EQ(reports.With("attribution"),
              (std::vector<std::string>{
                  "attribution ad_view ad_network_name=Admob ad_placement=NextButton ad_type=Interstitial"}));
    driver.StepSeconds(1.0);
    screen().Current()->Close();
    driver.Step();  // the close is reported in this frame's poll
    EXPECT_EQ(closed, 0);
    driver.Step();
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(api->interstitial);  // the next one was asked for

    // The frames since the show add up to 1.3 seconds: 0.1, then 1.0 watched, then 0.1 and 0.1
    // around the close. The rest brings the game clock to 10.
    driver.StepSeconds(10 - 1.3);  // 10 game seconds after the show: the gate is shut
    Refill(api);
    // A shut gate shows nothing, yet the action still runs, and in the next frame, not inside the
    // call. Callers can therefore rely on it to go on with the game.
    api->ShowAdsInterstitial("NextButton", [&] { ++closed; });
    EXPECT_EQ(screen().Current(), nullptr);
    EXPECT_EQ(closed, 1);
    driver.Step();
    EXPECT_EQ(closed, 2);
    EXPECT_EQ(Shows().size(), 1u);
}

TEST_F(Interstitial, AnAdvertTakesTheFocusAndStopsTheGameClockUntilItCloses) {
    APIInfo info = BothNetworks();
    info.AdNetworkCalls = {0};
    info.timeInterstitial = 1;
    API* api = StartApi(info);
    UntilReady(api);
    const double before = e.time().time;
    api->ShowAdsInterstitial("NextButton", nullptr);
    driver.Step();
    EXPECT_FALSE(e.Service<Input>().HasFocus());  // as a real advert takes the screen
    driver.StepSeconds(1.0);                      // watched to its end: no game second went by
    EXPECT_DOUBLE_EQ(e.time().time, before);
    screen().Current()->Close();
    driver.Step(2);
    EXPECT_TRUE(e.Service<Input>().HasFocus());
    EXPECT_FLOAT_EQ(e.time().timeScale, 1);
    // Coming back from the advert consumed the leave flag, so the player's next return to the
    // window is an ordinary one.
    EXPECT_FALSE(api->IsAdsLeaveApp);
    // The advert's own second did not count towards the 1 s gate.
    EXPECT_FALSE(api->CanShowFull());
    driver.StepSeconds(1.0);
    EXPECT_TRUE(api->CanShowFull());
    // The next advert stops the clock again, and gives back the time scale the game had.
    driver.StepUntil([&] { return api->interstitial && api->interstitial->IsLoaded(); }, 50);
    e.SetTimeScale(0.5f);
    driver.Step();
    api->ShowAdsInterstitial("NextButton", nullptr);
    ASSERT_NE(screen().Current(), nullptr);
    const double second = e.time().time;
    driver.StepSeconds(1.0);
    EXPECT_DOUBLE_EQ(e.time().time, second);
    screen().Current()->Close();
    driver.Step(2);
    EXPECT_FLOAT_EQ(e.time().timeScale, 0.5f);
}

TEST_F(Interstitial, AFirstDelayKeepsTheGateShutAfterTheNetworksStart) {
    APIInfo info = BothNetworks();
    info.AdNetworkCalls = {0};
    info.timeInterstitial = 30;
    API* api = StartApi(info, {{"firstInterstitialDelaySeconds", 120}});
    UntilReady(api);  // about 0.7 s after the networks started
    int closed = 0;
    api->ShowAdsInterstitial("NextButton", [&] { ++closed; });
    driver.Step();
    EXPECT_EQ(screen().Current(), nullptr);
    EXPECT_EQ(closed, 1);
    driver.StepSeconds(118);
    EXPECT_FALSE(api->CanShowFull());
    driver.StepSeconds(3);
    EXPECT_TRUE(api->CanShowFull());
}

TEST_F(Interstitial, WaterfallLogsEachTryInOrder) {
    API* api = StartApi(BothNetworks());
    UntilReady(api);
    unity->SetReady("ufull", false);
    // Only lines after this mark count, since starting up may have logged the same texts.
    const size_t mark = e.log().Texts().size();
    api->ShowAdsInterstitial("NextButton", nullptr);
    // "UnityVideoTrue" is listed although it is not expected: if Unity did show, the line would
    // turn up in the result and fail the test.
    EXPECT_EQ(LogAmong({"TryShowFullUNITY", "UnityVideoFalse", "UnityVideoTrue", "TryShowFullADMOB"}, mark),
              (std::vector<std::string>{"TryShowFullUNITY", "UnityVideoFalse", "TryShowFullADMOB"}));
    EXPECT_EQ(Shows(), (std::vector<std::string>{"Admob"}));
}

TEST_F(Interstitial, RotationGivesEachEntryItsShows) {
    APIInfo info = BothNetworks();
    info.IsUseWaterFall = false;
    // No waiting time between interstitials, so the six requests can follow each other directly.
    info.timeInterstitial = 0;
    // Each pair is a network and its number of shows in a row: two from Admob, one from Unity,
    // then from the top again.
    info.AdNetworkCallNumsFull = {{0, 2}, {1, 1}};
    API* api = StartApi(info);
    UntilReady(api);
    for (int i = 0; i < 6; ++i) {
        Refill(api);
        api->ShowAdsInterstitial("NextButton", nullptr);
        WatchAndClose();
    }
    EXPECT_EQ(Shows(), (std::vector<std::string>{"Admob", "Admob", "Unity", "Admob", "Admob", "Unity"}));
}

TEST_F(Interstitial, RotationWithAdmobNeverLoadedShowsUnityAndEndsOnTheAdmobEntry) {
    // No Admob load succeeds at this rate. It is set before the start because the first loads
    // begin there.
    admob->settings.fillRate = 0;
    APIInfo info = BothNetworks();
    info.IsUseWaterFall = false;
    info.timeInterstitial = 0;
    info.AdNetworkCallNumsFull = {{0, 2}, {2, 5}, {1, 1}};  // an FB entry is passed over
    API* api = StartApi(info);
    UntilReady(api);
    for (int i = 0; i < 3; ++i) {
        Refill(api);
        api->ShowAdsInterstitial("NextButton", nullptr);
        // Checked while the advert is still open, so the position moves within the call. Admob has
        // nothing loaded, FB is passed over, Unity uses its single show, and the rotation wraps to
        // the first entry with no shows counted.
        EXPECT_EQ(api->curCallNetworkTypeFull, 0);
        EXPECT_EQ(api->curCallNumFull, 0);
        WatchAndClose();
    }
    EXPECT_EQ(Shows(), (std::vector<std::string>{"Unity", "Unity", "Unity"}));
}

TEST_F(Interstitial, FailedUnityShowRunsNoClosingActionAndANewerRequestReplacesTheAction) {
    unity->settings.failShow = true;
    APIInfo info = BothNetworks();
    info.IsUseAdmob = false;
    info.AdNetworkCalls = {1};
    API* api = StartApi(info);
    UntilReady(api);
    unity->SetReady("ufull", true);
    bool failedRan = false;
    // The show is accepted but then fails, so there is no close to report and the action stays
    // unrun.
    api->ShowAdsInterstitial("NextButton", [&] { failedRan = true; });
    driver.Step(10);
    EXPECT_FALSE(failedRan);

    // Gate shut now (the failed show counted): two requests before the first action runs.
    int older = 0, newer = 0;
    api->ShowAdsInterstitial("NextButton", [&] { ++older; });
    // Only one action is kept at a time. This request comes before the next frame, so it
    // overwrites the one above, which is then never run.
    api->ShowAdsInterstitial("NextButton", [&] { ++newer; });
    driver.Step(3);
    EXPECT_EQ(older, 0);
    EXPECT_EQ(newer, 1);
    EXPECT_FALSE(failedRan);
}

TEST_F(Interstitial, ReplacingTheAdmobInterstitialInsideItsClosedHandlerIsSafe) {
    APIInfo info = BothNetworks();
    info.AdNetworkCalls = {0};
    API* api = StartApi(info);
    UntilReady(api);
    std::weak_ptr<FullScreenAd> shown = api->interstitial;
    api->ShowAdsInterstitial("NextButton", nullptr);
    WatchAndClose();  // the closed handler asks for the next interstitial
    // The old object outlives its own handler (a real SDK frees it under the running call).
    EXPECT_EQ(admob->destroyedInsideHandler, 0);
    driver.Step(2);
    EXPECT_TRUE(shown.expired());  // and it is let go once that handler is over
    ASSERT_TRUE(api->interstitial);
    driver.StepSeconds(0.3);
    EXPECT_TRUE(api->interstitial->IsLoaded());
}

TEST_F(Interstitial, DailyResetOnANewDayAndOnAChangedDateFormat) {
    struct Case {
        const char* stored;
        bool resets;
    };
    for (const Case& c :
         {Case{"aaa", true}, Case{"12/17/2026", true}, Case{"2026-12-18", true}, Case{"12/18/2026", false}}) {
        SCOPED_TRACE(c.stored);
        store->SetString("ResetClickAds", c.stored);
        store->SetInt("APIcountClickBanner", 2);
        store->SetInt("APIcountClickInterstitial", 1);
        store->SetInt("APIcountClickVideo", 2);
        API* api = StartApi(BothNetworks());
        UntilReady(api);
        EXPECT_EQ(store->GetString("ResetClickAds"), "12/18/2026");
        EXPECT_EQ(store->GetInt("APIcountClickBanner"), c.resets ? 0 : 2);
        EXPECT_EQ(store->GetInt("APIcountClickVideo"), c.resets ? 0 : 2);
        // Removes this `API` so the next case starts a new one, which reads the changed store.
        e.DestroyImmediate(&api->gameObject());
    }
}

TEST_F(Interstitial, CapsOfZeroStopEveryAdmobLoad) {
    // A count of 0 already reaches a cap of 0, so neither the interstitial nor the rewarded video
    // is requested.
    APIInfo info = BothNetworks();
    info.maxClickFull = 0;
    info.maxClickVideo = 0;
    API* api = StartApi(info);
    UntilReady(api);
    EXPECT_EQ(admob->loadsStarted, 0);
    EXPECT_FALSE(api->interstitial);
}

TEST_F(Interstitial, AfterLoadShowsOncePerRunOnTheHomeScene) {
    APIInfo info = BothNetworks();
    info.AdNetworkCalls = {0};
    API* api = StartApi(info);
    ASSERT_TRUE(driver.LoadScene("GameScene"));
    // The name of the scene being left is empty here, which leaves two spaces; further down
    // "Loading" stands in that place.
    EXPECT_TRUE(e.log().HasLine("OnChangeScene  GameScene False"));
    EXPECT_TRUE(e.log().HasLine("IsAPIInitedTrue"));
    // The scene was loaded without waiting for the networks, so the show has to wait until an
    // interstitial is ready.
    ASSERT_TRUE(driver.StepUntil([&] { return screen().Current() != nullptr; }, 100));
    EXPECT_EQ(reports.With("analytics show_").front(), "analytics show_Admob_Interstitial_ads_at_EndLoading");
    EXPECT_TRUE(store->HasKey("LastTimeAfterLoadShow"));
    WatchAndClose();
    ASSERT_TRUE(driver.LoadScene("Loading"));
    ASSERT_TRUE(driver.LoadScene("GameScene"));
    EXPECT_TRUE(e.log().HasLine("OnChangeScene Loading GameScene True"));
    driver.StepSeconds(2);
    // The second arrival on the home scene adds no show, because the one for this run is used up.
    EXPECT_EQ(reports.With("analytics show_").size(), 1u);
    EXPECT_TRUE(api->IsAfterLoadShowAds);
}

TEST_F(Interstitial, AfterLoadWithoutFirstTimeShowPassesOnALaterStart) {
    APIInfo info = BothNetworks();
    info.AdNetworkCalls = {0};
    info.IsFirstTimeOpenShow = false;
    API* api = StartApi(info);
    ASSERT_TRUE(driver.LoadScene("GameScene"));
    driver.StepSeconds(2);
    EXPECT_EQ(screen().Current(), nullptr);  // seeded at the start of the networks: too soon
    EXPECT_TRUE(store->HasKey("LastTimeAfterLoadShow"));
    e.DestroyImmediate(&api->gameObject());

    // Only the wall clock moves. The stored time is now 60 seconds old, which is enough for the
    // new `API` to show.
    e.Service<WallClock>().Advance(60);  // the next start of the app
    api = StartApi(info);
    ASSERT_TRUE(driver.LoadScene("Loading"));
    ASSERT_TRUE(driver.LoadScene("GameScene"));
    EXPECT_TRUE(driver.StepUntil([&] { return screen().Current() != nullptr; }, 100));
}

TEST_F(Interstitial, AfterLoadWhileOfflineRecordsTheTryAndShowsNothing) {
    APIInfo info = BothNetworks();
    info.AdNetworkCalls = {0};
    API* api = StartApi(info);
    UntilReady(api);
    // Cut only after the networks are ready, so being offline is what stops the show.
    reach->Force("offline");
    ASSERT_TRUE(driver.LoadScene("GameScene"));
    driver.StepSeconds(1);
    EXPECT_TRUE(e.log().HasLine("StartRunWaitShowFull"));
    EXPECT_TRUE(store->HasKey("LastTimeAfterLoadShow"));
    // Coming back online does not revive the try: it was spent when the scene opened.
    reach->Force("online");
    driver.StepSeconds(1);
    EXPECT_EQ(screen().Current(), nullptr);
    EXPECT_TRUE(api->IsAfterLoadShowAds);
}

}  // namespace
