/*
 * Checks sequences, which place tweens, callbacks, intervals and other sequences on one shared
 * timeline. The fixture animates two floats linearly and records markers with their frame numbers,
 * so the expected lists prove order as well as timing. Parts are added before the first step. From
 * then on the sequence advances them, and most tests read the outcome from the markers, the floats
 * and the handles, which read empty once their tween has ended.
 */
#include <gtest/gtest.h>

#include "platform/backends/headless/HeadlessDriver.h"

using namespace platform;

namespace {
struct SequenceFixture : testing::Test {
    HeadlessDriver d;
    // Initialised from d, so it has to stay declared after it.
    TweenManager& tw = d.engine().tweens();
    float x = 0, y = 0;
    std::vector<std::string> events;
    explicit SequenceFixture(float step) : d(step) {}
    SequenceFixture() : SequenceFixture(1.f / 60.f) {}

    void Mark(const std::string& s) { events.push_back(s + "@" + std::to_string(d.engine().time().frameCount)); }
    std::function<void()> Marker(std::string s) {
        // The name is captured by value because the callback runs long after Marker has returned.
        // The fixture itself must outlive the tween.
        return [this, s] { Mark(s); };
    }
    TweenHandle X(float end, float duration) {
        // Linear easing keeps the expected values simple: half the time gives half the distance.
        return tw.To([this] { return x; }, [this](float f) { x = f; }, end, duration).SetEase(Ease::Linear);
    }
    TweenHandle Y(float end, float duration) {
        return tw.To([this] { return y; }, [this](float f) { y = f; }, end, duration).SetEase(Ease::Linear);
    }
};

struct SequenceTenth : SequenceFixture {
    SequenceTenth() : SequenceFixture(0.1f) {}
};
}  // namespace

TEST_F(SequenceFixture, AppendsRunOneAfterAnotherWithTheCallbackBetween) {
    // The level change: cover in over 0.3 s, the level swap, cover out over 0.3 s.
    SequenceHandle s = tw.Sequence();
    s.Append(X(1, 0.3f).OnComplete(Marker("in")))
        .AppendCallback(Marker("swap"))
        .Append(X(0, 0.3f).OnComplete(Marker("out")));
    s.OnComplete(Marker("seq"));
    // Both fades count and the callback takes no time: 0.3 + 0 + 0.3.
    EXPECT_FLOAT_EQ(s.Duration(), 0.6f);
    d.Step(17);
    EXPECT_TRUE(events.empty());
    d.Step();
    EXPECT_EQ(events, (std::vector<std::string>{"in@18", "swap@18"}));
    EXPECT_EQ(x, 1.f);
    // Frame 27 is 0.45 s, halfway through the second fade.
    d.Step(9);
    EXPECT_NEAR(x, 0.5f, 1e-4f);  // the second fade starts from where the first ended
    d.Step(9);
    EXPECT_EQ(events, (std::vector<std::string>{"in@18", "swap@18", "out@36", "seq@36"}));
    EXPECT_EQ(x, 0.f);
    EXPECT_FALSE(s);
    EXPECT_EQ(tw.ActiveCount(), 0);
}

// The parts are inserted out of order on purpose. Events must sort by time, with a tween's end
// counted at its end and not at its start, and the two callbacks at 0.3 keep the order of
// insertion.
TEST_F(SequenceTenth, AStepCrossingSeveralTimesFiresThemInTimeOrder) {
    SequenceHandle s = tw.Sequence();
    s.InsertCallback(0.4f, Marker("c0.4"))
        .Insert(0, Y(1, 0.35f).OnComplete(Marker("tween-end0.35")))  // ends after later starts
        .InsertCallback(0.1f, Marker("c0.1"))
        .Insert(0.2f, X(1, 0.1f).OnComplete(Marker("tween-end0.3")))
        .InsertCallback(0.3f, Marker("c0.3"))
        .InsertCallback(0.3f, Marker("c0.3b"))
        .InsertCallback(0.f, Marker("c0"));
    s.OnComplete(Marker("seq"));
    d.engine().SetTimeScale(5);  // one step of 0.5 s crosses everything
    d.Step();
    EXPECT_EQ(events, (std::vector<std::string>{"c0@1", "c0.1@1", "tween-end0.3@1", "c0.3@1", "c0.3b@1",
                                                "tween-end0.35@1", "c0.4@1", "seq@1"}));
}

