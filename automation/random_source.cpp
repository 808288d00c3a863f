/*
 * Draws a bounded value from a Poco generator that is built and seeded from the clock's wall
 * seconds on every call.
 */
#include "automation/random_source.h"

#include <Poco/Random.h>

#include "platform/clock.h"

std::uint32_t TimeSeededRandom::next(std::uint32_t bound) {
    if (bound == 0) return 0;
    Poco::Random generator(256);
    generator.seed(static_cast<Poco::UInt32>(clock_.wallSeconds()));
    return generator.next(bound);
}
