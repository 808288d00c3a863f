#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

// Where the program's outside services live. Read once at start from
// kuvo.ini beside config.xml; every key is optional (see README).
// HTTP host values may carry a port: "host" or "host:port".
struct InstallationSettings {
    std::string gameDataHost = "127.0.0.1";
    std::uint16_t gameDataPort = 80;
    std::string gameWebHost = "127.0.0.1";

    std::string loginCheckHost = "127.0.0.1";
    std::string loginCaptchaHost = "127.0.0.1";
    std::string loginHost = "127.0.0.1";
    std::string loginImageCacheHost = "127.0.0.1";

    std::string roomLoginHost = "127.0.0.1";
    std::uint16_t roomLoginPort = 9000;
    std::uint16_t roomPolicyPort = 843;
    std::string avatarHost = "127.0.0.1";

    std::string updateHost = "127.0.0.1";
    std::string noticeHost = "127.0.0.1";
    std::string downloadHost = "127.0.0.1";
    // Ed25519 key (64 hex characters) that update archives must be signed
    // with; empty means no update is ever installed.
    std::string updatePublicKey;

    // Longest time one HTTP exchange may take, from connecting to the last
    // body byte.
    std::chrono::seconds httpExchangeDeadline{120};

    // Missing file or keys keep the defaults; an unusable port or deadline
    // keeps its default too.
    static InstallationSettings load(const std::filesystem::path& file = "kuvo.ini");
};
