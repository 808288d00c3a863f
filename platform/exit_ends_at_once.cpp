#include "platform/exit_ends_at_once.h"

#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {

std::atomic<int> guards{0};

using ExitFunction = void (*)(int);

ExitFunction libraryExit() {
    static const auto next = reinterpret_cast<ExitFunction>(dlsym(RTLD_NEXT, "exit"));
    return next;
}

}  // namespace

// The process's exit(). The program's own definition comes first in the
// dynamic linker's search, and the build exports it, so the toolkit's calls
// (from a plugin loaded at run time too) come here. Exit handlers run newest
// first, so no handler could be sure to run ahead of those registered after
// it: the choice is made before the C library's exit() runs any.
extern "C" void exit(int status) noexcept {
    if (guards.load() == 0) {
        if (const ExitFunction next = libraryExit()) next(status);
    }
    std::fflush(nullptr);
    std::_Exit(status);
}

ExitEndsAtOnce::ExitEndsAtOnce() { ++guards; }

ExitEndsAtOnce::~ExitEndsAtOnce() { --guards; }
