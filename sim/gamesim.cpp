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
#include "sim/web_login_world.h"

namespace {

const char* const kUsage =
    "usage: gamesim [--settings FILE] [QQ:PASSWORD ...]\n"
    "Serves the web login and the game data endpoint on 127.0.0.1 and prints\n"
    "the kuvo.ini lines that point the program at them (also written to FILE).\n"
    "Without accounts, 10001:demo is served.\n";

// The skey the local web login hands out for an account.
std::string loginSkey(const std::string& qq) { return "@sk" + qq.substr(0, 7); }

std::string settingsText(const std::string& host) {
    const auto colon = host.find(':');
    return "[game]\ndata_host = " + host.substr(0, colon) +
           "\ndata_port = " + host.substr(colon + 1) + "\n\n[login]\ncheck_host = " + host +
           "\ncaptcha_host = " + host + "\nlogin_host = " + host + "\n";
}

}  // namespace

int main(int argc, char** argv) {
    std::string settingsFile;
    std::vector<std::pair<std::string, std::string>> accounts;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto colon = arg.find(':');
        unsigned qq = 0;
        if (arg == "--settings" && i + 1 < argc)
            settingsFile = argv[++i];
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
    for (const auto& [qq, password] : accounts) {
        login.addAccount({qq, password});
        game.addAccount(Poco::NumberParser::parseUnsigned(qq), loginSkey(qq));
    }
    server.start();

    const std::string settings = settingsText(server.hostAndPort());
    std::cout << "gamesim serving on " << server.baseUrl() << "\n\n" << settings << std::flush;
    if (!settingsFile.empty() && !(std::ofstream(settingsFile) << settings)) {
        std::cerr << "cannot write " << settingsFile << "\n";
        return 1;
    }

    int received = 0;
    sigwait(&stopSignals, &received);
    server.stop();
    return 0;
}
