#pragma once
// Work off the frame: decoding, prefetching, reconciling files. A job is a step function that
// the engine's job runner calls until it says it is done; everything a step uses it was given
// (copies, or state shared under its own lock), never an engine object.
//
//   desktop, headless: each running job has a worker thread that calls its step in a loop
//                      (threads are kept and reused; a job that waits sleeps until woken)
//   browser (no threads): the frame calls steps in slices at the start of each frame, for
//                      at most the slice budget, round robin over the jobs
//
// A step returns what it wants next:
//   Done     the job is over; its handle reads IsDone() from now on
//   More     call again (at once on a thread, within the same slice if budget is left)
//   Waiting  nothing to do until something changes: call again after Wake() or a short while
//   Later    more to do, in the next slice (a long job in small pieces, so that no frame or
//            idle moment of the browser takes much of it); on a thread the same as More
//
// Results travel in state the caller shares with the step (see JobResult for the common case
// of one value). The runner is owned by the engine and outlives every component; stop your
// job (a flag its step reads) and Finish() it before what it writes into goes away.
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace platform {

enum class JobStep { Done, More, Waiting, Later };

// A started job. Empty handles are done.
class JobHandle {
public:
    JobHandle() = default;
    bool IsDone() const { return !done_ || done_->load(std::memory_order_acquire); }
    explicit operator bool() const { return static_cast<bool>(done_); }

private:
    friend class Jobs;
    explicit JobHandle(std::shared_ptr<std::atomic<bool>> done, std::shared_ptr<void> job)
        : done_(std::move(done)), job_(std::move(job)) {}
    std::shared_ptr<std::atomic<bool>> done_;
    std::shared_ptr<void> job_;  // the runner's record of the job
};

class Jobs {
public:
    enum class Mode { Threads, Slices };
    // Threads where the platform has them, slices otherwise.
    static Mode DefaultMode();

    explicit Jobs(Mode mode = DefaultMode());
    ~Jobs();  // waits for every running job: stop them first
    Jobs(const Jobs&) = delete;
    Jobs& operator=(const Jobs&) = delete;

    Mode mode() const;
    // Starts a job; its first step runs off the frame (threads) or in the next slice.
    JobHandle Start(std::function<JobStep()> step);
    // Runs a one-step job: `work` once, off the frame.
    JobHandle Run(std::function<void()> work);
    // Something a waiting job waits for may have changed: call its step again soon.
    void Wake();
    // Returns once the job is done (true): waits for its thread, or (slices) runs its steps
    // now. A sliced job that answers Waiting here waits for the blocked caller itself: it is
    // left to later slices and Finish returns false.
    bool Finish(const JobHandle& job);
    // Slices only: runs steps for at most `seconds` of real time. The engine calls it at the
    // start of each frame; threads ignore it.
    void RunSlices(double seconds);
    // Jobs started and not yet done.
    int Running() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// One value computed off the frame, read on the main thread once ready.
template <class T>
class JobResult {
public:
    JobResult() = default;
    // Starts `work` on `jobs`; the value is there when Ready().
    JobResult(Jobs& jobs, std::function<T()> work) : jobs_(&jobs), value_(std::make_shared<std::optional<T>>()) {
        handle_ = jobs.Run([v = value_, w = std::move(work)] { v->emplace(w()); });
    }
    bool Valid() const { return jobs_ != nullptr; }
    bool Ready() const { return Valid() && handle_.IsDone(); }
    // The value; waits for it (or computes it now, with slices) when it is not ready yet.
    // With slices a job cannot wait, so the value is always there.
    T Take() {
        jobs_->Finish(handle_);
        T out = std::move(**value_);
        jobs_ = nullptr;
        return out;
    }

private:
    Jobs* jobs_ = nullptr;
    JobHandle handle_;
    std::shared_ptr<std::optional<T>> value_;
};

}  // namespace platform
