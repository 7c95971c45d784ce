#pragma once
// Remote configuration: string values by key, with defaults, fetched from a server and made
// current by an explicit activation. Completions run in a later frame's poll step.
//
//   rc.SetDefaults({{"APIInfo_android", text}}, [&] { rc.Fetch(0, [&] {
//       if (rc.LastFetchStatus() == FetchStatus::Success) rc.Activate([&] { Use(rc.GetString(key)); });
//   }); });
//
// `RemoteSettings` is the engine's own second source of the same kind of values, which
// reports each completed refresh through an event.
#include <functional>
#include <map>
#include <string>

#include "platform/core/Engine.h"
#include "platform/core/Event.h"

namespace platform {

enum class FetchStatus { Success, Failure, Pending };

class RemoteConfig : public EngineService {
public:
    // Checks that the service can run; `done(true)` when it can.
    virtual void CheckDependencies(std::function<void(bool available)> done) = 0;
    virtual void SetDefaults(std::map<std::string, std::string> defaults, std::function<void()> done) = 0;
    // Fetches values unless the last fetch is younger than `cacheExpirySeconds`; `done` runs
    // after success and after failure alike (see LastFetchStatus).
    virtual void Fetch(double cacheExpirySeconds, std::function<void()> done) = 0;
    virtual FetchStatus LastFetchStatus() const = 0;
    // Makes the fetched values current (and keeps them for later runs).
    virtual void Activate(std::function<void()> done) = 0;
    // The activated value, else the default, else "".
    virtual std::string GetString(const std::string& key) const = 0;
};

class RemoteSettings : public EngineService {
public:
    // Fired after each refresh: (values changed, server answered, number of values).
    Event<bool, bool, int> completed;
    // Starts a refresh; `completed` fires when it ends, whatever the outcome.
    virtual void ForceUpdate() = 0;
    virtual std::string GetString(const std::string& key, const std::string& def) const = 0;
};

}  // namespace platform
