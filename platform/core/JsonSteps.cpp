/*
 * Parses JSON with an explicit stack instead of recursion, so the work can stop between any two
 * tokens and go on in a later call. Step calls Token, which weighs the character at pos_ against
 * expect_, the one record of what the grammar allows next. Open pushes a container, Close pops it,
 * and Place hands each finished value to its parent or, at the top level, to value_. open_ and
 * keys_ grow and shrink together. A false from any reader ends the parse for good as Unsure.
 */
#include "platform/core/JsonSteps.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/core/Decimal.h"

namespace platform {

using nlohmann::json;

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// 18 digits always fit in 63 bits; longer integers are nlohmann's to judge (overflow to float).
constexpr size_t kMaxIntegerDigits = 18;

}  // namespace

JsonSteps::JsonSteps(std::string text, const JsonLimits& limits) : text_(std::move(text)), limits_(limits) {
    if (text_.size() > limits_.maxBytes) state_ = State::Unsure;
}

JsonSteps::State JsonSteps::Step(size_t bytes) {
    if (state_ != State::Reading) return state_;
    // Compares with what is left because pos_ + bytes could wrap for a huge `bytes`. At position
    // 90 of 100, Step(4096) gives 100.
    const size_t until = bytes >= text_.size() - pos_ ? text_.size() : pos_ + bytes;
    while (pos_ < until) {
        if (IsSpace(text_[pos_])) {
            ++pos_;
            continue;
        }
        // A failed token drops the partial tree, but text_ stays whole for the caller to parse
        // another way.
        if (!Token()) {
            state_ = State::Unsure;
            open_.clear();
            keys_.clear();
            value_ = nullptr;
            return state_;
        }
    }
    // Running out of text is success only after a complete top-level value: an empty text, or
    // "[1," with its array still open, ends Unsure.
    if (pos_ >= text_.size()) state_ = expect_ == Expect::End ? State::Done : State::Unsure;
    return state_;
}

bool JsonSteps::Token() {
    const char c = text_[pos_];
    switch (expect_) {
        case Expect::End:
            return false;  // more after the value
        case Expect::Colon:
            if (c != ':') return false;
            ++pos_;
            expect_ = Expect::Value;
            return true;
        case Expect::CommaOrClose:
            if (c == ',') {
                ++pos_;
                // After a comma the closing bracket is no longer allowed, so "[1,]" and a trailing
                // comma in an object are refused.
                expect_ = open_.back().is_object() ? Expect::Key : Expect::Value;
                return true;
            }
            return Close(c == '}');
        case Expect::Key:
        case Expect::KeyOrClose:
            if (c == '}' && expect_ == Expect::KeyOrClose) return Close(true);
            if (c != '"' || !String(keys_.back())) return false;
            expect_ = Expect::Colon;
            return true;
        case Expect::Value:
        case Expect::ValueOrClose:
            if (c == ']' && expect_ == Expect::ValueOrClose) return Close(false);
            if (c == '{' || c == '[') return Open(c == '{');
            json v;
            if (!Scalar(v)) return false;
            Place(std::move(v));
            return true;
    }
    return false;
}

bool JsonSteps::Open(bool object) {
    if (open_.size() + 1 > static_cast<size_t>(limits_.maxDepth)) return false;
    ++pos_;
    open_.emplace_back(object ? json::value_t::object : json::value_t::array);
    // Arrays get an unused key too, so that keys_.back() belongs to open_.back() at every depth.
    keys_.emplace_back();
    expect_ = object ? Expect::KeyOrClose : Expect::ValueOrClose;
    return true;
}

bool JsonSteps::Close(bool object) {
    const char want = object ? '}' : ']';
    if (text_[pos_] != want || open_.empty() || open_.back().is_object() != object) return false;
    ++pos_;
    // The container must leave the stack before Place runs, since Place adds to open_.back(),
    // which has to be the parent by then.
    json done = std::move(open_.back());
    open_.pop_back();
    keys_.pop_back();
    Place(std::move(done));
    return true;
}

