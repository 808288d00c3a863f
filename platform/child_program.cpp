#include "platform/child_program.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

extern char** environ;

namespace {

// posix_spawn's file actions and attributes, released however Start ends.
struct SpawnSetup {
    SpawnSetup() {
        posix_spawn_file_actions_init(&files);
        posix_spawnattr_init(&attributes);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&files);
        posix_spawnattr_destroy(&attributes);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    posix_spawn_file_actions_t files;
    posix_spawnattr_t attributes;
};

}  // namespace

int ChildProgram::OpenProcessDescriptor(pid_t pid) {
    // (The C library's own pidfd_open cannot be linked from C++ here.)
    return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
}

std::unique_ptr<ChildProgram> ChildProgram::Start(const std::string& path,
                                                  const std::vector<std::string>& arguments,
                                                  EndDescriptorOpener openEndDescriptor) {
    SpawnSetup setup;
    // Input from /dev/null, our output and error, and no other descriptor of
    // ours: a browser it starts would otherwise hold our sockets and logs
    // open for as long as it runs.
    if (posix_spawn_file_actions_addopen(&setup.files, STDIN_FILENO, "/dev/null", O_RDONLY, 0) !=
            0 ||
        posix_spawn_file_actions_addclosefrom_np(&setup.files, STDERR_FILENO + 1) != 0)
        return nullptr;
    // Our blocked and ignored signals are no business of the program's.
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    sigdelset(&all, SIGKILL);
    sigdelset(&all, SIGSTOP);
    if (posix_spawnattr_setsigmask(&setup.attributes, &none) != 0 ||
        posix_spawnattr_setsigdefault(&setup.attributes, &all) != 0 ||
        posix_spawnattr_setflags(&setup.attributes,
                                 POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF |
                                     POSIX_SPAWN_SETSID) != 0)
        return nullptr;

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    // Also fails when the program itself cannot be run.
    if (posix_spawn(&pid, path.c_str(), &setup.files, &setup.attributes, argv.data(), environ) != 0)
        return nullptr;
    // Unreaped, the process stays ours to open even if it ended already.
    return std::unique_ptr<ChildProgram>(new ChildProgram(pid, openEndDescriptor(pid)));
}

ChildProgram::~ChildProgram() {
    if (endDescriptor_ >= 0) close(endDescriptor_);
}

std::optional<bool> ChildProgram::Ended() {
    if (ended_) return ended_;
    int status = 0;
    pid_t reaped = 0;
    do {
        reaped = waitpid(pid_, &status, WNOHANG);
    } while (reaped < 0 && errno == EINTR);
    if (reaped == 0) return std::nullopt;
    // Collected by someone else (-1): it ended, how is not known; nothing
    // to tell of it.
    ended_ = reaped < 0 || (WIFEXITED(status) && WEXITSTATUS(status) == 0);
    return ended_;
}
