#include "services/update_download.h"

#include <Poco/Exception.h>
#include <Poco/Zip/ZipArchive.h>
#include <Poco/Zip/ZipStream.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <optional>
#include <sstream>
#include <string_view>

#include "http/http_client.h"
#include "platform/seams.h"
#include "platform/signature.h"
#include "platform/stop_signal.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kReadStep = 8192;
constexpr std::uint64_t kSignatureCeiling = 1024;

// A plain GET (no header but Host) through the program's client, under its
// exchange deadline and framing checks; the body is refused past `limit`. A
// stop of `stop` ends it within a fraction of a second, whichever thread it
// runs on.
UpdateOutcome fetch(const std::string& url, std::uint64_t limit, const ConnectionTimeouts& timeouts,
                    const StopSignal& stop, std::string& body) {
    const StopSignal::Scope answersTo(stop);
    HttpClient client(timeouts);
    body = client.PlainGet(url, static_cast<std::size_t>(limit));
    if (client.stopped()) return UpdateOutcome::Stopped;
    return client.lastError().empty() ? UpdateOutcome::Installed : UpdateOutcome::DownloadFailed;
}

bool isPlainRelativePath(const std::string& name) {
    if (name.empty() || name.front() == '/' || name.find('\\') != std::string::npos) return false;
    for (const auto& part : fs::path(name)) {
        if (part == "..") return false;
    }
    return true;
}

std::uint64_t littleEndian(const std::string& bytes, std::size_t at, int width) {
    std::uint64_t value = 0;
    for (int i = width - 1; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return value;
}

// The Unix mode bits of the entries made on a Unix host, by name. The zip
// reader keeps those attributes to itself, so read them here.
std::map<std::string, std::uint32_t> unixModes(const std::string& archive) {
    constexpr std::size_t kEndRecordSize = 22;
    constexpr std::size_t kEntrySize = 46;
    constexpr std::uint32_t kHostUnix = 3;
    std::map<std::string, std::uint32_t> modes;
    if (archive.size() < kEndRecordSize) return modes;
    const std::size_t end = archive.rfind("PK\x05\x06");
    if (end == std::string::npos || end + kEndRecordSize > archive.size()) return modes;
    const std::uint32_t count = littleEndian(archive, end + 10, 2);
    std::size_t at = littleEndian(archive, end + 16, 4);
    for (std::uint32_t i = 0; i < count && at + kEntrySize <= archive.size(); ++i) {
        if (archive.compare(at, 4, "PK\x01\x02") != 0) break;
        const std::uint32_t host = littleEndian(archive, at + 4, 2) >> 8;
        const std::size_t nameLength = littleEndian(archive, at + 28, 2);
        const std::size_t extraLength = littleEndian(archive, at + 30, 2);
        const std::size_t commentLength = littleEndian(archive, at + 32, 2);
        const std::uint32_t mode = littleEndian(archive, at + 38, 4) >> 16;
        if (at + kEntrySize + nameLength > archive.size()) break;
        if (host == kHostUnix) modes[archive.substr(at + kEntrySize, nameLength)] = mode;
        at += kEntrySize + nameLength + extraLength + commentLength;
    }
    return modes;
}

bool isSymbolicLink(std::uint32_t mode) {
    constexpr std::uint32_t kTypeMask = 0170000;
    constexpr std::uint32_t kLink = 0120000;
    return (mode & kTypeMask) == kLink;
}

// The zip reader allocates and copies whatever size a zip64 end record
// states before reading it, so a record that states more than the archive
// still holds is refused up front. Every occurrence counts, as the reader may
// meet a record anywhere its walk over the entries lands.
bool claimsMoreThanItHolds(const std::string& archive) {
    constexpr std::string_view kZip64EndRecord("PK\x06\x06", 4);
    constexpr std::size_t kSizeWidth = 8;
    for (std::size_t at = archive.find(kZip64EndRecord); at != std::string::npos;
         at = archive.find(kZip64EndRecord, at + 1)) {
        // A truncated size reads as zero-padded, as the reader reads it.
        std::string size = archive.substr(at + kZip64EndRecord.size(), kSizeWidth);
        const std::size_t sizeEnd = at + kZip64EndRecord.size() + size.size();
        size.resize(kSizeWidth, '\0');
        if (littleEndian(size, 0, kSizeWidth) > archive.size() - sizeEnd) return true;
    }
    return false;
}

// True when `target`, with every link on its way resolved, stays in `root`.
bool staysInside(const fs::path& root, const fs::path& target) {
    std::error_code error;
    const fs::path resolved = fs::weakly_canonical(target, error);
    if (error) return false;
    const auto [rootEnd, unused] =
        std::mismatch(root.begin(), root.end(), resolved.begin(), resolved.end());
    return rootEnd == root.end();
}

class StagingFolder {
  public:
    explicit StagingFolder(const fs::path& root) {
        std::string pattern = (root / ".update-XXXXXX").string();
        if (::mkdtemp(pattern.data())) path_ = pattern;
    }
    ~StagingFolder() {
        std::error_code ignored;
        if (!path_.empty() && !kept_) fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }
    // Leaves the folder behind: it holds files the user still needs.
    void keep() { kept_ = true; }

  private:
    fs::path path_;
    bool kept_ = false;
};

// Writes an unpacked file, created with the permissions the archive gives it
// (the umask still applies).
class UnpackedFile {
  public:
    UnpackedFile(const fs::path& file, mode_t permissions)
        : fd_(::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, permissions)) {}
    ~UnpackedFile() { close(); }
    UnpackedFile(const UnpackedFile&) = delete;
    UnpackedFile& operator=(const UnpackedFile&) = delete;

    bool write(const char* data, std::size_t size) {
        while (ok_ && size > 0) {
            const ssize_t written = ::write(fd_, data, size);
            if (written < 0 && errno == EINTR) continue;
            ok_ = written > 0;
            if (ok_) {
                data += written;
                size -= static_cast<std::size_t>(written);
            }
        }
        return ok_;
    }
    bool close() {
        if (fd_ >= 0) ok_ = ::close(fd_) == 0 && ok_;
        fd_ = -1;
        return ok_;
    }

  private:
    int fd_;
    bool ok_ = fd_ >= 0;
};

