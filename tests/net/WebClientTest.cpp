/*
 * Exercises the web client end to end by sending real HTTP and HTTPS requests through the curl
 * backend to a loopback server in the same process. Handlers run on the server's side while the
 * test steps the headless driver, and it is these frames that deliver completions, so a test has
 * to keep stepping until its callback has set a result. The fixture bundles driver, client and
 * server for the HTTP tests; the TLS test builds its own driver per fetch to vary the options. The
 * last two tests leave curl out: one has no backend at all, the other plugs in a fake that reports
 * chosen statuses.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <optional>

#include "platform/backends/curl/CurlWebBackend.h"
#include "platform/backends/headless/HeadlessDriver.h"
#include "platform/net/WebClient.h"
#include "tests/support/LoopbackServer.h"

using namespace platform;
using testsupport::LoopbackServer;
using testsupport::PumpUntil;

namespace {

// Routes are registered on the server first, then the test calls Start, and only then asks for
// Url, which needs the port the server is listening on.
struct WebFixture : ::testing::Test {
    HeadlessDriver driver;
    WebClient* web = nullptr;
    LoopbackServer server;

    // The client belongs to the driver's engine; the fixture only keeps a pointer to it.
    void SetUp() override { web = &UseCurlWeb(driver.engine()); }

    // Sends and steps frames until the completion ran; the response, or nothing after 10 s.
    std::optional<WebResponse> Fetch(WebRequest r) {
        // Stays empty if the pump gives up, so callers assert on the optional before reading the
        // response.
        std::optional<WebResponse> got;
        web->Send(std::move(r), [&](const WebResponse& resp) { got = resp; });
        PumpUntil([&] { driver.Step(); }, [&] { return got.has_value(); });
        return got;
    }
    std::optional<WebResponse> FetchUrl(const std::string& url) {
        WebRequest r;
        r.url = url;
        return Fetch(std::move(r));
    }
};

TEST_F(WebFixture, TextAndBinaryBodiesArriveWhole) {
    // The explicit length keeps the two zero bytes and the final 0xff: built from the bare
    // literal, the string would end at the first zero, after 8 of its 11 bytes.
    const std::string binary("\x89PNG\r\n\x1a\n\0\0\xff", 11);
    server.http().Get("/text", [](const httplib::Request&, httplib::Response& res) {
        res.set_header("X-Kind", "words");
        res.set_content("hello there", "text/plain");
    });
    server.http().Get("/bytes",
                      [&](const httplib::Request&, httplib::Response& res) { res.set_content(binary, "image/png"); });
    ASSERT_TRUE(server.Start());

    auto text = FetchUrl(server.Url("/text"));
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->Ok());
    EXPECT_EQ(text->status, 200);
    EXPECT_EQ(text->body, "hello there");
    // The server sent "X-Kind"; asking for "x-kind" checks that header lookup ignores letter case.
    EXPECT_EQ(text->Header("x-kind"), "words");
    EXPECT_EQ(text->Header("Content-Type"), "text/plain");

    auto bytes = FetchUrl(server.Url("/bytes"));
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->body, binary);
    // Needs an unsigned view of the body: where char is signed, body[0] would read as -119 and not
    // as 137 (0x89).
    EXPECT_EQ(bytes->Bytes()[0], 0x89);
}

TEST_F(WebFixture, PostSendsBodyAndHeaders) {
    // The handler writes these strings on a server thread while the test thread reads them later,
    // so both sides take the mutex.
    std::mutex m;
    std::string seenBody, seenType, seenMethod;
    server.http().Post("/collect", [&](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(m);
        seenBody = req.body;
        seenType = req.get_header_value("Content-Type");
        seenMethod = req.method;
        res.status = 204;
    });
    ASSERT_TRUE(server.Start());
    std::optional<WebResponse> got;
    // Two JSON lines with a trailing newline: the later comparison fails if the client trims or
    // re-encodes the body.
    web->Post(server.Url("/collect"), std::string("{\"a\":1}\n{\"b\":2}\n"), {{"Content-Type", "application/x-ndjson"}},
              [&](const WebResponse& r) { got = r; });
    ASSERT_TRUE(PumpUntil([&] { driver.Step(); }, [&] { return got.has_value(); }));
    EXPECT_TRUE(got->Ok());
    // A 204 carries no body, so Ok() must not depend on one having arrived.
    EXPECT_EQ(got->status, 204);
    std::lock_guard lock(m);
    EXPECT_EQ(seenMethod, "POST");
    EXPECT_EQ(seenBody, "{\"a\":1}\n{\"b\":2}\n");
    EXPECT_EQ(seenType, "application/x-ndjson");
}

TEST_F(WebFixture, ErrorStatusIsAnAnswerButNotOk) {
    server.http().Get("/fail", [](const httplib::Request&, httplib::Response& res) {
        res.status = 500;
        res.set_content("oops", "text/plain");
    });
    ASSERT_TRUE(server.Start());
    auto r = FetchUrl(server.Url("/fail"));
    ASSERT_TRUE(r);
    // The result tells whether the exchange itself worked, the status what the server said. Ok()
    // needs both, so a 500 is Success and still not Ok.
    EXPECT_EQ(r->result, WebResult::Success);
    EXPECT_EQ(r->status, 500);
    EXPECT_FALSE(r->Ok());
}

TEST_F(WebFixture, RefusedRequestsAnswerOnTheNextFrameNotInsideSend) {
    struct Case {
        const char* method;
        std::string url;
        WebHeaders headers;
    };
    // In order: two schemes other than HTTP, a missing host, a raw space, a missing scheme, a port
    // without a host, a refused method, a header value that would smuggle in a second header line,
    // and a header name with a space.
    const Case cases[] = {
        {"GET", "ftp://127.0.0.1/x", {}},
        {"GET", "file:///etc/passwd", {}},
        {"GET", "http://", {}},
        {"GET", "http://127.0.0.1/a b", {}},
        {"GET", "127.0.0.1/x", {}},
        {"GET", "https://:443/x", {}},
        {"TRACE", "http://127.0.0.1/x", {}},
        {"GET", "http://127.0.0.1/x", {{"X-Bad", "a\r\nInjected: yes"}}},
        {"GET", "http://127.0.0.1/x", {{"Bad Name", "v"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        std::optional<WebResponse> got;
        WebRequest r;
        r.method = c.method;
        r.url = c.url;
        r.headers = c.headers;
        web->Send(r, [&](const WebResponse& resp) { got = resp; });
        // Send must not call back before it returns, so that a caller can finish storing its own
        // state first, even for a request refused on the spot.
        EXPECT_FALSE(got.has_value());
        // Exactly one frame: the refusal may not take longer than the next step.
        driver.Step();
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(got->result, WebResult::InvalidRequest);
        EXPECT_FALSE(got->Ok());
    }
    // The counterpart to the refusals: an upper-case scheme, user part, port, query and fragment
    // are all allowed.
    EXPECT_TRUE(WebClient::IsAllowedUrl("HTTPS://user@127.0.0.1:8080/p?q=1#f"));
}

TEST_F(WebFixture, BodiesOverTheLimitFail) {
    // 65536 bytes, well over the 10000 limit used below.
    const std::string big(64 * 1024, 'x');
    server.http().Get("/sized",
                      [&](const httplib::Request&, httplib::Response& res) { res.set_content(big, "text/plain"); });
    server.http().Get("/streamed", [&](const httplib::Request&, httplib::Response& res) {
        // A chunked answer announces no length up front, so the limit can only be noticed while
        // the bytes arrive. The "/sized" route covers an answer whose length is known.
        res.set_chunked_content_provider("text/plain", [&](size_t offset, httplib::DataSink& sink) {
            // The provider is called again with a growing offset until it reports done.
            if (offset >= big.size()) {
                sink.done();
                return true;
            }
            // The body is 16 blocks of 4096 bytes, so the offset lands exactly on 65536 and no
            // write runs past the end.
            sink.write(big.data() + offset, 4096);
            return true;
        });
    });
    ASSERT_TRUE(server.Start());
    for (const char* path : {"/sized", "/streamed"}) {
        SCOPED_TRACE(path);
        WebRequest r;
        r.url = server.Url(path);
        r.maxBodyBytes = 10000;
        auto got = Fetch(r);
        ASSERT_TRUE(got);
        EXPECT_EQ(got->result, WebResult::TooLarge);
        // What had arrived before the limit was hit is not handed out as a partial body.
        EXPECT_TRUE(got->body.empty());
        // The limit is inclusive: a body of exactly maxBodyBytes passes.
        r.maxBodyBytes = big.size();
        got = Fetch(r);
        ASSERT_TRUE(got);
        EXPECT_TRUE(got->Ok());
        EXPECT_EQ(got->body.size(), big.size());
    }
}

TEST_F(WebFixture, SlowServerTimesOutWhileFramesKeepTheirPace) {
    std::atomic<bool> release{false};
    server.http().Get("/slow", [&](const httplib::Request&, httplib::Response& res) {
        // Holds the answer for up to 3 s (300 x 10 ms), far beyond the 0.4 s timeout, but leaves
        // early once the test sets the flag, so shutting down needn't wait it out.
        for (int i = 0; i < 300 && !release; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        res.set_content("late", "text/plain");
    });
    ASSERT_TRUE(server.Start());
    std::optional<WebResponse> got;
    WebRequest r;
    r.url = server.Url("/slow");
    r.timeoutSeconds = 0.4;
    web->Send(r, [&](const WebResponse& resp) { got = resp; });
    const auto timing = testsupport::PumpTimed([&] { driver.Step(); }, [&] { return got.has_value(); });
    // Set ahead of the ASSERT, which would return from the test at once on failure.
    release = true;
    ASSERT_TRUE(got);
    EXPECT_EQ(got->result, WebResult::Timeout);
    // More than 20 frames in about 0.4 s means they averaged under 20 ms.
    EXPECT_GT(timing.frames, 20);  // the frames went on while the server held the answer
    // A frame that waited for the server would take the whole 0.4 s; polling takes microseconds.
    EXPECT_LT(timing.slowestSeconds, 0.1);
}

TEST_F(WebFixture, RedirectsStayOnHttp) {
    // The first request is plain HTTP and allowed; the scheme check has to be applied again to the
    // redirect's target.
    server.http().Get("/to-file",
                      [](const httplib::Request&, httplib::Response& res) { res.set_redirect("file:///etc/passwd"); });
    // Redirects to itself, so only the client's cap on hops ends the chain.
    server.http().Get("/loop", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/loop"); });
    server.http().Get("/hop", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/end"); });
    server.http().Get(
        "/end", [](const httplib::Request&, httplib::Response& res) { res.set_content("arrived", "text/plain"); });
    ASSERT_TRUE(server.Start());
    auto file = FetchUrl(server.Url("/to-file"));
    ASSERT_TRUE(file);
    EXPECT_EQ(file->result, WebResult::BadRedirect);
    auto loop = FetchUrl(server.Url("/loop"));
    ASSERT_TRUE(loop);
    EXPECT_EQ(loop->result, WebResult::TooManyRedirects);
    auto hop = FetchUrl(server.Url("/hop"));
    ASSERT_TRUE(hop);
    EXPECT_EQ(hop->body, "arrived");
    // The response names the address that finally answered, not the one requested.
    EXPECT_EQ(hop->effectiveUrl, server.Url("/end"));
}

TEST_F(WebFixture, RequestsBeyondTheCapWaitTheirTurn) {
    std::atomic<int> now{0}, peak{0};
    server.http().Get("/held", [&](const httplib::Request&, httplib::Response& res) {
        const int n = ++now;
        int p = peak.load();
        // Raises the peak to n unless another handler has already stored a higher value. A failed
        // exchange reloads p, so the loop compares against the current peak each time round.
        while (n > p && !peak.compare_exchange_weak(p, n)) {
        }
        // Long enough for held requests to overlap, so that a client ignoring the cap would push
        // the peak above 2.
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        // Counted down before the answer goes out: otherwise the client could start the next
        // request while this one still counted, and the peak would read 3 without the cap being
        // broken.
        --now;
        res.set_content("ok", "text/plain");
    });
    ASSERT_TRUE(server.Start());
    web->maxInFlight = 2;
    int done = 0;
    // Only Ok answers add to done, so one failed request keeps it below 5 and the pump below runs
    // out.
    for (int i = 0; i < 5; ++i) web->Get(server.Url("/held"), [&](const WebResponse& r) { done += r.Ok(); });
    // No frame has been stepped yet: Send itself starts two of the five requests and queues the
    // other three.
    EXPECT_EQ(web->InFlight(), 2u);
    EXPECT_EQ(web->Queued(), 3u);
    ASSERT_TRUE(PumpUntil([&] { driver.Step(); }, [&] { return done == 5; }));
    EXPECT_LE(peak.load(), 2);
    EXPECT_EQ(web->InFlight(), 0u);
}

TEST_F(WebFixture, CancelledRequestNeverCompletes) {
    std::atomic<int> hits{0};
    server.http().Get("/x", [&](const httplib::Request&, httplib::Response& res) {
        ++hits;
        res.set_content("x", "text/plain");
    });
    ASSERT_TRUE(server.Start());
    bool cancelledRan = false;
    const auto id = web->Get(server.Url("/x"), [&](const WebResponse&) { cancelledRan = true; });
    // Cancelled before any frame ran, so no completion can have been delivered yet.
    web->Cancel(id);
    auto after = FetchUrl(server.Url("/x"));  // a later request completes as usual
    ASSERT_TRUE(after);
    // Extra frames give a late completion the chance to show itself before the flag is checked.
    for (int i = 0; i < 10; ++i) driver.Step();
    EXPECT_FALSE(cancelledRan);
    EXPECT_TRUE(after->Ok());
}

TEST_F(WebFixture, ServerDownIsAConnectionError) {
    // Nothing listens on this port, so connecting fails. That still reaches the callback, as a
    // result with an error text and not as silence.
    auto r = FetchUrl("http://127.0.0.1:" + std::to_string(testsupport::UnusedLoopbackPort()) + "/x");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->result, WebResult::ConnectionError);
    EXPECT_FALSE(r->error.empty());
}

TEST(WebTls, UntrustedCertificateIsRefusedAndTrustedOneServes) {
    // The process id in the name keeps test runs going on at the same time out of each other's
    // folder.
    const std::string dir =
        (std::filesystem::temp_directory_path() / ("ll-tls-" + std::to_string(::getpid()))).string();
    auto cert = testsupport::TestCertificate::Make(dir);
    ASSERT_FALSE(cert.certFile.empty());
    LoopbackServer server(cert);
    server.http().Get("/x",
                      [](const httplib::Request&, httplib::Response& res) { res.set_content("secret", "text/plain"); });
    ASSERT_TRUE(server.Start());

    // Builds a fresh driver and client on each call, so the refused attempt leaves no options or
    // connections behind for the second one.
    auto fetch = [&](CurlWebOptions options) {
        HeadlessDriver driver;
        auto& web = UseCurlWeb(driver.engine(), options);
        std::optional<WebResponse> got;
        web.Get(server.Url("/x"), [&](const WebResponse& r) { got = r; });
        PumpUntil([&] { driver.Step(); }, [&] { return got.has_value(); });
        return got;
    };
    // Default options: the certificate made for this test is not among the authorities curl
    // accepts, so the handshake must fail before any body is read.
    auto refused = fetch({});
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->result, WebResult::TlsError);
    EXPECT_TRUE(refused->body.empty());

    CurlWebOptions trusting;
    // Names the test certificate itself as the authority, the only difference from the refused
    // fetch.
    trusting.caFile = cert.certFile;
    auto served = fetch(trusting);
    ASSERT_TRUE(served);
    EXPECT_TRUE(served->Ok());
    EXPECT_EQ(served->body, "secret");
    std::filesystem::remove_all(dir);
}

TEST(WebNoBackend, EveryRequestFailsOnTheNextFrame) {
    HeadlessDriver driver;
    // UseCurlWeb is not called here, so the client has nothing to send with. It keeps the usual
    // timing all the same: silent inside Get, answered one frame later.
    auto& web = driver.engine().Service<WebClient>();
    std::optional<WebResponse> got;
    web.Get("http://127.0.0.1:1/x", [&](const WebResponse& r) { got = r; });
    EXPECT_FALSE(got);
    driver.Step();
    ASSERT_TRUE(got);
    EXPECT_EQ(got->result, WebResult::NoBackend);
}

// A transport that answers every request at once with the statuses it is given.
class StatusBackend : public WebBackend {
public:
    explicit StatusBackend(long status) : status_(status) {}
    // Only notes the id. The answer is handed over in the next Poll, as the client expects from a
    // transport.
    void Start(WebRequestId id, const WebRequest&) override { started_.push_back(id); }
    void Poll(std::vector<Done>& out) override {
        for (WebRequestId id : started_) {
            WebResponse r;
            r.result = WebResult::Success;
            r.status = status_;
            r.body = "body";
            out.push_back({id, std::move(r)});
        }
        // Without this the same ids would be answered again on the next Poll.
        started_.clear();
    }
    void Cancel(WebRequestId) override {}

private:
    long status_;
    std::vector<WebRequestId> started_;
};

TEST(WebAnswers, AnAnswerWithoutAValidStatusIsNoAnswer) {
    // Both edges of the valid range, 99/100 and 999/1000, plus zero, a negative and an ordinary
    // status.
    for (long status : {0L, 99L, 1000L, -1L, 100L, 200L, 999L}) {
        SCOPED_TRACE(status);
        HeadlessDriver driver;
        auto& web = driver.engine().Service<WebClient>();
        // Ownership of the fake moves to the client.
        web.SetBackend(std::make_unique<StatusBackend>(status));
        std::optional<WebResponse> got;
        web.Get("http://127.0.0.1:1/x", [&](const WebResponse& r) { got = r; });
        driver.Step(2);
        ASSERT_TRUE(got);
        const bool valid = status >= 100 && status <= 999;
        // The backend always claims Success, so the client has to overrule it. For status 1000 the
        // callback sees ConnectionError, status 0, an empty body and an error text; for 999 the
        // answer passes through unchanged.
        EXPECT_EQ(got->result, valid ? WebResult::Success : WebResult::ConnectionError);
        EXPECT_EQ(got->status, valid ? status : 0);
        EXPECT_EQ(got->body, valid ? "body" : "");
        EXPECT_EQ(got->error.empty(), valid);
    }
}

}  // namespace
