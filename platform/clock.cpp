/*
 * Supplies the real clock behind the Clock interface and conversions between Unix seconds and
 * local calendar time. SystemClock reads a steady clock for intervals and the system clock for
 * wall time, and its waits go through the given StopSignal; systemClock() hands out one shared
 * instance.
 */
#include "platform/clock.h"

#include <chrono>
#include <ctime>

#include "platform/stop_signal.h"

namespace {

class SystemClock : public Clock {
  public:
    std::uint64_t monotonicMs() const override {
        // The steady clock never goes back when the wall clock is set; its epoch is unspecified,
        // so only differences between readings mean anything.
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        return static_cast<std::uint64_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
    }

    std::int64_t wallSeconds() const override {
        const auto now = std::chrono::system_clock::now().time_since_epoch();
        return std::chrono::duration_cast<std::chrono::seconds>(now).count();
    }

    bool sleepFor(std::uint64_t ms, const StopSignal& stop) override {
        return !stop.waitFor(std::chrono::milliseconds(ms));
    }

    bool napFor(std::uint64_t ms, const StopSignal& stop) override {
        return !stop.napFor(std::chrono::milliseconds(ms));
    }
};

}  // namespace

LocalTime Clock::localTime() const { return toLocalTime(wallSeconds()); }

Clock& systemClock() {
    // Built on first use with thread-safe initialisation, and lives until the program exits.
    static SystemClock clock;
    return clock;
}

LocalTime toLocalTime(std::int64_t unixSeconds) {
    const auto seconds = static_cast<std::time_t>(unixSeconds);
    std::tm fields{};
    // localtime_r fills the caller's struct rather than a shared static one.
    localtime_r(&seconds, &fields);
    return {fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday,
            fields.tm_hour,        fields.tm_min,     fields.tm_sec};
}

std::int64_t fromLocalTime(const LocalTime& local) {
    std::tm fields{};
    fields.tm_year = local.year - 1900;
    fields.tm_mon = local.month - 1;
    fields.tm_mday = local.day;
    fields.tm_hour = local.hour;
    fields.tm_min = local.minute;
    fields.tm_sec = local.second;
    // -1 lets mktime decide whether daylight saving applies; mktime also normalises fields out of
    // range, so day 32 of January becomes 1 February.
    fields.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&fields));
}