struct StagedEntry {
    std::string name;
    bool folder;
};

// Puts staged entries into the working directory and remembers every step,
// so that a failure part way can take them all back.
class Placement {
  public:
    Placement(const fs::path& root, const fs::path& staged, const fs::path& replaced)
        : root_(root), staged_(staged), replaced_(replaced) {}

    // The name of a folder entry ends with "/".
    bool placeFolder(const std::string& name) { return ensureFolder((root_ / name).parent_path()); }

    // A file it replaces is moved aside first; a folder is never replaced.
    bool placeFile(const std::string& name) {
        const fs::path target = root_ / name;
        if (!ensureFolder(target.parent_path())) return false;
        std::error_code error;
        const fs::file_status existing = fs::symlink_status(target, error);
        fs::path previous;
        if (fs::exists(existing)) {
            if (fs::is_directory(existing)) return false;
            previous = replaced_ / name;
            fs::create_directories(previous.parent_path(), error);
            fs::rename(target, previous, error);
            if (error) return false;
        }
        steps_.push_back({target, previous});
        fs::rename(staged_ / name, target, error);
        return !error;
    }

    // Undoes every step, newest first; false when one could not be undone.
    bool undo() {
        bool complete = true;
        for (auto step = steps_.rbegin(); step != steps_.rend(); ++step) {
            std::error_code error;
            if (!step->previous.empty())
                fs::rename(step->previous, step->target, error);
            else
                fs::remove(step->target, error);
            complete = complete && !error;
        }
        steps_.clear();
        return complete;
    }

  private:
    // A file or folder put in place; `previous` is where the file it
    // replaced waits, empty when it replaced nothing.
    struct Step {
        fs::path target;
        fs::path previous;
    };

    // Creates the missing folders of `folder` from the top down.
    bool ensureFolder(const fs::path& folder) {
        std::vector<fs::path> missing;
        for (fs::path at = folder; at != root_ && at.has_relative_path(); at = at.parent_path()) {
            std::error_code error;
            const fs::file_status status = fs::status(at, error);
            if (fs::is_directory(status)) break;
            if (fs::exists(status)) return false;
            missing.push_back(at);
        }
        for (auto at = missing.rbegin(); at != missing.rend(); ++at) {
            std::error_code error;
            if (!fs::create_directory(*at, error)) return false;
            steps_.push_back({*at, {}});
        }
        return true;
    }

    fs::path root_;
    fs::path staged_;
    fs::path replaced_;
    std::vector<Step> steps_;
};

// Entries that would land outside `root`: absolute paths, "..", links in the
// archive or on the way in the working directory.
std::vector<std::string> refusedEntries(const Poco::Zip::ZipArchive& zip,
                                        const std::map<std::string, std::uint32_t>& modes,
                                        const fs::path& root) {
    std::vector<std::string> refused;
    for (auto header = zip.headerBegin(); header != zip.headerEnd(); ++header) {
        const std::string& name = header->first;
        const auto mode = modes.find(name);
        if (!isPlainRelativePath(name) || (mode != modes.end() && isSymbolicLink(mode->second)) ||
            !staysInside(root, root / name))
            refused.push_back(name);
    }
    return refused;
}

