// The level tool's rules: the strokes every level is played with (what a fair player draws
// wins, what misses the part fails), the faults it refuses in a level, the checks of the whole
// sequence, and that the game's own colliders judge the generated levels as the tool does.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/levels/LevelFixture.h"
#include "tools/Level.h"

using namespace levels;

namespace {

// Fixture pictures: a box with a missing part beside it, drawn plainly.
// 0 a straight line, 1 an arc (route "under": round the box's other side), 2 a line hidden
// under the box; blue=1 adds a mark in the stroke's colour.
LEVEL_SUBJECT(test_box) {
    p.Fill(RoundRect({0, 0}, 300, 200, 20), col::teal);
    p.LinePart({{-150, -180}, {150, -180}}, 10);
    p.LinePart(Arc({0, 100}, 200, 160, 20), 10);
    p.Route("under", {{-188, 168}, {-230, 0}, {-188, -130}, {188, -130}, {230, 0}, {188, 168}});
    p.BeginPart();
    p.Line({{-120, 0}, {120, 0}}, 10);
    p.EndPart({{-120, 0}, {120, 0}});
    p.Fill(RoundRect({0, 0}, 290, 190, 20), col::teal, 0);
    if (a.Int("blue", 0)) p.Line({{-100, 160}, {100, 160}}, 10, Hex(0x3A86FF));
}

// A brush head with its handle (part 0) hanging from it: w= the handle's width.
LEVEL_SUBJECT(test_brush) {
    p.Fill(RoundRect({0, 200}, 140, 100, 16), col::grey);
    p.TubePart({{0, 150}, {0, -250}}, a.Num("w", 44), col::yellow);
}

// A body with a flipper on each side; part 0 the right one, its line along its outer edge, and
// its root under the body. tip=1 makes part 0 a line with a small filled tip instead.
LEVEL_SUBJECT(test_fins) {
    const auto fin = [](double side) {
        return Join(Quad({150 * side, 80}, {280 * side, -20}, {260 * side, -150}),
                    Quad({260 * side, -150}, {200 * side, -60}, {150 * side, -40}));
    };
    p.BeginPart();
    if (a.Int("tip", 0)) {
        p.Line(Quad({150, 80}, {280, -20}, {260, -150}), 8);
        p.Fill({{250, -150}, {270, -150}, {260, -175}}, col::teal);
    } else {
        p.Fill(fin(1), col::dark);
    }
    p.EndPart(Quad({150, 80}, {280, -20}, {260, -150}));
    p.Fill(fin(-1), col::dark);
    p.Fill(Ellipse({0, -20}, 170, 300), col::grey);
}

LevelData Build(const std::string& params, int number = 60, const std::string& subject = "test_box") {
    LevelSource src;
    src.number = number;
    src.subject = subject;
    std::string kv;
    for (size_t i = 0; i <= params.size(); ++i) {
        if (i < params.size() && params[i] != ' ') {
            kv += params[i];
            continue;
        }
        if (auto eq = kv.find('='); eq != std::string::npos) src.params.values[kv.substr(0, eq)] = kv.substr(eq + 1);
        kv.clear();
    }
    LevelData d;
    std::string error;
    EXPECT_TRUE(BuildLevel(src, d, error)) << error;
    return d;
}

// The cases and what each must do: a table of its own, so a case dropped from the tool or
// turned around is noticed.
const std::map<std::string, bool> kExpected{
    {"the traced line", true},
    {"the traced line, the other way", true},
    {"running on past both ends", true},
    {"only the part that can be seen", true},
    {"guessed smaller, from where it attaches and from its free end", true},
    {"guessed larger, from where it attaches and from its free end", true},
    {"every route the level names, at each guessed size, both ways", true},
    {"moved sideways by most of the half-width", true},
    {"moved sideways the other way", true},
    {"a gentle wobble", true},
    {"a fast stroke (few points)", true},
    {"a slow stroke (many points)", true},
    {"half the line", false},
    {"the other half of the line", false},
    {"a parallel line well beside it", false},
    {"a parallel line well beside it, the other side", false},
    {"another part of the picture traced", false},
    {"a zig-zag four times the line's length", false},
};

}  // namespace

