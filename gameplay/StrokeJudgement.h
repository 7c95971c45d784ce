#pragma once
// The one rule that decides a finished stroke, shared by the game and the level tool. A stroke
// wins when its first point and every later point lay on the level's target and its length,
// in world units as drawn, lies within [0.75 x minLength, maxLength]; both ends count.
//
// The game judges a stroke through GameManager::JudgeStroke, which also gives everything that
// follows the verdict; Judge alone is the bare rule, for the level tool and for checks.

// What a finished stroke comes to. The cue follows it: none for a win, the amber linger and
// its words for Almost, the red shaking linger for Refused, nothing for a tap (StrokeFeedback).
enum class StrokeVerdict {
    Win,
    Almost,   // not won, but the player had the right part: on the target with the length off, or
              // mostly near it (another size or place)
    Refused,  // not won
};

// Why a stroke did not win.
enum class StrokeReason {
    None,       // it won
    OffTarget,  // a point left the target
    TooShort,   // on target all the way, shorter than 0.75 x minLength
    TooLong,    // on target all the way, longer than maxLength
    Tap,        // the finger hardly moved: a tap, not a stroke
};

struct StrokeResult {
    StrokeVerdict verdict = StrokeVerdict::Refused;
    StrokeReason reason = StrokeReason::OffTarget;

    constexpr bool Won() const { return verdict == StrokeVerdict::Win; }
    constexpr bool operator==(const StrokeResult&) const = default;
};

struct StrokeJudgement {
    static constexpr float MinLengthSlack = 0.75f;
    // World units: a touch that moved less than this is a tap (a finger's jitter), not a stroke.
    static constexpr float TapLength = 0.1f;
    // A stroke that left the target is almost when at least this share of its length stayed
    // within NearReach world units of it.
    static constexpr float AlmostNearShare = 0.75f;
    static constexpr float NearReach = 0.45f;

    // `nearShare`: the share of the stroke's length within NearReach of the target (1 when it
    // stayed on it). Only the feedback reads it: whether a stroke wins is the rule above.
    static constexpr StrokeResult Judge(bool stayedOnTarget, float length, float minLength, float maxLength,
                                        float nearShare = 0) {
        const bool longEnough = length >= minLength * MinLengthSlack, shortEnough = length <= maxLength;
        if (stayedOnTarget && longEnough && shortEnough) return {StrokeVerdict::Win, StrokeReason::None};
        if (length < TapLength) return {StrokeVerdict::Refused, StrokeReason::Tap};
        if (!stayedOnTarget)
            return {nearShare >= AlmostNearShare ? StrokeVerdict::Almost : StrokeVerdict::Refused,
                    StrokeReason::OffTarget};
        return {StrokeVerdict::Almost, longEnough ? StrokeReason::TooLong : StrokeReason::TooShort};
    }
};