TEST_F(SequenceTenth, InsertAndJoinPlacePartsAtTheirTimes) {
    SequenceHandle s = tw.Sequence();
    s.Append(X(1, 0.5f))
        .Append(X(2, 0.5f))
        .Join(Y(1, 0.2f).OnComplete(Marker("join-end")))  // starts with the second append, at 0.5
        .Insert(1.2f, tw.To([] { return 0.f; }, [this](float) { Mark("late"); }, 1, 0.1f));
    s.OnComplete(Marker("seq"));
    // The last part to end sets the length: 1.2 + 0.1. The joined tween ends at 0.7 and adds
    // nothing.
    EXPECT_FLOAT_EQ(s.Duration(), 1.3f);
    d.Step(4);
    EXPECT_EQ(y, 0.f);
    d.Step(2);
    // At 0.6 s the joined tween has run 0.1 of its 0.2 s.
    EXPECT_NEAR(y, 0.5f, 1e-5f);
    d.Step();
    EXPECT_EQ(events, (std::vector<std::string>{"join-end@7"}));
    EXPECT_EQ(y, 1.f);
    d.Step(6);
    // The inserted tween calls its setter at 1.2 s, when it begins, and again at 1.3 s, when it
    // ends, hence two "late" marks.
    EXPECT_EQ(events, (std::vector<std::string>{"join-end@7", "late@12", "late@13", "seq@13"}));
}

TEST_F(SequenceTenth, IntervalDelaysWhatFollows) {
    SequenceHandle s = tw.Sequence();
    s.Append(X(1, 0.2f)).AppendInterval(0.3f).AppendCallback(Marker("cb"));
    s.OnComplete(Marker("seq"));
    d.Step(10);
    // The callback lands at 0.2 + 0.3 = 0.5 s, which is frame 5, and the sequence ends with it.
    EXPECT_EQ(events, (std::vector<std::string>{"cb@5", "seq@5"}));
}

TEST_F(SequenceTenth, APartIsDrivenOnlyByItsSequence) {
    TweenHandle part = X(1, 0.2f);
    SequenceHandle s = tw.Sequence();
    s.Insert(1, part);
    // The part no longer counts by itself, so only the sequence is active.
    EXPECT_EQ(tw.ActiveCount(), 1);
    part.Pause();  // no effect: the sequence drives it
    d.Step(9);
    EXPECT_EQ(x, 0.f);
    EXPECT_TRUE(part);
    // Step 12 is 1.2 s, the end of the part and so of the whole sequence. Both handles then read
    // empty.
    d.Step(3);
    EXPECT_EQ(x, 1.f);
    EXPECT_FALSE(part);
    EXPECT_FALSE(s);
}

TEST_F(SequenceFixture, ZeroLengthPartSetsAValueTheNextPartStartsFrom) {
    // The settings button's press bounce.
    GameObject* button = d.engine().CreateObject("button");
    SequenceHandle s = tw.Sequence();
    s.Append(DoScale(button->transform(), 0.9f, 0));
    s.Append(DoScale(button->transform(), 1.f, 0.2f).SetEase(Ease::Linear));
    d.Step();
    // The first step sets 0.9 and still spends its full 1/60 s on the second part. That is 1/12 of
    // 0.2 s, so the scale has regained 1/12 of 0.1.
    EXPECT_NEAR(button->transform().LocalScale().x, 0.9f + 0.1f / 12, 1e-5f);
    d.Step(11);
    EXPECT_EQ(button->transform().LocalScale(), (Vec3{1, 1, 1}));
    EXPECT_FALSE(s);
}

TEST_F(SequenceTenth, LoopsReplayPartsAndCallbacksAndCompleteOnce) {
    // A start other than zero shows whether later loops go back to it. Reading x afresh would
    // start the second loop at 6 and leave it there.
    x = 5;
    SequenceHandle s = tw.Sequence();
    s.Append(X(6, 0.2f)).AppendCallback(Marker("cb"));
    s.SetLoops(3).OnComplete(Marker("seq"));
    d.Step(3);
    EXPECT_NEAR(x, 5.5f, 1e-5f);  // the second loop restarts from the first loop's start
    d.Step(3);
    EXPECT_EQ(events, (std::vector<std::string>{"cb@2", "cb@4", "cb@6", "seq@6"}));
    EXPECT_EQ(x, 6.f);
}

TEST_F(SequenceTenth, KillWithCompletionRunsTheRestInOrder) {
    SequenceHandle s = tw.Sequence();
    s.Append(X(1, 1).OnComplete(Marker("a"))).AppendCallback(Marker("cb")).Append(Y(2, 1).OnComplete(Marker("b")));
    s.OnComplete(Marker("seq"));
    d.Step(3);
    // Completing runs what is left at once, in timeline order and without a step, so all four
    // marks carry frame 3.
    s.Kill(true);
    EXPECT_EQ(events, (std::vector<std::string>{"a@3", "cb@3", "b@3", "seq@3"}));
    EXPECT_EQ(x, 1.f);
    EXPECT_EQ(y, 2.f);
    // The extra steps would reveal a part that was still scheduled and fired a second time.
    d.Step(30);
    EXPECT_EQ(events.size(), 4u);
}

TEST_F(SequenceTenth, KillWithoutCompletionStopsPartsAndCallbacks) {
    SequenceHandle s = tw.Sequence();
    TweenHandle a = X(1, 1);
    s.Append(a).AppendCallback(Marker("cb"));
    s.OnComplete(Marker("seq"));
    d.Step(3);
    s.Kill();
    EXPECT_FALSE(a);
    d.Step(20);
    EXPECT_TRUE(events.empty());
    // A plain kill leaves the value where frame 3 put it.
    EXPECT_NEAR(x, 0.3f, 1e-5f);
}