TEST(LevelToolStrokes, TheTableOfStrokesIsPlayedOnStraightAndCurvedLines) {
    std::map<std::string, bool> table;
    for (const StrokeCase& c : StrokeCases()) table[c.name] = c.mustWin;
    EXPECT_EQ(table, kExpected);
    for (const char* params : {"miss=0 kind=line", "miss=1 kind=arc", "miss=1 kind=arc rev=1 target=polygon"}) {
        SCOPED_TRACE(params);
        const LevelData d = Build(params);
        for (const StrokeCase& c : StrokeCases())
            for (const Path& stroke : c.make(d)) EXPECT_EQ(Wins(d, stroke), c.mustWin) << c.name;
        EXPECT_EQ(CheckLevel(d), "");
    }
}

TEST(LevelToolStrokes, TargetReachesPastEachEndUnlessThePictureForbidsIt) {
    const LevelData open = Build("miss=0 kind=line");
    const double allowance = std::max(2 * open.halfWidth, 0.1 * open.length * 100);
    EXPECT_DOUBLE_EQ(open.ends[0], allowance);
    EXPECT_DOUBLE_EQ(open.ends[1], allowance);
    // A stroke run on along the line by most of the allowance stays on the target and wins.
    const Path runOn{open.stroke.front() + P{-allowance * 0.9, 0}, open.stroke.back() + P{allowance * 0.9, 0}};
    EXPECT_TRUE(Wins(open, Resample(runOn, 6)));

    const LevelData stopped = Build("miss=0 kind=line stop=end");
    EXPECT_DOUBLE_EQ(stopped.ends[0], allowance);
    EXPECT_EQ(stopped.ends[1], 0);
    EXPECT_FALSE(InsideTarget(stopped, stopped.stroke.back() + P{stopped.halfWidth * 1.5, 0}));
    EXPECT_EQ(CheckLevel(stopped), "");
    // Growing from its start would run past the stop: it is guessed smaller only.
    EXPECT_EQ(stopped.guessHi, 1);
    EXPECT_EQ(stopped.guessLo, 0.8);
    EXPECT_EQ(Build("miss=0 kind=line stop=start").guessHi, 1.25);

    // Bounds: from most of the smallest guess to 1.5 times the line plus both allowances, or
    // a wobbly line at the largest guess, whichever is longer.
    EXPECT_NEAR(open.minLength, 1.2 * 0.8 * open.visibleLength, 1e-9);
    EXPECT_NEAR(open.maxLength, std::max(1.5 * open.length + 2 * allowance / 100, 1.35 * 1.25 * open.length), 1e-9);
}

