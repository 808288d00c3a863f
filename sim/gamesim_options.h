#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sim/game_world.h"
#include "sim/local_http_server.h"

namespace sim {

// The command line of the gamesim program.
struct GamesimOptions {
    std::string settingsFile;
    // QQ number and password of each account, as given.
    std::vector<std::pair<std::string, std::string>> accounts;
    FaultMode serverFault = FaultMode::None;
    GameWorld::Fault worldFault = GameWorld::Fault::None;
};

// The names --fault takes.
std::vector<std::string> FaultNames();

// Nothing when an argument is not understood.
std::optional<GamesimOptions> ParseGamesimArguments(const std::vector<std::string>& args);

struct SettingsEntry {
    std::string section;
    std::string key;
    std::string value;
};

// The keys of kuvo.ini that point the program at a local world serving on
// hostAndPort ("127.0.0.1:<port>").
std::vector<SettingsEntry> LocalWorldSettings(const std::string& hostAndPort);

// The text of an ini file with the given keys set: a key already there gets
// the new value in its place, a missing one is added to its section (or to a
// new section at the end); every other line stays as it was. Sections and
// keys match without regard to case, as the program reads them.
std::string MergeSettings(std::string_view existing, const std::vector<SettingsEntry>& entries);

}  // namespace sim
