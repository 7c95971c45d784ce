#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Jobs.h"

namespace platform {
namespace {

class JobsBothModes : public ::testing::TestWithParam<Jobs::Mode> {};

TEST_P(JobsBothModes, ResultIsTakenOnTheMainThread) {
    Jobs jobs(GetParam());
    JobResult<int> r(jobs, [] { return 6 * 7; });
    EXPECT_TRUE(r.Valid());
    EXPECT_EQ(r.Take(), 42);  // waits (threads) or computes now (slices)
    EXPECT_FALSE(r.Valid());
    EXPECT_EQ(jobs.Running(), 0);
}

TEST_P(JobsBothModes, StepsRunUntilDoneInOrder) {
    Jobs jobs(GetParam());
    auto seen = std::make_shared<std::vector<int>>();
    auto n = std::make_shared<int>(0);
    JobHandle h = jobs.Start([seen, n] {
        seen->push_back((*n)++);
        return *n == 5 ? JobStep::Done : JobStep::More;
    });
    EXPECT_TRUE(jobs.Finish(h));
    EXPECT_TRUE(h.IsDone());
    EXPECT_EQ(*seen, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_TRUE(JobHandle().IsDone());
}

INSTANTIATE_TEST_SUITE_P(Modes, JobsBothModes, ::testing::Values(Jobs::Mode::Threads, Jobs::Mode::Slices),
                         [](const auto& info) { return info.param == Jobs::Mode::Threads ? "Threads" : "Slices"; });

TEST(JobSlices, NothingRunsBetweenFramesAndTheFrameRunsSlices) {
    Engine e;
    e.UseJobs(Jobs::Mode::Slices);
    auto ran = std::make_shared<int>(0);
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

TEST(JobSlices, AnExhaustedBudgetGivesTheNextSliceToTheNextJob) {
    Jobs jobs(Jobs::Mode::Slices);
    auto order = std::make_shared<std::vector<char>>();
    for (char name : {'a', 'b', 'c'})
        jobs.Start([order, name] {
            order->push_back(name);
            return JobStep::More;
        });
    for (int i = 0; i < 4; ++i) jobs.RunSlices(0.0);  // each slice ends after one step
    EXPECT_EQ(*order, (std::vector<char>{'a', 'b', 'c', 'a'}));
}

TEST(JobSlices, FinishGivesUpOnAJobThatWaitsForTheCaller) {
    Jobs jobs(Jobs::Mode::Slices);
    JobHandle h = jobs.Start([] { return JobStep::Waiting; });
    EXPECT_FALSE(jobs.Finish(h));
    EXPECT_EQ(jobs.Running(), 1);
}

TEST(JobThreads, AWaitingJobResumesAfterWake) {
    Jobs jobs(Jobs::Mode::Threads);
    auto open = std::make_shared<std::atomic<bool>>(false);
    JobHandle h = jobs.Start([open] { return open->load() ? JobStep::Done : JobStep::Waiting; });
    EXPECT_FALSE(h.IsDone());
    open->store(true);
    jobs.Wake();
    EXPECT_TRUE(jobs.Finish(h));
}

TEST(JobThreads, JobsRunSideBySideAndTheRunnerWaitsForThemAtTheEnd) {
    auto count = std::make_shared<std::atomic<int>>(0);
    {
        Jobs jobs(Jobs::Mode::Threads);
        // Each job waits until both have started: only two threads at once get past it.
        for (int i = 0; i < 2; ++i)
            jobs.Start([count, started = false]() mutable {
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
