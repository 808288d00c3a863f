/*
 * Downloads an update archive and its detached signature over plain HTTP, verifies the signature,
 * then unpacks the archive into the working directory. Unpacking refuses an archive whose zip64
 * records claim more bytes than it holds. It extracts every acceptable entry into a temporary
 * folder under the resolved destination, then moves each staged file into place only if it stays
 * inside that root. Names of rejected entries are collected for callers that ask for them. Each
 * stage returns early on a stop request, and the thread procedure ends the process after a
 * successful install.
 */
#include "app/update_download.h"

#include <Poco/Exception.h>
#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/URI.h>
#include <Poco/Zip/ZipArchive.h>
#include <Poco/Zip/ZipStream.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <string_view>

#include "platform/seams.h"
#include "platform/signature.h"
#include "platform/stop_signal.h"

namespace fs = std::filesystem;

namespace {

// Chunk size for both downloads and entry extraction.
constexpr std::size_t kReadStep = 8192;
// A signature body larger than this many bytes counts as a failed download.
constexpr std::uint64_t kSignatureCeiling = 1024;

// A plain GET, read whole unless it passes `limit` or a stop is requested.
UpdateOutcome fetch(const std::string& url, std::uint64_t limit, const ConnectionTimeouts& timeouts,
                    const StopSignal& stop, std::string& body) {
    try {
        const Poco::URI uri(url);
        // Only host and port come from the URI; HTTPClientSession speaks plain HTTP whatever the
        // scheme.
        Poco::Net::HTTPClientSession session(uri.getHost(), uri.getPort());
        applyTimeouts(session, timeouts);
        // An empty path becomes "/", since a request target cannot be empty.
        const std::string target = uri.getPathAndQuery().empty() ? "/" : uri.getPathAndQuery();
        Poco::Net::HTTPRequest request(Poco::Net::HTTPRequest::HTTP_GET, target,
                                       Poco::Net::HTTPMessage::HTTP_1_1);
        session.sendRequest(request);
        Poco::Net::HTTPResponse response;
        std::istream& in = session.receiveResponse(response);
        if (response.getStatus() != Poco::Net::HTTPResponse::HTTP_OK)
            return UpdateOutcome::DownloadFailed;
        // A stated length over the limit fails before any reading; bodies without a stated length
        // are bounded in the loop below.
        if (response.hasContentLength() &&
            static_cast<std::uint64_t>(response.getContentLength64()) > limit)
            return UpdateOutcome::TooLarge;
        char buffer[kReadStep];
        // Stops are honoured between chunks; the final short read hits end of file and ends the
        // loop.
        while (in) {
            if (stop.requested()) return UpdateOutcome::Stopped;
            in.read(buffer, sizeof buffer);
            // Checked before appending, so body never exceeds limit. For example, with a limit of
            // 10000, 8192 bytes held and 8192 more read, the result is TooLarge.
            if (body.size() + static_cast<std::uint64_t>(in.gcount()) > limit)
                return UpdateOutcome::TooLarge;
            body.append(buffer, static_cast<std::size_t>(in.gcount()));
        }
        // End of file sets only eofbit and failbit, so a complete body returns Installed, which
        // means success for a fetch.
        return in.bad() ? UpdateOutcome::DownloadFailed : UpdateOutcome::Installed;
    } catch (const Poco::Exception&) {
        return UpdateOutcome::DownloadFailed;
    }
}

bool isPlainRelativePath(const std::string& name) {
    // An empty name, a leading slash or any backslash is refused.
    if (name.empty() || name.front() == '/' || name.find('\\') != std::string::npos) return false;
    // Every path component is examined, so ".." anywhere is refused, as in "a/../b".
    for (const auto& part : fs::path(name)) {
        if (part == "..") return false;
    }
    return true;
}

// Reads width bytes from at, least significant first; for example, the bytes 0x34 0x12 with width
// 2 give 0x1234. The caller keeps at + width within the data.
std::uint64_t littleEndian(const std::string& bytes, std::size_t at, int width) {
    std::uint64_t value = 0;
    for (int i = width - 1; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return value;
}

// Names of the entries that the central directory marks as Unix links.
// The zip reader keeps those attributes to itself, so read them here.
std::set<std::string> symbolicLinkEntries(const std::string& archive) {
    constexpr std::size_t kEndRecordSize = 22;
    constexpr std::size_t kEntrySize = 46;
    constexpr std::uint32_t kHostUnix = 3;
    constexpr std::uint32_t kTypeMask = 0170000;
    constexpr std::uint32_t kLink = 0120000;
    std::set<std::string> links;
    if (archive.size() < kEndRecordSize) return links;
    // rfind takes the last end-record signature in the archive.
    const std::size_t end = archive.rfind("PK\x05\x06");
    if (end == std::string::npos || end + kEndRecordSize > archive.size()) return links;
    // Per the zip standard, offsets 10 and 16 in the end record hold the total entry count and the
    // central directory's offset.
    const std::uint32_t count = littleEndian(archive, end + 10, 2);
    std::size_t at = littleEndian(archive, end + 16, 4);
    // The walk stops at the stated count or when a fixed-size header would run past the data.
    for (std::uint32_t i = 0; i < count && at + kEntrySize <= archive.size(); ++i) {
        if (archive.compare(at, 4, "PK\x01\x02") != 0) break;
        // The high byte of the version-made-by field names the host system; 3 means Unix.
        const std::uint32_t host = littleEndian(archive, at + 4, 2) >> 8;
        const std::size_t nameLength = littleEndian(archive, at + 28, 2);
        const std::size_t extraLength = littleEndian(archive, at + 30, 2);
        const std::size_t commentLength = littleEndian(archive, at + 32, 2);
        // For Unix hosts the upper 16 bits of the external attributes hold the file mode; the mask
        // keeps its type bits.
        const std::uint32_t mode = littleEndian(archive, at + 38, 4) >> 16;
        // A name running past the end ends the walk.
        if (at + kEntrySize + nameLength > archive.size()) break;
        if (host == kHostUnix && (mode & kTypeMask) == kLink)
            links.insert(archive.substr(at + kEntrySize, nameLength));
        // Skips the variable-length name, extra field and comment to reach the next header.
        at += kEntrySize + nameLength + extraLength + commentLength;
    }
    return links;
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
        // Compares the stated size with the bytes after the size field; for example, a stated
        // 1,000,000 in a 500-byte archive is refused.
        if (littleEndian(size, 0, kSizeWidth) > archive.size() - sizeEnd) return true;
    }
    return false;
}

// True when `target`, with every link on its way resolved, stays in `root`.
bool staysInside(const fs::path& root, const fs::path& target) {
    std::error_code error;
    // Resolves links in the part of the path that exists, including links created by earlier
    // moves.
    const fs::path resolved = fs::weakly_canonical(target, error);
    if (error) return false;
    // root must be a prefix component by component, so "/a/bc" does not count as inside "/a/b".
    const auto [rootEnd, unused] =
        std::mismatch(root.begin(), root.end(), resolved.begin(), resolved.end());
    return rootEnd == root.end();
}

class StagingFolder {
  public:
    // mkdtemp replaces the X's and creates a uniquely named folder; on failure path_ stays empty,
    // which unpack treats as a bad archive.
    explicit StagingFolder(const fs::path& root) {
        std::string pattern = (root / ".update-XXXXXX").string();
        if (::mkdtemp(pattern.data())) path_ = pattern;
    }
    ~StagingFolder() {
        std::error_code ignored;
        // Removes whatever remains in staging, including files left behind by an early return.
        if (!path_.empty()) fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

UpdateOutcome unpack(const std::string& archive, const fs::path& root, const StopSignal& stop,
                     std::vector<std::string>& refused) {
    // Checked before ZipArchive reads any record.
    if (claimsMoreThanItHolds(archive)) return UpdateOutcome::BadArchive;
    StagingFolder staging(root);
    if (staging.path().empty()) return UpdateOutcome::BadArchive;

    std::vector<std::string> staged;
    try {
        std::istringstream in(archive);
        // ZipArchive reads the central directory from the stream, and the same stream then feeds
        // each entry.
        const Poco::Zip::ZipArchive zip(in);
        const std::set<std::string> links = symbolicLinkEntries(archive);
        std::uint64_t unpacked = 0;
        for (auto header = zip.headerBegin(); header != zip.headerEnd(); ++header) {
            const std::string& name = header->first;
            // Refused names are skipped without failing the archive.
            if (!isPlainRelativePath(name) || links.contains(name)) {
                refused.push_back(name);
                continue;
            }
            // Directories need no entry of their own; create_directories makes them for the files
            // inside.
            if (header->second.isDirectory()) continue;
            if (stop.requested()) return UpdateOutcome::Stopped;
            const fs::path file = staging.path() / name;
            fs::create_directories(file.parent_path());
            Poco::Zip::ZipInputStream entry(in, header->second, true);
            std::ofstream out(file, std::ios::binary);
            char buffer[kReadStep];
            while (entry) {
                entry.read(buffer, sizeof buffer);
                unpacked += static_cast<std::uint64_t>(entry.gcount());
                // The ceiling covers all entries together, so many small entries cannot add up
                // past it.
                if (unpacked > kUpdateUnpackedCeiling) return UpdateOutcome::BadArchive;
                out.write(buffer, entry.gcount());
            }
            // A failed write, such as a full disk, fails the update while nothing has been moved
            // into place.
            if (!out) return UpdateOutcome::BadArchive;
            staged.push_back(name);
        }
    } catch (const Poco::Exception&) {
        return UpdateOutcome::BadArchive;
    } catch (const std::exception&) {
        return UpdateOutcome::BadArchive;
    }

    // An archive with nothing to install counts as bad.
    if (staged.empty()) return UpdateOutcome::BadArchive;

    // Only a complete, checked archive reaches the working directory.
    for (const auto& name : staged) {
        const fs::path target = root / name;
        // Checked again when moving, as a link in the destination could redirect a name that
        // passed the earlier checks.
        if (!staysInside(root, target)) {
            refused.push_back(name);
            continue;
        }
        std::error_code error;
        fs::create_directories(target.parent_path(), error);
        // staging lives under root, so this rename stays on the same filesystem; an error stops
        // further moves.
        fs::rename(staging.path() / name, target, error);
        if (error) return UpdateOutcome::BadArchive;
    }
    return UpdateOutcome::Installed;
}

}  // namespace

UpdateOutcome InstallUpdate(const UpdateDownloadJob& job, const StopSignal& stop,
                            std::vector<std::string>* refusedEntries) {
    // A stated size of zero means unknown. Otherwise the smaller of size and ceiling applies; for
    // example, a stated 5 MB below the ceiling caps the download at 5 MB.
    const std::uint64_t limit = job.updateSize > 0 ? std::min(job.updateSize, kUpdateArchiveCeiling)
                                                   : kUpdateArchiveCeiling;
    std::string archive;
    if (auto outcome = fetch(job.updateUrl, limit, job.timeouts, stop, archive);
        outcome != UpdateOutcome::Installed)
        return outcome;
    std::string signature;
    if (auto outcome =
            fetch(job.updateUrl + ".sig", kSignatureCeiling, job.timeouts, stop, signature);
        outcome != UpdateOutcome::Installed)
        return outcome == UpdateOutcome::Stopped ? outcome : UpdateOutcome::BadSignature;
    // Nothing is unpacked unless the signature verifies against the job's public key.
    if (!verifySignature(job.publicKeyHex, archive, signature)) return UpdateOutcome::BadSignature;
    return UnpackUpdateArchive(archive, job.workDir, stop, refusedEntries);
}

UpdateOutcome UnpackUpdateArchive(const std::string& archive, const fs::path& destination,
                                  const StopSignal& stop,
                                  std::vector<std::string>* refusedEntries) {
    // The checks compare against the resolved folder, links included.
    std::error_code error;
    // canonical requires the folder to exist, so a missing destination fails here.
    const fs::path root = fs::canonical(destination, error);
    if (error) return UpdateOutcome::BadArchive;
    std::vector<std::string> refused;
    const UpdateOutcome outcome = unpack(archive, root, stop, refused);
    // The caller's list is replaced rather than appended to, and it is filled even when unpacking
    // failed.
    if (refusedEntries) *refusedEntries = std::move(refused);
    return outcome;
}

int UpdateDownloadThreadProc(const UpdateDownloadJob& job, const StopSignal& stop,
                             MessageBoxSeam& messages, ProcessEnder& ender) {
    // Any outcome other than Installed ends with -1 and no message.
    if (InstallUpdate(job, stop) != UpdateOutcome::Installed) return -1;
    messages.show("更新成功！", "更新成功！请重新打开新版本的\"LumidorWendrel\"！",
                  MessageBoxButtons::Ok);
    // Ends the process after the message box returns, so the user starts the new version.
    ender.endProcess(0);
    return 0;
}
