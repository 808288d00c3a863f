#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

// A cooperative stop request that sleeping threads wake up for.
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

  private:
    mutable std::mutex mutex_;
    mutable std::condition_variable wake_;
    bool requested_ = false;
};
