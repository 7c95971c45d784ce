/*
 * Runs web requests through libcurl's multi interface without a thread of its own. Start sets up a
 * transfer and adds it to the multi handle, and the network work is then done inside Poll, which
 * must be called repeatedly. While Poll runs, curl calls OnBody and OnHeader, which fill the
 * response held in the Transfer; Poll then hands finished responses to its caller. Each Transfer
 * is owned by the backend's map, and curl holds raw pointers to it, so a handle must leave the
 * multi handle before its Transfer is destroyed.
 */
#include "platform/backends/curl/CurlWebBackend.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <mutex>
#include <unordered_map>

namespace platform {

namespace {

// Everything curl needs for one request. It lives on the heap and must not move, since curl keeps
// the addresses of the object, its error buffer and its request body.
struct Transfer {
    WebRequestId id = 0;
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    std::string requestBody;  // must outlive the transfer (POSTFIELDS does not copy)
    size_t maxBody = 0;
    bool tooLarge = false;
    WebResponse response;
    char error[CURL_ERROR_SIZE] = {};

    ~Transfer() {
        if (headerList) curl_slist_free_all(headerList);
        if (easy) curl_easy_cleanup(easy);
    }
};

// Returning anything but n makes curl abort the transfer. With a limit of 100 and 90 bytes stored,
// a piece of 16 would make 106 and is refused whole. This also covers answers that do not announce
// their length.
size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    if (t->response.body.size() + n > t->maxBody) {
        t->tooLarge = true;
        return CURL_WRITEFUNC_ERROR;
    }
    t->response.body.append(data, n);
    return n;
}

// Curl calls this once for each header line, the status line included. It returns n even for lines
// it skips, because any other value would abort the transfer.
size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    std::string line(data, n);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    if (line.rfind("HTTP/", 0) == 0) {
        t->response.headers.clear();  // a new response (after a redirect or 100 Continue)
        return n;
    }
    const auto colon = line.find(':');
    // Headers past the first 200 are ignored, which bounds the memory an answer can take.
    if (colon == std::string::npos || t->response.headers.size() >= 200) return n;
    std::string name = line.substr(0, colon);
    // Header names do not depend on case, so they are stored in lower case: "Content-Type:
    // text/html" becomes content-type with text/html. The unsigned cast is needed because tolower
    // is undefined for negative values.
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    auto start = line.find_first_not_of(" \t", colon + 1);
    t->response.headers.emplace_back(std::move(name), start == std::string::npos ? "" : line.substr(start));
    return n;
}

WebResult MapCode(CURLcode code, const Transfer& t) {
    // Checked first because an abort from OnBody reaches us as a write error, which the switch
    // would report as a connection error.
    if (t.tooLarge) return WebResult::TooLarge;
    switch (code) {
        // Success means that an answer arrived, whatever its status: a 404 also ends here, and
        // callers must look at the status.
        case CURLE_OK:
            return WebResult::Success;
        case CURLE_OPERATION_TIMEDOUT:
            return WebResult::Timeout;
        case CURLE_FILESIZE_EXCEEDED:
            return WebResult::TooLarge;
        case CURLE_TOO_MANY_REDIRECTS:
            return WebResult::TooManyRedirects;
        case CURLE_UNSUPPORTED_PROTOCOL:
            return WebResult::BadRedirect;  // the first address was checked
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_INVALIDCERTSTATUS:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
            return WebResult::TlsError;
        default:
            return WebResult::ConnectionError;
    }
}

// Start, Poll and Cancel share the multi handle and the map without a lock, so they must not run
// at the same time.
class CurlWebBackend final : public WebBackend {
public:
    explicit CurlWebBackend(CurlWebOptions options) : options_(std::move(options)) {
        static std::once_flag once;
        // The global setup belongs to the whole process, so it runs once however many backends are
        // made.
        std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
        multi_ = curl_multi_init();
    }

    ~CurlWebBackend() override {
        // The order matters: handles leave the multi handle first, then clear() frees them, and
        // the multi handle goes last.
        for (auto& [id, t] : transfers_) curl_multi_remove_handle(multi_, t->easy);
        transfers_.clear();
        curl_multi_cleanup(multi_);
    }

