#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sim {

struct ZipEntry {
    std::string name;  // written as given, "../x" and "/x" included; "x/": a folder
    std::string content;
    bool symbolicLink = false;  // content is then the link's target
    std::uint32_t permissions = 0644;
};

// A zip archive of stored (uncompressed) entries, made by a Unix host.
std::string makeZipArchive(const std::vector<ZipEntry>& entries);

}  // namespace sim
