// The gamesim program's command line and how it updates a settings file.

#include "sim/gamesim_options.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using sim::FaultMode;
using sim::GameWorld;

// Each name that FaultNames lists must parse, and each sets either the server fault or the world
// fault, leaving the other at None.
TEST(GamesimOptions, EveryFaultModeCanBeChosen) {
    std::set<FaultMode> serverFaults;
    std::set<GameWorld::Fault> worldFaults;
    for (const std::string& name : sim::FaultNames()) {
        SCOPED_TRACE(name);
        const auto options = sim::ParseGamesimArguments({"--fault", name});
        ASSERT_TRUE(options);
        serverFaults.insert(options->serverFault);
        worldFaults.insert(options->worldFault);
    }
    // Every mode but None, and None where the fault was of the other kind.
    EXPECT_EQ(serverFaults.size(), 8u);
    EXPECT_EQ(worldFaults.size(), 4u);

    // Options may come in any order and --fault may repeat. A server fault name and a world fault
    // name each fill their own field, and a bare qq:password argument becomes an account.
    const auto both = sim::ParseGamesimArguments(
        {"--fault", "silent", "--settings", "kuvo.ini", "--fault", "truncated-tables", "7:pw"});
    ASSERT_TRUE(both);
    EXPECT_EQ(both->serverFault, FaultMode::Silent);
    EXPECT_EQ(both->worldFault, GameWorld::Fault::TruncatedTables);
    EXPECT_EQ(both->settingsFile, "kuvo.ini");
    ASSERT_EQ(both->accounts.size(), 1u);
    EXPECT_EQ(both->accounts[0], (sim::GamesimAccount{"7", "pw"}));

    // --rooms takes three ports separated by colons: policy, login and party, in that order.
    const auto rooms = sim::ParseGamesimArguments({"--rooms", "843:9000:9100"});
    ASSERT_TRUE(rooms);
    EXPECT_EQ(rooms->roomPorts.policy, 843);
    EXPECT_EQ(rooms->roomPorts.login, 9000);
    EXPECT_EQ(rooms->roomPorts.party, 9100);
}

TEST(GamesimOptions, AnAccountMayNameHowItsLoginGoes) {
    using sim::LoginKind;
    // An account is qq:password with an optional last part naming a login kind. Only a known kind
    // is taken off, so an unknown last part stays in the password and a missing one means Plain.
    // 5:e:f:refused shows that the password may itself hold colons when a kind follows.
    const auto options = sim::ParseGamesimArguments(
        {"1:a", "2:b:captcha", "3:c:card", "4:d:refused", "5:e:f:refused", "6:x:other", "7:"});
    ASSERT_TRUE(options);
    const std::vector<sim::GamesimAccount> expected = {
        {"1", "a", LoginKind::Plain},        {"2", "b", LoginKind::Captcha},
        {"3", "c", LoginKind::SecurityCard}, {"4", "d", LoginKind::Refused},
        {"5", "e:f", LoginKind::Refused},    {"6", "x:other", LoginKind::Plain},
        {"7", "", LoginKind::Plain},
    };
    EXPECT_EQ(options->accounts, expected);
}

TEST(GamesimOptions, WhatIsNotUnderstoodIsRefused) {
    // These are refused: an unknown fault name, an option without its value, a bare word, a QQ
    // number containing a letter, and --rooms with only two ports or with a port over 65535.
    const std::vector<std::vector<std::string>> cases = {
        {"--fault", "flaky"},
        {"--fault"},
        {"--settings"},
        {"demo"},
        {"x1:pw"},
        {"--rooms", "843:9000"},
        {"--rooms", "843:9000:70000"},
        {"--rooms"},
    };
    // args[0] labels which case failed.
    for (const auto& args : cases) EXPECT_FALSE(sim::ParseGamesimArguments(args)) << args[0];
}

TEST(MergeSettings, SetsItsKeysAndKeepsEveryOtherLine) {
    const std::vector<sim::SettingsEntry> entries = sim::LocalWorldSettings("127.0.0.1:8080");
    const std::string written =
        "[game]\n"
        "data_host = 127.0.0.1\n"
        "data_port = 8080\n"
        "\n"
        "[login]\n"
        "check_host = 127.0.0.1:8080\n"
        "captcha_host = 127.0.0.1:8080\n"
        "login_host = 127.0.0.1:8080\n"
        "\n"
        "[update]\n"
        "host = 127.0.0.1:8080\n"
        "notice_host = 127.0.0.1:8080\n";
    const struct {
        const char* what;
        std::string existing;
        std::string merged;
    } cases[] = {
        {"no file yet", "", written},
        {"written before", written, written},
        {"other sections and keys stay",
         "; installation of the test club\n"
         "[update]\n"
         "public_key = 3d40\n"
         "\n"
         "[game]\n"
         "web_host = game.test\n"
         "data_host = old.host\n"
         "\n"
         "[room]\n"
         "login_port = 9001\n",
         "; installation of the test club\n"
         "[update]\n"
         "public_key = 3d40\n"
         "host = 127.0.0.1:8080\n"
         "notice_host = 127.0.0.1:8080\n"
         "\n"
         "[game]\n"
         "web_host = game.test\n"
         "data_host = 127.0.0.1\n"
         "data_port = 8080\n"
         "\n"
         "[room]\n"
         "login_port = 9001\n"
         "\n"
         "[login]\n"
         "check_host = 127.0.0.1:8080\n"
         "captcha_host = 127.0.0.1:8080\n"
         "login_host = 127.0.0.1:8080\n"},
        {"names in any case, comments untouched",
         "[ GAME ]\n"
         ";data_port = 1\n"
         "DATA_PORT=1\n"
         "[Login]\n"
         "Login_Host = old\n",
         "[ GAME ]\n"
         ";data_port = 1\n"
         "data_port = 8080\n"
         "data_host = 127.0.0.1\n"
         "[Login]\n"
         "login_host = 127.0.0.1:8080\n"
         "check_host = 127.0.0.1:8080\n"
         "captcha_host = 127.0.0.1:8080\n"
         "\n"
         "[update]\n"
         "host = 127.0.0.1:8080\n"
         "notice_host = 127.0.0.1:8080\n"},
        {"keys outside any section are not the section's", "data_host = elsewhere\n",
         "data_host = elsewhere\n"
         "\n" +
             written},
    };
    // An entry whose key already exists in its section replaces that line in place. A missing key
    // goes after the section's last key line, ahead of the blank line that closes it. A missing
    // section is appended at the end of the file after a blank line. Names match regardless of
    // case and surrounding spaces; the header keeps its spelling, the key is rewritten in lower
    // case, and comment lines stay. Keys before the first header belong to no section, so written
    // is appended whole. Merging written into itself changes nothing.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(sim::MergeSettings(c.existing, entries), c.merged);
    }
}

}  // namespace
