// The promotion end to end on the headless engine against a loopback server: the loading chain
// and its flags, installed games, the rotation across tiles, the panel's choice, the
// full-screen entry point, taps, and the media cache with its failures.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <set>

#include "PromotionFixture.h"
#include "ads/API.h"
#include "platform/net/WebClient.h"
#include "platform/services/Analytics.h"
#include "platform/services/Device.h"
#include "promotion/MyExtension.h"

using namespace platform;

namespace {

struct Promotion : ::testing::Test, PromotionFixture {};

TEST_F(Promotion, ChainReadsTheSheetOnceDropsInstalledGamesAndSharesRecords) {
    Build();
    std::ofstream(data / "apps/applications/com.test.two.desktop") << "[Desktop Entry]\n";
    ServeSheet(
        {Row("One", "com.test.one", 1, 2), Row("Two", "com.test.two", 1, 2), Row("Three", "com.test.three", 1, 2)});
    Start();
    EXPECT_TRUE(d.log().HasLine("MoregameFullCount0"));
    ASSERT_TRUE(Ready());
    EXPECT_TRUE(MoregameManager::IsMoregameLoaded);
    EXPECT_TRUE(manager->IsLoadingGoogleSheet);
    EXPECT_TRUE(d.log().HasLine("LoadFullMoreGameCount2"));
    ASSERT_EQ(manager->MoregameInfors.Moregames.size(), 2u);
    EXPECT_EQ(manager->FullMoregameInfors.Moregames, manager->MoregameInfors.Moregames);
    EXPECT_EQ(manager->_moregameCanUse.size(), 2u);
    EXPECT_EQ(Hits("/spreadsheet/ccc"), 1);
    // The full-screen pictures are prefetched for both games.
    ASSERT_TRUE(Until([&] { return manager->FullMoregameLoaded.size() == 2; }));
    EXPECT_EQ(manager->FullMoregameLoaded.count("com.test.two"), 0u);
    // A second start changes nothing: no second sheet request (it would start a frame later and
    // refill the pool once answered), so the wait below would see it.
    Start();
    d.Step(2);
    ASSERT_TRUE(Until([&] { return manager->RequestsInFlight() == 0; }));
    d.Step(5);
    EXPECT_EQ(manager->_moregameCanUse.size(), 2u);
    EXPECT_EQ(Hits("/spreadsheet/ccc"), 1);
    EXPECT_TRUE(d.log().HasLine("promotion: already loading, StartLoadMoreGame ignored"));
}

TEST_F(Promotion, APictureIsCachedUnderTheGameItWasAskedFor) {
    Build();
    ServeSheet({Row("a", "com.t.a", 5, 5), Row("b", "com.t.b", 5, 5)});
    manager->loadOnStart = false;
    Start();
    ASSERT_TRUE(Ready());
    ASSERT_TRUE(Until([&] { return manager->FullMoregameLoaded.size() == 2 && manager->RequestsInFlight() == 0; }));
    manager->FullMoregameLoaded.clear();  // as if the prefetch had not come back
    const auto& games = manager->FullMoregameInfors.Moregames;
    verFull->Infor = games[0];
    manager->StartRoutine(manager->TryLoadGame(verFull, games[0]->IconFullLink));
    verFull->Infor = games[1];  // the panel moves on while the picture of the first downloads
    ASSERT_TRUE(Until([&] { return !manager->FullMoregameLoaded.empty(); }));
    EXPECT_EQ(manager->FullMoregameLoaded.count("com.t.a"), 1u);
    EXPECT_EQ(manager->FullMoregameLoaded.count("com.t.b"), 0u);
}

TEST_F(Promotion, AnAnswerThatIsNoCatalogueGivesAReadyEmptyOne) {
    struct Case {
        const char* name;
        int status;
        std::string body;
    } cases[] = {{"missing", 404, "name\nA,x,i,true,,,1,2,,\n"},
                 {"server error", 500, ""},
                 {"login page", 200, "<!DOCTYPE html><html><body>Sign in</body></html>"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PromotionFixture f;
        f.server.http().Get("/spreadsheet/ccc", [&](const httplib::Request&, httplib::Response& res) {
            res.status = c.status;
            res.set_content(c.body, "text/html");
        });
        f.Build();
        f.Start();
        ASSERT_TRUE(f.Ready());
        EXPECT_TRUE(MoregameManager::IsMoregameLoaded);
        EXPECT_TRUE(f.manager->MoregameInfors.Moregames.empty());
        EXPECT_TRUE(f.manager->FullMoregameInfors.Moregames.empty());
        int errors = 0;
        for (const auto& l : f.d.CapturedLog()) errors += l.level == LogLevel::Error;
        EXPECT_EQ(errors, 1);
        // A panel shown meanwhile does not wait for good: it reports nothing to show.
        bool closed = false;
        EXPECT_FALSE(f.manager->ShowMoreGameFull(
            "Menu", [&] { closed = true; }, true));
        EXPECT_TRUE(closed);
    }
}

TEST_F(Promotion, NoConnectionGivesAReadyEmptyCatalogue) {
    Build();
    // Nothing listens on this port, so there is no answer at all. Unlike an error status, which
    // leaves the flags down, this ends loading with an empty list. Set after Build, which writes
    // sheetHost itself.
    manager->sheetHost = "http://127.0.0.1:" + std::to_string(testsupport::UnusedLoopbackPort());
    Start();
    ASSERT_TRUE(Ready());
    EXPECT_TRUE(manager->MoregameInfors.Moregames.empty());
    bool closed = false;
    // The call returns false and still runs the callback, so a caller that waits for the panel to
    // close can go on.
    EXPECT_FALSE(manager->ShowMoreGameFull(
        "Menu", [&] { closed = true; }, true));
    EXPECT_TRUE(d.log().HasLine("FullMoreGameCount0"));
    EXPECT_TRUE(d.log().HasLine("RunNo"));
    EXPECT_TRUE(closed);
}

TEST_F(Promotion, RequestsOverTheCapWaitTheirTurnOldestFirst) {
    // More games than request slots: the picture prefetch takes every slot in the frame the
    // clip download starts, and the rest wait instead of failing.
    Build();
    const auto clipFile = data / "clip.mp4";
    ASSERT_TRUE(media_fixtures::WriteClip(clipFile, 32, 32, 10, 8));
    Serve("/v/clip.mp4", media_fixtures::ReadFile(clipFile));
    std::vector<std::string> rows;
    const int games = manager->maxRequestsInFlight + 4;
    for (int i = 0; i < games; ++i)
        rows.push_back(Row("g" + std::to_string(i), "com.t.g" + std::to_string(i), 5, 5,
                           i == 0 ? Url("/v/clip.mp4") : std::string(), ""));
    ServeSheet(rows);
    Start();
    auto& web = d.engine().Service<WebClient>();
    size_t most = 0;
    ASSERT_TRUE(Until([&] {
        most = std::max(most, web.InFlight() + web.Queued());
        return manager->FullMoregameLoaded.size() == static_cast<size_t>(games) &&
               manager->MoregameVideoLoaded.size() == 1;
    }));
    EXPECT_LE(most, static_cast<size_t>(manager->maxRequestsInFlight));  // the cap holds
    EXPECT_EQ(Hits("/v/clip.mp4"), 1);
    std::lock_guard lock(m);
    EXPECT_EQ(order.size(), static_cast<size_t>(games) + 2);  // the sheet, the pictures, the clip
}

TEST_F(Promotion, OneTileThreeGamesRepeatsTheFirstCycle) {
    Build();
    manager->sheetHost = Url("");
    ServeSheet({Row("a", "com.t.a", 1, 1), Row("b", "com.t.b", 1, 1), Row("c", "com.t.c", 1, 1)});
    MoregameItemUi* tile = AddTile();
    Start();
    std::vector<MoregameInfor*> shown;
    ASSERT_TRUE(Until([&] {
        if (tile->Infor && (shown.empty() || shown.back() != tile->Infor.get()) && tile->IconView->Enabled())
            shown.push_back(tile->Infor.get());
        return shown.size() >= 7;
    }));
    EXPECT_EQ(std::set<MoregameInfor*>(shown.begin(), shown.begin() + 3).size(), 3u);
    for (size_t i = 3; i < shown.size(); ++i) EXPECT_EQ(shown[i], shown[i - 3]);
    EXPECT_EQ(tile->GameName->text, MyExtension::ToUpper(tile->Infor->GameName));
    EXPECT_EQ(Count("SetMoreGameInfo"), 0);  // icons only
}

TEST_F(Promotion, TwoTilesOneGameBothShowIt) {
    Build();
    manager->sheetHost = Url("");
    ServeSheet({Row("solo game", "com.t.solo", 1, 1)});
    MoregameItemUi* a = AddTile("A");
    MoregameItemUi* b = AddTile("B");
    EXPECT_EQ(Count("TurnOnMoreGame"), 2);
    EXPECT_FALSE(a->IconView->Enabled());
    EXPECT_FALSE(a->CloseButton->gameObject().ActiveSelf());
    Start();
    ASSERT_TRUE(Until([&] { return a->IconView->Enabled() && b->IconView->Enabled(); }));
    EXPECT_EQ(a->Infor, b->Infor);
    EXPECT_EQ(a->GameName->text, "SOLO GAME");
    EXPECT_TRUE(a->GameName->gameObject().Parent()->ActiveSelf());
    // Real-time rotation: the game's time passes also at time scale 0.
    d.engine().SetTimeScale(0);
    const auto before = d.CapturedLog().size();
    d.StepSeconds(1.0);
    EXPECT_EQ(a->Infor, b->Infor);
    EXPECT_GT(d.CapturedLog().size(), before - 1);
    // Closing keeps the tile empty while the other goes on.
    a->OnClickClose();
    d.StepSeconds(1.0);
    EXPECT_FALSE(a->IconView->Enabled());
    EXPECT_TRUE(b->IconView->Enabled());
}

TEST_F(Promotion, PanelAlternatesBetweenTwoGamesAndClosesWithItsCallback) {
    Build();
    manager->sheetHost = Url("");
    ServeSheet({Row("a", "com.t.a", 1, 1), Row("b", "com.t.b", 1, 1)});
    EXPECT_FALSE(manager->ShowMoreGameFull("Menu", nullptr, true));  // before the catalogue
    Start();
    ASSERT_TRUE(Ready());
    ASSERT_TRUE(Until([&] { return manager->FullMoregameLoaded.size() == 2; }));
    int closes = 0;
    d.engine().screenWidth = 720;
    d.engine().screenHeight = 1280;
    ASSERT_TRUE(manager->ShowMoreGameFull("Menu", [&] { ++closes; }));
    EXPECT_TRUE(verFull->gameObject().ActiveSelf());
    EXPECT_TRUE(d.log().HasLine("TurnOnShowFull"));
    std::vector<MoregameInfor*> shown;
    d.engine().SetTimeScale(0);
    for (int i = 0; i < 330; ++i) {
        d.Step();
        if (verFull->Infor && (shown.empty() || shown.back() != verFull->Infor.get()))
            shown.push_back(verFull->Infor.get());
    }
    ASSERT_GE(shown.size(), 5u);
    for (size_t i = 1; i < shown.size(); ++i) EXPECT_NE(shown[i], shown[i - 1]);
    EXPECT_TRUE(verFull->imgBlack->ActiveSelf());
    EXPECT_TRUE(manager->IsFullOn());
    verFull->OnClickClose();
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(manager->IsFullOn());
    // A square screen takes the landscape panel.
    d.engine().screenWidth = d.engine().screenHeight = 900;
    ASSERT_TRUE(manager->ShowMoreGameFull("Menu"));
    EXPECT_TRUE(horFull->gameObject().ActiveSelf());
    horFull->OnClickClose();  // no callback: nothing to call
    EXPECT_EQ(closes, 1);
}

TEST_F(Promotion, ATimeOfZeroOrLessInTheSheetDoesNotRotateEveryFrame) {
    Build();
    ServeSheet({Row("a", "com.t.a", 0, 0), Row("b", "com.t.b", -3, -3)});
    MoregameItemUi* tile = AddTile();
    Start();
    ASSERT_TRUE(Ready());
    ASSERT_TRUE(Until([&] { return manager->FullMoregameLoaded.size() == 2 && tile->IconView->Enabled(); }));
    EXPECT_TRUE(d.log().HasLine("promotion: row 1: the panel time of 0 s is too short; 1 s serves"));
    EXPECT_TRUE(d.log().HasLine("promotion: row 2: the tile time of -3 s is too short; 1 s serves"));
    ASSERT_TRUE(manager->ShowMoreGameFull("Menu"));
    const int before = Count("Change");
    std::vector<MoregameInfor*> tileGames;
    for (int i = 0; i < 120; ++i) {  // two seconds
        d.Step();
        if (tileGames.empty() || tileGames.back() != tile->Infor.get()) tileGames.push_back(tile->Infor.get());
    }
    EXPECT_LE(Count("Change") - before, 3);
    EXPECT_LE(tileGames.size(), 3u);
}

TEST_F(Promotion, APictureAtAnAddressThatIsNotTheWebEndsAtOnce) {
    Build();
    ServeSheet({"f," + manager->APP_LINK + "com.t.f,file:///etc/icon.png,TRUE,,,5,5,,"});
    MoregameItemUi* tile = AddTile();
    Start();
    ASSERT_TRUE(Ready());
    d.Step(5);
    EXPECT_TRUE(tile->Infor);
    EXPECT_FALSE(tile->IsLoading);  // the request failed: the next choice may try again
    EXPECT_FALSE(tile->IconView->Enabled());
}

TEST_F(Promotion, TapsCountReportAndOpenTheStorePage) {
    Build();
    manager->sheetHost = Url("");
    ServeSheet({Row("a", "com.t.a", 5, 5), "bad,not/a/../package," + Url("/g/com.t.a/icon.png") + ",TRUE,,,1,1,,"});
    MoregameItemUi* tile = AddTile();
    Start();
    ASSERT_TRUE(Until([&] { return tile->IconView->Enabled(); }));
    auto& device = d.engine().Service<Device>();
    tile->Infor = manager->MoregameInfors.Moregames[0];
    tile->OnClick();
    EXPECT_EQ(manager->smallClick, 1);
    ASSERT_EQ(device.openedUrls.size(), 1u);
    EXPECT_EQ(device.openedUrls[0], manager->APP_LINK + "com.t.a");
    // The row whose link is no store page never became a game; a record like it opens nothing.
    ASSERT_EQ(manager->MoregameInfors.Moregames.size(), 1u);
    tile->Infor = std::make_shared<MoregameInfor>(*manager->MoregameInfors.Moregames[0]);
    tile->Infor->GameLink = "not/a/../package";
    tile->OnClick();
    EXPECT_EQ(manager->smallClick, 2);
    EXPECT_EQ(device.openedUrls.size(), 1u);
    EXPECT_EQ(manager->fullClick, 0);
    // A game installed meanwhile still opens its store page, and nothing is started.
    const auto bin = data / "bin";
    std::filesystem::create_directories(bin);
    std::ofstream(bin / "gio") << "#!/bin/sh\necho \"$1 $2\" > " << (data / "launched").string() << "\n";
    std::filesystem::permissions(bin / "gio", std::filesystem::perms::owner_all);
    std::ofstream(data / "apps/applications/com.t.a.desktop") << "[Desktop Entry]\n";
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (bin.string() + ":" + path).c_str(), 1);
    tile->Infor = manager->MoregameInfors.Moregames[0];
    tile->OnClick();
    setenv("PATH", path.c_str(), 1);
    ASSERT_EQ(device.openedUrls.size(), 2u);
    EXPECT_EQ(device.openedUrls[1], manager->APP_LINK + "com.t.a");
    EXPECT_FALSE(std::filesystem::exists(data / "launched"));
}

// Writes into the test's vector, because the engine takes over the service and the test keeps no
// pointer to it. Both kinds of event reduce to their name, in one common order.
struct NamesOnly : AnalyticsService {
    std::vector<std::string>& names;
    explicit NamesOnly(std::vector<std::string>& n) : names(n) {}
    void LogEvent(const std::string& name) override { names.push_back(name); }
    void LogEvent(const std::string& name, const std::string&, double) override { names.push_back(name); }
};

TEST_F(Promotion, ShowsAndTapsAreReportedThroughTheAdsManager) {
    std::vector<std::string> events;
    d.engine().SetService<AnalyticsService>(std::make_unique<NamesOnly>(events));
    GameObject* adsObj = d.engine().CreateObject("API");
    adsObj->SetActive(false);  // its calls are all this needs; it never starts
    API::Ins = adsObj->AddComponent<API>();
    Build();
    ServeSheet({Row("a", "com.t.a", 5, 5), Row("b", "com.t.b", 5, 5)});
    MoregameItemUi* tile = AddTile();
    Start();
    ASSERT_TRUE(Until([&] { return tile->IconView->Enabled(); }));
    tile->OnClick();
    EXPECT_TRUE(API::Ins->IsAdsLeaveApp);
    ASSERT_TRUE(manager->ShowMoreGameFull("Menu"));
    verFull->OnClick();
    tile->OnClick();
    // Tile taps and panel taps are numbered separately: the tile's second tap is 2 although a
    // panel tap came between.
    EXPECT_EQ(events, (std::vector<std::string>{
                          "click_More Game_Banner_ads_click_time_1", "show_MoreGame_Interstitial_ads_at_Menu",
                          "click_More Game_Interstitial_ads_click_time_1", "click_More Game_Banner_ads_click_time_2"}));
    // Ins is static and outlives this test's engine, which holds the object it points to.
    API::Ins = nullptr;
}

TEST_F(Promotion, ClipsAreDownloadedOnceCheckedAndPlayedInTilesAndThePanel) {
    Build(1);
    manager->sheetHost = Url("");
    const auto clipFile = data / "clip.mp4";
    ASSERT_TRUE(media_fixtures::WriteClip(clipFile, 32, 32, 10, 8));
    const std::string clip = media_fixtures::ReadFile(clipFile);
    Serve("/v/good.mp4", clip);
    Serve("/v/cut.mp4", clip.substr(0, 300));
    Serve("/v/big.mp4", std::string(4096, 'x'));
    Serve("/v/gone.mp4", "", 404);
    manager->maxClipBytes = 2048 + clip.size();
    ServeSheet({
        Row("a", "com.t.a", 5, 5, Url("/v/good.mp4"), ""),
        Row("b", "com.t.b", 5, 5, "", Url("/v/good.mp4")),   // full clip only
        Row("dup", "com.t.a", 5, 5, Url("/v/cut.mp4"), ""),  // same package: first entry stays
        Row("c", "com.t.c", 5, 5, Url("/v/cut.mp4"), Url("/v/gone.mp4")),
        Row("d", "com.t.d", 5, 5, Url("/v/big.mp4"), ""),
        "evil,../../etc," + Url("/g/com.t.a/icon.png") + ",TRUE,,,1,1," + Url("/v/good.mp4") + ",",
    });
    Start();
    ASSERT_TRUE(Until([&] { return Hits("/v/big.mp4") == 1 && manager->RequestsInFlight() == 0; }));
    d.Step(30);
    const auto folder = data / "MoreGameImageSG";
    std::set<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(folder)) files.insert(e.path().filename().string());
    EXPECT_EQ(files, (std::set<std::string>{"com.t.aSmall.mp4", "com.t.bFull.mp4"}));
    EXPECT_EQ(manager->MoregameVideoLoaded.size(), 1u);
    EXPECT_EQ(manager->FullMoregameVideoLoaded.size(), 1u);
    EXPECT_EQ(manager->MoregameVideoLoaded["com.t.a"], (folder / "com.t.aSmall.mp4").string());
    EXPECT_EQ(Count("GetOK"), 3);  // good twice and the cut one; the 404 and the oversized body are errors
    EXPECT_TRUE(d.log().HasLine("HTTP 404"));

