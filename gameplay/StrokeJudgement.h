#pragma once
// The one rule that decides a finished stroke, shared by the game and the level tool. A stroke
// wins when its first point and every later point lay on the level's target and its length,
// in world units as drawn, lies within [0.75 x minLength, maxLength]; both ends count.

enum class StrokeVerdict {
    Win,
    OffTarget,  // a point left the target
    TooShort,   // on target all the way, shorter than 0.75 x minLength
    TooLong,    // on target all the way, longer than maxLength
};

struct StrokeJudgement {
    static constexpr float MinLengthSlack = 0.75f;

    static constexpr StrokeVerdict Judge(bool stayedOnTarget, float length, float minLength, float maxLength) {
        if (!stayedOnTarget) return StrokeVerdict::OffTarget;
        if (length < minLength * MinLengthSlack) return StrokeVerdict::TooShort;
        if (length > maxLength) return StrokeVerdict::TooLong;
        return StrokeVerdict::Win;
    }

    // On target all the way, but the length was out of bounds: the player nearly had it.
    static constexpr bool Almost(StrokeVerdict v) {
        return v == StrokeVerdict::TooShort || v == StrokeVerdict::TooLong;
    }
};
