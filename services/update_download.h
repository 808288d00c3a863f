#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "http/connection_timeouts.h"

class MessageBoxSeam;
class ProcessEnder;
class StopSignal;

// The largest archive, and the most it may unpack to. The size that the
// description states is not signed, so it is only shown, never a limit.
constexpr std::uint64_t kUpdateArchiveCeiling = 256ull * 1024 * 1024;
constexpr std::uint64_t kUpdateUnpackedCeiling = 1024ull * 1024 * 1024;

struct UpdateDownloadJob {
    std::string updateUrl;
    std::string publicKeyHex;  // the installation's update key
    std::filesystem::path workDir = ".";
    ConnectionTimeouts timeouts;
    std::uint64_t archiveCeiling = kUpdateArchiveCeiling;
};

enum class UpdateOutcome {
    Installed,
    Stopped,
    DownloadFailed,
    BadSignature,
    BadArchive,
    // An entry would land outside the working directory (an absolute path,
    // "..", a link); nothing was changed.
    Refused,
    // A file could not be put in place; every file already replaced was put back.
    NotInstalled,
    // As NotInstalled, but some replaced files could not be put back; they
    // stay in the ".update-*" folder in the working directory.
    PartlyInstalled,
};

// Fetches the archive and its detached signature (the archive's address +
// ".sig"), and only when the signature holds unpacks it into the working
// directory (UnpackUpdateArchive).
UpdateOutcome InstallUpdate(const UpdateDownloadJob& job, const StopSignal& stop,
                            std::vector<std::string>* refusedEntries = nullptr);

// Unpacks an archive whose signature has been checked: first into a
// temporary folder in `destination`, then file by file into place, with the
// permissions the archive gives them (less the umask) and its empty folders.
// When one cannot be put in place, those already placed are taken back: the
// folder is updated whole or not at all. Entries that would land outside
// `destination` (absolute paths, "..", links) refuse the whole archive
// before anything is written; they are listed in `refusedEntries`.
UpdateOutcome UnpackUpdateArchive(const std::string& archive,
                                  const std::filesystem::path& destination, const StopSignal& stop,
                                  std::vector<std::string>* refusedEntries = nullptr);

// The work of the download thread: installs the update, tells the user to
// start the new version and ends the process. 0 when installed, -1 otherwise:
// the program then keeps running, and the user is told that the update
// failed and whether the program's files are unchanged (a stop tells
// nothing).
int UpdateDownloadThreadProc(const UpdateDownloadJob& job, const StopSignal& stop,
                             MessageBoxSeam& messages, ProcessEnder& ender);