    // The tile plays the clip from the pool's one item, and gives it back exactly once.
    manager->_moregameCanUse = {manager->MoregameInfors.Moregames[0]};
    manager->_moregameUsed.clear();
    MoregameItemUi* tile = AddTile();
    ASSERT_TRUE(Until([&] { return d.log().HasLine("SetMoreGameInfo"); }));
    EXPECT_TRUE(manager->useableMoregameItems.empty());
    EXPECT_EQ(tile->IconView->texture, manager->smallMoreGameVideos[0]->texture);
    tile->gameObject().SetActive(false);
    tile->gameObject().SetActive(false);
    EXPECT_EQ(manager->useableMoregameItems.size(), 1u);
    manager->OnSmallDisable(manager->smallMoreGameVideos[0]);
    EXPECT_EQ(manager->useableMoregameItems.size(), 1u);

    // The panel shows the poster at once, then the clip once it plays, and moves on after the
    // clip's length rather than the picture's time.
    ASSERT_TRUE(Until([&] { return manager->FullMoregameLoaded.count("com.t.b") == 1; }));
    manager->FullMoregameInfors.Moregames = {manager->MoregameInfors.Moregames[1]};
    ASSERT_TRUE(manager->ShowMoreGameFull("Menu"));
    d.Step();  // first frame of the panel asks for its game: the poster, unless the clip was quicker
    EXPECT_TRUE(verFull->IconView->texture == manager->FullMoregameLoaded["com.t.b"] ||
                verFull->IconView->texture == manager->fullMoreGameVideos->texture);
    ASSERT_TRUE(Until([&] { return verFull->IconView->texture == manager->fullMoreGameVideos->texture; }));
    EXPECT_EQ(Count("ApplyChange"), 2);
    EXPECT_TRUE(manager->fullMoreGameVideos->videoPlayer->IsPlaying());
    verFull->OnClickClose();
    EXPECT_FALSE(manager->fullMoreGameVideos->videoPlayer->IsPlaying());

