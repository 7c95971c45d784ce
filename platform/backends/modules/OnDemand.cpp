#include "platform/backends/modules/OnDemand.h"

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/backends/modules/ModuleEntries.h"
#include "platform/backends/modules/Modules.h"
#include "platform/core/Log.h"

namespace platform {

namespace {

// The module's table when it is there and of this build, else null with `why` extended.
template <class Entry>
const Entry* EntryOf(const OpenedModule& m, std::string& why) {
    // Filled in on success too, since callers log it either way. The table arrives as a void
    // pointer, so the type asked for must match the module name; the compiler cannot check that.
    why = m.message;
    const auto* e = static_cast<const Entry*>(m.entry);
    if (e && e->version != kModuleVersion) {
        why += ", but it is from another build (version " + std::to_string(e->version) + ")";
        return nullptr;
    }
    return e;
}

// Opens `module` and makes its backend with `make`: one info line when it is there, else one
// warning that says what the game goes without.
template <class Entry, class Make>
auto MakeFromModule(Engine& engine, const char* module, const char* without, Make make) {
    std::string why;
    // Takes the type that `make` returns and starts out null, so a missing module, a version
    // mismatch and a factory that returns null all end in the warning.
    decltype(make(std::declval<const Entry&>())) made;
    if (const auto* entry = EntryOf<Entry>(OpenModule(module), why)) made = make(*entry);
    if (made)
        engine.log().Info(why);
    else
        engine.log().Warning(why + "; " + without);
    return made;
}

// Reports failure from the start, so a caller of Open gets a stream with an error text to read
// rather than a null pointer.
class FailedStream final : public VideoStream {
public:
    explicit FailedStream(std::string error) : error_(std::move(error)) {}
    bool IsPrepared() const override { return false; }
    bool HasFailed() const override { return true; }
    std::string Error() const override { return error_; }
    double Length() const override { return 0; }
    int Width() const override { return 0; }
    int Height() const override { return 0; }
    bool TakeFrame(double, std::vector<uint8_t>&) override { return false; }
    double DecodedUpTo() const override { return 0; }
    bool IsFinished() const override { return false; }

private:
    std::string error_;
};

// Only Open triggers the module search. Retire and Reap use `real_` directly, so cleaning up does
// not load the decoder when no clip was ever opened.
class OnDemandVideo final : public VideoBackend {
public:
    explicit OnDemandVideo(Engine& e) : engine_(e) {}
    std::unique_ptr<VideoStream> Open(const std::filesystem::path& file, int width, int height, bool loop) override {
        if (VideoBackend* b = Real()) return b->Open(file, width, height, loop);
        return std::make_unique<FailedStream>("no clips: the clip decoder module is missing");
    }
    void Retire(std::unique_ptr<VideoStream> stream) override {
        if (real_) real_->Retire(std::move(stream));  // without it every stream is a FailedStream
    }
    void Reap() override {
        if (real_) real_->Reap();
    }

private:
    VideoBackend* Real() {
        if (tried_) return real_.get();
        // Set before the attempt, so a failure is remembered and later clips do not search and
        // warn again. A new backend object starts afresh.
        tried_ = true;
        real_ = MakeFromModule<VideoModuleEntry>(
            engine_, "ffmpeg", "no clips", [&](const VideoModuleEntry& e) { return e.makeBackend(engine_.jobs()); });
        return real_.get();
    }
    Engine& engine_;
    bool tried_ = false;
    std::unique_ptr<VideoBackend> real_;
};

// Works either through the real transport or through `refused_`: the single attempt settles which,
// so the two are not mixed within one object.
class OnDemandWeb final : public WebBackend {
public:
    OnDemandWeb(Engine& e, CurlWebOptions o) : engine_(e), options_(std::move(o)) {}
    void Start(WebRequestId id, const WebRequest& request) override {
        if (WebBackend* b = Real()) return b->Start(id, request);
        Done d{id, {}};
        d.response.result = WebResult::NoBackend;
        d.response.error = "no network: the web client module is missing";
        // The refusal is queued and handed out by the next Poll, so the answer arrives the same
        // way as a real one and not from inside Start.
        refused_.push_back(std::move(d));
    }
    void Poll(std::vector<Done>& out) override {
        if (real_) real_->Poll(out);
        for (auto& d : refused_) out.push_back(std::move(d));
        refused_.clear();
    }
    void Cancel(WebRequestId id) override {
        if (real_) real_->Cancel(id);
        // Drops a refusal that has not been polled yet, so a cancelled request gets no answer from
        // this list.
        std::erase_if(refused_, [id](const Done& d) { return d.id == id; });
    }

private:
    WebBackend* Real() {
        if (tried_) return real_.get();
        tried_ = true;
        real_ = MakeFromModule<WebModuleEntry>(engine_, "curl", "no network",
                                               [&](const WebModuleEntry& e) { return e.makeBackend(options_); });
        return real_.get();
    }
    Engine& engine_;
    CurlWebOptions options_;
    bool tried_ = false;
    std::unique_ptr<WebBackend> real_;
    std::vector<Done> refused_;
};

// Shared by the decoder (any thread) and the service that logs for it (main thread).
struct ImageState {
    // Guards the three fields below.
    std::mutex lock;
    bool tried = false;
    // Stays null after a failed attempt; `tried` is what tells that apart from not having looked
    // yet.
    const ImageModuleEntry* entry = nullptr;
    std::vector<LogLine> pending;
};

class ImageModuleLog final : public EngineService {
public:
    explicit ImageModuleLog(Engine& e) : engine_(e), state_(std::make_shared<ImageState>()) {}
    const std::shared_ptr<ImageState>& State() const { return state_; }
    void OnPoll() override {
        std::vector<LogLine> lines;
        {
            std::lock_guard<std::mutex> hold(state_->lock);
            // Swapping under the lock and writing after it keeps decoding threads from waiting on
            // the log.
            lines.swap(state_->pending);
        }
        for (auto& l : lines) engine_.log().Write(l.level, std::move(l.text));
    }

private:
    Engine& engine_;
    // Shared with the decoders, so a decoder that outlives this service still has valid state.
    std::shared_ptr<ImageState> state_;
};

}  // namespace

std::unique_ptr<VideoBackend> MakeOnDemandVideoBackend(Engine& engine) {
    return std::make_unique<OnDemandVideo>(engine);
}

std::unique_ptr<WebBackend> MakeOnDemandWebBackend(Engine& engine, CurlWebOptions options) {
    return std::make_unique<OnDemandWeb>(engine, std::move(options));
}

WebClient& UseOnDemandWeb(Engine& engine, CurlWebOptions options) {
    auto& web = engine.Service<WebClient>();
    web.SetBackend(MakeOnDemandWebBackend(engine, std::move(options)));
    return web;
}

ImageDecoder MakeOnDemandImageDecoder(Engine& engine) {
    auto* log = engine.FindService<ImageModuleLog>();
    // Further decoders for the same engine reuse this service and its state, so they share one
    // attempt and one log line.
    if (!log) log = &engine.SetService<ImageModuleLog>(std::make_unique<ImageModuleLog>(engine));
    return [state = log->State()](std::string_view bytes, Texture& out, std::string* error) {
        const ImageModuleEntry* entry = nullptr;
        {
            // Held while the module opens, so a second thread arriving meanwhile waits and then
            // sees the result. It is released before decoding, so pictures can be decoded in
            // parallel.
            std::lock_guard<std::mutex> hold(state->lock);
            if (!state->tried) {
                state->tried = true;
                std::string why;
                state->entry = EntryOf<ImageModuleEntry>(OpenModule("image"), why);
                if (state->entry)
                    state->pending.push_back({LogLevel::Info, why});
                else
                    state->pending.push_back({LogLevel::Warning, why + "; downloaded pictures are not shown"});
            }
            entry = state->entry;
        }
        if (!entry) {
            if (error) *error = "no picture decoder: the image module is missing";
            return false;
        }
        // Passes the default limits: a 4096 x 1024 picture has 4,194,304 pixels, exactly the cap
        // of 2048 x 2048, while 4096 x 2048 is over it.
        return entry->decode(bytes, out, error, ImageLimits{});
    };
}

}  // namespace platform
