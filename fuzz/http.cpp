// Raw HTTP answers: the input is the whole answer as bytes on the wire (status line, headers,
// body, chunking, compression), served by a server of this process on 127.0.0.1 to the real web
// client (libcurl), and what the client hands on goes to the parsers that take web answers:
// the catalogue sheet, the remote configuration values and the downloaded pictures.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <locale>
#include <mutex>
#include <thread>

#include "FuzzSupport.h"
#include "platform/backends/curl/CurlWebBackend.h"
#include "platform/backends/headless/HeadlessDriver.h"
#include "platform/backends/image/DownloadedImage.h"
#include "platform/backends/simulated/HttpRemoteConfig.h"
#include "platform/net/WebClient.h"
#include "promotion/Catalogue.h"

namespace {

// Answers every connection with the current input, then closes it. It stops by itself when no
// connection came for a minute (the fuzzer sends one per input, many a second).
class RawServer {
public:
    RawServer() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, 8) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            std::abort();
        port_ = ntohs(a.sin_port);
        std::thread([this] { Serve(); }).detach();
    }
    int Port() const { return port_; }
    void SetAnswer(std::string_view bytes) {
        std::lock_guard lock(m_);
        answer_.assign(bytes.data(), bytes.size());
    }

private:
    void Serve() {
        for (;;) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 60000) <= 0) break;
            const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0) continue;
            // The request up to its blank line (bounded in size and time), then the answer.
            std::string request;
            char buf[4096];
            while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
                pollfd q{c, POLLIN, 0};
                if (::poll(&q, 1, 1000) <= 0) break;
                const ssize_t n = ::recv(c, buf, sizeof buf, 0);
                if (n <= 0) break;
                request.append(buf, static_cast<size_t>(n));
            }
            std::string answer;
            {
                std::lock_guard lock(m_);
                answer = answer_;
            }
            size_t sent = 0;
            while (sent < answer.size()) {
                const ssize_t n = ::send(c, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
                if (n <= 0) break;
                sent += static_cast<size_t>(n);
            }
            ::shutdown(c, SHUT_WR);
            ::close(c);
        }
        ::close(fd_);
    }
    int fd_ = -1;
    int port_ = 0;
    std::mutex m_;
    std::string answer_;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Only the server above is ever spoken to: no proxy in between.
    for (const char* v : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        ::unsetenv(v);
    ::setenv("no_proxy", "*", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static RawServer server;
    static platform::HeadlessDriver d;
    static platform::WebClient& web = []() -> platform::WebClient& {
        d.engine().log().SetEcho(false);
        d.engine().log().SetCapture(false);
        return platform::UseCurlWeb(d.engine());
    }();
    server.SetAnswer(fuzz::Text(data, size));

    platform::WebRequest r;
    r.url = "http://127.0.0.1:" + std::to_string(server.Port()) + "/sheet";
    r.timeoutSeconds = 2;
    r.maxBodyBytes = 256 * 1024;
    r.maxRedirects = 0;  // a Location header never leads anywhere else
    bool done = false;
    platform::WebResponse got;
    web.Send(r, [&](const platform::WebResponse& resp) {
        got = resp;
        done = true;
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(4);
    while (!done && std::chrono::steady_clock::now() < deadline) {
        d.Step();
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    FUZZ_CHECK(done);  // the client's own time-out ends every transfer
    if (got.result != platform::WebResult::Success) {
        FUZZ_CHECK(!got.error.empty());
        FUZZ_CHECK(got.body.empty());
        return 0;
    }
    FUZZ_CHECK(got.body.size() <= r.maxBodyBytes);
    FUZZ_CHECK(got.status >= 100 && got.status <= 999);

    // What the game does with an answer.
    got.Header("content-type");
    LooksLikeWebPage(got.body);
    fuzz::QuietLog log;
    const auto games = ReadGames(CutCsvTable(got.body), std::locale::classic(), &log);
    FUZZ_CHECK(games.size() <= kMaxCatalogueRows);
    std::string error;
    const auto values = platform::ParseRemoteValues(got.body, 64 * 1024, &error);
    FUZZ_CHECK(values.has_value() || !error.empty());
    platform::Texture tex;
    if (!platform::DecodeDownloadedImage(got.body, tex, &error)) FUZZ_CHECK(!error.empty());
    return 0;
}