    // A later run uses the files without a request, even with no server.
    server.Stop();
    PromotionFixture later;
    std::filesystem::copy(folder, later.data / "MoreGameImageSG");
    later.Build(1);
    later.manager->sheetHost = "http://127.0.0.1:" + std::to_string(testsupport::UnusedLoopbackPort());
    later.Start();
    ASSERT_TRUE(later.Ready());
    EXPECT_TRUE(later.manager->MoregameVideoLoaded.empty());  // no catalogue: nothing to register
}

TEST_F(Promotion, AClipPastTheCacheCapIsRefusedFromItsLengthOrStoppedMidway) {
    // One clip announces its length, the other streams without one; both are far past the cap.
    constexpr size_t kClip = 40u << 20, kChunk = 64u << 10;
    std::atomic<size_t> sentAnnounced{0}, sentStreamed{0};
    server.http().Get("/v/announced.mp4", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content_provider(kClip, "video/mp4", [&](size_t, size_t, httplib::DataSink& sink) {
            static const std::string chunk(kChunk, 'v');
            if (!sink.write(chunk.data(), chunk.size())) return false;
            sentAnnounced += chunk.size();
            return true;
        });
    });
    server.http().Get("/v/streamed.mp4", [&](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("video/mp4", [&](size_t offset, httplib::DataSink& sink) {
            static const std::string chunk(kChunk, 'v');
            if (offset >= kClip) {
                sink.done();
                return true;
            }
            if (!sink.write(chunk.data(), chunk.size())) return false;
            sentStreamed += chunk.size();
            return true;
        });
    });
    Build();
    manager->maxClipBytes = 1u << 30;  // only the cache's cap limits these
    manager->Cache().SetCapBytes(256u << 10);
    ServeSheet({Row("a", "com.t.a", 5, 5, Url("/v/announced.mp4"), Url("/v/streamed.mp4"))});
    Start();
    const std::string refused =
        "promotion: the clip of 'com.t.a' is larger than the 262144 bytes it may take; not downloaded";
    ASSERT_TRUE(Until([&] { return Count(refused) == 2 && manager->RequestsInFlight() == 0; }));
    d.Step(5);
    EXPECT_TRUE(manager->MoregameVideoLoaded.empty());
    EXPECT_TRUE(manager->FullMoregameVideoLoaded.empty());
    EXPECT_EQ(manager->Cache().UsedBytes(), 0u);
    // Neither body was taken whole: the announced one is refused before its body, the streamed
    // one once it passes the cap (loopback socket buffers hold a few megabytes at most).
    EXPECT_LT(sentAnnounced.load(), kClip / 4);
    EXPECT_LT(sentStreamed.load(), kClip / 4);
}

