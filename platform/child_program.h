#pragma once

#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

// A program started to run on its own, such as the desktop's web-page
// opener: nothing waits for it and nothing ends it. It reads nothing of ours
// (its input is /dev/null), writes where we write, and has a session of its
// own, so that it outlives us and our terminal.
class ChildProgram {
  public:
    // Runs `path` with `arguments` (no shell reads them). Null when it could
    // not be started: no such file, not executable, a bad interpreter, no
    // process left.
    static std::unique_ptr<ChildProgram> Start(const std::string& path,
                                               const std::vector<std::string>& arguments);

    // Lets the program run on; an end not yet collected is collected by
    // whoever adopts it once we are gone.
    ~ChildProgram();
    ChildProgram(const ChildProgram&) = delete;
    ChildProgram& operator=(const ChildProgram&) = delete;

    // Becomes readable when the program ends; -1 when its end cannot be
    // watched (a kernel without process descriptors).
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
