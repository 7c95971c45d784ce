#pragma once
// A web server on 127.0.0.1 for tests: started by the test, on a free port, stopped when the
// object goes (and by itself after `maxLifetimeSeconds`, so a stuck test never leaves it
// running). Handlers are cpp-httplib's and run on the server's threads: share state with the
// test through atomics or a mutex.
//
//   testsupport::LoopbackServer server;
//   server.http().Get("/x", [](const httplib::Request&, httplib::Response& res) {
//       res.set_content("hello", "text/plain");
//   });
//   ASSERT_TRUE(server.Start());
//   web.Get(server.Url("/x"), ...);
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace testsupport {

// A self-signed certificate for the address 127.0.0.1 (and the name localhost), made at run
// time and written as PEM files into `dir`.
struct TestCertificate {
    std::string certFile;
    std::string keyFile;
    // Empty file names when OpenSSL could not make one.
    static TestCertificate Make(const std::string& dir);
};

class LoopbackServer {
public:
    // Plain HTTP.
    explicit LoopbackServer(double maxLifetimeSeconds = 60);
    // HTTPS with the given certificate.
    LoopbackServer(const TestCertificate& cert, double maxLifetimeSeconds = 60);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    // Register handlers here before Start.
    httplib::Server& http() { return *server_; }
    // Binds a free port on 127.0.0.1 and serves on a thread; false when that failed.
    bool Start();
    // Stops serving; safe to call twice. A stopped server refuses connections.
    void Stop();
    int port() const { return port_; }
    bool IsHttps() const { return https_; }
    // "http://127.0.0.1:<port>" + path (https for a TLS server).
    std::string Url(const std::string& path) const;

private:
    std::unique_ptr<httplib::Server> server_;
    bool https_ = false;
    int port_ = -1;
    double lifetime_;
    std::thread thread_;
    std::thread watchdog_;
    std::mutex mutex_;
    std::condition_variable stopped_;
    bool stopping_ = false;
};

// A free port on 127.0.0.1 that nothing listens on (bound, then released), for "server
// down" tests.
int UnusedLoopbackPort();

}  // namespace testsupport

namespace testsupport {

// Runs `step` (one engine frame) until `done()` holds or `seconds` of real time have passed,
// resting a millisecond between frames so the server threads get the processor. Returns
// whether `done()` held. For waits on real sockets only; frame timing is stepped, not slept.
template <class Step, class Done>
bool PumpUntil(Step&& step, Done&& done, double seconds = 10) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        step();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// PumpUntil that also times every frame: how many ran and the slowest, in seconds. A frame
// that waited on the network would take as long as the server holds its answer.
struct PumpTiming {
    bool done = false;
    int frames = 0;
    double slowestSeconds = 0;
};
template <class Step, class Done>
PumpTiming PumpTimed(Step&& step, Done&& done, double seconds = 10) {
    PumpTiming t;
    t.done = PumpUntil(
        [&] {
            const auto t0 = std::chrono::steady_clock::now();
            step();
            t.slowestSeconds = std::max(t.slowestSeconds,
                                        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
            ++t.frames;
        },
        done, seconds);
    return t;
}

}  // namespace testsupport