TEST_F(SequenceTenth, APartWhoseTargetDiesIsDroppedAndTheSequenceGoesOn) {
    GameObject* hint = d.engine().CreateObject("hint");
    SequenceHandle s = tw.Sequence();
    s.Insert(0, DoScale(hint->transform(), 0.f, 1).OnComplete(Marker("hint")));
    s.Insert(0, X(1, 0.5f).OnComplete(Marker("x")));
    s.OnComplete(Marker("seq"));
    d.Step(2);
    d.engine().DestroyImmediate(hint);
    d.Step(10);
    // The dropped part sends no completion but keeps its place in time, so the sequence still ends
    // at 1 s and not at 0.5 s.
    EXPECT_EQ(events, (std::vector<std::string>{"x@5", "seq@10"}));
}

TEST_F(SequenceTenth, TimeScaleZeroFreezesASequence) {
    SequenceHandle s = tw.Sequence();
    s.Append(X(1, 0.5f)).AppendCallback(Marker("cb"));
    d.Step(2);
    d.engine().SetTimeScale(0);
    d.Step(10);
    EXPECT_NEAR(x, 0.4f, 1e-5f);
    EXPECT_TRUE(events.empty());
    d.engine().SetTimeScale(1);
    d.Step(3);
    // The frame count goes on while time stands still: 2 frames, 10 frozen ones and 3 more make
    // frame 15, at 0.5 s of game time.
    EXPECT_EQ(events, (std::vector<std::string>{"cb@15"}));
}

TEST_F(SequenceTenth, RefusedPartsAreLoggedAndRunOnTheirOwn) {
    TweenHandle started = X(1, 1);
    d.Step();
    SequenceHandle s = tw.Sequence();
    s.Append(started);  // already advancing on its own
    SequenceHandle other = tw.Sequence();
    TweenHandle y1 = Y(1, 1);
    s.Append(y1);
    other.Append(y1);  // already in a sequence
    s.Append(s);       // itself
    SequenceHandle nested = tw.Sequence();
    // This one is accepted. It makes the next line a cycle, which has to be refused.
    s.Append(nested);
    nested.Append(s);  // would contain itself
    d.Step();
    s.AppendCallback([] {});  // too late: s has begun
    // One entry for each refusal: the started tween, the part already taken, the sequence itself,
    // the cycle and the late callback.
    EXPECT_EQ(d.CapturedLog().size(), 5u);
    // The refused tween has kept running by itself for both steps, while y began with the sequence
    // in the second.
    EXPECT_NEAR(x, 0.2f, 1e-5f);
    EXPECT_NEAR(y, 0.1f, 1e-5f);
}

TEST_F(SequenceTenth, CallbacksMayKillOrCompleteTheirOwnSequence) {
    SequenceHandle killer = tw.Sequence();
    // The handle is captured by reference and the callback runs in the first step. The kill must
    // stop the part after it, so x stays 0.
    killer.AppendCallback([&] { killer.Kill(); }).Append(X(1, 0.2f).OnComplete(Marker("never")));
    killer.OnComplete(Marker("never-seq"));
    SequenceHandle finisher = tw.Sequence();
    // Completing from inside a callback must run the remaining parts once and must not call this
    // callback again.
    finisher.AppendCallback([&] { finisher.Kill(true); })
        .Append(Y(1, 1).OnComplete(Marker("y")))
        .AppendCallback(Marker("cb"));
    finisher.OnComplete(Marker("seq"));
    // Fifteen steps are longer than the 1 s part, so a second completion would have time to show.
    d.Step(15);
    EXPECT_EQ(events, (std::vector<std::string>{"y@1", "cb@1", "seq@1"}));
    EXPECT_EQ(x, 0.f);
    EXPECT_EQ(y, 1.f);
    EXPECT_EQ(tw.ActiveCount(), 0);
}

TEST_F(SequenceTenth, SequencesNest) {
    SequenceHandle inner = tw.Sequence();
    inner.Append(X(1, 0.2f)).AppendCallback(Marker("inner"));
    SequenceHandle outer = tw.Sequence();
    outer.AppendInterval(0.1f).Append(inner).AppendCallback(Marker("outer"));
    outer.OnComplete(Marker("seq"));
    // An inner sequence counts with its full length: 0.1 + 0.2.
    EXPECT_FLOAT_EQ(outer.Duration(), 0.3f);
    d.Step(3);
    // All three fall on the same time. The inner sequence's callback comes first, then the outer
    // one's, then the outer completion.
    EXPECT_EQ(events, (std::vector<std::string>{"inner@3", "outer@3", "seq@3"}));
    EXPECT_EQ(x, 1.f);
}
