#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/stop_signal.h"

namespace Poco {
class Thread;
}

// A thread that is asked to stop and then joined, never detached or killed.
// The body gets the stop signal to poll and to sleep on, and runs with it as
// its thread's StopSignal::current(); whatever it throws is caught at the
// boundary and kept as `failure()`.
class StoppableThread {
  public:
    using Body = std::function<int(const StopSignal&)>;

    StoppableThread();
    ~StoppableThread();  // stopAndJoin()
    StoppableThread(const StoppableThread&) = delete;
    StoppableThread& operator=(const StoppableThread&) = delete;

    // Starts the body; stackBytes 0 keeps the system's default.
    // False when a previous body is still running.
    bool start(Body body, int stackBytes = 0);
    // Asks the running body to stop, or the next one when none runs (not
    // started yet, or ended on its own); the stop is kept until that start.
    void requestStop();
    // Ends the running body's nap (Clock::napFor) without asking it to stop;
    // nothing when no body runs.
    void nudge();
    void join();
    // Ends the running body, if any, and drops a stop kept for the next
    // run: a later start runs unstopped.
    void stopAndJoin();
    bool running() const;

    // The body's result; -1 when it threw.
    int exitCode() const;
    std::string failure() const;

  private:
    struct Runner;

    // Under mutex_: true when it asked the running body to stop.
    bool stopRunningBody();

    std::unique_ptr<Poco::Thread> thread_;
    std::unique_ptr<Runner> runner_;
    mutable std::mutex mutex_;
    // The running body's stop; null between runs.
    std::shared_ptr<StopSignal> stop_;
    bool stopForNextRun_ = false;
    int exitCode_ = 0;
    std::string failure_;
};
