#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "transport/connection_timeouts.h"

class MessageBoxSeam;
class ProcessEnder;
class StopSignal;

struct UpdateDownloadJob {
    std::string updateUrl;
    std::uint64_t updateSize = 0;  // as the description gave it; 0 = unknown
    std::string publicKeyHex;      // the installation's update key
    std::filesystem::path workDir = ".";
    ConnectionTimeouts timeouts;
};

enum class UpdateOutcome { Installed, Stopped, DownloadFailed, TooLarge, BadSignature, BadArchive };

// The largest archive, and the most it may unpack to, whatever the
// description claims.
constexpr std::uint64_t kUpdateArchiveCeiling = 256ull * 1024 * 1024;
constexpr std::uint64_t kUpdateUnpackedCeiling = 1024ull * 1024 * 1024;

// Fetches the archive and its detached signature (the archive's address +
// ".sig"), and only when the signature holds unpacks it into the working
// directory (UnpackUpdateArchive).
UpdateOutcome InstallUpdate(const UpdateDownloadJob& job, const StopSignal& stop,
                            std::vector<std::string>* refusedEntries = nullptr);

// Unpacks an archive whose signature has been checked: first into a
// temporary folder in `destination`, then file by file into place. Entries
// that would land outside `destination` (absolute paths, "..", links) are not
// written and are listed in `refusedEntries`.
UpdateOutcome UnpackUpdateArchive(const std::string& archive,
                                  const std::filesystem::path& destination, const StopSignal& stop,
                                  std::vector<std::string>* refusedEntries = nullptr);

// The work of the download thread: installs the update, tells the user to
// start the new version and ends the process. 0 when installed, -1 otherwise
// (the program then keeps running and nothing is shown).
int UpdateDownloadThreadProc(const UpdateDownloadJob& job, const StopSignal& stop,
                             MessageBoxSeam& messages, ProcessEnder& ender);
