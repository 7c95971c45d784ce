#pragma once
// The three outside receivers of the game's reports. Fire and forget: nothing is returned and
// no failure reaches the caller.
#include <map>
#include <string>
#include <vector>

#include "platform/core/Engine.h"

namespace platform {

// One named floating-point parameter of an analytics event.
struct EventParameter {
    std::string name;
    double value = 0;
};

// The analytics service: events with no parameter or one named floating-point parameter, and
// events with a set of them.
class AnalyticsService : public EngineService {
public:
    virtual void LogEvent(const std::string& name) = 0;
    virtual void LogEvent(const std::string& name, const std::string& parameter, double value) = 0;
    // A service that takes one parameter at most keeps the first of the set.
    virtual void LogEventWithParameters(const std::string& name, const std::vector<EventParameter>& parameters) {
        if (parameters.empty())
            LogEvent(name);
        else
            LogEvent(name, parameters.front().name, parameters.front().value);
    }
};

// The engine's own analytics: custom events by name.
class EngineAnalytics : public EngineService {
public:
    virtual void CustomEvent(const std::string& name) = 0;
};

enum class AttributionEventType { LevelComplete, AdView, AdClick };

const char* AttributionEventName(AttributionEventType t);

// One event of the attribution tracker: a standard type, named fields and custom values.
struct AttributionEvent {
    AttributionEventType type = AttributionEventType::LevelComplete;
    std::map<std::string, std::string> fields;  // "name", "ad_type", "ad_network_name", "ad_placement"
    std::map<std::string, double> numbers;      // "duration" and custom values such as "NumClick"
};

class AttributionTracker : public EngineService {
public:
    virtual void Send(const AttributionEvent& event) = 0;
};

// The social-network SDK, which the game only initialises.
class SocialSdk : public EngineService {
public:
    virtual bool IsInitialized() const = 0;
    virtual void Init() = 0;
};

}  // namespace platform
