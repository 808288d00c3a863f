#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "http/http_client.h"
#include "platform/installation_settings.h"
#include "protocol/package_codec.h"
#include "wire/friend_entry.h"

struct PrivateRoomStatePart4Item;
struct ResTables;

// One account's connection to the game: its identity (kept in the three
// codecs' frames), the data endpoint that main-protocol frames are posted to,
// one builder per game operation and the party-room builders and parsers.
// Used by one thread at a time; the HTTP client is borrowed, never owned.
class GameSession {
  public:
    explicit GameSession(const InstallationSettings& settings = InstallationSettings{});
    ~GameSession();
    GameSession(const GameSession&) = delete;
    GameSession& operator=(const GameSession&) = delete;

    // The QQ number comes as decimal text (ParseQqNumber: "12,345" is
    // accepted, 32 bits at most). Text that is no such number leaves every
    // codec's identity and the client as they were and returns false;
    // lastError() says why.
    bool SetIdentity(const std::string& qqText, const std::string& skey, HttpClient* client);
    // After a re-login: new identity, same client.
    bool UpdateIdentity(const std::string& qqText, const std::string& skey);

    // The reply body; "" when there is no client, nothing to send, or the
    // exchange failed.
    std::string PostGamePacket(const std::string& frame);
    // The decoded reply, or null on any failure. The request stays the
    // caller's.
    std::unique_ptr<GameMessage> CallGame(GameMessage* request);
    // The static game tables that follow the command-1 reply; a set without
    // rows when nothing usable came back. `complete`, when given, says
    // whether the whole set decoded.
    std::unique_ptr<ResTables> GetResTables(bool* complete = nullptr);

    // The headers of a game post, in the order the game's own client sends
    // them.
    HttpClient::HeaderList PostHeaders(std::size_t frameBytes) const;
    const std::string& dataAddress() const { return dataAddress_; }
    const std::string& referer() const { return referer_; }
    HttpClient* httpClient() const { return httpClient_; }
    // Why the last identity change or game call failed; empty after success.
    const std::string& lastError() const { return lastError_; }

    // Main-protocol requests: each returns the decoded reply or null.
    // Rooms are counted from 0 here and from 1 on the wire.
    std::unique_ptr<GameMessage> GetUserInfo();
    std::unique_ptr<GameMessage> CollectMoney(uint32_t deviceId);
    std::unique_ptr<GameMessage> RepairEquipment(uint32_t deviceId);
    std::unique_ptr<GameMessage> ClaimNewbieReward(uint32_t value);
    std::unique_ptr<GameMessage> DrawLottery();
    std::unique_ptr<GameMessage> KillVampire(uint32_t vampireId);
    std::unique_ptr<GameMessage> GetStamina();
    std::unique_ptr<GameMessage> CollectTips();
    std::unique_ptr<GameMessage> GetFriendList();
    std::unique_ptr<GameMessage> GetFriendListOp7();
    std::unique_ptr<GameMessage> VisitFriend(uint32_t qqNumber);
    std::unique_ptr<GameMessage> DeleteFriend(uint32_t qqNumber);
    std::unique_ptr<GameMessage> ProcessAllMessages();
    std::unique_ptr<GameMessage> ClaimGiftPack(uint32_t messageId);
    std::unique_ptr<GameMessage> HireFriend(FriendEntry friendEntry, uint32_t roleIndex);
    std::unique_ptr<GameMessage> BuyItem(uint32_t itemId, uint32_t count);
    std::unique_ptr<GameMessage> ClickRoomHeart(uint32_t room);
    std::unique_ptr<GameMessage> RefreshRoomGuests();
    std::unique_ptr<GameMessage> BuyRoomGuests();
    // Null without sending when the guest record holds fewer than two values.
    std::unique_ptr<GameMessage> ReceiveRoomGuests(const PrivateRoomStatePart4Item& guest,
                                                   uint32_t room, uint8_t fromGuestList);
    std::unique_ptr<GameMessage> GetPrivateRoom(uint32_t room);
    std::unique_ptr<GameMessage> StartDiceGame(uint32_t room);
    // Exactly five flags (1 = throw again); any other number cannot be packed.
    std::unique_ptr<GameMessage> ResetDice(uint32_t room, std::vector<uint8_t> diceFlags);
    std::unique_ptr<GameMessage> GetWineStore();
    std::unique_ptr<GameMessage> UpgradeStock(uint32_t wineId);
    std::unique_ptr<GameMessage> UpgradeGlass();
    // At most ten ids; a longer list cannot be packed.
    std::unique_ptr<GameMessage> MixWine(std::vector<uint32_t> wineIds);
    std::unique_ptr<GameMessage> UnlockWine(uint32_t wineId);
    std::unique_ptr<GameMessage> UpgradeWine(uint32_t wineId);
    std::unique_ptr<GameMessage> ClickStar(uint32_t guestType, uint32_t starSize);
    std::unique_ptr<GameMessage> CollectVampireHeart(uint32_t heartId);
    std::unique_ptr<GameMessage> UpdateData();
    std::unique_ptr<GameMessage> ConfiscateVampire(uint32_t ownerQq, uint32_t vampireId);
    std::unique_ptr<GameMessage> OperateGardenSlot(uint32_t operation, uint32_t itemId,
                                                   uint32_t slot, uint32_t value);
    std::unique_ptr<GameMessage> PlantOrnamental(uint32_t operation, uint32_t itemId, uint32_t slot,
                                                 uint32_t value);
    std::unique_ptr<GameMessage> WaterFriendSlot(uint32_t kind, uint32_t friendQq, uint32_t slot);
    std::unique_ptr<GameMessage> ClaimVipGift(uint32_t membershipKind, uint32_t value);

    // Party-room messages: builders give the frame bytes ("" when they cannot
    // be packed), parsers the decoded message or null.
    std::string BuildRoomLogin(uint32_t value);
    std::unique_ptr<RoomLoginMessage> ParseRoomLoginReply(const std::string& frame) const;
    std::string BuildRoomCmd1();
    std::string BuildJoinParty(const std::string& playerText, const std::string& avatarAddress,
                               uint32_t partyNumber);
    std::string BuildRoomCmd2Op5();
    std::string BuildDrinkWine(uint32_t firstValue, uint32_t secondValue);
    std::string BuildAcceptDance(uint32_t qqNumber, uint32_t answer);
    std::string BuildLikeParty();
    std::string BuildRoomHeartbeat();
    std::string BuildAddFriend(uint32_t qqNumber);
    std::string BuildAcceptFriend(uint32_t qqNumber, uint32_t answer);
    std::unique_ptr<RoomMessage> ParseRoomMessage(const std::string& frame) const;

  private:
    bool setCodecIdentity(const std::string& qqText, const std::string& skey);

    const CMacros& macros_;
    std::string dataAddress_;
    std::string referer_;
    HttpClient* httpClient_ = nullptr;
    PackageCodecB mainCodec_;
    PackageCodecA roomCodec_;
    PackageCodecC roomLoginCodec_;
    uint32_t roomLoginValue1_ = 0;
    uint32_t roomLoginValue2_;
    std::string lastError_;
};
