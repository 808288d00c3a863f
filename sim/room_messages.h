#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sim/game_world_records.h"

struct RoomLoginMessage;
struct RoomMessage;

// The messages the room service sends, built from the room records with the
// protocol's values written out here (not taken from the program's
// constants, so that a wrong constant shows), and the frames around them.
namespace sim::room {

struct StockEntry {
    std::uint8_t wineId = 0;
    std::uint8_t drinkValue = 0;  // what a drink request for this wine carries
    std::uint16_t quantity = 0;
};

struct ListedParty {
    std::uint32_t roomNumber = 0;
    std::uint8_t guests = 0;
    std::uint8_t capacity = 0;
    std::uint8_t restricted = 0;  // nonzero: not open to the client
    std::string host;
    std::uint16_t port = 0;
    std::string creatorName;
    std::string partyName;
    std::array<std::uint32_t, 3> wines{};
};

struct DrinkReward {
    std::uint32_t itemId = 0;
    std::uint8_t itemCount = 0;
    std::uint32_t points = 0;
    std::uint16_t stamina = 0;
};

// The room login service's answer: the parties open now.
std::unique_ptr<RoomLoginMessage> partyList(const std::vector<ListedParty>& parties);

// An error answer to a request of room command `answeredCommand` (2: join,
// 3: a room action).
std::unique_ptr<RoomMessage> errorAnswer(std::uint8_t answeredCommand, std::uint8_t code);
// Room command 1: the room server is full.
std::unique_ptr<RoomMessage> serverFull();
std::unique_ptr<RoomMessage> joinAnswer(const std::vector<StockEntry>& stock);
std::unique_ptr<RoomMessage> stockUpdate(const std::vector<StockEntry>& stock);
std::unique_ptr<RoomMessage> guestArrived(std::uint32_t qq, const std::string& name);
std::unique_ptr<RoomMessage> drinkAnswer(std::uint8_t wineId, const DrinkReward& reward);
std::unique_ptr<RoomMessage> danceInvitation(std::uint32_t inviterQq);
// 1 dancing, 3 no free place, 4 refused.
std::unique_ptr<RoomMessage> danceResult(std::uint8_t result);
// The answer of the player the account asked: 1 friends.
std::unique_ptr<RoomMessage> friendAnswer(std::uint32_t qq, std::uint8_t result);
std::unique_ptr<RoomMessage> friendRequest(std::uint32_t requesterQq);
std::unique_ptr<RoomMessage> friendRequestSent();
// The room server's verdict on the account's request: 1 already friends,
// 2 pending, 3 not online, 5 too many requests.
std::unique_ptr<RoomMessage> friendVerdict(std::uint32_t qq, std::uint8_t result);

// One frame around the message, carrying the given identity; "" when it
// cannot be packed. What a record needs to pack (texts, counts) is filled in
// first. Room-login messages go out at `version` (at most 19).
std::string packRoomFrame(RoomMessage& message, std::uint32_t qq, const std::string& skey);
std::string packRoomLoginFrame(RoomLoginMessage& message, std::uint32_t qq, const std::string& skey,
                               std::uint32_t version = 19);

// False when the bytes are not one whole frame of the channel with an
// identity.
bool decodeRoomFrame(const std::string& bytes, DecodedFrame<RoomMessage>& out);
bool decodeRoomLoginFrame(const std::string& bytes, DecodedFrame<RoomLoginMessage>& out);

}  // namespace sim::room
