#pragma once
// Remote configuration for the desktop: a JSON object of string values fetched over HTTP(S)
// through the engine's web client (polled in the frame, never blocking it, TLS verified, a
// time-out and a size limit). Activated values are kept in the key-value store, so they serve
// later runs until the next activation. No URL: every fetch fails and the defaults serve.
//
//   {"APIInfo_android": "{\"IsUseAdmob\":true,...}", "other": "text"}
//
// `HttpRemoteSettings` is the engine's remote settings over the same kind of document from a
// URL of its own; each refresh ends with its `completed` event.
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "platform/services/RemoteConfig.h"

namespace platform {

struct RemoteDocumentSource {
    std::string url;              // "" = no server
    double timeoutSeconds = 10;   // whole fetch
    size_t maxBytes = 64 * 1024;  // answer bodies above this are refused
};

// The string values of a remote document, or nullopt (with `error`) when it is not a JSON
// object. Members whose value is not a string are left out.
std::optional<std::map<std::string, std::string>> ParseRemoteValues(const std::string& body, size_t maxBytes,
                                                                    std::string* error);

class HttpRemoteConfig : public RemoteConfig {
public:
    HttpRemoteConfig(Engine& engine, RemoteDocumentSource source);
    ~HttpRemoteConfig() override;
    bool dependenciesAvailable = true;  // a test can make the service unavailable

    void CheckDependencies(std::function<void(bool)> done) override;
    void SetDefaults(std::map<std::string, std::string> defaults, std::function<void()> done) override;
    void Fetch(double cacheExpirySeconds, std::function<void()> done) override;
    FetchStatus LastFetchStatus() const override { return status_; }
    void Activate(std::function<void()> done) override;
    std::string GetString(const std::string& key) const override;
    void OnPoll() override;

    // The store key that holds the activated values as a JSON object.
    static constexpr const char* StoreKey = "RemoteConfigActivated";

private:
    void Later(std::function<void()> fn) { later_.push_back(std::move(fn)); }
    Engine& engine_;
    RemoteDocumentSource source_;
    std::map<std::string, std::string> defaults_, fetched_, active_;
    FetchStatus status_ = FetchStatus::Pending;
    bool hasFetched_ = false;
    double lastFetchRealtime_ = -1;
    std::vector<std::function<void()>> later_;
    uint64_t request_ = 0;  // the fetch in flight, cancelled if this goes first
};

class HttpRemoteSettings : public RemoteSettings {
public:
    HttpRemoteSettings(Engine& engine, RemoteDocumentSource source);
    ~HttpRemoteSettings() override;
    void ForceUpdate() override;
    std::string GetString(const std::string& key, const std::string& def) const override;
    void OnPoll() override;

private:
    Engine& engine_;
    RemoteDocumentSource source_;
    std::map<std::string, std::string> values_;
    bool pendingNoServer_ = false;
    uint64_t request_ = 0;
};

}  // namespace platform
