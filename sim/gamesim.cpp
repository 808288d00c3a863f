// The local game world as a program, for the demo: the web login, the game's
// data endpoint and the maker's update host (notice page, no newer version)
// on one loopback server until interrupted.
#include <Poco/NumberParser.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/signature.h"
#include "sim/game_world.h"
#include "sim/gamesim_options.h"
#include "sim/local_http_server.h"
#include "sim/room_world.h"
#include "sim/update_host.h"
#include "sim/web_login_world.h"

namespace {

std::string usage() {
    std::string text =
        "usage: gamesim [--settings FILE] [--rooms POLICY:LOGIN:PARTY] [--fault NAME ...]\n"
        "               [QQ:PASSWORD[:KIND] ...]\n"
        "Serves the web login, the game data endpoint, the update host and the\n"
        "room servers on 127.0.0.1 and prints the kuvo.ini lines that point the\n"
        "program at them. With --settings they are set in FILE, whose other lines\n"
        "stay. KIND is captcha (asked for a captcha code), card (protected by a\n"
        "security card) or refused (refused with the platform's message). Without\n"
        "accounts, 10001:demo, 10002:demo:captcha and 10003:demo:refused are\n"
        "served. --rooms gives the room servers' ports (policy, room login,\n"
        "parties); without it the system chooses them.\n"
        "--fault makes every reply fail in one way (one fault of the server and\n"
        "one of the game world may be combined); NAME is one of:\n";
    for (const std::string& name : sim::FaultNames()) text += "  " + name + "\n";
    return text;
}

// What the platform says to an account whose login it refuses.
constexpr const char* kFrozenMessage = "您的帐号暂时被冻结，请先解冻后再登录。";
// The version the program calls its own.
constexpr int kProgramVersion = 40;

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
    if (options->accounts.empty()) options->accounts = sim::DemoAccounts();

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
    for (const sim::GamesimAccount& account : options->accounts) {
        using sim::LoginKind;
        login.addAccount({account.qq, account.password, account.kind == LoginKind::Captcha,
                          account.kind == LoginKind::SecurityCard,
                          account.kind == LoginKind::Refused ? kFrozenMessage : ""});
        game.addAccount(Poco::NumberParser::parseUnsigned(account.qq), loginSkey(account.qq));
        rooms.addAccount(Poco::NumberParser::parseUnsigned(account.qq), loginSkey(account.qq));
    }
    // The program's own version: nothing newer is offered.
    sim::UpdateHost updates(server, generateSigningKeyPair().privateKey);
    updates.publish(kProgramVersion, "");
    server.setFaultMode(options->serverFault);
    game.setFault(options->worldFault);
    server.start();
    rooms.start(options->roomPorts);

    // The settings file is written before the world says it serves, so
    // whoever waits for that line finds the file pointing at it.
    auto settings = sim::LocalWorldSettings(server.hostAndPort());
    for (sim::SettingsEntry& entry : sim::RoomWorldSettings(rooms.ports()))
        settings.push_back(std::move(entry));
    if (!options->settingsFile.empty() && !updateSettingsFile(options->settingsFile, settings)) {
        std::cerr << "cannot update " << options->settingsFile << "\n";
        return 1;
    }
    std::cout << "gamesim serving on " << server.baseUrl() << "\n\n"
              << sim::MergeSettings("", settings) << std::flush;

    int received = 0;
    sigwait(&stopSignals, &received);
    rooms.stop();
    server.stop();
    return 0;
}
