#pragma once

#include <cstdint>
#include <string>

// One friend of the account's friend list.
struct FriendEntry {
    std::uint32_t qqNumber = 0;
    std::string name;  // as the protocol carries it (UTF-8): shown, and sent when hiring
    std::uint32_t level = 0;
    std::uint32_t luxury = 0;
    std::uint32_t hiredBy = 0;  // QQ number of the employer; 0 = nobody
};
