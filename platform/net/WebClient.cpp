/*
 * Carries each request through three holding places: a waiting queue, a map of completions for
 * transfers the backend is working on, and a list of answers decided without a transfer. Send
 * validates and queues, StartQueued hands requests over while slots are free, and OnPoll delivers
 * the decided answers first, then what the backend finished. An id missing from the in-flight map
 * marks a late result as unwanted. Completions may call back into the client, so entries are
 * removed before their callback runs.
 */
#include "platform/net/WebClient.h"

#include <algorithm>
#include <cctype>

namespace platform {

namespace {

// The cast to unsigned char matters: std::tolower is undefined for negative values, which a plain
// char above 0x7f can be.
std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The explicit length 3 keeps the NUL in the search set; built from the bare literal, the string
// would end before it. A line break in a value would otherwise start a new header line.
bool HasLineBreakOrNul(const std::string& s) { return s.find_first_of(std::string("\r\n\0", 3)) != std::string::npos; }

bool IsToken(const std::string& s) {
    if (s.empty()) return false;
    return std::all_of(s.begin(), s.end(), [](char ch) {
        const auto c = static_cast<unsigned char>(ch);
        return std::isalnum(c) || std::string_view("!#$%&'*+-.^_`|~").find(ch) != std::string_view::npos;
    });
}

// The reason a request is refused before it is sent, or "".
std::string CheckRequest(const WebRequest& r) {
    // The comparison is case-sensitive, so "get" is refused while "GET" passes.
    static const char* methods[] = {"GET", "POST", "PUT", "HEAD", "DELETE"};
    if (std::none_of(std::begin(methods), std::end(methods), [&](const char* m) { return r.method == m; }))
        return "method not allowed: " + r.method.substr(0, 16);
    if (!WebClient::IsAllowedUrl(r.url)) return "only http and https addresses are fetched";
    for (auto& [name, value] : r.headers)
        if (!IsToken(name) || HasLineBreakOrNul(value)) return "bad header name or value";
    return "";
}

}  // namespace

const char* WebResultName(WebResult r) {
    switch (r) {
        case WebResult::Success:
            return "Success";
        case WebResult::InvalidRequest:
            return "InvalidRequest";
        case WebResult::ConnectionError:
            return "ConnectionError";
        case WebResult::TlsError:
            return "TlsError";
        case WebResult::Timeout:
            return "Timeout";
        case WebResult::TooLarge:
            return "TooLarge";
        case WebResult::TooManyRedirects:
            return "TooManyRedirects";
        case WebResult::BadRedirect:
            return "BadRedirect";
        case WebResult::QueueFull:
            return "QueueFull";
        case WebResult::NoBackend:
            return "NoBackend";
        case WebResult::Shutdown:
            return "Shutdown";
    }
    // Reached only by a value outside the enum. Having no default case lets compilers warn when a
    // new result lacks a name.
    return "?";
}

std::string WebResponse::Header(const std::string& name) const {
    const std::string want = Lower(name);
    for (auto& [n, v] : headers)
        if (Lower(n) == want) return v;
    return "";
}

bool WebClient::IsAllowedUrl(const std::string& url) {
    if (url.size() > 8192) return false;
    for (char ch : url) {
        const auto c = static_cast<unsigned char>(ch);
        if (c <= 0x20 || c >= 0x7f) return false;  // spaces, controls, raw non-ASCII
    }
    const auto colon = url.find("://");
    if (colon == std::string::npos) return false;
    const std::string scheme = Lower(url.substr(0, colon));
    if (scheme != "http" && scheme != "https") return false;
    const auto hostStart = colon + 3;
    // Cutting at the first of these characters keeps an '@' or ':' in the path or query from being
    // read as part of the authority.
    const auto hostEnd = url.find_first_of("/?#", hostStart);
    std::string authority =
        url.substr(hostStart, hostEnd == std::string::npos ? std::string::npos : hostEnd - hostStart);
    if (auto at = authority.rfind('@'); at != std::string::npos) authority = authority.substr(at + 1);
    return !authority.empty() && authority[0] != ':';
}

WebClient::WebClient(Engine& engine) : engine_(engine) {}

// The body runs before members are destroyed, so the backend goes first, while the queue and the
// completion map still exist.
WebClient::~WebClient() {
    // Nobody hears Shutdown here: the engine is going away with its callers.
    backend_.reset();
}

WebRequestId WebClient::Send(WebRequest request, Completion done) {
    if (!done) return 0;
    const WebRequestId id = nextId_++;
    // Moves `done` out, so Send must return straight after calling it. The id is already taken,
    // which lets the caller cancel a refused request too.
    auto refuse = [&](WebResult result, std::string why) {
        WebResponse r;
        r.result = result;
        r.error = std::move(why);
        engine_.log().Warning("Web request refused (" + std::string(WebResultName(result)) + "): " + r.error);
        refused_.push_back({id, std::move(done), std::move(r)});
        return id;
    };
    // Runs before the backend test, so a malformed request reports InvalidRequest even when no
    // backend is set.
    if (std::string why = CheckRequest(request); !why.empty()) return refuse(WebResult::InvalidRequest, why);
    if (!backend_) return refuse(WebResult::NoBackend, "no web backend");
    // Counts waiting requests only. With the defaults, 6 in flight plus 256 waiting are accepted
    // and the next one is refused.
    if (queue_.size() >= maxQueued) return refuse(WebResult::QueueFull, "too many requests waiting");
    if (request.timeoutSeconds <= 0) request.timeoutSeconds = defaultTimeoutSeconds;
    if (request.maxBodyBytes == 0) request.maxBodyBytes = defaultMaxBodyBytes;
    // Zero is kept because it means that redirects are not followed; only negative values take the
    // default.
    if (request.maxRedirects < 0) request.maxRedirects = defaultMaxRedirects;
    queue_.push_back({id, std::move(request), std::move(done)});
    StartQueued();
    return id;
}

WebRequestId WebClient::Get(const std::string& url, Completion done) {
    WebRequest r;
    r.url = url;
    return Send(std::move(r), std::move(done));
}

WebRequestId WebClient::Post(const std::string& url, std::string body, WebHeaders headers, Completion done) {
    WebRequest r;
    r.method = "POST";
    r.url = url;
    r.body = std::move(body);
    r.headers = std::move(headers);
    return Send(std::move(r), std::move(done));
}

void WebClient::Cancel(WebRequestId id) {
    if (auto it = inFlight_.find(id); it != inFlight_.end()) {
        // The freed slot is offered to the queue at once, after the backend has been told to drop
        // the transfer.
        inFlight_.erase(it);
        if (backend_) backend_->Cancel(id);
        StartQueued();
        return;
    }
    std::erase_if(queue_, [&](const Pending& p) { return p.id == id; });
    std::erase_if(refused_, [&](const Refused& r) { return r.id == id; });
}

void WebClient::SetBackend(std::unique_ptr<WebBackend> backend) {
    // The old backend stays alive until its requests have been turned into Shutdown answers. Those
    // wait for the next poll, so no completion runs inside this call.
    auto old = std::move(backend_);
    backend_ = std::move(backend);
    auto orphans = std::move(inFlight_);
    inFlight_.clear();
    for (auto& [id, done] : orphans) {
        WebResponse r;
        r.result = WebResult::Shutdown;
        r.error = "web backend replaced";
        refused_.push_back({id, std::move(done), std::move(r)});
    }
    old.reset();
    // Waiting requests survive a swap to another backend; they are answered here only when there
    // is none left to serve them.
    if (!backend_)
        while (!queue_.empty()) {
            WebResponse r;
            r.result = WebResult::NoBackend;
            r.error = "no web backend";
            refused_.push_back({queue_.front().id, std::move(queue_.front().done), std::move(r)});
            queue_.pop_front();
        }
    StartQueued();
}

void WebClient::StartQueued() {
    while (backend_ && !queue_.empty() && inFlight_.size() < maxInFlight) {
        Pending p = std::move(queue_.front());
        queue_.pop_front();
        // The completion is registered before Start, so the id is known once the backend has it.
        // `p` dies at the end of this pass, so the request reference is valid only during Start.
        inFlight_.emplace(p.id, std::move(p.done));
        backend_->Start(p.id, p.request);
    }
}

void WebClient::Finish(WebRequestId id, WebResponse response) {
    auto it = inFlight_.find(id);
    if (it == inFlight_.end()) return;  // cancelled meanwhile
    // Taken out before the erase, which destroys the map's copy. StartQueued then fills the free
    // slot, so older waiting requests go ahead of anything the completion sends.
    Completion done = std::move(it->second);
    inFlight_.erase(it);
    StartQueued();
    // A transport may take a status line it cannot read ("HTTP/2 0 ...") as an answer with
    // status 0: that is no HTTP answer, and no caller is handed it as one.
    if (response.result == WebResult::Success && (response.status < 100 || response.status > 999)) {
        response.result = WebResult::ConnectionError;
        response.error = "the answer has no valid HTTP status (" + std::to_string(response.status) + ")";
        response.status = 0;
        response.body.clear();
    }
    done(response);
}

void WebClient::OnPoll() {
    if (!refused_.empty()) {
        // The list is moved aside because a completion may call Send and be refused again; that
        // answer joins the emptied list and waits for the next poll.
        auto refused = std::move(refused_);
        refused_.clear();
        for (auto& r : refused) r.done(r.response);
    }
    if (!backend_ || inFlight_.empty()) return;
    scratch_.clear();
    backend_->Poll(scratch_);
    // A completion may Send or Cancel; the finished list is ours alone meanwhile.
    auto finished = std::move(scratch_);
    scratch_.clear();
    // If one completion cancels a later id in this list, Finish no longer finds that id and drops
    // its response.
    for (auto& d : finished) Finish(d.id, std::move(d.response));
    // Hands the larger buffer back to save an allocation next time; its used entries are cleared
    // before the next Poll.
    if (scratch_.capacity() < finished.capacity()) scratch_ = std::move(finished);
}

}  // namespace platform
