/*
 * Builds a ZIP archive in memory, with every entry stored uncompressed. For each entry it appends
 * a local header, the name and the content to archive, and writes the matching central directory
 * record, with that entry's offset, into directory. After the loop the directory is appended,
 * followed by an end-of-central-directory record that points at it. Fields are little-endian, and
 * sizes and offsets are cast to 32 bits and counts to 16 bits; no ZIP64 records are written.
 */
#include "sim/zip_writer.h"

#include <Poco/Checksum.h>

#include <cstdint>

namespace sim {

namespace {

// Appends width bytes, low byte first, and drops any higher bytes: put(out, 0x1234, 2) appends
// 0x34, then 0x12.
void put(std::string& out, std::uint32_t value, int width) {
    for (int i = 0; i < width; ++i, value >>= 8) out += static_cast<char>(value & 0xFF);
}

// This is the CRC-32 that ZIP records for each entry, taken over the stored content.
std::uint32_t crc32(const std::string& data) {
    Poco::Checksum checksum(Poco::Checksum::TYPE_CRC32);
    checksum.update(data);
    return checksum.checksum();
}

}  // namespace

std::string makeZipArchive(const std::vector<ZipEntry>& entries) {
    constexpr std::uint32_t kVersion = 20;
    // An upper byte of 3 in "version made by" marks a Unix host, so readers take the external
    // attributes as Unix mode bits.
    constexpr std::uint32_t kMadeByUnix = 3u << 8 | kVersion;
    constexpr std::uint32_t kDosDate = 0x21;  // 1980-01-01
    std::string archive;
    std::string directory;
    for (const auto& entry : entries) {
        const auto offset = static_cast<std::uint32_t>(archive.size());
        const auto crc = crc32(entry.content);
        const auto size = static_cast<std::uint32_t>(entry.content.size());
        const auto nameLength = static_cast<std::uint32_t>(entry.name.size());
        // These are st_mode type bits: 0120000 for a link, 040000 for a directory and 0100000 for
        // a regular file. A link wins even when the name ends with '/'.
        const std::uint32_t type = entry.symbolicLink          ? 0120000
                                   : entry.name.ends_with('/') ? 040000
                                                               : 0100000;
        // Links always get 0777, and their permissions field is ignored.
        const std::uint32_t mode = type | (entry.symbolicLink ? 0777 : entry.permissions);

        put(archive, 0x04034b50, 4);
        put(archive, kVersion, 2);
        put(archive, 0, 2);  // flags
        put(archive, 0, 2);  // stored
        put(archive, 0, 2);  // time
        put(archive, kDosDate, 2);
        put(archive, crc, 4);
        put(archive, size, 4);
        // With no compression, the compressed and uncompressed sizes are both the content size.
        put(archive, size, 4);
        put(archive, nameLength, 2);
        put(archive, 0, 2);
        // The name and content follow the header directly, because the extra field length above is
        // 0.
        archive += entry.name + entry.content;

        put(directory, 0x02014b50, 4);
        put(directory, kMadeByUnix, 2);
        put(directory, kVersion, 2);
        // These three zeros are flags, method (stored) and time, as in the local header.
        put(directory, 0, 2);
        put(directory, 0, 2);
        put(directory, 0, 2);
        put(directory, kDosDate, 2);
        put(directory, crc, 4);
        put(directory, size, 4);
        put(directory, size, 4);
        put(directory, nameLength, 2);
        put(directory, 0, 2);  // extra
        put(directory, 0, 2);  // comment
        put(directory, 0, 2);  // disk
        put(directory, 0, 2);  // internal attributes
        // The Unix mode goes in the high 16 bits of the external attributes; a regular file with
        // 0644 stores 0100644 << 16.
        put(directory, mode << 16, 4);
        // This is the offset of the entry's local header, taken before the header was written.
        put(directory, offset, 4);
        directory += entry.name;
    }
    // The directory starts right after the last local entry.
    const auto directoryOffset = static_cast<std::uint32_t>(archive.size());
    archive += directory;
    put(archive, 0x06054b50, 4);
    // Both disk numbers are zero, and the two entry counts that follow (this disk and total) are
    // equal.
    put(archive, 0, 2);
    put(archive, 0, 2);
    put(archive, static_cast<std::uint32_t>(entries.size()), 2);
    put(archive, static_cast<std::uint32_t>(entries.size()), 2);
    put(archive, static_cast<std::uint32_t>(directory.size()), 4);
    put(archive, directoryOffset, 4);
    // This is the archive comment length, which is zero.
    put(archive, 0, 2);
    return archive;
}

}  // namespace sim