TEST_F(Promotion, AKilledDownloadLeavesNoClip) {
    // Atomic, because the server's thread sets it while the test polls.
    std::atomic<bool> halfSent{false};
    server.http().Get("/v/slow.mp4", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content_provider(100000, "video/mp4", [&](size_t offset, size_t, httplib::DataSink& sink) {
            // Five chunks of 10000 bytes go out, then nothing more, although 100000 were
            // announced. The download stays half done until the child is killed.
            if (offset >= 50000) {
                halfSent = true;
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                return true;
            }
            std::string chunk(10000, 'v');
            sink.write(chunk.data(), chunk.size());
            return true;
        });
    });
    Build();
    manager->sheetHost = Url("");
    ServeSheet({Row("a", "com.t.a", 5, 5, Url("/v/slow.mp4"), "")});
    const auto clip = data / "MoreGameImageSG/com.t.aSmall.mp4";
    // fork copies only the calling thread, so the server keeps running in the parent alone. The
    // child downloads from it, and halfSent is set in the parent's memory, where the loop below
    // reads it.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        Start();
        // At least 20 s of stepping, an upper limit in case the kill never comes.
        for (int i = 0; i < 20000; ++i) {
            d.Step();
            usleep(1000);
        }
        // _exit skips the destructors and the rest of the test run, which belong to the parent.
        _exit(0);
    }
    for (int i = 0; i < 5000 && !halfSent; ++i) usleep(1000);
    EXPECT_TRUE(halfSent);
    // SIGKILL cannot be caught, so the child has no chance to tidy up. waitpid then makes sure it
    // is gone before the folder is checked.
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    EXPECT_FALSE(std::filesystem::exists(clip));
    MoregameCache next(data.Path());
    ASSERT_TRUE(next.Prepare());
    EXPECT_FALSE(std::filesystem::exists(MoregameCache::TempPath(clip)));
}

