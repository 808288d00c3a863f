#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

#include "platform/clock.h"
#include "platform/stop_signal.h"

// Moves at the real pace until told to run through a span of time at once:
// then sleeps return at once and move the clock on, until the span is over.
class FastForwardClock : public Clock {
  public:
    explicit FastForwardClock(std::int64_t wallSeconds) : wallMs_(wallSeconds * 1000) {}

    std::uint64_t monotonicMs() const override { return monotonicMs_; }
    std::int64_t wallSeconds() const override { return wallMs_ / 1000; }
    bool sleepFor(std::uint64_t ms, const StopSignal& stop) override {
        const bool stopped = monotonicMs_ < fastUntilMs_
                                 ? stop.requested()
                                 : stop.waitFor(std::chrono::milliseconds(ms));
        if (stopped) return false;
        monotonicMs_ += ms;
        wallMs_ += static_cast<std::int64_t>(ms);
        return true;
    }

    void FastForward(std::uint64_t spanMs) { fastUntilMs_ = monotonicMs_ + spanMs; }
    bool FastForwardDone() const { return monotonicMs_ >= fastUntilMs_; }

  private:
    std::atomic<std::uint64_t> monotonicMs_{0};
    std::atomic<std::int64_t> wallMs_;
    std::atomic<std::uint64_t> fastUntilMs_{0};
};
