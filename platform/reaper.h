#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

#include "platform/stoppable_thread.h"

// Destroys, on a thread of its own, objects whose destruction waits for
// other threads to end (an account's worker joins its threads), so that the
// thread letting them go carries on at once. They go one after another in
// the order they came, so an object handed over after another outlives it.
// Destroying the reaper waits until everything handed to it is gone.
class Reaper {
  public:
    Reaper();
    ~Reaper();
    Reaper(const Reaper&) = delete;
    Reaper& operator=(const Reaper&) = delete;

    template <class T>
    void Retire(std::unique_ptr<T> owned) {
        if (owned) retire(std::shared_ptr<void>(std::move(owned)));
    }

  private:
    void retire(std::shared_ptr<void> owned);
    void run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::shared_ptr<void>> retired_;
    bool closing_ = false;
    // Last: it ends before what it uses goes.
    StoppableThread thread_;
};
