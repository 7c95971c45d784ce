#pragma once
// The one rule that decides a finished stroke, shared by the game and the level tool. A stroke
// wins when its first point and every later point lay on the level's target and its length,
// in world units as drawn, lies within [0.75 x minLength, maxLength]; both ends count.
//
// The game judges a stroke through GameManager::JudgeStroke, which also gives everything that
// follows the verdict; Judge alone is the bare rule, for the level tool and for checks.

// What a finished stroke comes to. The cue follows it: none for a win, the amber linger for
// Almost, the red shaking linger for Refused (StrokeFeedback).
enum class StrokeVerdict {
    Win,
    Almost,   // not won, but the player had the right part: on target, only the length was off
    Refused,  // not won
};

// Why a stroke did not win.
enum class StrokeReason {
    None,       // it won
    OffTarget,  // a point left the target
    TooShort,   // on target all the way, shorter than 0.75 x minLength
    TooLong,    // on target all the way, longer than maxLength
};

struct StrokeResult {
    StrokeVerdict verdict = StrokeVerdict::Refused;
    StrokeReason reason = StrokeReason::OffTarget;

    constexpr bool Won() const { return verdict == StrokeVerdict::Win; }
    constexpr bool operator==(const StrokeResult&) const = default;
};

struct StrokeJudgement {
    static constexpr float MinLengthSlack = 0.75f;

    static constexpr StrokeResult Judge(bool stayedOnTarget, float length, float minLength, float maxLength) {
        if (!stayedOnTarget) return {StrokeVerdict::Refused, StrokeReason::OffTarget};
        if (length < minLength * MinLengthSlack) return {StrokeVerdict::Almost, StrokeReason::TooShort};
        if (length > maxLength) return {StrokeVerdict::Almost, StrokeReason::TooLong};
        return {StrokeVerdict::Win, StrokeReason::None};
    }
};
