#include "platform/core/Jobs.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

#if !defined(__EMSCRIPTEN__) || defined(__EMSCRIPTEN_PTHREADS__)
#define LASTLINE_HAS_THREADS 1
#include <thread>
#endif

namespace platform {

namespace {

struct Job {
    std::function<JobStep()> step;
    std::shared_ptr<std::atomic<bool>> done = std::make_shared<std::atomic<bool>>(false);
};

// A job that waits is called again after a Wake() or after this long, whichever comes first,
// so a producer that forgets to wake it costs latency, never a hang.
[[maybe_unused]] constexpr auto kWaitingRetry = std::chrono::milliseconds(10);

}  // namespace

struct Jobs::Impl {
    Mode mode;
    mutable std::mutex m;
    std::condition_variable work;      // a job was queued, or the runner stops
    std::condition_variable wake;      // Wake() was called
    std::condition_variable finished;  // a job finished
    std::deque<std::shared_ptr<Job>> queue;
    std::vector<std::shared_ptr<Job>> sliced;  // slices only: every job not yet done
    size_t cursor = 0;                         // slices only: where the next slice starts
    uint64_t wakes = 0;
    int idle = 0;
    int running = 0;
    bool stopping = false;
#ifdef LASTLINE_HAS_THREADS
    std::vector<std::thread> threads;
#endif

    void MarkDone(Job& job) {
        job.done->store(true, std::memory_order_release);
        std::lock_guard lock(m);
        --running;
        finished.notify_all();
    }

#ifdef LASTLINE_HAS_THREADS
    void Worker() {
        std::unique_lock lock(m);
        for (;;) {
            work.wait(lock, [this] { return stopping || !queue.empty(); });
            if (queue.empty()) return;  // stopping, and every queued job has run
            std::shared_ptr<Job> job = std::move(queue.front());
            queue.pop_front();
            --idle;
            lock.unlock();
            for (;;) {
                const JobStep r = job->step();
                if (r == JobStep::Done) break;
                if (r == JobStep::Waiting) {
                    std::unique_lock w(m);
                    const uint64_t seen = wakes;
                    wake.wait_for(w, kWaitingRetry, [&] { return wakes != seen; });
                }
            }
            job->step = nullptr;  // what it captured goes now, not when the thread is reused
            MarkDone(*job);
            lock.lock();
            ++idle;
        }
    }
#endif

    // One step of a sliced job; true when it is over.
    bool StepSliced(Job& job, JobStep& r) {
        r = job.step();
        if (r != JobStep::Done) return false;
        job.step = nullptr;
        MarkDone(job);
        return true;
    }
};

Jobs::Mode Jobs::DefaultMode() {
#ifdef LASTLINE_HAS_THREADS
    return Mode::Threads;
#else
    return Mode::Slices;
#endif
}

Jobs::Jobs(Mode mode) : impl_(std::make_unique<Impl>()) {
#ifndef LASTLINE_HAS_THREADS
    mode = Mode::Slices;
#endif
    impl_->mode = mode;
}

Jobs::~Jobs() {
#ifdef LASTLINE_HAS_THREADS
    {
        std::lock_guard lock(impl_->m);
        impl_->stopping = true;
    }
    impl_->work.notify_all();
    for (auto& t : impl_->threads) t.join();
#endif
    // Sliced jobs still running are dropped with the runner; their owners stopped them first.
}

Jobs::Mode Jobs::mode() const { return impl_->mode; }

JobHandle Jobs::Start(std::function<JobStep()> step) {
    auto job = std::make_shared<Job>();
    job->step = std::move(step);
    JobHandle handle(job->done, job);
    std::lock_guard lock(impl_->m);
    ++impl_->running;
    if (impl_->mode == Mode::Slices) {
        impl_->sliced.push_back(std::move(job));
        return handle;
    }
#ifdef LASTLINE_HAS_THREADS
    impl_->queue.push_back(std::move(job));
    // Every queued job has an idle thread waiting for it: a job that waits never holds up one
    // queued behind it.
    if (impl_->queue.size() > static_cast<size_t>(impl_->idle)) {
        ++impl_->idle;
        impl_->threads.emplace_back([this] { impl_->Worker(); });
    }
    impl_->work.notify_one();
#endif
    return handle;
}

JobHandle Jobs::Run(std::function<void()> work) {
    return Start([w = std::move(work)] {
        w();
        return JobStep::Done;
    });
}

void Jobs::Wake() {
    {
        std::lock_guard lock(impl_->m);
        ++impl_->wakes;
    }
    impl_->wake.notify_all();
}

bool Jobs::Finish(const JobHandle& handle) {
    if (handle.IsDone()) return true;
    auto job = std::static_pointer_cast<Job>(handle.job_);
    if (impl_->mode == Mode::Threads) {
        std::unique_lock lock(impl_->m);
        impl_->finished.wait(lock, [&] { return handle.IsDone(); });
        return true;
    }
    JobStep r = JobStep::More;
    while (r == JobStep::More || r == JobStep::Later)
        if (impl_->StepSliced(*job, r)) {
            auto& v = impl_->sliced;
            v.erase(std::remove(v.begin(), v.end(), job), v.end());
            return true;
        }
    return false;
}

void Jobs::RunSlices(double seconds) {
    if (impl_->mode != Mode::Slices || impl_->sliced.empty()) return;
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    auto& v = impl_->sliced;
    // Round robin from where the last slice stopped, so no job starves; a job that waits sits
    // out the rest of this slice.
    std::rotate(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(impl_->cursor % v.size()), v.end());
    impl_->cursor = 0;
    std::vector<std::shared_ptr<Job>> round = v;
    std::vector<char> waiting(round.size(), 0);
    for (bool more = true; more;) {
        more = false;
        for (size_t i = 0; i < round.size(); ++i) {
            if (!round[i] || waiting[i]) continue;
            JobStep r;
            if (impl_->StepSliced(*round[i], r)) {
                v.erase(std::find(v.begin(), v.end(), round[i]));
                round[i] = nullptr;
            } else if (r == JobStep::Waiting || r == JobStep::Later) {
                waiting[i] = 1;
            } else {
                more = true;
            }
            if (std::chrono::steady_clock::now() >= until) {
                // The next slice starts with the job after this one.
                impl_->cursor =
                    static_cast<size_t>(std::count_if(round.begin(), round.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                                                      [](const std::shared_ptr<Job>& j) { return j != nullptr; }));
                return;
            }
        }
    }
}

int Jobs::Running() const {
    std::lock_guard lock(impl_->m);
    return impl_->running;
}

}  // namespace platform
