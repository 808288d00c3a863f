#include "platform/exit_ends_at_once.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {

std::atomic<int> guards{0};

void endAtOnceWhileGuarded(int status, void*) {
    if (guards.load() == 0) return;
    std::fflush(nullptr);
    std::_Exit(status);
}

}  // namespace

ExitEndsAtOnce::ExitEndsAtOnce() {
    // Exit handlers run newest first: registered once, with the first guard,
    // it runs before the destructors of everything made until then.
    [[maybe_unused]] static const int registered = on_exit(endAtOnceWhileGuarded, nullptr);
    ++guards;
}

ExitEndsAtOnce::~ExitEndsAtOnce() { --guards; }
