/*
 * Pins how jobs behave on worker threads and in time slices run by the caller. A job is a step
 * function that is called until it answers Done; More, Later and Waiting say how soon it wants its
 * next call. The tests for both modes look at results after Take or Finish, not at when a step
 * ran. The slice tests count steps exactly, since nothing runs there until the caller asks. The
 * thread tests share state through atomics or a mutex.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Jobs.h"

namespace platform {
namespace {

// GetParam() picks the mode, so each TEST_P body runs once per mode and may assert only what both
// modes promise.
class JobsBothModes : public ::testing::TestWithParam<Jobs::Mode> {};

TEST_P(JobsBothModes, ResultIsTakenOnTheMainThread) {
    Jobs jobs(GetParam());
    JobResult<int> r(jobs, [] { return 6 * 7; });
    EXPECT_TRUE(r.Valid());
    EXPECT_EQ(r.Take(), 42);  // waits (threads) or computes now (slices)
    // Take hands the value over and empties the result, so a result can be taken once.
    EXPECT_FALSE(r.Valid());
    EXPECT_EQ(jobs.Running(), 0);
}

TEST_P(JobsBothModes, StepsRunUntilDoneInOrder) {
    // A job asking for more at once, and one asking for more in the next slice: both are run out
    // by a caller that waits for them.
    for (const JobStep again : {JobStep::More, JobStep::Later}) {
        Jobs jobs(GetParam());
        auto seen = std::make_shared<std::vector<int>>();
        auto n = std::make_shared<int>(0);
        // Each step appends the counter and then raises it: the fifth call appends 4, makes the
        // counter 5 and answers Done, hence 0 to 4.
        JobHandle h = jobs.Start([seen, n, again] {
            seen->push_back((*n)++);
            return *n == 5 ? JobStep::Done : again;
        });
        // Finish has to come before the read of seen: on threads the steps write the vector
        // without a lock, so it may be read here only once the job is over.
        EXPECT_TRUE(jobs.Finish(h));
        EXPECT_TRUE(h.IsDone());
        EXPECT_EQ(*seen, (std::vector<int>{0, 1, 2, 3, 4}));
    }
    // An empty handle counts as done, so a caller needs no special case for having no job.
    EXPECT_TRUE(JobHandle().IsDone());
}

TEST_P(JobsBothModes, ADoneJobLetsGoOfWhatItsStepHeld) {
    Jobs jobs(GetParam());
    auto held = std::make_shared<int>(1);
    std::weak_ptr<int> watch = held;
    // Moving held into the step makes the step its sole owner; a copy left in this scope would
    // keep watch alive whatever the runner does.
    JobHandle h = jobs.Start([held = std::move(held)] { return *held ? JobStep::Done : JobStep::More; });
    EXPECT_TRUE(jobs.Finish(h));
    EXPECT_TRUE(watch.expired()) << "the handle still lives, the step's captures do not";
}

TEST_P(JobsBothModes, AResultIsReadyOnlyOnceItsJobRan) {
    EXPECT_FALSE(JobResult<int>().Ready());
    Jobs jobs(GetParam());
    // The gate keeps a worker from finishing before Ready is asked. It must open before RunSlices:
    // in slices the step spins on this very thread, and a closed gate would hang it.
    auto gate = std::make_shared<std::atomic<bool>>(false);
    JobResult<int> r(jobs, [gate] {
        while (!gate->load()) std::this_thread::yield();
        return 7;
    });
    EXPECT_FALSE(r.Ready());
    gate->store(true);
    jobs.RunSlices(10.0);
    EXPECT_EQ(r.Take(), 7);
}

INSTANTIATE_TEST_SUITE_P(Modes, JobsBothModes, ::testing::Values(Jobs::Mode::Threads, Jobs::Mode::Slices),
                         [](const auto& info) { return info.param == Jobs::Mode::Threads ? "Threads" : "Slices"; });

TEST(JobSlices, NothingRunsBetweenFramesAndTheFrameRunsSlices) {
    Engine e;
    e.UseJobs(Jobs::Mode::Slices);
    auto ran = std::make_shared<int>(0);
    // Run takes a plain function and counts it as done after one call, so a single frame completes
    // it.
    JobHandle h = e.jobs().Run([ran] { ++*ran; });
    EXPECT_EQ(*ran, 0);
    EXPECT_FALSE(h.IsDone());
    e.Step(1.f / 60);
    EXPECT_EQ(*ran, 1);
    EXPECT_TRUE(h.IsDone());
    EXPECT_EQ(e.jobs().Running(), 0);
}

TEST(JobSlices, RoundRobinAndAWaitingJobSitsOut) {
    Jobs jobs(Jobs::Mode::Slices);
    auto a = std::make_shared<int>(0), b = std::make_shared<int>(0), w = std::make_shared<int>(0);
    auto open = std::make_shared<bool>(false);
    JobHandle ha = jobs.Start([a] { return ++*a == 3 ? JobStep::Done : JobStep::More; });
    JobHandle hb = jobs.Start([b] { return ++*b == 3 ? JobStep::Done : JobStep::More; });
    // Counts how often it is asked. The first slice finds the gate shut and leaves the count at 1;
    // the second finds it open and gets Done, with no Wake in between.
    JobHandle hw = jobs.Start([w, open] {
        ++*w;
        return *open ? JobStep::Done : JobStep::Waiting;
    });
    jobs.RunSlices(10.0);  // a generous budget: every job runs until it is done or waits
    EXPECT_TRUE(ha.IsDone());
    EXPECT_TRUE(hb.IsDone());
    EXPECT_EQ(*w, 1) << "a waiting job is asked once per slice, not spun";
    EXPECT_FALSE(hw.IsDone());
    *open = true;
    jobs.RunSlices(10.0);
    EXPECT_TRUE(hw.IsDone());
}

TEST(JobSlices, AJobAskingForLaterTakesOneStepASliceWhileOthersRunOn) {
    Jobs jobs(Jobs::Mode::Slices);
    auto later = std::make_shared<int>(0), more = std::make_shared<int>(0);
    // Needs three steps at one a slice, so it is done in the third slice, while the job below
    // takes all four of its steps in the first.
    JobHandle hl = jobs.Start([later] { return ++*later == 3 ? JobStep::Done : JobStep::Later; });
    JobHandle hm = jobs.Start([more] { return ++*more == 4 ? JobStep::Done : JobStep::More; });
    jobs.RunSlices(10.0);
    EXPECT_EQ(*later, 1);
    EXPECT_TRUE(hm.IsDone());  // the budget went to the other job
    jobs.RunSlices(10.0);
    EXPECT_EQ(*later, 2);
    jobs.RunSlices(10.0);
    EXPECT_TRUE(hl.IsDone());
}

TEST(JobSlices, AnExhaustedBudgetGivesTheNextSliceToTheNextJob) {
    Jobs jobs(Jobs::Mode::Slices);
    auto order = std::make_shared<std::vector<char>>();
    // The handles are dropped at once; a job runs on without anyone holding its handle.
    for (char name : {'a', 'b', 'c'})
        jobs.Start([order, name] {
            order->push_back(name);
            return JobStep::More;
        });
    // Even a budget of zero buys one step, so jobs always move on. The turn is kept between
    // slices: a, b, c, then round to a again.
    for (int i = 0; i < 4; ++i) jobs.RunSlices(0.0);  // each slice ends after one step
    EXPECT_EQ(*order, (std::vector<char>{'a', 'b', 'c', 'a'}));
}

TEST(JobSlices, ASliceThatRanEveryJobOutStartsTheNextFromTheFirst) {
    Jobs jobs(Jobs::Mode::Slices);
    auto order = std::make_shared<std::vector<char>>();
    for (char name : {'a', 'b'})
        jobs.Start([order, name] {
            order->push_back(name);
            return JobStep::Waiting;
        });
    // Both jobs wait, so each is asked once and the slice ends with time left. A full round resets
    // the turn to a, which gives a, b, a, b.
    jobs.RunSlices(10.0);
    jobs.RunSlices(10.0);
    EXPECT_EQ(*order, (std::vector<char>{'a', 'b', 'a', 'b'}));
}

TEST(JobSlices, AfterASliceThatRanOutOfTimeTheNextFullOneResetsTheTurn) {
    Jobs jobs(Jobs::Mode::Slices);
    auto order = std::make_shared<std::vector<char>>();
    for (char name : {'a', 'b', 'c'})
        jobs.Start([order, name] {
            order->push_back(name);
            return JobStep::Waiting;
        });
    jobs.RunSlices(0.0);   // out of time after a: the next slice starts at b
    jobs.RunSlices(10.0);  // every job asked: the next starts where this one did
    jobs.RunSlices(10.0);
    // By slice: a, then b c a, then b c a. A reset to the first job instead would make the third
    // slice a b c.
    EXPECT_EQ(*order, (std::vector<char>{'a', 'b', 'c', 'a', 'b', 'c', 'a'}));
}

TEST(JobSlices, AJobDoneEarlyInASliceIsNotSteppedAgainWhileOthersGoOn) {
    Jobs jobs(Jobs::Mode::Slices);
    auto quick = std::make_shared<int>(0), slow = std::make_shared<int>(0);
    JobHandle q = jobs.Start([quick] {
        ++*quick;
        return JobStep::Done;
    });
    JobHandle s = jobs.Start([slow] { return ++*slow == 3 ? JobStep::Done : JobStep::More; });
    // The slice goes on for slow's three steps after quick is done in its first; quick must drop
    // out of the round at once, or its count would pass 1.
    jobs.RunSlices(10.0);
    EXPECT_EQ(*quick, 1);
    EXPECT_TRUE(q.IsDone());
    EXPECT_TRUE(s.IsDone());
    EXPECT_EQ(*slow, 3);
}

TEST(JobSlices, AJobFinishedByTheCallerIsLeftOutOfLaterSlices) {
    Jobs jobs(Jobs::Mode::Slices);
    auto steps = std::make_shared<int>(0), other = std::make_shared<int>(0);
    JobHandle h = jobs.Run([steps] { ++*steps; });
    JobHandle o = jobs.Run([other] { ++*other; });
    // Finish runs the job here, ahead of any slice. The later slice must skip it, or steps would
    // reach 2.
    EXPECT_TRUE(jobs.Finish(h));
    jobs.RunSlices(10.0);
    EXPECT_EQ(*steps, 1);
    EXPECT_EQ(*other, 1);
    EXPECT_TRUE(o.IsDone());
    EXPECT_EQ(jobs.Running(), 0);
}

TEST(JobSlices, FinishGivesUpOnAJobThatWaitsForTheCaller) {
    Jobs jobs(Jobs::Mode::Slices);
    JobHandle h = jobs.Start([] { return JobStep::Waiting; });
    // In slices no other thread can end the wait, so looping on would hang. Finish answers false
    // instead, and the job stays in the count of running ones.
    EXPECT_FALSE(jobs.Finish(h));
    EXPECT_EQ(jobs.Running(), 1);
}

TEST(JobThreads, AWaitingJobResumesAfterWake) {
    Jobs jobs(Jobs::Mode::Threads);
    auto open = std::make_shared<std::atomic<bool>>(false);
    JobHandle h = jobs.Start([open] { return open->load() ? JobStep::Done : JobStep::Waiting; });
    EXPECT_FALSE(h.IsDone());
    // The store comes before Wake: a step woken first could still read false and go back to
    // waiting.
    open->store(true);
    jobs.Wake();
    EXPECT_TRUE(jobs.Finish(h));
}

// Threads are waited for with a deadline here, so a job that never runs fails the test instead of
// hanging it.
bool DoneWithin(const JobHandle& h, std::chrono::seconds limit) {
    // The steady clock is not moved by changes to the system time, so the deadline holds.
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!h.IsDone() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return h.IsDone();
}

TEST(JobThreads, AKeptThreadTakesTheNextJob) {
    Jobs jobs(Jobs::Mode::Threads);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        auto ran = std::make_shared<std::atomic<int>>(0);
        JobHandle h = jobs.Run([ran] { ran->fetch_add(1); });
        ASSERT_TRUE(DoneWithin(h, std::chrono::seconds(10)));
        EXPECT_EQ(ran->load(), 1);
        // Finish on a job that is already done still answers true.
        EXPECT_TRUE(jobs.Finish(h));
    }
    EXPECT_EQ(jobs.Running(), 0);
}

TEST(JobThreads, AWaitingJobIsAskedAgainAfterAPauseNotSpun) {
    Jobs jobs(Jobs::Mode::Threads);
    using Clock = std::chrono::steady_clock;
    auto calls = std::make_shared<std::vector<Clock::time_point>>();
    auto m = std::make_shared<std::mutex>();
    // Answers Waiting three times and Done on the fourth call. Nothing calls Wake, so the runner
    // has to ask again by itself, and each of the three gaps must last at least 5 ms.
    JobHandle h = jobs.Start([calls, m] {
        std::lock_guard lock(*m);
        calls->push_back(Clock::now());
        return calls->size() == 4 ? JobStep::Done : JobStep::Waiting;
    });
    ASSERT_TRUE(DoneWithin(h, std::chrono::seconds(10)));
    std::lock_guard lock(*m);
    for (size_t i = 1; i < calls->size(); ++i)
        EXPECT_GE((*calls)[i] - (*calls)[i - 1], std::chrono::milliseconds(5)) << "call " << i;
}

TEST(JobThreads, JobsRunSideBySideAndTheRunnerWaitsForThemAtTheEnd) {
    auto count = std::make_shared<std::atomic<int>>(0);
    {
        // The inner block ends the runner's life before count is read: its destructor must run
        // both jobs out, or the count could still be short of 2.
        Jobs jobs(Jobs::Mode::Threads);
        // Each job waits until both have started: only two threads at once get past it.
        for (int i = 0; i < 2; ++i)
            jobs.Start([count, started = false]() mutable {
                // The step keeps its captures between calls, so each job counts itself once
                // however often it is asked. The first to come sees 1 and waits; the second makes
                // it 2.
                if (!started) {
                    started = true;
                    count->fetch_add(1);
                }
                return count->load() >= 2 ? JobStep::Done : JobStep::Waiting;
            });
    }
    EXPECT_EQ(count->load(), 2);
}

}  // namespace
}  // namespace platform
