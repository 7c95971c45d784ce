// The level sequence and the stroke judgement, the two rules every part of the game shares.
#include <gtest/gtest.h>

#include <cmath>

#include "gameplay/LevelSequence.h"
#include "gameplay/StrokeJudgement.h"

TEST(LevelSequence, NextWrapsScaleAndPath) {
    struct Case {
        int level, next;
        float scale;
    };
    for (Case c : {Case{1, 2, 1.2f}, Case{69, 70, 1.2f}, Case{70, 71, 1.f}, Case{109, 110, 1.f}, Case{164, 165, 1.f},
                   Case{165, 1, 1.f}}) {
        SCOPED_TRACE(c.level);
        EXPECT_EQ(LevelSequence::Next(c.level), c.next);
        EXPECT_EQ(LevelSequence::SceneScale(c.level), c.scale);
        EXPECT_TRUE(LevelSequence::Exists(c.level));
    }
    EXPECT_FALSE(LevelSequence::Exists(0));
    EXPECT_FALSE(LevelSequence::Exists(166));
    EXPECT_EQ(LevelSequence::ResourcePath(12), "Level/Level12");
}

TEST(StrokeJudging, VerdictTellsOffTargetFromLengthOutOfBounds) {
    // Bounds 2 and 3: strokes on the target win from 1.5 to 3 inclusive.
    struct Case {
        bool onTarget;
        float length;
        StrokeResult want;
    };
    constexpr StrokeResult win{StrokeVerdict::Win, StrokeReason::None};
    constexpr StrokeResult tooShort{StrokeVerdict::Almost, StrokeReason::TooShort};
    constexpr StrokeResult tooLong{StrokeVerdict::Almost, StrokeReason::TooLong};
    constexpr StrokeResult offTarget{StrokeVerdict::Refused, StrokeReason::OffTarget};
    for (Case c : {Case{true, 1.5f, win}, Case{true, 3.f, win}, Case{true, std::nextafter(1.5f, 0.f), tooShort},
                   Case{true, 0, tooShort}, Case{true, std::nextafter(3.f, 4.f), tooLong}, Case{false, 2.f, offTarget},
                   Case{false, 0, offTarget}}) {
        SCOPED_TRACE(testing::Message() << c.onTarget << " " << c.length);
        EXPECT_EQ(StrokeJudgement::Judge(c.onTarget, c.length, 2, 3), c.want);
    }
}
