#pragma once
// A log that keeps its lines for the test to read instead of printing them.
#include <string>

#include "platform/core/Log.h"

struct CapturingLog : platform::Log {
    CapturingLog() {
        SetEcho(false);
        SetCapture(true);
    }
    // Whether any captured line contains `part`.
    bool Has(const std::string& part) const {
        for (const auto& l : Captured())
            if (l.text.find(part) != std::string::npos) return true;
        return false;
    }
};
