/*
 * Runs a body on a Poco::Thread with a fresh StopSignal for each run. Runner carries the body and
 * that signal, makes the signal the thread's current one, and writes the exit code and failure
 * text back to its owner under mutex_. A stop asked for while nothing runs is kept in
 * stopForNextRun_ and applied at the next start. stopAndJoin discards that kept stop.
 */
#include "platform/stoppable_thread.h"

#include <Poco/Exception.h>
#include <Poco/Runnable.h>
#include <Poco/Thread.h>
#include <unistd.h>

#include "platform/exception_text.h"

struct StoppableThread::Runner : Poco::Runnable {
    // Runner shares the signal, so it stays alive after the owner drops stop_ at the end of run.
    Runner(StoppableThread& owner, Body body, std::shared_ptr<const StopSignal> stop)
        : owner(owner), body(std::move(body)), stop(std::move(stop)) {}

    void run() override {
        // Stays -1 when the body throws.
        int code = -1;
        std::string failure;
        try {
            // The scope ends inside the try, so the thread's current stop is restored before
            // results are recorded.
            const StopSignal::Scope scope(*stop);
            code = body(*stop);
        } catch (...) {
            failure = CurrentExceptionText();
        }
        // failure is empty when the body returned normally.
        std::lock_guard lock(owner.mutex_);
        owner.exitCode_ = code;
        owner.failure_ = std::move(failure);
        // From here a stop belongs to the next run.
        owner.stop_.reset();
    }

    StoppableThread& owner;
    Body body;
    std::shared_ptr<const StopSignal> stop;
};

StoppableThread::StoppableThread() = default;

StoppableThread::~StoppableThread() { stopAndJoin(); }

bool StoppableThread::start(Body body, int stackBytes) {
    if (running()) return false;
    // Reaps a body that ended on its own, so thread_ and runner_ can be replaced.
    join();
    auto stop = std::make_shared<StopSignal>();
    {
        std::lock_guard lock(mutex_);
        // A stop asked for before this start makes the new body see a requested stop at once.
        if (stopForNextRun_) stop->request();
        stopForNextRun_ = false;
        stop_ = stop;
    }
    runner_ = std::make_unique<Runner>(*this, std::move(body), stop);
    thread_ = std::make_unique<Poco::Thread>();
    if (stackBytes > 0) {
        // The system takes stack sizes in whole pages only.
        const long page = ::sysconf(_SC_PAGESIZE);
        // Example: 10000 bytes with 4096-byte pages gives (10000 + 4095) / 4096 = 3 pages, 12288
        // bytes.
        thread_->setStackSize(static_cast<int>((stackBytes + page - 1) / page * page));
    }
    try {
        thread_->start(*runner_);
    } catch (const Poco::Exception& e) {
        // A thread that will not start is recorded as -1 with POCO's message, as if the body had
        // thrown.
        thread_.reset();
        std::lock_guard lock(mutex_);
        stop_.reset();
        exitCode_ = -1;
        failure_ = e.displayText();
        return false;
    }
    return true;
}

bool StoppableThread::stopRunningBody() {
    // Caller holds mutex_; a null stop_ means no body is running.
    if (!stop_) return false;
    stop_->request();
    return true;
}

void StoppableThread::requestStop() {
    std::lock_guard lock(mutex_);
    // With no body running, the stop waits for the next start.
    if (!stopRunningBody()) stopForNextRun_ = true;
}

void StoppableThread::nudge() {
    std::lock_guard lock(mutex_);
    if (stop_) stop_->nudge();
}

void StoppableThread::join() {
    if (!thread_) return;
    // Runs outside mutex_: Runner takes mutex_ as it finishes, so holding it here could wait
    // forever.
    thread_->join();
    thread_.reset();
    runner_.reset();
}

void StoppableThread::stopAndJoin() {
    {
        std::lock_guard lock(mutex_);
        stopRunningBody();
    }
    join();
    // A stop kept for the next run, asked before or during the join, goes
    // too: this call has ended whatever there was to stop.
    std::lock_guard lock(mutex_);
    stopForNextRun_ = false;
}

// A body that has finished counts as not running even while thread_ is still kept for join.
bool StoppableThread::running() const { return thread_ && thread_->isRunning(); }

int StoppableThread::exitCode() const {
    std::lock_guard lock(mutex_);
    return exitCode_;
}

std::string StoppableThread::failure() const {
    std::lock_guard lock(mutex_);
    return failure_;
}
