#pragma once
// A keyframed curve, used as an easing given by a scene. Between two keys the curve is a cubic
// Hermite segment built from the keys' values and tangents (value per unit of time); before the
// first key it holds the first value, after the last key the last value.
#include <nlohmann/json_fwd.hpp>
#include <vector>

namespace platform {

class Log;

class AnimationCurve {
public:
    struct Key {
        float time, value, inTangent = 0, outTangent = 0;
    };
    std::vector<Key> keys;  // sorted by time

    // Value at `t`. An empty curve is the identity on 0..1 (t clamped).
    float Evaluate(float t) const;
    // Time of the last key (0 for an empty curve): tweens eased by a curve run it over 0..this.
    float EndTime() const { return keys.empty() ? 0.f : keys.back().time; }

    // Reads {"keys":[[time, value, inTangent, outTangent], ...]} (tangents may be left out and
    // keys are sorted by time). Anything else is logged to `log` (may be null) and gives
    // Linear01().
    static AnimationCurve FromJson(const nlohmann::json& j, Log* log);
    nlohmann::json ToJson() const;
    // The straight line from (0,0) to (1,1).
    static AnimationCurve Linear01();
};

}  // namespace platform
