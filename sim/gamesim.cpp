// The local game world as a program, for the demo: the web login and the
// game's data endpoint on one loopback server until interrupted.
#include <Poco/NumberParser.h>

#include <csignal>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "sim/game_world.h"
#include "sim/local_http_server.h"
#include "sim/room_world.h"
#include "sim/web_login_world.h"

namespace {

const char* const kUsage =
    "usage: gamesim [--settings FILE] [QQ:PASSWORD ...]\n"
    "Serves the web login and the game data endpoint on 127.0.0.1 and prints\n"
    "the kuvo.ini lines that point the program at them (also written to FILE).\n"
    "Without accounts, 10001:demo is served.\n"
    "--rooms POLICY:LOGIN:PARTY gives the ports of the room servers (policy,\n"
    "room login, parties); without it the system chooses them.\n";

// The skey the local web login hands out for an account.
std::string loginSkey(const std::string& qq) { return "@sk" + qq.substr(0, 7); }

std::string settingsText(const std::string& host) {
    const auto colon = host.find(':');
    return "[game]\ndata_host = " + host.substr(0, colon) +
           "\ndata_port = " + host.substr(colon + 1) + "\n\n[login]\ncheck_host = " + host +
           "\ncaptcha_host = " + host + "\nlogin_host = " + host + "\n";
}

// "POLICY:LOGIN:PARTY"; false when it is not three ports.
bool parseRoomPorts(const std::string& text, sim::RoomWorld::Ports& ports) {
    unsigned values[3] = {};
    std::size_t start = 0;
    for (int i = 0; i < 3; ++i) {
        const std::size_t end = i < 2 ? text.find(':', start) : text.size();
        if (end == std::string::npos ||
            !Poco::NumberParser::tryParseUnsigned(text.substr(start, end - start), values[i]) ||
            values[i] > 65535)
            return false;
        start = end + 1;
    }
    ports = {static_cast<std::uint16_t>(values[0]), static_cast<std::uint16_t>(values[1]),
             static_cast<std::uint16_t>(values[2])};
    return true;
}

std::string roomSettingsText(const sim::RoomWorld::Ports& ports) {
    return "\n[room]\nlogin_host = 127.0.0.1\nlogin_port = " + std::to_string(ports.login) +
           "\npolicy_port = " + std::to_string(ports.policy) + "\n";
}

}  // namespace

int main(int argc, char** argv) {
    std::string settingsFile;
    sim::RoomWorld::Ports roomPorts;
    std::vector<std::pair<std::string, std::string>> accounts;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto colon = arg.find(':');
        unsigned qq = 0;
        if (arg == "--settings" && i + 1 < argc)
            settingsFile = argv[++i];
        else if (arg == "--rooms" && i + 1 < argc && parseRoomPorts(argv[i + 1], roomPorts))
            ++i;
        else if (colon != std::string::npos &&
                 Poco::NumberParser::tryParseUnsigned(arg.substr(0, colon), qq))
            accounts.emplace_back(arg.substr(0, colon), arg.substr(colon + 1));
        else {
            std::cerr << kUsage;
            return 2;
        }
    }
    if (accounts.empty()) accounts.emplace_back("10001", "demo");

    // Block the stop signals before any server thread starts, then wait for one.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    sim::LocalHttpServer server;
    sim::WebLoginWorld login(server);
    sim::GameWorld game(server, systemClock());
    sim::RoomWorld rooms(systemClock());
    for (const auto& [qq, password] : accounts) {
        login.addAccount({qq, password});
        game.addAccount(Poco::NumberParser::parseUnsigned(qq), loginSkey(qq));
        rooms.addAccount(Poco::NumberParser::parseUnsigned(qq), loginSkey(qq));
    }
    server.start();
    rooms.start(roomPorts);

    const std::string settings =
        settingsText(server.hostAndPort()) + roomSettingsText(rooms.ports());
    std::cout << "gamesim serving on " << server.baseUrl() << "\n\n" << settings << std::flush;
    if (!settingsFile.empty() && !(std::ofstream(settingsFile) << settings)) {
        std::cerr << "cannot write " << settingsFile << "\n";
        return 1;
    }

    int received = 0;
    sigwait(&stopSignals, &received);
    rooms.stop();
    server.stop();
    return 0;
}
