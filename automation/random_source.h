#pragma once

#include <cstdint>

class Clock;

// Where the actions' random draws come from; tests substitute their own.
class RandomSource {
  public:
    virtual ~RandomSource() = default;
    // A value from 0 to bound - 1; 0 when bound is 0.
    virtual std::uint32_t next(std::uint32_t bound) = 0;
};

// Each draw comes from a fresh generator seeded with the clock's calendar
// second, so draws with one bound in one second give one value.
class TimeSeededRandom final : public RandomSource {
  public:
    explicit TimeSeededRandom(const Clock& clock) : clock_(clock) {}
    std::uint32_t next(std::uint32_t bound) override;

  private:
    const Clock& clock_;
};