void JsonSteps::Place(json&& v) {
    if (open_.empty()) {
        value_ = std::move(v);
        expect_ = Expect::End;
        return;
    }
    json& into = open_.back();
    if (into.is_array())
        into.push_back(std::move(v));
    else
        into[keys_.back()] = std::move(v);  // a repeated key: the last one counts, as nlohmann's
    expect_ = Expect::CommaOrClose;
}

bool JsonSteps::Scalar(json& out) {
    const char c = text_[pos_];
    if (c == '"') {
        std::string s;
        if (!String(s)) return false;
        out = std::move(s);
        return true;
    }
    if (c == '-' || IsDigit(c)) return Number(out);
    for (const auto& [word, value] :
         {std::pair<const char*, json>{"true", true}, {"false", false}, {"null", nullptr}}) {
        const size_t n = std::strlen(word);
        // What follows the word is not checked here: "truex" yields true, then the x fails as the
        // next token.
        if (text_.compare(pos_, n, word) == 0) {
            pos_ += n;
            out = value;
            return true;
        }
    }
    return false;
}

bool JsonSteps::String(std::string& out) {
    out.clear();
    size_t p = pos_ + 1;  // after the opening quote
    for (;;) {
        const size_t run = p;
        // Plain characters are copied a run at a time. For a\nb in quotes, "a" is appended, then
        // the newline, then "b".
        while (p < text_.size()) {
            const auto u = static_cast<unsigned char>(text_[p]);
            if (u == '"' || u == '\\' || u < 0x20 || u >= 0x80) break;
            ++p;
        }
        out.append(text_, run, p - run);
        if (p >= text_.size()) return false;
        const char c = text_[p];
        if (c == '"') break;
        if (c != '\\' || p + 1 >= text_.size()) return false;  // a control character, or not ASCII
        switch (text_[p + 1]) {
            case '"':
                out += '"';
                break;
            case '\\':
                out += '\\';
                break;
            case '/':
                out += '/';
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            default:
                return false;  // \u and anything else
        }
        p += 2;
    }
    pos_ = p + 1;
    return true;
}

bool JsonSteps::Number(json& out) {
    // The null that ends c_str() is no digit, so the scans below stop at the end of the text
    // without bounds checks.
    const char* s = text_.c_str();
    size_t p = pos_;
    const bool negative = s[p] == '-';
    if (negative) ++p;
    const size_t firstDigit = p;
    if (!IsDigit(s[p])) return false;
    // In "01" the number ends after the 0, and the 1 is then refused as the next token.
    if (s[p] == '0')
        ++p;  // no leading zeros
    else
        while (IsDigit(s[p])) ++p;
    const size_t intEnd = p;
    bool isFloat = false;
    if (s[p] == '.') {
        ++p;
        if (!IsDigit(s[p])) return false;
        while (IsDigit(s[p])) ++p;
        isFloat = true;
    }
    if (s[p] == 'e' || s[p] == 'E') {
        ++p;
        if (s[p] == '+' || s[p] == '-') ++p;
        if (!IsDigit(s[p])) return false;
        while (IsDigit(s[p])) ++p;
        isFloat = true;
    }
    if (!isFloat) {
        if (intEnd - firstDigit > kMaxIntegerDigits) return false;
        uint64_t v = 0;
        for (size_t i = firstDigit; i < intEnd; ++i) v = v * 10 + static_cast<uint64_t>(s[i] - '0');
        // The signed or unsigned type chosen here decides which number type the json value gets.
        if (negative)
            out = -static_cast<int64_t>(v);
        else
            out = v;
    } else {
        double d;
        const char* end;
        // When QuickDecimal declines, strtod converts the same characters. Either must stop
        // exactly where the scan above did, or the number is refused.
        if (!QuickDecimal(s + pos_, d, end)) {
            char* e;
            d = std::strtod(s + pos_, &e);
            end = e;
        }
        // nlohmann refuses a number too large for a double ("number overflow"): so must this.
        if (end != s + p || !std::isfinite(d)) return false;
        out = d;
    }
    pos_ = p;
    return true;
}

}  // namespace platform
