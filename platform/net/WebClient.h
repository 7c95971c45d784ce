#pragma once
// Web requests: the one HTTP(S) client of the game and the engine.
//
// How it fits: `WebClient` is an engine service (`engine.Service<WebClient>()`). A caller hands
// it a `WebRequest` and a completion; the client checks the address, queues the request,
// keeps at most `maxInFlight` of them with the backend at once, and polls the backend in
// step 1 of every frame (see Engine.h). Completions run there, on the main thread, one per
// request, never inside `Send` and never after `Cancel`. A frame never waits for the network.
//
// The backend does the transfers: `platform/backends/curl/` (libcurl's multi interface, TLS
// verified) in the game and in tests that start a loopback server; without a backend every
// request completes with `WebResult::NoBackend` on the next frame.
//
//   auto& web = engine.Service<WebClient>();
//   web.Get("https://example.invalid/list.csv", [](const WebResponse& r) {
//       if (r.Ok()) Use(r.body);            // text or bytes, as received
//   });
//   web.Send({.method = "POST", .url = collector, .headers = {{"Content-Type", "application/x-ndjson"}},
//             .body = lines}, onDone);
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/core/Engine.h"

namespace platform {

using WebHeaders = std::vector<std::pair<std::string, std::string>>;

struct WebRequest {
    std::string method = "GET";  // GET, POST, PUT, HEAD or DELETE
    std::string url;             // http:// or https:// only; redirects are held to the same rule
    WebHeaders headers;          // sent as given (names and values without line breaks)
    std::string body;            // sent with POST and PUT; bytes, not only text
    double timeoutSeconds = 0;   // whole transfer, real time; 0: the client's default
    size_t maxBodyBytes = 0;     // answer bodies above this fail with TooLarge; 0: the client's default
    int maxRedirects = -1;       // -1: the client's default; 0: redirects are not followed
};

enum class WebResult {
    Success,          // an HTTP answer arrived (any status: look at `status`)
    InvalidRequest,   // refused before sending: not http/https, bad method or header
    ConnectionError,  // no connection, name not found, connection reset
    TlsError,         // the peer's certificate or the TLS handshake failed verification
    Timeout,          // the whole transfer took longer than its time-out
    TooLarge,         // the answer body passed `maxBodyBytes`
    TooManyRedirects,
    BadRedirect,  // a redirect to an address that is not http/https
    QueueFull,    // more than `maxQueued` requests were waiting
    NoBackend,    // no backend is set
    Shutdown,     // the client was destroyed or its backend replaced
};

const char* WebResultName(WebResult r);

struct WebResponse {
    WebResult result = WebResult::NoBackend;
    long status = 0;           // HTTP status code when result is Success, else 0
    std::string body;          // the answer body (bytes as received, decoded from gzip if sent so)
    WebHeaders headers;        // answer headers of the last response, names in lower case
    std::string error;         // a short reason for the log when not Success
    std::string effectiveUrl;  // the address after redirects

    // Success with a 2xx status.
    bool Ok() const { return result == WebResult::Success && status >= 200 && status < 300; }
    // The first header of that name (case-insensitive), or "".
    std::string Header(const std::string& name) const;
    // The body as bytes, for images and other binary answers.
    const uint8_t* Bytes() const { return reinterpret_cast<const uint8_t*>(body.data()); }
};

using WebRequestId = uint64_t;  // 0 is never a request

// What a transport implements. Called on the main thread only.
class WebBackend {
public:
    struct Done {
        WebRequestId id;
        WebResponse response;
    };
    virtual ~WebBackend() = default;
    // Starts a checked request with every limit filled in. Must not block and must not report
    // completion from inside this call.
    virtual void Start(WebRequestId id, const WebRequest& request) = 0;
    // Moves finished transfers into `out`; never blocks.
    virtual void Poll(std::vector<Done>& out) = 0;
    // Drops a started transfer; it is not reported afterwards.
    virtual void Cancel(WebRequestId id) = 0;
};

class WebClient : public EngineService {
public:
    using Completion = std::function<void(const WebResponse&)>;

    explicit WebClient(Engine& engine);
    ~WebClient() override;

    // Queues a request; `done` runs once in a later frame's poll step (also for refused
    // requests). Returns the id for Cancel; 0 when `done` is empty and the request is dropped.
    WebRequestId Send(WebRequest request, Completion done);
    WebRequestId Get(const std::string& url, Completion done);
    WebRequestId Post(const std::string& url, std::string body, WebHeaders headers, Completion done);
    // Forgets a request: its completion never runs. Unknown ids are ignored.
    void Cancel(WebRequestId id);

    // Replaces the transport; requests already with the old one complete with Shutdown.
    void SetBackend(std::unique_ptr<WebBackend> backend);
    bool HasBackend() const { return backend_ != nullptr; }

    size_t InFlight() const { return inFlight_.size(); }
    size_t Queued() const { return queue_.size(); }

    // True when `url` is an http or https address with a host and no spaces or control
    // characters; the only addresses the client sends to.
    static bool IsAllowedUrl(const std::string& url);

    // Limits (settings of the service; the front end may change them before use).
    size_t maxInFlight = 6;                  // transfers with the backend at once
    size_t maxQueued = 256;                  // waiting requests; beyond this Send fails with QueueFull
    double defaultTimeoutSeconds = 30;       // real seconds for a whole transfer
    size_t defaultMaxBodyBytes = 16u << 20;  // 16 MiB
    int defaultMaxRedirects = 5;

    void OnPoll() override;

private:
    struct Pending {
        WebRequestId id;
        WebRequest request;
        Completion done;
    };
    void StartQueued();
    void Finish(WebRequestId id, WebResponse response);

    Engine& engine_;
    std::unique_ptr<WebBackend> backend_;
    WebRequestId nextId_ = 1;
    std::deque<Pending> queue_;
    std::unordered_map<WebRequestId, Completion> inFlight_;
    struct Refused {
        WebRequestId id;
        Completion done;
        WebResponse response;
    };
    std::vector<Refused> refused_;  // answered on the next poll, so never inside Send
    std::vector<WebBackend::Done> scratch_;
};

}  // namespace platform
