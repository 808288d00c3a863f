// config.xml loaded from arbitrary bytes, saved, and loaded again. The file
// and the data protection key live in a temporary folder of the target's own.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <type_traits>
#include <variant>

#include "services/game_config.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Every record as loaded, as one text to compare two loads by.
std::string Describe(CGameConfig& config) {
    std::string text = config.GetDefault()->id + '\n' + config.GetDefault()->pwd + '\n';
    for (const auto& entry : config.GetUsers()) {
        const UserConfig& record = *entry.second;
        for (const auto& attribute : userAttributes()) {
            std::visit(
                [&](auto member) {
                    if constexpr (std::is_same_v<decltype(member), std::string UserConfig::*>)
                        text += record.*member;
                    else
                        text += std::to_string(record.*member);
                },
                attribute.field);
            text += '\n';
        }
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The key made on the first save is kept for the whole run.
    static const TempDir sandbox;
    const fs::path work = sandbox / "work";
    fs::create_directories(work);
    const fs::path file = work / "config.xml";
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

    const fs::path userFolder = sandbox / "user";
    CGameConfig loaded(file, userFolder);
    loaded.Load();
    if (!loaded.Save()) {
        // Refusing to write a file beyond the size ceiling is no fault.
        if (loaded.LastProblem().find("会超过") == std::string::npos) std::abort();
        fs::remove_all(work);
        return 0;
    }
    const std::string records = Describe(loaded);

    // What was saved must load into the same records without being set
    // aside (a stored password that does not open is only reported), and
    // saving those again must change nothing.
    for (int round = 0; round < 2; ++round) {
        CGameConfig reloaded(file, userFolder);
        reloaded.Load();
        if (!fs::exists(file) || Describe(reloaded) != records || !reloaded.Save()) std::abort();
    }

    fs::remove_all(work);
    return 0;
}
