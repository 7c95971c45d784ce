#pragma once
// A component that records the call-backs it receives, so order tests are one expected list.
#include <string>
#include <vector>

#include "platform/core/Engine.h"

struct CallLog {
    std::vector<std::string> calls;
};

class Recorder : public platform::Component {
public:
    Recorder(CallLog& log, std::string tag) : log_(log), tag_(std::move(tag)) {}
    void Awake() override { Add("Awake"); }
    void OnEnable() override { Add("OnEnable"); }
    void Start() override { Add("Start"); }
    void Update() override {
        if (recordUpdates) Add("Update");
    }
    void OnDisable() override { Add("OnDisable"); }
    void OnDestroy() override { Add("OnDestroy"); }
    bool recordUpdates = true;

private:
    void Add(const char* what) { log_.calls.push_back(tag_ + "." + what); }
    CallLog& log_;
    std::string tag_;
};
