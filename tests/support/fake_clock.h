#pragma once

#include <atomic>

#include "platform/clock.h"
#include "platform/stop_signal.h"

// A clock that moves only when told: sleeping advances it at once.
class FakeClock : public Clock {
  public:
    explicit FakeClock(std::int64_t wallSeconds = 1'700'000'000) : wallMs_(wallSeconds * 1000) {}

    std::uint64_t monotonicMs() const override { return monotonicMs_; }
    std::int64_t wallSeconds() const override { return wallMs_ / 1000; }

    bool sleepFor(std::uint64_t ms, const StopSignal& stop) override {
        if (stop.requested()) return false;
        advance(ms);
        return true;
    }

    void advance(std::uint64_t ms) {
        monotonicMs_ += ms;
        wallMs_ += static_cast<std::int64_t>(ms);
    }
    void setWallSeconds(std::int64_t seconds) { wallMs_ = seconds * 1000; }
    // Where the monotonic count stands, e.g. just below a 32-bit boundary
    // of uptime; only before anything has read the clock.
    void setMonotonicMs(std::uint64_t ms) { monotonicMs_ = ms; }

  private:
    std::atomic<std::uint64_t> monotonicMs_{1000};
    std::atomic<std::int64_t> wallMs_;
};
