#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sim/game_world.h"
#include "sim/local_http_server.h"
#include "sim/room_world.h"

namespace sim {

// How the local web login treats an account.
enum class LoginKind {
    Plain,         // logs in without a captcha
    Captcha,       // is asked for the code its captcha picture shows
    SecurityCard,  // protected by a security card
    Refused,       // refused with the platform's message
};

// An account as given on the command line: QQ:PASSWORD, optionally followed
// by :captcha, :card or :refused.
struct GamesimAccount {
    std::string qq;
    std::string password;
    LoginKind kind = LoginKind::Plain;

    bool operator==(const GamesimAccount&) const = default;
};

// The command line of the gamesim program.
struct GamesimOptions {
    std::string settingsFile;
    std::vector<GamesimAccount> accounts;
    FaultMode serverFault = FaultMode::None;
    GameWorld::Fault worldFault = GameWorld::Fault::None;
    // Ports of the room servers; 0 lets the system choose.
    RoomPorts roomPorts;
};

// The accounts served when none are given: 10001 logs in at once, 10002 is
// asked for a captcha code, 10003 is refused; the password of each is "demo".
std::vector<GamesimAccount> DemoAccounts();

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
// The keys that point it at local room servers.
std::vector<SettingsEntry> RoomWorldSettings(const RoomPorts& rooms);

// The text of an ini file with the given keys set: a key already there gets
// the new value in its place, a missing one is added to its section (or to a
// new section at the end); every other line stays as it was. Sections and
// keys match without regard to case, as the program reads them.
std::string MergeSettings(std::string_view existing, const std::vector<SettingsEntry>& entries);

}  // namespace sim
