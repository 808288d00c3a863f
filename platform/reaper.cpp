/*
 * Queues handed-over objects under mutex_ and lets its own thread drop them one at a time, front
 * first.
 */
#include "platform/reaper.h"

Reaper::Reaper() {
    thread_.start([this](const StopSignal&) {
        run();
        return 0;
    });
}

Reaper::~Reaper() {
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void Reaper::retire(std::shared_ptr<void> owned) {
    {
        std::lock_guard lock(mutex_);
        retired_.push_back(std::move(owned));
    }
    wake_.notify_all();
}

void Reaper::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return closing_ || !retired_.empty(); });
        // Once closing, the loop still drains the queue and returns only when it is empty.
        if (retired_.empty()) return;
        std::shared_ptr<void> next = std::move(retired_.front());
        retired_.pop_front();
        // The lock is released during each destruction, so retire can queue more while a long join
        // runs.
        lock.unlock();
        next.reset();
        lock.lock();
    }
}
