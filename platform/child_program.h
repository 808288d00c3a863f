#pragma once

#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

// A program started to run on its own, such as the desktop's web-page
// opener: nothing waits for it and nothing ends it. It holds nothing of ours
// (its input is /dev/null, and of our descriptors it gets only our output and
// error), and has a session of its own, so that it outlives us and our
// terminal.
class ChildProgram {
  public:
    // Opens a descriptor that becomes readable when the process `pid` ends;
    // -1 when none can be had.
    using EndDescriptorOpener = int (*)(pid_t pid);
    // Through a Linux process descriptor: -1 on a kernel without them (before
    // 5.3), in a sandbox that refuses them, or at the descriptor limit.
    static int OpenProcessDescriptor(pid_t pid);

    // Runs `path` with `arguments` (no shell reads them). Null when it could
    // not be started: no such file, not executable, a bad interpreter, no
    // process left.
    static std::unique_ptr<ChildProgram> Start(
        const std::string& path, const std::vector<std::string>& arguments,
        EndDescriptorOpener openEndDescriptor = OpenProcessDescriptor);

    // Lets the program run on; an end not yet collected is collected by
    // whoever adopts it once we are gone.
    ~ChildProgram();
    ChildProgram(const ChildProgram&) = delete;
    ChildProgram& operator=(const ChildProgram&) = delete;

    // Becomes readable when the program ends; -1 when its end cannot be
    // watched, and Ended() must be asked from time to time instead.
    int endDescriptor() const { return endDescriptor_; }
    // Without waiting: nothing while it runs; once it ended, whether it
    // exited with status 0 (not when it was killed by a signal).
    std::optional<bool> Ended();

  private:
    ChildProgram(pid_t pid, int endDescriptor) : pid_(pid), endDescriptor_(endDescriptor) {}

    pid_t pid_;
    int endDescriptor_;
    std::optional<bool> ended_;
};
