/*
 * Passes each line in turn to stderr, the sinks and the captured list, or to none of them while
 * the log is disabled. The echo level filters stderr only; sinks and capture get lines of every
 * level.
 */
#include "platform/core/Log.h"

#include <cstdio>

namespace platform {

void Log::Write(LogLevel level, std::string text) {
    if (!enabled_) return;
    LogLine line{level, std::move(text)};
    if (echo_ && level >= echoLevel_) {
        const char* tag = level == LogLevel::Error ? "error: " : level == LogLevel::Warning ? "warning: " : "";
        std::fprintf(stderr, "%s%s%s\n", echoPrefix_.c_str(), tag, line.text.c_str());
    }
    for (auto& [id, sink] : sinks_) sink(line);
    // Moved only here, after the echo and the sinks have read it.
    if (capture_) captured_.push_back(std::move(line));
}

int Log::AddSink(Sink sink) {
    sinks_.emplace_back(nextId_, std::move(sink));
    return nextId_++;
}

void Log::RemoveSink(int id) {
    std::erase_if(sinks_, [id](const auto& s) { return s.first == id; });
}

bool Log::HasLine(const std::string& text) const {
    for (const auto& l : captured_)
        if (l.text == text) return true;
    return false;
}

std::vector<std::string> Log::Texts() const {
    std::vector<std::string> out;
    out.reserve(captured_.size());
    for (const auto& l : captured_) out.push_back(l.text);
    return out;
}

}  // namespace platform
