// The level sequence and the stroke judgement, the two rules every part of the game shares.
#include <gtest/gtest.h>

#include <cmath>

#include "gameplay/LevelSequence.h"
#include "gameplay/StrokeJudgement.h"

// The cases sit on both sides of each change in the rules. Next adds one until 165, which goes
// back to 1, and the scale is 1.2 at level 69 and 1 from level 70 on. Levels 1 and 165, the two
// ends of the range, must both exist.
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
    // 0 and 166 are the nearest numbers outside the range, so a bound moved by one level fails
    // here or in the loop.
    EXPECT_FALSE(LevelSequence::Exists(0));
    EXPECT_FALSE(LevelSequence::Exists(166));
    EXPECT_EQ(LevelSequence::ResourcePath(12), "Level/Level12");
}

TEST(StrokeJudging, VerdictTellsOffTargetFromLengthOutOfBoundsFromNearFromATap) {
    // Bounds 2 and 3: strokes on the target win from 1.5 to 3 inclusive.
    struct Case {
        bool onTarget;
        float length;
        float nearShare;
        StrokeResult want;
    };
    constexpr StrokeResult win{StrokeVerdict::Win, StrokeReason::None};
    constexpr StrokeResult tooShort{StrokeVerdict::Almost, StrokeReason::TooShort};
    constexpr StrokeResult tooLong{StrokeVerdict::Almost, StrokeReason::TooLong};
    constexpr StrokeResult offTarget{StrokeVerdict::Refused, StrokeReason::OffTarget};
    constexpr StrokeResult nearTarget{StrokeVerdict::Almost, StrokeReason::OffTarget};
    constexpr StrokeResult tap{StrokeVerdict::Refused, StrokeReason::Tap};
    // Taken from the game's own constants, so the cases follow when these are tuned. The tap edge
    // has to stay below 1.5, or the case that expects TooShort at that length no longer fits.
    constexpr float tapEdge = StrokeJudgement::TapLength, nearEdge = StrokeJudgement::AlmostNearShare;
    // nextafter gives the closest float on one side: 1.5 wins and the float just below it is too
    // short, so a swap of < and <= shows up. The last two cases fix the order of the reasons: off
    // target, a length of 8 counts as near and not as too long, while a length of 0 is a tap
    // however near it is.
    for (Case c :
         {Case{true, 1.5f, 1, win}, Case{true, 3.f, 1, win}, Case{true, std::nextafter(1.5f, 0.f), 1, tooShort},
          Case{true, tapEdge, 1, tooShort}, Case{true, std::nextafter(tapEdge, 0.f), 1, tap}, Case{true, 0, 1, tap},
          Case{true, std::nextafter(3.f, 4.f), 1, tooLong}, Case{false, 2.f, 0, offTarget},
          Case{false, 2.f, std::nextafter(nearEdge, 0.f), offTarget}, Case{false, 2.f, nearEdge, nearTarget},
          Case{false, 8.f, 1, nearTarget}, Case{false, 0, 1, tap}}) {
        SCOPED_TRACE(testing::Message() << c.onTarget << " " << c.length << " " << c.nearShare);
        EXPECT_EQ(StrokeJudgement::Judge(c.onTarget, c.length, 2, 3, c.nearShare), c.want);
    }
    // Nearness never wins a stroke: the rule is the target and the bounds.
    EXPECT_EQ(StrokeJudgement::Judge(false, 2.f, 2, 3, 1).verdict, StrokeVerdict::Almost);
}
