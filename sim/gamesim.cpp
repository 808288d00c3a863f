// The local game world as a program, for the demo: the web login and the
// game's data endpoint on one loopback server until interrupted.
#include <Poco/NumberParser.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "sim/game_world.h"
#include "sim/gamesim_options.h"
#include "sim/local_http_server.h"
#include "sim/web_login_world.h"

namespace {

std::string usage() {
    std::string text =
        "usage: gamesim [--settings FILE] [--fault NAME ...] [QQ:PASSWORD ...]\n"
        "Serves the web login and the game data endpoint on 127.0.0.1 and prints\n"
        "the kuvo.ini lines that point the program at them. With --settings they\n"
        "are set in FILE, whose other lines stay. Without accounts, 10001:demo is\n"
        "served. --fault makes every reply fail in one way (one fault of the\n"
        "server and one of the game world may be combined); NAME is one of:\n";
    for (const std::string& name : sim::FaultNames()) text += "  " + name + "\n";
    return text;
}

// The skey the local web login hands out for an account.
std::string loginSkey(const std::string& qq) { return "@sk" + qq.substr(0, 7); }

// Sets the keys in the file and keeps whatever else it holds.
bool updateSettingsFile(const std::string& file, const std::vector<sim::SettingsEntry>& entries) {
    std::string existing;
    if (std::filesystem::exists(file)) {
        std::ifstream in(file, std::ios::binary);
        if (!in) return false;
        existing.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (in.bad()) return false;
    }
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    return static_cast<bool>(out << sim::MergeSettings(existing, entries));
}

}  // namespace

int main(int argc, char** argv) {
    auto options = sim::ParseGamesimArguments(std::vector<std::string>(argv + 1, argv + argc));
    if (!options) {
        std::cerr << usage();
        return 2;
    }
    if (options->accounts.empty()) options->accounts.emplace_back("10001", "demo");

    // Block the stop signals before any server thread starts, then wait for one.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    sim::LocalHttpServer server;
    sim::WebLoginWorld login(server);
    sim::GameWorld game(server, systemClock());
    for (const auto& [qq, password] : options->accounts) {
        login.addAccount({qq, password});
        game.addAccount(Poco::NumberParser::parseUnsigned(qq), loginSkey(qq));
    }
    server.setFaultMode(options->serverFault);
    game.setFault(options->worldFault);
    server.start();

    const auto settings = sim::LocalWorldSettings(server.hostAndPort());
    std::cout << "gamesim serving on " << server.baseUrl() << "\n\n"
              << sim::MergeSettings("", settings) << std::flush;
    if (!options->settingsFile.empty() && !updateSettingsFile(options->settingsFile, settings)) {
        std::cerr << "cannot update " << options->settingsFile << "\n";
        return 1;
    }

    int received = 0;
    sigwait(&stopSignals, &received);
    server.stop();
    return 0;
}