UpdateOutcome unpack(const std::string& archive, const fs::path& root, const StopSignal& stop,
                     std::vector<std::string>& refused) {
    if (claimsMoreThanItHolds(archive)) return UpdateOutcome::BadArchive;
    std::vector<StagedEntry> entries;
    std::optional<StagingFolder> staging;
    try {
        std::istringstream in(archive);
        const Poco::Zip::ZipArchive zip(in);
        const std::map<std::string, std::uint32_t> modes = unixModes(archive);
        // One entry refused is the whole archive refused, before anything
        // is written: an update with a file missing is no update.
        refused = refusedEntries(zip, modes, root);
        if (!refused.empty()) return UpdateOutcome::Refused;

        staging.emplace(root);
        if (staging->path().empty()) return UpdateOutcome::BadArchive;
        std::uint64_t unpacked = 0;
        for (auto header = zip.headerBegin(); header != zip.headerEnd(); ++header) {
            const std::string& name = header->first;
            if (header->second.isDirectory()) {
                entries.push_back({name, true});
                continue;
            }
            if (stop.requested()) return UpdateOutcome::Stopped;
            const fs::path file = staging->path() / "new" / name;
            fs::create_directories(file.parent_path());
            // Set-id bits are dropped; an entry without permission bits (no
            // Unix host, or none recorded) becomes a plain file.
            constexpr mode_t kPermissionBits = 0777;
            constexpr mode_t kPlainFile = 0666;
            const auto mode = modes.find(name);
            UnpackedFile out(file, mode != modes.end() && (mode->second & kPermissionBits) != 0
                                       ? static_cast<mode_t>(mode->second & kPermissionBits)
                                       : kPlainFile);
            Poco::Zip::ZipInputStream entry(in, header->second, true);
            char buffer[kReadStep];
            while (entry) {
                entry.read(buffer, sizeof buffer);
                unpacked += static_cast<std::uint64_t>(entry.gcount());
                if (unpacked > kUpdateUnpackedCeiling) return UpdateOutcome::BadArchive;
                if (!out.write(buffer, static_cast<std::size_t>(entry.gcount())))
                    return UpdateOutcome::BadArchive;
            }
            if (!out.close()) return UpdateOutcome::BadArchive;
            entries.push_back({name, false});
        }
    } catch (const Poco::Exception&) {
        return UpdateOutcome::BadArchive;
    } catch (const std::exception&) {
        return UpdateOutcome::BadArchive;
    }

    if (entries.empty()) return UpdateOutcome::BadArchive;

    // Only a complete, checked archive reaches the working directory, and it
    // does so whole or not at all.
    Placement placement(root, staging->path() / "new", staging->path() / "old");
    for (const auto& entry : entries) {
        if (entry.folder ? placement.placeFolder(entry.name) : placement.placeFile(entry.name))
            continue;
        if (placement.undo()) return UpdateOutcome::NotInstalled;
        staging->keep();
        return UpdateOutcome::PartlyInstalled;
    }
    return UpdateOutcome::Installed;
}

}  // namespace

UpdateOutcome InstallUpdate(const UpdateDownloadJob& job, const StopSignal& stop,
                            std::vector<std::string>* refusedEntries) {
    std::string archive;
    if (auto outcome = fetch(job.updateUrl, job.archiveCeiling, job.timeouts, stop, archive);
        outcome != UpdateOutcome::Installed)
        return outcome;
    std::string signature;
    if (auto outcome =
            fetch(job.updateUrl + ".sig", kSignatureCeiling, job.timeouts, stop, signature);
        outcome != UpdateOutcome::Installed)
        return outcome == UpdateOutcome::Stopped ? outcome : UpdateOutcome::BadSignature;
    if (!verifySignature(job.publicKeyHex, archive, signature)) return UpdateOutcome::BadSignature;
    return UnpackUpdateArchive(archive, job.workDir, stop, refusedEntries);
}

UpdateOutcome UnpackUpdateArchive(const std::string& archive, const fs::path& destination,
                                  const StopSignal& stop,
                                  std::vector<std::string>* refusedEntries) {
    // The checks compare against the resolved folder, links included.
    std::error_code error;
    const fs::path root = fs::canonical(destination, error);
    if (error) return UpdateOutcome::BadArchive;
    std::vector<std::string> refused;
    const UpdateOutcome outcome = unpack(archive, root, stop, refused);
    if (refusedEntries) *refusedEntries = std::move(refused);
    return outcome;
}

int UpdateDownloadThreadProc(const UpdateDownloadJob& job, const StopSignal& stop,
                             MessageBoxSeam& messages, ProcessEnder& ender) {
    switch (InstallUpdate(job, stop)) {
        case UpdateOutcome::Installed:
            break;
        case UpdateOutcome::Stopped:
            // The user asked for the stop.
            return -1;
        case UpdateOutcome::DownloadFailed:
        case UpdateOutcome::BadSignature:
        case UpdateOutcome::BadArchive:
        case UpdateOutcome::Refused:
        case UpdateOutcome::NotInstalled:
            messages.show("更新失败！", "更新失败！程序文件没有改变，请登陆官网手动下载最新版本！",
                          MessageBoxButtons::Ok);
            return -1;
        case UpdateOutcome::PartlyInstalled:
            messages.show("更新失败！",
                          "更新失败！部分程序文件未能恢复，请登陆官网手动下载最新版本！",
                          MessageBoxButtons::Ok);
            return -1;
    }
    messages.show("更新成功！", "更新成功！请重新打开新版本的\"LumidorWendrel\"！",
                  MessageBoxButtons::Ok);
    ender.endProcess(0);
    return 0;
}
