/*
 * Evaluates keyframed cubic curves and converts them to and from JSON. Evaluation searches the
 * keys by time, so they must be sorted; reading sorts them, but code that fills the keys directly
 * must do so itself. One bad key rejects the whole curve in favour of the straight line.
 */
#include "platform/core/AnimationCurve.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/core/Log.h"

namespace platform {

float AnimationCurve::Evaluate(float t) const {
    if (keys.empty()) return std::clamp(t, 0.f, 1.f);
    // Written as a negation so that a NaN time also takes the first value and never reaches the
    // search.
    if (!(t > keys.front().time)) return keys.front().value;
    if (t >= keys.back().time) return keys.back().value;
    // Finds the first key later than t. If two inner keys share a time, the curve jumps there and
    // takes the later key's value.
    auto hi = std::upper_bound(keys.begin(), keys.end(), t, [](float v, const Key& k) { return v < k.time; });
    const Key& k1 = *hi;
    const Key& k0 = *(hi - 1);
    const float dt = k1.time - k0.time;
    if (dt <= 0) return k1.value;
    const float s = (t - k0.time) / dt;
    const float s2 = s * s, s3 = s2 * s;
    const float h00 = 2 * s3 - 3 * s2 + 1;
    const float h10 = s3 - 2 * s2 + s;
    const float h01 = -2 * s3 + 3 * s2;
    const float h11 = s3 - s2;
    // Tangents are per unit of time, so dt scales them to the segment. Keys (0, 0) and (2, 4) with
    // tangents 2 give 0 + 0.5 + 2 - 0.5 = 2 at t = 1.
    return h00 * k0.value + h10 * dt * k0.outTangent + h01 * k1.value + h11 * dt * k1.inTangent;
}

AnimationCurve AnimationCurve::Linear01() {
    AnimationCurve c;
    c.keys = {{0, 0, 1, 1}, {1, 1, 1, 1}};
    return c;
}

static AnimationCurve Fallback(Log* log, const std::string& why) {
    if (log) log->Error("animation curve: " + why + "; using a straight line from 0 to 1");
    return AnimationCurve::Linear01();
}

AnimationCurve AnimationCurve::FromJson(const nlohmann::json& j, Log* log) {
    if (!j.is_object() || !j.contains("keys") || !j["keys"].is_array())
        return Fallback(log, "expected {\"keys\": [[time, value, inTangent, outTangent], ...]}");
    const auto& arr = j["keys"];
    if (arr.empty()) return Fallback(log, "no keys");
    AnimationCurve c;
    for (size_t i = 0; i < arr.size(); ++i) {
        const auto& k = arr[i];
        if (!k.is_array() || k.size() < 2 || k.size() > 4)
            return Fallback(log, "key " + std::to_string(i) + " is not [time, value, inTangent, outTangent]");
        // Tangents left out stay 0, so [0.5, 1] is a key with a flat tangent on both sides.
        float v[4] = {0, 0, 0, 0};
        for (size_t n = 0; n < k.size(); ++n) {
            if (!k[n].is_number())
                return Fallback(log, "key " + std::to_string(i) + " holds a value that is not a number");
            v[n] = k[n].get<float>();
            if (!std::isfinite(v[n])) return Fallback(log, "key " + std::to_string(i) + " holds a value out of range");
        }
        c.keys.push_back({v[0], v[1], v[2], v[3]});
    }
    // Stable, so keys with equal times keep their file order, which decides the direction of a
    // jump.
    std::stable_sort(c.keys.begin(), c.keys.end(), [](const Key& a, const Key& b) { return a.time < b.time; });
    return c;
}

nlohmann::json AnimationCurve::ToJson() const {
    nlohmann::json arr = nlohmann::json::array();
    for (const Key& k : keys) arr.push_back({k.time, k.value, k.inTangent, k.outTangent});
    return {{"keys", arr}};
}

}  // namespace platform
