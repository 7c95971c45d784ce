#pragma once
// A JSON text read into nlohmann::json a piece at a time, so that a large file (a level: 40 KB
// of outline numbers) can be parsed by a job in slices of a frame, and more quickly than by
// nlohmann's own parser.
//
//     JsonSteps read(std::move(text), limits);
//     while (read.Step(4096) == JsonSteps::State::Reading) { /* next slice */ }
//     if (read.Current() == JsonSteps::State::Done) use(read.TakeValue());
//     else fallback = ParseJson(read.Text(), limits);   // Unsure: nlohmann decides, and says why
//
// A Done value is exactly what ParseJson gives for the same text: the same tree, the same
// number types (integers as signed when negative, unsigned otherwise, floats from strtod), the
// last of duplicate keys. It takes the plain JSON our tools write: ASCII strings with the
// short escapes. Anything else (another escape, a byte outside ASCII, a text that is not valid
// JSON, one past the limits, integers of 19 digits or more) makes it Unsure without a verdict:
// the caller then parses the text with ParseJson, which accepts or refuses it with its reason.
// Only .cpp files include this header (it brings in nlohmann/json.hpp through Json.h).
#include <cstddef>
#include <string>
#include <vector>

#include "platform/core/Json.h"

namespace platform {

class JsonSteps {
public:
    enum class State { Reading, Done, Unsure };

    explicit JsonSteps(std::string text, const JsonLimits& limits = {});
    // Reads on for at least `bytes` more of the text (a token under way is finished) or to its
    // end; returns the state after it.
    State Step(size_t bytes);
    State Current() const { return state_; }
    const std::string& Text() const { return text_; }
    // The value, once Done (null before); it moves out.
    nlohmann::json TakeValue() { return std::move(value_); }

private:
    enum class Expect { Value, ValueOrClose, Key, KeyOrClose, Colon, CommaOrClose, End };
    bool Token();  // reads the next token at pos_; false when the text is not ours to read
    bool Scalar(nlohmann::json& out);
    bool String(std::string& out);
    bool Number(nlohmann::json& out);
    bool Open(bool object);
    bool Close(bool object);
    void Place(nlohmann::json&& v);

    std::string text_;
    JsonLimits limits_;
    size_t pos_ = 0;
    std::vector<nlohmann::json> open_;  // containers under way, outermost first
    std::vector<std::string> keys_;     // for each: the key its next value goes under (objects)
    Expect expect_ = Expect::Value;
    nlohmann::json value_;
    State state_ = State::Reading;
};

}  // namespace platform
