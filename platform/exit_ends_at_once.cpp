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
    static const int registered = on_exit(endAtOnceWhileGuarded, nullptr);
    static_cast<void>(registered);
    ++guards;
}

ExitEndsAtOnce::~ExitEndsAtOnce() { --guards; }
