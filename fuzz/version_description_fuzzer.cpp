// The update description (version.js) read from arbitrary bytes.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "services/version_info.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    VersionInfo record;
    record.version = 7;
    record.updateUrl = "http://127.0.0.1/kept.zip";
    const VersionInfo before = record;
    // A description that does not convert must leave the record as it was.
    if (!ParseVersionDescription(std::string(reinterpret_cast<const char*>(data), size), record) &&
        !(record == before))
        std::abort();
    return 0;
}
