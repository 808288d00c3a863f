#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

// A cooperative stop request that sleeping threads wake up for.
//
// A thread can name the stop it answers to (see Scope); waits deep inside a
// call, such as a socket waiting for its peer, look it up through current()
// so that a stop reaches them without being handed down every call.
class StopSignal {
  public:
    void request() {
        {
            std::lock_guard lock(mutex_);
            requested_ = true;
        }
        wake_.notify_all();
    }

    bool requested() const {
        std::lock_guard lock(mutex_);
        return requested_;
    }

    // Waits up to `duration`; true when a stop was requested meanwhile.
    bool waitFor(std::chrono::milliseconds duration) const {
        std::unique_lock lock(mutex_);
        return wake_.wait_for(lock, duration, [this] { return requested_; });
    }

    // Ends a nap of the thread that answers to this signal without asking it
    // to stop; a nudge that finds no nap going on ends the next one at once.
    // A plain waitFor does not notice it.
    void nudge() {
        {
            std::lock_guard lock(mutex_);
            nudged_ = true;
        }
        wake_.notify_all();
    }

    // Waits up to `duration`, or until a stop or a nudge comes; true when a
    // stop was requested. Takes the nudge.
    bool napFor(std::chrono::milliseconds duration) const {
        std::unique_lock lock(mutex_);
        wake_.wait_for(lock, duration, [this] { return requested_ || nudged_; });
        nudged_ = false;
        return requested_;
    }

    // The stop the calling thread answers to; null when it answers to none.
    static const StopSignal* current() { return currentSlot(); }

    // Makes `stop` the calling thread's stop for the scope's lifetime.
    class Scope {
      public:
        explicit Scope(const StopSignal& stop) : previous_(currentSlot()) { currentSlot() = &stop; }
        ~Scope() { currentSlot() = previous_; }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

      private:
        const StopSignal* previous_;
    };

    // True when the calling thread's stop has been requested.
    static bool currentRequested() { return currentOrNever().requested(); }

    // The calling thread's stop, or one that is never requested when the
    // thread answers to none (a test driving the code on its own thread).
    static const StopSignal& currentOrNever() {
        static const StopSignal never;
        const StopSignal* stop = current();
        return stop ? *stop : never;
    }

  private:
    static const StopSignal*& currentSlot() {
        thread_local const StopSignal* slot = nullptr;
        return slot;
    }

    mutable std::mutex mutex_;
    mutable std::condition_variable wake_;
    bool requested_ = false;
    mutable bool nudged_ = false;
};
