/*
 * Runs web requests by passing each one as JSON to the page's script and collecting the answers
 * later. Start notes the id in started_ and begins the fetch; when it ends, the script calls
 * lastline_fetch_done, which copies the answer into one list shared by the whole program. Poll
 * then hands over the answers whose id is still in started_, so a cancelled request gives nothing
 * even if its answer was already waiting. Poll and the destructor empty the whole list, so only
 * one backend may be in use at a time.
 */
#include "platform/backends/web/FetchWebBackend.h"

#include <emscripten.h>

#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <unordered_set>
#include <vector>

namespace platform {
namespace {

// Finished transfers, handed over by the page's script through lastline_fetch_done.
std::vector<WebBackend::Done>& Finished() {
    static std::vector<WebBackend::Done> finished;
    return finished;
}

// Any code not listed, 1 included, reads as a connection error.
WebResult ResultFromCode(int code) {
    switch (code) {
        case 0:
            return WebResult::Success;
        case 2:
            return WebResult::Timeout;
        case 3:
            return WebResult::TooLarge;
        case 4:
            return WebResult::TooManyRedirects;
        case 5:
            return WebResult::BadRedirect;
        default:
            return WebResult::ConnectionError;
    }
}

}  // namespace

// In web.js (the page's script library): starts one fetch, described by `request` (JSON: method,
// url, headers as [[name, value], ...], timeoutMs, maxBytes, follow), and calls
// lastline_fetch_done once unless lastline_fetch_cancel came first.
extern "C" void lastline_fetch_start(double id, const char* request, const uint8_t* body, int bodyLen);
extern "C" void lastline_fetch_cancel(double id);

namespace {

class FetchWebBackend : public WebBackend {
public:
    ~FetchWebBackend() override {
        for (WebRequestId id : started_) lastline_fetch_cancel(static_cast<double>(id));
        Finished().clear();
    }
    void Start(WebRequestId id, const WebRequest& request) override {
        // Made an array at once, so a request without headers sends [] and not null.
        nlohmann::json headers = nlohmann::json::array();
        for (const auto& [k, v] : request.headers) headers.push_back({k, v});
        // A time-out of 2.5 seconds goes out as 2500. "follow" only tells none from some: the
        // number of redirects allowed is not passed on.
        const nlohmann::json described = {
            {"method", request.method},
            {"url", request.url},
            {"headers", headers},
            {"timeoutMs", static_cast<long long>(request.timeoutSeconds * 1000)},
            {"maxBytes", static_cast<unsigned long long>(request.maxBodyBytes)},
            {"follow", request.maxRedirects != 0},
        };
        started_.insert(id);
        const std::string text = described.dump();
        // text is freed when Start returns, so the script must be done with that pointer by then.
        // The body goes with its length, as it may hold zero bytes.
        lastline_fetch_start(static_cast<double>(id), text.c_str(),
                             reinterpret_cast<const uint8_t*>(request.body.data()),
                             static_cast<int>(request.body.size()));
    }
    void Poll(std::vector<Done>& out) override {
        auto& finished = Finished();
        for (auto& d : finished) {
            // erase gives 1 only the first time, so a second answer for the same id is dropped
            // too.
            if (started_.erase(d.id)) out.push_back(std::move(d));
        }
        finished.clear();
    }
    void Cancel(WebRequestId id) override {
        if (started_.erase(id)) lastline_fetch_cancel(static_cast<double>(id));
    }

private:
    std::unordered_set<WebRequestId> started_;
};

}  // namespace

std::unique_ptr<WebBackend> MakeFetchWebBackend() { return std::make_unique<FetchWebBackend>(); }

}  // namespace platform

// Called by the page's script when a fetch ends; takes ownership of the malloc'ed buffers.
extern "C" EMSCRIPTEN_KEEPALIVE void lastline_fetch_done(double id, int code, int status, uint8_t* body, int bodyLen,
                                                         char* headersJson, char* error, char* url) {
    platform::WebBackend::Done d;
    d.id = static_cast<platform::WebRequestId>(id);
    d.response.result = platform::ResultFromCode(code);
    d.response.status = status;
    if (body && bodyLen > 0) d.response.body.assign(reinterpret_cast<const char*>(body), static_cast<size_t>(bodyLen));
    d.response.error = error ? error : "";
    d.response.effectiveUrl = url ? url : "";
    // With exceptions off, malformed JSON gives a discarded value, which is no array: the answer
    // then arrives without headers.
    const nlohmann::json headers = nlohmann::json::parse(headersJson ? headersJson : "[]", nullptr, false);
    if (headers.is_array())
        for (const auto& h : headers)
            if (h.is_array() && h.size() == 2 && h[0].is_string() && h[1].is_string())
                d.response.headers.emplace_back(h[0].get<std::string>(), h[1].get<std::string>());
    std::free(body);
    std::free(headersJson);
    std::free(error);
    std::free(url);
    platform::Finished().push_back(std::move(d));
}