    void Start(WebRequestId id, const WebRequest& r) override {
        auto t = std::make_unique<Transfer>();
        t->id = id;
        t->maxBody = r.maxBodyBytes;
        t->easy = curl_easy_init();
        CURL* e = t->easy;
        curl_easy_setopt(e, CURLOPT_URL, r.url.c_str());
        curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        // Keeps curl from using signals for its timeouts, which would disturb a program with
        // several threads.
        curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        // With maxRedirects at 0 a redirect is not followed and its 3xx answer is returned as it
        // is.
        curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, r.maxRedirects > 0 ? 1L : 0L);
        curl_easy_setopt(e, CURLOPT_MAXREDIRS, static_cast<long>(r.maxRedirects));
        // Curl takes 0 as no time limit, so a tiny value is raised to 1 ms: 0.0004 s would
        // otherwise be cut to 0.
        const long timeoutMs = std::max(1L, static_cast<long>(r.timeoutSeconds * 1000));
        curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, timeoutMs);
        // Connecting gets at most 15 s of the total: a limit of 600 s gives 15 s, while a limit of
        // 2 s leaves 2 s.
        curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, std::min(timeoutMs, 15000L));
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!options_.caFile.empty()) curl_easy_setopt(e, CURLOPT_CAINFO, options_.caFile.c_str());
        curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
        // Stops an answer early when its announced length is over the limit; OnBody counts the
        // bytes that really arrive.
        curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(r.maxBodyBytes));
        curl_easy_setopt(e, CURLOPT_USERAGENT, options_.userAgent.c_str());
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, OnBody);
        curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
        curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, OnHeader);
        curl_easy_setopt(e, CURLOPT_HEADERDATA, t.get());
        curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->error);
        if (r.method == "HEAD") {
            curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
        } else if (r.method == "POST" || r.method == "PUT") {
            t->requestBody = r.body;
            curl_easy_setopt(e, CURLOPT_POSTFIELDS, t->requestBody.data());
            // The explicit size lets the body hold zero bytes, which would otherwise end it.
            curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t->requestBody.size()));
            // POSTFIELDS makes the request a POST; this changes only the method word and keeps the
            // body.
            if (r.method == "PUT") curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, "PUT");
        } else if (r.method == "DELETE") {
            curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, "DELETE");
        }
        for (auto& [name, value] : r.headers)
            t->headerList = curl_slist_append(t->headerList, (name + ": " + value).c_str());
        t->headerList = curl_slist_append(t->headerList, "Expect:");  // no 100-continue pause
        curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headerList);
        // Lets Poll get from a finished easy handle back to its Transfer.
        curl_easy_setopt(e, CURLOPT_PRIVATE, t.get());
        curl_multi_add_handle(multi_, e);
        transfers_.emplace(id, std::move(t));
    }

    void Poll(std::vector<Done>& out) override {
        if (transfers_.empty()) return;
        int running = 0;
        // Does what can be done now and returns without waiting for the network.
        curl_multi_perform(multi_, &running);
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi_, &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            Transfer* raw = nullptr;
            curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &raw);
            // Copied before the handle is removed, because the message is no longer valid after
            // that.
            const CURLcode code = msg->data.result;
            curl_multi_remove_handle(multi_, msg->easy_handle);
            auto it = transfers_.find(raw->id);
            if (it == transfers_.end()) continue;
            // Taken out of the map but kept alive to the end of this round, as the easy handle is
            // still asked for the status and address below.
            std::unique_ptr<Transfer> t = std::move(it->second);
            transfers_.erase(it);
            WebResponse& resp = t->response;
            resp.result = MapCode(code, *t);
            if (resp.result == WebResult::Success) {
                curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &resp.status);
            } else {
                resp.status = 0;
                // Part of a body may have arrived before the failure; it is dropped so that nobody
                // takes it for a whole answer.
                resp.body.clear();
                resp.error = t->error[0] ? t->error : curl_easy_strerror(code);
                if (resp.result == WebResult::TooLarge) resp.error = "answer body over the size limit";
            }
            char* effective = nullptr;
            curl_easy_getinfo(t->easy, CURLINFO_EFFECTIVE_URL, &effective);
            // The address belongs to the easy handle, so it is copied before t frees that handle.
            if (effective) resp.effectiveUrl = effective;
            out.push_back({t->id, std::move(resp)});
        }
    }

    // Drops the transfer without a Done entry, so Poll never reports it. An id that has finished
    // or is unknown does nothing.
    void Cancel(WebRequestId id) override {
        auto it = transfers_.find(id);
        if (it == transfers_.end()) return;
        curl_multi_remove_handle(multi_, it->second->easy);
        transfers_.erase(it);
    }

private:
    CurlWebOptions options_;
    CURLM* multi_ = nullptr;
    std::unordered_map<WebRequestId, std::unique_ptr<Transfer>> transfers_;
};

}  // namespace

std::unique_ptr<WebBackend> MakeCurlWebBackend(CurlWebOptions options) {
    return std::make_unique<CurlWebBackend>(std::move(options));
}

// Replaces the backend of the engine's existing WebClient, so code that already holds that client
// goes through curl from then on.
WebClient& UseCurlWeb(Engine& engine, CurlWebOptions options) {
    auto& web = engine.Service<WebClient>();
    web.SetBackend(MakeCurlWebBackend(std::move(options)));
    return web;
}

}  // namespace platform