TEST_F(Promotion, AKillBeforeTheClipIsCheckedLeavesNoClipUnderItsName) {
    // The whole clip has arrived and is on the disk, being checked; a kill now must not leave
    // a clip under its final name, which a later run would take as good.
    const auto clipFile = data / "clip.mp4";
    ASSERT_TRUE(media_fixtures::WriteClip(clipFile, 32, 32, 10, 8));
    Serve("/v/good.mp4", media_fixtures::ReadFile(clipFile));
    Build();
    ServeSheet({Row("a", "com.t.a", 5, 5, Url("/v/good.mp4"), "")});
    const auto clip = data / "MoreGameImageSG/com.t.aSmall.mp4";
    const auto temp = MoregameCache::TempPath(clip);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        Start();
        for (int i = 0; i < 4000; ++i) {
            d.Step();
            usleep(5000);  // slow frames: the check spans several of them
        }
        _exit(0);
    }
    bool sawTemp = false;
    for (int i = 0; i < 20000 && !sawTemp; ++i) {
        sawTemp = std::filesystem::exists(temp);
        if (!sawTemp) usleep(200);
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    EXPECT_TRUE(sawTemp);  // the body is written to a temporary file first
    EXPECT_FALSE(std::filesystem::exists(clip));
    MoregameCache next(data.Path());
    ASSERT_TRUE(next.Prepare());
    EXPECT_FALSE(std::filesystem::exists(temp));
}

