// The unpacking of an update archive from arbitrary bytes, as if its
// signature held. Stops when anything is written outside the destination.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "platform/stop_signal.h"
#include "services/update_download.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Everything in `folder` but the destination's content.
std::set<fs::path> Outside(const fs::path& folder, const fs::path& destination) {
    std::set<fs::path> entries;
    for (auto it = fs::recursive_directory_iterator(folder); it != fs::end(it); ++it) {
        entries.insert(it->path());
        if (it->path() == destination) it.disable_recursion_pending();
    }
    return entries;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Nested so that entries climbing out with "..", up to four levels, land
    // in the sandbox and are seen.
    static const TempDir sandbox;
    const fs::path destination = sandbox / "a/b/c/destination";
    fs::create_directories(destination);
    const std::set<fs::path> before = Outside(sandbox.path(), destination);

    const StopSignal stop;
    UnpackUpdateArchive(std::string(reinterpret_cast<const char*>(data), size), destination, stop);

    if (Outside(sandbox.path(), destination) != before) std::abort();
    fs::remove_all(destination);
    return 0;
}
