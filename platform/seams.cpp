/*
 * Provides one process-wide ProcessEnder that flushes every C stream, then ends through _Exit,
 * skipping exit handlers and destructors.
 */
#include "platform/seams.h"

#include <cstdio>
#include <cstdlib>

namespace {

class ImmediateProcessEnder : public ProcessEnder {
  public:
    void endProcess(int exitCode) override {
        std::fflush(nullptr);
        std::_Exit(exitCode);
    }
};

}  // namespace

ProcessEnder& immediateProcessEnder() {
    static ImmediateProcessEnder ender;
    return ender;
}