TEST_F(Promotion, LinksAndFifosAtTheClipNamesAreNeitherFollowedNorOpened) {
    namespace fs = std::filesystem;
    // A loose umask, under which the folder used to be open to everyone.
    const mode_t umaskBefore = ::umask(0);
    const fs::path victim = data / "victim";
    std::ofstream(victim) << "the player's own file";
    const auto folder = data / "MoreGameImageSG";
    Build(1);
    ::umask(umaskBefore);
    manager->sheetHost = Url("");
    const auto clipFile = data / "clip.mp4";
    ASSERT_TRUE(media_fixtures::WriteClip(clipFile, 32, 32, 10, 8));
    const std::string clip = media_fixtures::ReadFile(clipFile);
    Serve("/v/good.mp4", clip);
    manager->maxClipBytes = 2048 + clip.size();
    ServeSheet({Row("a", "com.t.a", 5, 5, Url("/v/good.mp4"), Url("/v/good.mp4")),
                Row("b", "com.t.b", 5, 5, Url("/v/good.mp4"), Url("/v/good.mp4"))});
    // Planted after the cache tidied its folder, at the temporary and the final names.
    fs::create_symlink(victim, folder / "com.t.aSmall.mp4.part");
    ASSERT_EQ(::mkfifo((folder / "com.t.aFull.mp4.part").c_str(), 0666), 0);
    fs::create_symlink(victim, folder / "com.t.bSmall.mp4");
    ASSERT_EQ(::mkfifo((folder / "com.t.bFull.mp4").c_str(), 0666), 0);
    Start();  // a blocking open of a FIFO would hang here
    ASSERT_TRUE(Until([&] { return Hits("/v/good.mp4") == 4 && manager->RequestsInFlight() == 0; }));
    ASSERT_TRUE(
        Until([&] { return manager->MoregameVideoLoaded.size() + manager->FullMoregameVideoLoaded.size() == 4; }));

    struct stat st {};
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    for (const char* name : {"com.t.aSmall.mp4", "com.t.aFull.mp4", "com.t.bSmall.mp4", "com.t.bFull.mp4"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(::lstat((folder / name).c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_EQ(media_fixtures::ReadFile(folder / name), clip);
    }
    EXPECT_EQ(media_fixtures::ReadFile(victim), "the player's own file");
}

TEST_F(Promotion, ARefusedPictureLogsOneLineWithTheReasonAndTheGame) {
    Build(1);
    manager->sheetHost = Url("");
    manager->maxImageBytes = 4096;
    ServeSheet(
        {Row("a", "com.t.a", 5, 5), Row("b", "com.t.b", 5, 5), Row("c", "com.t.c", 5, 5), Row("d", "com.t.d", 5, 5)});
    Serve("/g/com.t.a/full.png", "not a picture at all");
    // A real header that claims 40000 x 40000 pixels.
    std::string huge = media_fixtures::PngBytes(media_fixtures::Solid(4, 4, 1, 2, 3));
    for (int i : {16, 20}) huge.replace(i, 4, std::string("\x00\x00\x9c\x40", 4));
    Serve("/g/com.t.b/full.png", huge);
    Serve("/g/com.t.c/full.png", std::string(8192, 'p'));  // past the download limit
    Start();
    ASSERT_TRUE(
        Until([&] { return manager->FullMoregameLoaded.count("com.t.d") == 1 && manager->RequestsInFlight() == 0; }));
    d.Step(10);
    for (const char* package : {"com.t.a", "com.t.b", "com.t.c"}) {
        SCOPED_TRACE(package);
        const std::string prefix = std::string("promotion: picture for ") + package + " refused: ";
        int lines = 0;
        for (const auto& line : d.log().Texts())
            if (line.rfind(prefix, 0) == 0 && line.size() > prefix.size()) ++lines;
        EXPECT_EQ(lines, 1);
        EXPECT_EQ(manager->FullMoregameLoaded.count(package), 0u);
    }
    for (const auto& line : d.log().Texts()) EXPECT_EQ(line.find("picture for com.t.d"), std::string::npos) << line;
}

}  // namespace
