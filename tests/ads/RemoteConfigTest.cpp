/*
 * Checks the values fetched over HTTP through `HttpRemoteConfig` and `HttpRemoteSettings`, and the
 * parser `ParseRemoteValues`. The config takes defaults, fetches, and serves the fetched values
 * only after an explicit activation, which also stores them for later runs. The settings have no
 * such step: a good answer is served at once, and each refresh ends with an event. A loopback
 * server gives the answers, and the tests pump frames until a callback reports the end.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <optional>

#include "platform/backends/curl/CurlWebBackend.h"
#include "platform/backends/headless/HeadlessDriver.h"
#include "platform/backends/simulated/HttpRemoteConfig.h"
#include "platform/store/Store.h"
#include "tests/support/LoopbackServer.h"

namespace {

using namespace platform;
using testsupport::LoopbackServer;
using testsupport::PumpUntil;

struct RemoteConfigHttp : ::testing::Test {
    HeadlessDriver driver{1.f / 60.f};
    Engine& e = driver.engine();
    MemoryStore* store = nullptr;
    LoopbackServer server;
    RemoteConfigHttp() {
        store = &static_cast<MemoryStore&>(e.SetService<Store>(std::make_unique<MemoryStore>()));
        UseCurlWeb(e);
    }
    // Installs a new config in place of the one before, on the same store, so a second call in a
    // test plays the next run of the app.
    HttpRemoteConfig& Make(const std::string& url, size_t maxBytes = 64 * 1024, double timeout = 5) {
        return static_cast<HttpRemoteConfig&>(e.SetService<RemoteConfig>(
            std::make_unique<HttpRemoteConfig>(e, RemoteDocumentSource{url, timeout, maxBytes})));
    }
    // Fetches with defaults {"k": "default"}; returns the status once the fetch ended.
    FetchStatus FetchOnce(RemoteConfig& rc) {
        bool done = false;
        // Set before each fetch, so "default" is what a failed fetch is expected to leave in
        // place.
        rc.SetDefaults({{"k", "default"}}, nullptr);
        rc.Fetch(0, [&] { done = true; });
        EXPECT_TRUE(PumpUntil([&] { driver.Step(); }, [&] { return done; }));
        return rc.LastFetchStatus();
    }
    void Activate(RemoteConfig& rc) {
        bool done = false;
        rc.Activate([&] { done = true; });
        // One frame is enough for the activation to report back; no network is involved.
        driver.Step();
        EXPECT_TRUE(done);
    }
};

TEST_F(RemoteConfigHttp, FetchedValuesServeOnlyOnceActivatedAndLastAcrossRuns) {
    server.http().Get("/rc", [](const httplib::Request&, httplib::Response& res) {
        // Three kinds of value: plain text, a number, and text that itself holds JSON, which must
        // come through unparsed.
        res.set_content(R"({"k":"remote","n":3,"APIInfo_android":"{\"timeInterstitial\":7}"})", "application/json");
    });
    ASSERT_TRUE(server.Start());
    auto& rc = Make(server.Url("/rc"));
    EXPECT_EQ(FetchOnce(rc), FetchStatus::Success);
    // The fetch has succeeded, but its values are held back until the activation below.
    EXPECT_EQ(rc.GetString("k"), "default");
    Activate(rc);
    EXPECT_EQ(rc.GetString("k"), "remote");
    EXPECT_EQ(rc.GetString("n"), "");  // only string values are kept
    EXPECT_EQ(rc.GetString("APIInfo_android"), "{\"timeInterstitial\":7}");

    // The next run, offline: the activated values are read back from the store.
    auto& later = Make("");
    // There is no address to fetch from, and `FetchOnce` sets the default again. The stored value
    // still wins, without a new activation.
    EXPECT_EQ(FetchOnce(later), FetchStatus::Failure);
    EXPECT_EQ(later.GetString("k"), "remote");
}

TEST_F(RemoteConfigHttp, FailedFetchesLeaveTheDefaults) {
    // 5008 bytes of valid JSON, so only the limit of 1024 can be the reason for refusing it.
    const std::string big = "{\"k\":\"" + std::string(5000, 'x') + "\"}";
    server.http().Get(
        "/big", [&](const httplib::Request&, httplib::Response& res) { res.set_content(big, "application/json"); });
    server.http().Get("/html", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("<html>oops</html>", "text/html");
    });
    server.http().Get("/500", [](const httplib::Request&, httplib::Response& res) { res.status = 500; });
    ASSERT_TRUE(server.Start());
    const std::string down = "http://127.0.0.1:" + std::to_string(testsupport::UnusedLoopbackPort()) + "/rc";
    // Five ways to fail: too long, not JSON, an error status, nobody listening, and no address at
    // all.
    for (const std::string& url : {server.Url("/big"), server.Url("/html"), server.Url("/500"), down, std::string()}) {
        SCOPED_TRACE(url);
        auto& rc = Make(url, 1024);
        EXPECT_EQ(FetchOnce(rc), FetchStatus::Failure);
        // Activating after a failed fetch is allowed and changes nothing.
        Activate(rc);
        EXPECT_EQ(rc.GetString("k"), "default");
    }
}

TEST_F(RemoteConfigHttp, SlowServerNeverHoldsAFrame) {
    std::atomic<bool> release{false};
    server.http().Get("/slow", [&](const httplib::Request&, httplib::Response& res) {
        // Holds the answer for up to 100 times 10 ms, about a second, which is longer than the
        // half-second timeout below.
        for (int i = 0; i < 100 && !release; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        res.set_content(R"({"k":"late"})", "application/json");
    });
    ASSERT_TRUE(server.Start());
    auto& rc = Make(server.Url("/slow"), 64 * 1024, 0.5);
    bool done = false;
    rc.Fetch(0, [&] { done = true; });
    // Times each frame while the request is pending; a fetch that waited inside a frame would show
    // up as one very slow frame.
    const auto timing = testsupport::PumpTimed([&] { driver.Step(); }, [&] { return done; });
    // Lets the handler finish early, so it does not delay the server's shutdown.
    release = true;
    EXPECT_TRUE(done);
    EXPECT_EQ(rc.LastFetchStatus(), FetchStatus::Failure);  // timed out
    EXPECT_GT(timing.frames, 20);
    EXPECT_LT(timing.slowestSeconds, 0.1);
}

TEST_F(RemoteConfigHttp, UntrustedTlsIsRefused) {
    const std::string dir =
        (std::filesystem::temp_directory_path() / ("ll-rc-tls-" + std::to_string(::getpid()))).string();
    // The certificate is made on the spot and no trust store knows it, so the connection must fail
    // before the body is read.
    auto cert = testsupport::TestCertificate::Make(dir);
    ASSERT_FALSE(cert.certFile.empty());
    LoopbackServer tls(cert);
    tls.http().Get("/rc", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"k":"forged"})", "application/json");
    });
    ASSERT_TRUE(tls.Start());
    auto& rc = Make(tls.Url("/rc"));
    EXPECT_EQ(FetchOnce(rc), FetchStatus::Failure);
    Activate(rc);
    EXPECT_EQ(rc.GetString("k"), "default");
    std::filesystem::remove_all(dir);
}

TEST(RemoteValues, OnlyAJsonObjectOfStringsWithinTheLimit) {
    std::string error;
    auto v = ParseRemoteValues(R"({"a":"1","b":2,"c":{"d":"e"}})", 1024, &error);
    ASSERT_TRUE(v);
    // The number and the nested object are left out, but they do not spoil the rest: "a" remains.
    EXPECT_EQ(v->size(), 1u);
    // A list at the top level and a text over the limit are refused as a whole, unlike a single
    // unsuitable value.
    EXPECT_FALSE(ParseRemoteValues("[\"a\"]", 1024, &error));
    EXPECT_FALSE(ParseRemoteValues("{\"a\":\"" + std::string(2000, 'x') + "\"}", 1024, &error));
}

}  // namespace

namespace {

TEST(RemoteSettingsHttp, EachRefreshEndsWithTheCompletedEvent) {
    using namespace platform;
    HeadlessDriver driver;
    Engine& e = driver.engine();
    UseCurlWeb(e);
    testsupport::LoopbackServer server;
    std::atomic<int> hits{0};
    server.http().Get("/rs", [&](const httplib::Request&, httplib::Response& res) {
        // The first request gets a good answer and later ones a broken one. The counter is atomic
        // because the handler runs on a server thread.
        res.set_content(++hits == 1 ? R"({"APIInfo_android":"{}"})" : "not json", "application/json");
    });
    ASSERT_TRUE(server.Start());
    HttpRemoteSettings rs(e, {server.Url("/rs"), 5, 4096});
    std::vector<std::tuple<bool, bool, int>> seen;
    rs.completed.Connect([&](bool changed, bool answered, int n) { seen.emplace_back(changed, answered, n); });
    rs.ForceUpdate();
    ASSERT_TRUE(testsupport::PumpUntil([&] { driver.Step(); }, [&] { return seen.size() == 1; }));
    EXPECT_EQ(rs.GetString("APIInfo_android", "none"), "{}");
    rs.ForceUpdate();  // a bad answer keeps the values
    ASSERT_TRUE(testsupport::PumpUntil([&] { driver.Step(); }, [&] { return seen.size() == 2; }));
    EXPECT_EQ(rs.GetString("APIInfo_android", "none"), "{}");
    // The second refresh reports no change and no usable answer, while the number stays 1 along
    // with the value that was kept.
    EXPECT_EQ(seen, (std::vector<std::tuple<bool, bool, int>>{{true, true, 1}, {false, false, 1}}));

    HttpRemoteSettings none(e, {});
    int completions = 0;
    none.completed.Connect([&](bool, bool, int) { ++completions; });
    none.ForceUpdate();
    EXPECT_EQ(completions, 0);  // never inside the call
    // Polled by hand in place of a stepped frame; this is where a refresh without an address
    // reports its end.
    none.OnPoll();
    EXPECT_EQ(completions, 1);
}

}  // namespace
