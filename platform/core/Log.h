#pragma once
// The engine's debug log. One per engine; game code writes plain text lines through it.
// `SetEnabled(false)` silences every line (the game's log switch). Sinks receive each line
// that passes; the capturing sink keeps them for tests and the headless driver.
#include <functional>
#include <string>
#include <vector>

namespace platform {

enum class LogLevel { Info, Warning, Error };

struct LogLine {
    LogLevel level;
    std::string text;
};

class Log {
public:
    using Sink = std::function<void(const LogLine&)>;

    void Info(std::string text) { Write(LogLevel::Info, std::move(text)); }
    void Warning(std::string text) { Write(LogLevel::Warning, std::move(text)); }
    void Error(std::string text) { Write(LogLevel::Error, std::move(text)); }
    void Write(LogLevel level, std::string text);

    void SetEnabled(bool on) { enabled_ = on; }
    bool IsEnabled() const { return enabled_; }

    // Adds a sink; returns its id for RemoveSink.
    int AddSink(Sink sink);
    void RemoveSink(int id);
    // Echo to stderr (on by default outside tests): lines at `minLevel` or above, each after
    // `prefix` (the command line prints "lastline: " before warnings and errors only).
    void SetEcho(bool on, LogLevel minLevel = LogLevel::Info, std::string prefix = {}) {
        echo_ = on;
        echoLevel_ = minLevel;
        echoPrefix_ = std::move(prefix);
    }

    // Capturing: every line that passes is also kept here.
    void SetCapture(bool on) { capture_ = on; }
    const std::vector<LogLine>& Captured() const { return captured_; }
    void ClearCaptured() { captured_.clear(); }
    // True when a captured line equals `text` exactly.
    bool HasLine(const std::string& text) const;
    // Captured texts only, in order.
    std::vector<std::string> Texts() const;

private:
    bool enabled_ = true;
    bool echo_ = true;
    bool capture_ = false;
    LogLevel echoLevel_ = LogLevel::Info;
    std::string echoPrefix_;
    int nextId_ = 1;
    std::vector<std::pair<int, Sink>> sinks_;
    std::vector<LogLine> captured_;
};

}  // namespace platform
