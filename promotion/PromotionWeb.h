#pragma once
// How the promotion reaches the web: one GET at a time, answered later on the main thread.
// The app gives the manager an implementation over the engine's web client; tests give one
// of their own. A reply is done once `done` is set; it succeeded when `Ok()`.
#include <cstddef>
#include <memory>
#include <string>

struct WebReply {
    bool done = false;
    bool connected = false;  // an answer came back (any status)
    long status = 0;         // HTTP status of the last answer
    std::string body;
    std::string error;  // why it failed: connection, status, size or time limit
    bool Ok() const { return done && connected && status >= 200 && status < 300 && error.empty(); }
};

using WebReplyRef = std::shared_ptr<WebReply>;

class PromotionWeb {
public:
    virtual ~PromotionWeb() = default;
    // Starts a GET of `url` (http or https only, also after redirects); a body over `maxBytes`
    // ends the request with an error. The reply fills in on a later frame.
    virtual WebReplyRef Get(const std::string& url, size_t maxBytes) = 0;
};