TEST(LevelToolChecks, RefusesLevelsThatBreakTheRules) {
    struct Case {
        const char* what;
        std::string params;
        void (*spoil)(LevelData&);
        const char* complaint;
    };
    const std::vector<Case> cases{
        {"a part hidden under the picture", "miss=2 kind=line", nullptr, "shows as missing"},
        {"the stroke's own colour in the puzzle", "miss=0 kind=line blue=1", nullptr, "stroke's colour"},
        {"a picture pushed out of the play area", "miss=0 kind=line x=200", nullptr, "leaves the play area"},
        {"a picture under the next button", "miss=0 kind=line y=-160", nullptr, "leaves the play area"},
        {"no kind of missing part", "miss=0", nullptr, "names no kind"},
        {"a line shorter than its target is wide", "miss=0 kind=line s=0.2", nullptr, "shorter than two half-widths"},
        {"a loose upper bound", "miss=0 kind=line", [](LevelData& d) { d.maxLength *= 3; }, "zig-zag"},
        {"a loose lower bound", "miss=0 kind=line", [](LevelData& d) { d.minLength *= 0.6; }, "half the line wins"},
        {"a tight lower bound", "miss=0 kind=line", [](LevelData& d) { d.minLength *= 1.3; }, "does not win"},
        {"a target that stops at the end", "miss=0 kind=line", [](LevelData& d) { d.ends[1] = d.halfWidth; },
         "stops short past the end"},
        {"a target too small for a smaller guess", "miss=1 kind=arc", [](LevelData& d) { d.guessLo = 0.6; },
         "guessed smaller, from where it attaches and from its free end does not win"},
        {"a target too small for a larger guess", "miss=1 kind=arc", [](LevelData& d) { d.guessHi = 1.6; },
         "guessed larger, from where it attaches and from its free end does not win"},
        {"a route the target does not take", "miss=1 kind=arc",
         [](LevelData& d) {
             d.routes.push_back(Resample(Move(d.stroke, {0, -300}), 6));
         },
         "every route the level names"},
        {"a target that takes another part too", "miss=1 kind=arc",
         [](LevelData& d) {
             // As long as the missing part, and on the target all the way.
             for (const P& q : Resample(d.pic.partStrokes[0], 10)) d.target.circles.push_back({q, 30});
             d.minLength = 0.5 * Length(d.pic.partStrokes[0]) / 100;
         },
         "another part of the picture traced wins"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LevelData d = Build(c.params);
        if (c.spoil) c.spoil(d);
        EXPECT_NE(CheckLevel(d).find(c.complaint), std::string::npos) << CheckLevel(d);
    }
}

TEST(LevelToolGuesses, TheTargetTakesThePartAtEveryGuessedSizeAboutWhereItAttaches) {
    for (const char* params : {"miss=1 kind=arc", "miss=1 kind=arc attach=both target=polygon", "miss=1 kind=arc rev=1",
                               "miss=1 kind=arc attach=mid guess=0.7-1.4", "miss=0 kind=line attach=end"}) {
        SCOPED_TRACE(params);
        const LevelData d = Build(params);
        EXPECT_EQ(CheckLevel(d), "");
        // The measured range covers the asked one and stops well before half the size.
        EXPECT_LE(d.winLo, d.guessLo + 1e-9);
        EXPECT_GE(d.winHi, d.guessHi - 1e-9);
        EXPECT_GT(d.winLo, 0.5);
        EXPECT_FALSE(Wins(d, Guess(d, 0.5)));
        // Grown about the anchor, a guess keeps the anchor where it is.
        EXPECT_NEAR((Resized(d, {d.anchor}, 1.25)[0] - d.anchor).Len(), 0, 1e-9);
    }
    // Where the part attaches: the start of its own line (also when traced the other way), the
    // middle between its ends.
    const LevelData start = Build("miss=1 kind=arc"), reversed = Build("miss=1 kind=arc rev=1"),
                    both = Build("miss=1 kind=arc attach=both");
    EXPECT_NEAR((start.anchor - start.stroke.front()).Len(), 0, 1e-9);
    EXPECT_NEAR((reversed.anchor - start.anchor).Len(), 0, 1e-9);
    EXPECT_NEAR((both.anchor - Lerp(both.stroke.front(), both.stroke.back(), 0.5)).Len(), 0, 1e-9);
    // A larger guess from the start of the arc does not fit a band around the line alone: the
    // target really is wider than before, as a fan around the start.
    EXPECT_FALSE(DistanceToPath(start.stroke, Guess(start, 1.25).back()) < start.halfWidth);
}

TEST(LevelToolGuesses, NamedRoutesWinAndAreNotTakenUnlessNamed) {
    const LevelData plain = Build("miss=1 kind=arc"), routed = Build("miss=1 kind=arc routes=under");
    ASSERT_EQ(routed.routes.size(), 1u);
    EXPECT_EQ(CheckLevel(routed), "");
    EXPECT_TRUE(Wins(routed, routed.routes[0]));
    EXPECT_FALSE(Wins(plain, Resample(plain.pic.partRoutes.at(1).at("under"), 6)));
}

TEST(LevelToolGuesses, AThickPartWithAFreeEndIsTakenDrawnByItsOutline) {
    const LevelData thick = Build("miss=0 kind=handle", 60, "test_brush");
    ASSERT_TRUE(thick.outlined);
    ASSERT_EQ(thick.routes.size(), 1u);
    EXPECT_EQ(CheckLevel(thick), "");
    // Down one side, round the free end, back up the other: about twice the line.
    const Path outline = thick.routes[0];
    EXPECT_GT(Length(outline), 2 * thick.length * 100);
    EXPECT_LT((outline.front() - outline.back()).Len(), 60);
    EXPECT_TRUE(Wins(thick, outline));
    EXPECT_TRUE(Wins(thick, Reverse(outline)));
    // Without it (turned off, or a thin line that has no body to outline) that stroke loses.
    const LevelData off = Build("miss=0 kind=handle outline=0", 60, "test_brush");
    EXPECT_FALSE(off.outlined);
    EXPECT_FALSE(Wins(off, outline));
    const LevelData thin = Build("miss=0 kind=handle w=8", 60, "test_brush");
    EXPECT_FALSE(thin.outlined);
    EXPECT_TRUE(thin.routes.empty());
    // A line with both ends on the picture has no free end to go round.
    EXPECT_FALSE(Build("miss=2 kind=line").outlined);
}

TEST(LevelToolGuesses, AFilledPartIsTakenDrawnRoundItsOutlineAsItsPartnerMirrored) {
    const LevelData fin = Build("miss=0 kind=flipper", 60, "test_fins");
    ASSERT_TRUE(fin.outlined);
    EXPECT_EQ(CheckLevel(fin), "");
    // The other flipper mirrored, drawn round from the shoulder to the tip and back to the
    // body, and the same closed through the body: what a player copies.
    Path partner;
    for (const Shape& sh : fin.pic.shapes)
        if (sh.part < 0 && sh.filled && partner.empty()) partner = sh.pts;
    ASSERT_FALSE(partner.empty());
    for (P& q : partner) q.x = -q.x;
    const P shoulder = partner.front();
    Path open, closed;
    for (const P& q : Resample(partner, 6))
        if (q.y > -40 || q.x > shoulder.x + 10) open.push_back(q);  // stops where it meets the body
    closed = open;
    closed.push_back(shoulder);
    closed = Resample(closed, 6);
    for (const Path& stroke : {open, closed}) {
        EXPECT_TRUE(Wins(fin, stroke));
        EXPECT_TRUE(Wins(fin, Reverse(stroke)));
    }
    EXPECT_FALSE(Wins(Build("miss=0 kind=flipper outline=0", 60, "test_fins"), open));
    // Only the part's own body counts: a small tip on a line is not outlined.
    const LevelData tipped = Build("miss=0 kind=flipper tip=1", 60, "test_fins");
    EXPECT_FALSE(tipped.outlined);
    EXPECT_FALSE(Wins(tipped, open));
}

TEST(LevelToolGuesses, APartWithAFreeEndIsTakenGuessedShorterButNeverByHalfOfIt) {
    // The brush's handle hangs free: two thirds of it wins, from either end, half does not.
    const LevelData brush = Build("miss=0 kind=handle w=8", 60, "test_brush");
    ASSERT_NE(brush.endTouches[0], brush.endTouches[1]);
    EXPECT_EQ(CheckLevel(brush), "");
    EXPECT_LT(brush.guessLo, 0.7);
    for (const Path& g : {Guess(brush, 0.67), Reverse(Guess(brush, 0.67))}) EXPECT_TRUE(Wins(brush, g));
    EXPECT_FALSE(Wins(brush, Guess(brush, 0.5)));
    // A source's own range stands; a line between two things keeps the usual one.
    EXPECT_EQ(Build("miss=0 kind=handle w=8 guess=0.75-1.3", 60, "test_brush").guessLo, 0.75);
    const LevelData between = Build("miss=2 kind=line attach=both");
    ASSERT_TRUE(between.endTouches[0] && between.endTouches[1]);
    EXPECT_EQ(between.guessLo, 0.8);
}

TEST(LevelToolGuesses, BadGuessSettingsAreRefusedWithTheirName) {
    for (const auto& [params, complaint] : std::vector<std::pair<std::string, std::string>>{
             {"miss=1 kind=arc attach=side", "attach=side"},
             {"miss=1 kind=arc guess=0.9-1.1", "guess=0.9-1.1"},
             {"miss=1 kind=arc guess=wide", "guess=wide"},
             {"miss=1 kind=arc routes=nope", "no route 'nope'"},
         }) {
        SCOPED_TRACE(params);
        LevelSource src;
        src.number = 60;
        src.subject = "test_box";
        std::istringstream words(params);
        for (std::string kv; words >> kv;) src.params.values[kv.substr(0, kv.find('='))] = kv.substr(kv.find('=') + 1);
        LevelData d;
        std::string error;
        EXPECT_FALSE(BuildLevel(src, d, error));
        EXPECT_NE(error.find(complaint), std::string::npos) << error;
    }
}

namespace {
std::vector<LevelSource> Sequence(const std::vector<std::string>& subjects) {
    std::vector<LevelSource> out;
    for (size_t i = 0; i < subjects.size(); ++i) {
        LevelSource s;
        s.number = static_cast<int>(i) + 1;
        s.subject = subjects[i];
        out.push_back(s);
    }
    return out;
}
bool Mentions(const std::vector<std::string>& problems, const std::string& text) {
    for (const std::string& p : problems)
        if (p.find(text) != std::string::npos) return true;
    return false;
}
}  // namespace

TEST(LevelToolChecks, SequenceRulesOnSubjectsKindsAndTheRamp) {
    // 165 subjects, each once, a kind per level that changes every time, a gentle rise.
    std::vector<std::string> names;
    for (int n = 1; n <= kLevelCount; ++n) names.push_back("s" + std::to_string(n));
    std::vector<LevelData> data(kLevelCount + 1);
    for (int n = 1; n <= kLevelCount; ++n) {
        data[n].kind = n % 2 ? "leg" : "handle";
        data[n].readability = 1;
        data[n].difficulty = 2 + n * 0.05;
    }
    auto sources = Sequence(names);
    EXPECT_TRUE(CheckSequence(sources, data).empty());

    auto twice = sources;
    twice[1].subject = twice[0].subject;
    EXPECT_TRUE(Mentions(CheckSequence(twice, data), "level 2: the same subject"));
    twice = sources;
    twice[49].subject = twice[19].subject;  // back after 30 levels, the same drawing
    EXPECT_TRUE(Mentions(CheckSequence(twice, data), "fewer than 40 levels apart"));
    EXPECT_TRUE(Mentions(CheckSequence(twice, data), "the same drawing"));
    twice[49].params.values["scheme"] = "1";
    twice[79].subject = twice[19].subject;
    EXPECT_TRUE(Mentions(CheckSequence(twice, data), "appears 3 times"));
    auto few = sources;
    for (int n = 0; n < 40; ++n) few[n + 100].subject = few[n].subject;
    EXPECT_TRUE(Mentions(CheckSequence(few, data), "125 subjects"));

    auto kinds = data;
    kinds[31].kind = kinds[30].kind;
    EXPECT_TRUE(Mentions(CheckSequence(sources, kinds), "level 31: the same kind"));
    auto ramp = data;
    ramp[5].difficulty = 6;  // too hard to teach with, and a jump
    EXPECT_TRUE(Mentions(CheckSequence(sources, ramp), "level 5: too hard to teach"));
    EXPECT_TRUE(Mentions(CheckSequence(sources, ramp), "level 5: a step up"));
    ramp = data;
    for (int n = 106; n <= 120; ++n) ramp[n].difficulty = 3;  // a block that falls back
    EXPECT_TRUE(Mentions(CheckSequence(sources, ramp), "levels 106-120 are easier"));
}

// The generated levels, judged by the game's colliders: the tool's strokes come out the way
// the tool says, so its checks are about the level the player gets.
// The levels come in blocks (every kLevelBlocks-th level), so a sharded run shares them out.
constexpr int kLevelBlocks = 8;
class LevelToolAgainstGame : public LevelFixture, public ::testing::WithParamInterface<int> {};

TEST_P(LevelToolAgainstGame, EveryLevelJudgesTheStrokeTableAsTheToolDoes) {
    std::vector<LevelSource> sources;
    std::string error;
    ASSERT_TRUE(ReadLevelSources(testpaths::SourceDir() / "content" / "levels.txt", sources, error)) << error;
    ASSERT_EQ(sources.size(), static_cast<size_t>(kLevelCount));
    for (const LevelSource& src : sources) {
        if ((src.number - 1) % kLevelBlocks != GetParam()) continue;
        SCOPED_TRACE("level " + std::to_string(src.number));
        LevelData d;
        ASSERT_TRUE(BuildLevel(src, d, error)) << error;
        ASSERT_NE(Create(src.number), nullptr);
        EXPECT_NEAR(level->minLength, d.minLength, 1e-4);
        EXPECT_NEAR(level->maxLength, d.maxLength, 1e-4);
        for (const StrokeCase& c : StrokeCases())
            for (const Path& made : c.make(d)) {
                std::vector<platform::Vec2> stroke;
                for (const P& q : made)
                    stroke.push_back({static_cast<float>(q.x / 100), static_cast<float>(q.y / 100)});
                EXPECT_EQ(Wins(stroke), c.mustWin) << c.name;
            }
    }
}
INSTANTIATE_TEST_SUITE_P(Blocks, LevelToolAgainstGame, ::testing::Range(0, kLevelBlocks));
