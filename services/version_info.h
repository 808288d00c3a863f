#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "http/connection_timeouts.h"

// The program's own version; a description with a greater one offers an update.
constexpr std::int32_t kProgramVersion = 40;

// What the update host says about the newest version.
struct VersionInfo {
    std::int32_t version = kProgramVersion;
    std::string updateUrl;
    std::int32_t force = 0;
    std::uint64_t updateSize = 0;
    std::int32_t exitFlag = 0;
    std::int32_t updateWay = 0;
    std::string exitUrl;

    // Fetches "/kuvo/version.js" from the update host ("host" or
    // "host:port"). 0 on success, also when no answer came (the record is
    // then unchanged); non-zero when the description does not convert, and
    // then the record is unchanged as well.
    int CheckUpdate(const std::string& updateHost, const ConnectionTimeouts& timeouts = {});

    bool operator==(const VersionInfo&) const = default;
};

// Reads a version description (the JSON body of "/kuvo/version.js") into
// `out`; false, with `out` unchanged, when any key is missing or does not
// convert.
bool ParseVersionDescription(const std::string& body, VersionInfo& out);

// The work of the update-check thread: checks into `record` under
// `recordLock` (two checks never write it at once) and calls
// `announceUpdate` when the version is newer than the program's.
// 0, or -1 when the check failed.
int UpdateCheckThreadProc(VersionInfo& record, std::mutex& recordLock,
                          const std::string& updateHost, const ConnectionTimeouts& timeouts,
                          const std::function<void()>& announceUpdate);
