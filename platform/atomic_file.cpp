/*
 * File helpers built on POSIX calls: replaceFileAtomically writes to an mkstemp temporary beside
 * the target, syncs it, can keep the old file as a backup, renames over the target and syncs the
 * folder; moveToUnusedName claims a free name with a hard link and then removes the original;
 * readWholeFile reads a file in binary mode. Failures come back as false or nullopt with a message
 * built from errno in `error`.
 */
#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

bool writeAll(int fd, const std::string& content) {
    std::size_t written = 0;
    while (written < content.size()) {
        const ssize_t n = ::write(fd, content.data() + written, content.size() - written);
        // An interrupted write is retried; a write of zero bytes counts as failure, so the loop
        // cannot spin.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        written += static_cast<std::size_t>(n);
    }
    return true;
}

// Must be called while errno still holds the failing call's code, before close or unlink can
// change it.
std::string systemError(const std::string& what) { return what + ": " + std::strerror(errno); }

}  // namespace

bool replaceFileAtomically(const std::filesystem::path& target, const std::string& content,
                           const std::filesystem::path& backup, std::string& error, mode_t mode) {
    std::string temporary = target.string() + ".tmp-XXXXXX";
    // mkstemp fills in the XXXXXX in place, hence the mutable string; being in the target's folder
    // keeps the later rename on one file system.
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        error = systemError("cannot create " + temporary);
        return false;
    }
    // The mode is set before any content is written; the chain stops at the first failing call, so
    // errno is that call's.
    const bool written = ::fchmod(fd, mode) == 0 && writeAll(fd, content) && ::fsync(fd) == 0;
    if (!written) error = systemError("cannot write " + temporary);
    ::close(fd);
    if (!written) {
        ::unlink(temporary.c_str());
        return false;
    }
    // The old backup is removed first because link refuses an existing name; a hard link keeps the
    // old file without copying, a copy is the fallback, and errors here do not stop the
    // replacement.
    if (!backup.empty() && std::filesystem::exists(target)) {
        std::error_code ignored;
        std::filesystem::remove(backup, ignored);
        if (::link(target.c_str(), backup.c_str()) != 0)
            std::filesystem::copy_file(target, backup,
                                       std::filesystem::copy_options::overwrite_existing, ignored);
        // The old file may have been more open than the new one is made;
        // its copy holds the same secrets.
        if (::chmod(backup.c_str(), mode) != 0) std::filesystem::remove(backup, ignored);
    }
    // rename swaps the target in one step; on failure the temporary is removed and the target
    // stays as it was.
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        error = systemError("cannot replace " + target.string());
        ::unlink(temporary.c_str());
        return false;
    }
    // Make the rename itself durable.
    const std::string folder = target.has_parent_path() ? target.parent_path().string() : ".";
    // A folder that cannot be opened or synced is not reported: the new content is already in
    // place.
    const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (folderFd >= 0) {
        ::fsync(folderFd);
        ::close(folderFd);
    }
    return true;
}

std::optional<std::filesystem::path> moveToUnusedName(const std::filesystem::path& file,
                                                      const std::string& name, std::string& error) {
    // A name taken meanwhile by someone else is not lost either: the link
    // claims the name or fails, where a rename would replace.
    constexpr int kTries = 1000;
    // For "report": "report", then "report-2", "report-3", up to "report-1000".
    for (int n = 1; n <= kTries; ++n) {
        const std::string candidate = n == 1 ? name : name + "-" + std::to_string(n);
        if (::link(file.c_str(), candidate.c_str()) != 0) {
            // EEXIST means the name is taken, so the next one is tried; any other error ends the
            // search.
            if (errno == EEXIST) continue;
            error = systemError("cannot link " + file.string() + " as " + candidate);
            return std::nullopt;
        }
        // If the original cannot be removed, the new link is undone so the file keeps a single
        // name.
        if (::unlink(file.c_str()) != 0) {
            error = systemError("cannot remove " + file.string());
            ::unlink(candidate.c_str());
            return std::nullopt;
        }
        return candidate;
    }
    error = "no free name after " + name + "-" + std::to_string(kTries);
    return std::nullopt;
}

bool readWholeFile(const std::filesystem::path& file, std::string& content) {
    std::ifstream in(file, std::ios::binary);
    // `content` is left untouched when the file cannot be opened.
    if (!in) return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    // An empty file gives empty content and true.
    content = buffer.str();
    return !in.bad();
}
