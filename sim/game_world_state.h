#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace sim {

// What the local game world knows of one account. Names are UTF-8, as the
// game sends them; times are Unix seconds on the world's clock.
struct GameAccount {
    struct Device {
        uint32_t id = 0;
        uint32_t income = 0;
        uint32_t dueAt = 0;  // income can be collected from then on
        bool broken = false;
        uint32_t breaksAt = 0;  // it breaks then; 0: never
    };
    struct Wine {
        uint8_t id = 0;
        uint8_t boxes = 1;
        uint16_t stock = 0;
        uint8_t level = 1;
        uint32_t upgradeEndsAt = 0;
    };
    struct Friend {
        uint32_t qq = 0;
        std::string name;
        uint8_t level = 1;
        uint32_t luxury = 0;
        uint32_t employer = 0;
        bool secondListOnly = false;            // only the second friend list shows it
        std::vector<uint32_t> plotWaterValues;  // its garden, as watering sees it
    };
    struct Staff {
        uint8_t roleIndex = 0;
        uint64_t qq = 0;  // 64 bits on the wire
        uint32_t hiredAt = 0;
    };
    struct Guest {
        uint32_t id = 0;  // 0: nobody
        std::array<uint32_t, 2> values{};
        uint32_t startedAt = 0;
        bool heartClicked = false;
        bool dicePlayed = false;
        uint32_t diceAt = 0;  // when a dice game with the guest was last played
    };
    struct Room {
        uint8_t level = 1;
        uint32_t progress = 0;
        Guest guest;
        std::array<uint8_t, 5> dice{};  // the first throw of a running match
        bool diceStarted = false;
    };
    struct Plot {
        uint32_t itemId = 0;  // 0: empty
        uint32_t readyAt = 0;
    };
    struct Vampire {
        uint32_t id = 0;
        uint32_t ownerQq = 0;
    };
    struct MixingSlot {
        uint8_t targetWineId = 0;
        uint8_t kind = 0;  // 4: purple
    };
    struct Message {
        uint16_t id = 0;
        uint8_t kind = 0;
        uint8_t giftValue = 0;
    };

    uint32_t qq = 0;
    std::string skey;

    std::string name;
    std::string clubName;
    uint8_t level = 1;
    uint8_t clubLevel = 1;
    uint32_t cash = 0;
    uint32_t gold = 0;
    uint32_t experience = 0;
    uint16_t stamina = 0;
    uint16_t maxStamina = 100;
    uint16_t rating = 0;
    uint32_t luxury = 0;

    std::vector<Device> devices;
    std::vector<Wine> wines;
    std::vector<uint8_t> lockedWines;  // in the order they unlock
    uint8_t glassLevel = 1;
    std::vector<uint16_t> mixing;
    uint32_t mixingEndsAt = 0;
    std::vector<MixingSlot> mixingSlots;  // up to ten; the others are plain

    std::vector<Friend> friends;
    std::vector<Staff> staff;

    std::vector<Room> rooms;
    std::vector<Guest> guestList;
    std::vector<Guest> orderList;
    uint32_t lastFreeRefresh = 0;

    std::vector<Plot> plots;
    std::vector<Plot> ornamentals;
    std::map<uint32_t, uint32_t> seeds;  // item id -> count
    std::map<uint32_t, uint32_t> items;  // item id -> count

    uint32_t clubVampireId = 0;  // a vampire to kill; 0: none
    std::vector<Vampire> placedVampires;

    std::vector<Message> messages;
    std::vector<Message> giftMessages;
    // Item id and count of what processing the messages, a gift pack and a
    // vampire heart bring.
    std::vector<std::pair<uint32_t, uint32_t>> messageItems{{4001, 1}};
    std::vector<std::pair<uint32_t, uint32_t>> giftPackItems{{4001, 2}};
    std::vector<std::pair<uint32_t, uint16_t>> heartItems;
    // The membership gift packs claimed today, and a result code that every
    // membership pack gets instead (-1: none).
    std::vector<uint8_t> membershipsClaimed;
    int membershipAnswer = -1;

    bool newbieClaimedToday = false;
    uint8_t newbieValue = 0;
    bool lotteryDrawnToday = false;
    std::vector<uint8_t> memberships;  // gift-pack kinds the account may claim
    uint32_t lastTips = 0;
    uint8_t pendingHeart = 0;     // the vampire heart a star click turned up
    uint32_t staminaCounted = 0;  // seconds toward the next stamina point

    // Staff, visits, private rooms, dice and garden: what tests may steer.
    // Requests answered without their case, by command id (2, 5, 12, 20, 39
    // or 48) and request selector.
    std::set<std::pair<int16_t, uint8_t>> refusedRequests;
    // Private-room replies, by reply selector, that carry this result code
    // and change nothing.
    std::map<uint8_t, uint8_t> roomResults;
    std::array<uint8_t, 5> diceThrow{1, 2, 3, 4, 5};  // the player's every first throw
    uint32_t visitsToday = 0;
    uint32_t visitDay = 0;  // the local date of visitsToday, as year * 10000 + month * 100 + day

    // How long the game makes things take, in seconds, and how much material
    // a glass upgrade reports used; tests push them to extremes.
    uint32_t collectInterval = 3600;
    uint32_t stockUpgradeTime = 3600;
    uint32_t mixingTime = 1800;
    uint8_t glassMaterialUsed = 1;

    // What the user-info reply tells besides the state above.
    int32_t serverClockOffset = 0;  // the game's clock minus the world's clock
    uint32_t offlineMoney = 0;
    uint32_t offlineExperience = 0;
    uint8_t offlineLevels = 0;
    uint32_t sceneId = 0;
    std::vector<uint32_t> guestTypes;
};

// The scripted account every test starts from: a mid-level club with a bit
// of everything to act on.
GameAccount scriptedAccount(uint32_t qq, const std::string& skey, uint32_t now);

}  // namespace sim
