#pragma once

#include <cstdint>

class StopSignal;

// Calendar fields of a local time; month 1-12, day 1-31.
struct LocalTime {
    int year = 1970;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// The only source of time; tests substitute a fake that never waits.
class Clock {
  public:
    virtual ~Clock() = default;

    // Milliseconds since an arbitrary start, never going back.
    virtual std::uint64_t monotonicMs() const = 0;
    // Unix seconds.
    virtual std::int64_t wallSeconds() const = 0;
    // Sleeps; returns false when `stop` was requested before the time was up.
    virtual bool sleepFor(std::uint64_t ms, const StopSignal& stop) = 0;
    // Like sleepFor, and ends early, returning true, when `stop` is nudged
    // (StopSignal::nudge). A clock that moves on at once needs no more than
    // its sleepFor.
    virtual bool napFor(std::uint64_t ms, const StopSignal& stop) { return sleepFor(ms, stop); }

    LocalTime localTime() const;
};

// The clock of the running program.
Clock& systemClock();

LocalTime toLocalTime(std::int64_t unixSeconds);
// The local time's Unix seconds, the system deciding on daylight saving time.
std::int64_t fromLocalTime(const LocalTime& local);
