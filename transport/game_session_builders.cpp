// One builder per game operation: each makes the request message, sends it
// with CallGame and hands back the reply. The request lives on the stack, so
// it is released with its whole record tree once the call returns.
#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

#include "records/other/cmd4.h"
#include "records/sent/cmd11.h"
#include "records/sent/cmd12.h"
#include "records/sent/cmd13.h"
#include "records/sent/cmd14.h"
#include "records/sent/cmd2.h"
#include "records/sent/cmd20.h"
#include "records/sent/cmd21.h"
#include "records/sent/cmd22.h"
#include "records/sent/cmd23.h"
#include "records/sent/cmd24.h"
#include "records/sent/cmd25.h"
#include "records/sent/cmd27.h"
#include "records/sent/cmd29.h"
#include "records/sent/cmd34.h"
#include "records/sent/cmd39.h"
#include "records/sent/cmd45.h"
#include "records/sent/cmd48.h"
#include "records/sent/cmd5.h"
#include "records/sent/cmd8.h"
#include "transport/game_session.h"

namespace {

// Replaces whatever the slot held with a new default record, owned by the union through its
// unique_ptr, and returns that record for filling.
template <class Union, class Case>
Case& putCase(Union& op, std::unique_ptr<Case> Union::*slot) {
    return *(op.*slot = std::make_unique<Case>());
}

// Puts the command's wrapper into its body slot with the sub-operation, sets
// the head's command id to the selector of that slot, and gives back the
// wrapper's union.
template <auto BodySlot>
auto& startRequest(GameMessage& message, CMacros::Name subOp) {
    // The command id comes from the same slot that receives the body, so the head and the body
    // name one command. It is narrowed to the head's 16-bit field.
    message.head->commandId = static_cast<int16_t>(CaseSelector<BodySlot>::value);
    auto& command = putCase(*message.body, BodySlot);
    // The sub-operation is looked up in the CMacros singleton on every call and cut to one byte.
    command.subOp = static_cast<uint8_t>(CMacros::GetInstance().Get(subOp));
    // Returning the union by reference lets a caller either chain putCase or assign a plain case
    // directly, as KillVampire does with case0.
    return *command.op;
}

// The role code the game expects for each staff role.
constexpr std::array<std::pair<CMacros::Name, uint32_t>, 5> kRoleCodes{{
    {CMacros::kDjRole, 1},
    {CMacros::kBartenderRole, 14},
    {CMacros::kWaiterRole, 5},
    {CMacros::kGuardRole, 3},
    {CMacros::kLeadDancerRole, 49},
}};

// Fixed values of single requests.
constexpr int8_t kUserInfoRequest = 1;      // GetUserInfo
// Both GetFriendList and GetFriendListOp7 send this value through friendListRequest.
constexpr uint8_t kFriendListRequest = 1;   // both friend lists
constexpr uint8_t kAllMessagesRequest = 0;  // ProcessAllMessages
constexpr uint16_t kClicksPerRequest = 1;   // ClickStar: one click a request
// UpgradeGlass's byte: the program has nothing to put there, and 0 serves.
constexpr uint32_t kGlassUpgradeValue = 0;

// Rooms are counted from 0 by the callers and from 1 on the wire.
uint8_t wireRoom(uint32_t room) { return static_cast<uint8_t>(room + 1); }

// The wine-store request must carry two texts that may not be empty, and the
// game's own client has nothing meaningful to put there; a one-character
// placeholder is the least the record accepts.
const char* const kWineStoreText = "0";

// ResetDice writes this as the flag count whatever list it was given.
constexpr size_t kDiceCount = 5;

// Collecting and repairing carry the same record under selectors of their own.
std::unique_ptr<GameMessage> deviceRequest(GameSession& session, CMacros::Name subOp,
                                           std::unique_ptr<Cmd29Op1> Cmd29Union::*slot,
                                           uint32_t deviceId) {
    // CollectMoney uses case1 and RepairEquipment uses case3 of the same union. Only the
    // sub-operation and the slot differ.
    GameMessage request;
    putCase(startRequest<&GameMessageBody::case29>(request, subOp), slot).deviceId = deviceId;
    return session.CallGame(&request);
}

// Both friend lists are asked for with the same plain byte.
std::unique_ptr<GameMessage> friendListRequest(GameSession& session, CMacros::Name subOp,
                                               uint8_t Cmd12Union::*slot) {
    GameMessage request;
    // In this union the friend-list cases are plain bytes, not records, so the value is assigned
    // straight through the member pointer.
    startRequest<&GameMessageBody::case12>(request, subOp).*slot = kFriendListRequest;
    return session.CallGame(&request);
}

// A heart click and the two guest-list refreshes share one record type.
std::unique_ptr<GameMessage> roomRequest(GameSession& session, CMacros::Name subOp,
                                         std::unique_ptr<Cmd39Op0> Cmd39Union::*slot,
                                         uint32_t value) {
    GameMessage request;
    // The value is cut to a byte. ClickRoomHeart passes a room already counted from 1, and the
    // guest refreshes pass a mode read from CMacros.
    putCase(startRequest<&GameMessageBody::case39>(request, subOp), slot).roomOrMode =
        static_cast<uint8_t>(value);
    return session.CallGame(&request);
}

// Glass upgrade, wine unlock and wine upgrade carry one byte each.
std::unique_ptr<GameMessage> wineRequest(GameSession& session, CMacros::Name subOp,
                                         std::unique_ptr<Cmd45> Cmd14Union::*slot, uint32_t value) {
    GameMessage request;
    // The value is cut to a byte, so an id past 255 wraps: 300 is sent as 44.
    putCase(startRequest<&GameMessageBody::case14>(request, subOp), slot).value =
        static_cast<uint8_t>(value);
    return session.CallGame(&request);
}

// Plots and ornamental slots share one record type.
std::unique_ptr<GameMessage> gardenRequest(GameSession& session, CMacros::Name subOp,
                                           std::unique_ptr<Cmd48Op3> Cmd48Union::*slot,
                                           uint32_t operation, uint32_t itemId, uint32_t position,
                                           uint32_t value) {
    GameMessage request;
    auto& garden = putCase(startRequest<&GameMessageBody::case48>(request, subOp), slot);
    // operation is narrowed to 8 bits, and slot and value to 16 bits. itemId alone keeps all 32
    // bits.
    garden.operation = static_cast<uint8_t>(operation);
    garden.itemId = itemId;
    garden.slot = static_cast<uint16_t>(position);
    garden.value = static_cast<uint16_t>(value);
    return session.CallGame(&request);
}

}  // namespace

std::unique_ptr<GameMessage> GameSession::GetUserInfo() {
    GameMessage request;
    // The user-info case holds one signed byte, set to the fixed request value.
    putCase(startRequest<&GameMessageBody::case2>(request, CMacros::kUserInfoSubOp),
            &Cmd2Union::case1)
        .request = kUserInfoRequest;
    return CallGame(&request);
}

std::unique_ptr<GameMessage> GameSession::CollectMoney(uint32_t deviceId) {
    return deviceRequest(*this, CMacros::kCollectMoneySubOp, &Cmd29Union::case1, deviceId);
}

std::unique_ptr<GameMessage> GameSession::RepairEquipment(uint32_t deviceId) {
    return deviceRequest(*this, CMacros::kRepairEquipmentSubOp, &Cmd29Union::case3, deviceId);
}

std::unique_ptr<GameMessage> GameSession::ClaimNewbieReward(uint32_t value) {
    GameMessage request;
    auto& op = startRequest<&GameMessageBody::case27>(request, CMacros::kClaimNewbieRewardSubOp);
    // The reward value is cut to a byte.
    putCase(op, &Cmd27Union::case1).rewardValue = static_cast<uint8_t>(value);
    return CallGame(&request);
}

std::unique_ptr<GameMessage> GameSession::DrawLottery() {
    GameMessage request;
    // The record is added with its default contents. Its presence in case1 is what selects the
    // lottery draw.
    putCase(startRequest<&GameMessageBody::case24>(request, CMacros::kDrawLotterySubOp),
            &Cmd24Union::case1);
    return CallGame(&request);
}

std::unique_ptr<GameMessage> GameSession::KillVampire(uint32_t vampireId) {
    GameMessage request;
    // The vampire id is a plain value of the union, set directly without a record.
    startRequest<&GameMessageBody::case11>(request, CMacros::kKillVampireSubOp).case0 = vampireId;
    return CallGame(&request);
}

std::unique_ptr<GameMessage> GameSession::GetStamina() {
    GameMessage request;
    putCase(startRequest<&GameMessageBody::case22>(request, CMacros::kGetStaminaSubOp),
            &Cmd22Union::case1);
    return CallGame(&request);
}

std::unique_ptr<GameMessage> GameSession::CollectTips() {
    GameMessage request;
    // The tips record goes into case5 and is left with its defaults.
    putCase(startRequest<&GameMessageBody::case23>(request, CMacros::kCollectTipsSubOp),
            &Cmd23Union::case5);
    return CallGame(&request);
}

std::unique_ptr<GameMessage> GameSession::GetFriendList() {
    return friendListRequest(*this, CMacros::kFriendListSubOp, &Cmd12Union::case0);
}

std::unique_ptr<GameMessage> GameSession::GetFriendListOp7() {
    return friendListRequest(*this, CMacros::kFriendListOp7SubOp, &Cmd12Union::case7);
}

std::unique_ptr<GameMessage> GameSession::VisitFriend(uint32_t qqNumber) {
    GameMessage request;
    startRequest<&GameMessageBody::case12>(request, CMacros::kVisitFriendSubOp).case4 = qqNumber;
    return CallGame(&request);
}

std::unique_ptr<GameMessage> GameSession::DeleteFriend(uint32_t qqNumber) {
    GameMessage request;
    putCase(startRequest<&GameMessageBody::case12>(request, CMacros::kDeleteFriendSubOp),
            &Cmd12Union::case9)
        .qqNumber = qqNumber;
    return CallGame(&request);
}

std::unique_ptr<GameMessage> GameSession::ProcessAllMessages() {
    GameMessage request;
    startRequest<&GameMessageBody::case21>(request, CMacros::kProcessAllMessagesSubOp).case20 =
        kAllMessagesRequest;
    return CallGame(&request);
}

std::unique_ptr<GameMessage> GameSession::ClaimGiftPack(uint32_t messageId) {
    GameMessage request;
    startRequest<&GameMessageBody::case21>(request, CMacros::kClaimGiftPackSubOp).case12 =
        static_cast<uint16_t>(messageId);
    return CallGame(&request);
}

std::unique_ptr<GameMessage> GameSession::HireFriend(FriendEntry friendEntry, uint32_t roleIndex) {
    GameMessage request;
    auto& hire = putCase(startRequest<&GameMessageBody::case20>(request, CMacros::kHireFriendSubOp),
                         &Cmd20Union::case2);
    hire.roleIndex = static_cast<uint8_t>(roleIndex);
    hire.qqNumber->SetValue(friendEntry.qqNumber);
    hire.name = friendEntry.name;
    // roleCode stays at the record's default when roleIndex matches none of the five role macros.
    // When several macros share a value, the last matching entry of kRoleCodes wins.
    for (const auto& [role, code] : kRoleCodes)
        if (roleIndex == static_cast<uint32_t>(macros_.Get(role))) hire.roleCode = code;
    return CallGame(&request);
}

std::unique_ptr<GameMessage> GameSession::BuyItem(uint32_t itemId, uint32_t count) {
    GameMessage request;
    auto& purchase = putCase(startRequest<&GameMessageBody::case5>(request, CMacros::kBuyItemSubOp),
                             &Cmd5Union::case3);
    // Each request buys exactly one kind of item, so itemCount is always 1. count is cut to a
    // byte: 300 becomes 44.
    auto item = std::make_unique<Cmd5Op3Item>();
    item->itemId = itemId;
    item->kind = static_cast<uint8_t>(macros_.Get(CMacros::kBuyItemKind));
    item->count = static_cast<uint8_t>(count);
    purchase.items.push_back(std::move(item));
    purchase.itemCount = static_cast<uint16_t>(purchase.items.size());
    return CallGame(&request);
}

std::unique_ptr<GameMessage> GameSession::ClickRoomHeart(uint32_t room) {
    // Room 0 from a caller is sent as 1.
    return roomRequest(*this, CMacros::kClickRoomHeartSubOp, &Cmd39Union::case14, wireRoom(room));
}

std::unique_ptr<GameMessage> GameSession::RefreshRoomGuests() {
    // RefreshRoomGuests and BuyRoomGuests share the sub-operation and the case. Only the mode
    // macro, free or paid, tells them apart.
    return roomRequest(*this, CMacros::kGuestRefreshSubOp, &Cmd39Union::case8,
                       static_cast<uint32_t>(macros_.Get(CMacros::kFreeGuestRefresh)));
}

std::unique_ptr<GameMessage> GameSession::BuyRoomGuests() {
    return roomRequest(*this, CMacros::kGuestRefreshSubOp, &Cmd39Union::case8,
                       static_cast<uint32_t>(macros_.Get(CMacros::kPaidGuestRefresh)));
}

std::unique_ptr<GameMessage> GameSession::ReceiveRoomGuests(const PrivateRoomStatePart4Item& guest,
                                                            uint32_t room, uint8_t fromGuestList) {
    // Returns without sending and leaves lastError_ as it was.
    if (guest.values.size() < 2) return nullptr;
    // Guest values {3, 7} pick the paired sub-operation and case24. Values {3, 0} pick the
    // single-guest sub-operation and case12.
    const bool bothSet = guest.values[0] != 0 && guest.values[1] != 0;
    GameMessage request;
    auto& op = startRequest<&GameMessageBody::case39>(
        request, bothSet ? CMacros::kReceivePairedGuestSubOp : CMacros::kReceiveGuestSubOp);
    auto& reception = putCase(op, bothSet ? &Cmd39Union::case24 : &Cmd39Union::case12);
    // A non-zero fromGuestList selects the guest-list mode, and zero selects the orders mode.
    reception.receptionMode = static_cast<uint8_t>(
        macros_.Get(fromGuestList ? CMacros::kReceiveFromGuestList : CMacros::kReceiveFromOrders));
    reception.room = wireRoom(room);
    reception.guestId = guest.guestId;
    // Only the first two values are sent, even when the record holds more.
    reception.guestValues = {guest.values[0], guest.values[1]};
    return CallGame(&request);
}

std::unique_ptr<GameMessage> GameSession::GetPrivateRoom(uint32_t room) {
    GameMessage request;
    putCase(startRequest<&GameMessageBody::case39>(request, CMacros::kGetPrivateRoomSubOp),
            &Cmd39Union::case22)
        .room = wireRoom(room);
    return CallGame(&request);
}

std::unique_ptr<GameMessage> GameSession::StartDiceGame(uint32_t room) {
    GameMessage request;
    putCase(startRequest<&GameMessageBody::case39>(request, CMacros::kStartDiceGameSubOp),
            &Cmd39Union::case18)
        .f1 = wireRoom(room);
    return CallGame(&request);
}

std::unique_ptr<GameMessage> GameSession::ResetDice(uint32_t room, std::vector<uint8_t> diceFlags) {
    GameMessage request;
    auto& dice = putCase(startRequest<&GameMessageBody::case39>(request, CMacros::kResetDiceSubOp),
                         &Cmd39Union::case20);
    dice.room = wireRoom(room);
    // The mode comes from CMacros and is cut to a byte.
    dice.mode = static_cast<uint8_t>(macros_.Get(CMacros::kResetDiceMode));
    dice.flagCount = kDiceCount;
    // Any other number of flags leaves the list short of its count, and the
    // request then cannot be packed.
    if (diceFlags.size() == kDiceCount) dice.flags = std::move(diceFlags);
    return CallGame(&request);
}

std::unique_ptr<GameMessage> GameSession::GetWineStore() {
    GameMessage request;
    auto& store =
        putCase(startRequest<&GameMessageBody::case14>(request, CMacros::kGetWineStoreSubOp),
                &Cmd14Union::case24);
    store.firstText = kWineStoreText;
    // Both texts get the same one-character placeholder.
    store.secondText = kWineStoreText;
    return CallGame(&request);
}

std::unique_ptr<GameMessage> GameSession::UpgradeStock(uint32_t wineId) {
    GameMessage request;
    auto& upgrade =
        putCase(startRequest<&GameMessageBody::case14>(request, CMacros::kUpgradeStockSubOp),
                &Cmd14Union::case0);
    // wineId is cut to a byte, and the upgrade mode is read from CMacros.
    upgrade.wineId = static_cast<uint8_t>(wineId);
    upgrade.mode = static_cast<uint8_t>(macros_.Get(CMacros::kUpgradeStockMode));
    return CallGame(&request);
}

std::unique_ptr<GameMessage> GameSession::UpgradeGlass() {
    // Always sends kGlassUpgradeValue, so the glass upgrade carries no caller input.
    return wineRequest(*this, CMacros::kUpgradeGlassSubOp, &Cmd14Union::case3, kGlassUpgradeValue);
}

std::unique_ptr<GameMessage> GameSession::MixWine(std::vector<uint32_t> wineIds) {
    GameMessage request;
    auto& mix = putCase(startRequest<&GameMessageBody::case14>(request, CMacros::kMixWineSubOp),
                        &Cmd14Union::case6);
    // The count is one byte. Held at 255 rather than wrapped, a list of any
    // length past the record's ten stays past it, and the pack refuses it.
    mix.wineCount = static_cast<uint8_t>(std::min<std::size_t>(wineIds.size(), UINT8_MAX));
    // Each id is cut to a byte, while the count above still follows the whole list.
    for (uint32_t id : wineIds) mix.wineIds.push_back(static_cast<uint8_t>(id));
    return CallGame(&request);
}

std::unique_ptr<GameMessage> GameSession::UnlockWine(uint32_t wineId) {
    return wineRequest(*this, CMacros::kUnlockWineSubOp, &Cmd14Union::case12, wineId);
}

std::unique_ptr<GameMessage> GameSession::UpgradeWine(uint32_t wineId) {
    return wineRequest(*this, CMacros::kUpgradeWineSubOp, &Cmd14Union::case26, wineId);
}

std::unique_ptr<GameMessage> GameSession::ClickStar(uint32_t guestType, uint32_t starSize) {
    GameMessage request;
    auto& click = putCase(startRequest<&GameMessageBody::case13>(request, CMacros::kClickStarSubOp),
                          &Cmd13Union::case1);
    // Each request carries one click. guestType and starSize are narrowed to 16 bits.
    click.clicks = kClicksPerRequest;
    click.guestType = static_cast<uint16_t>(guestType);
    click.starSize = static_cast<uint16_t>(starSize);
    return CallGame(&request);
}

std::unique_ptr<GameMessage> GameSession::CollectVampireHeart(uint32_t heartId) {
    GameMessage request;
    putCase(startRequest<&GameMessageBody::case13>(request, CMacros::kCollectVampireHeartSubOp),
            &Cmd13Union::case3)
        .heartValue = static_cast<uint8_t>(heartId);
    return CallGame(&request);
}

std::unique_ptr<GameMessage> GameSession::UpdateData() {
    GameMessage request;
    // Only the wrapper and its sub-operation are set. Its union is left as the wrapper made it.
    startRequest<&GameMessageBody::case8>(request, CMacros::kUpdateDataSubOp);
    return CallGame(&request);
}

std::unique_ptr<GameMessage> GameSession::ConfiscateVampire(uint32_t ownerQq, uint32_t vampireId) {
    GameMessage request;
    auto& confiscation =
        putCase(startRequest<&GameMessageBody::case25>(request, CMacros::kConfiscateVampireSubOp),
                &Cmd25Union::case7);
    confiscation.vampireId = vampireId;
    // The owner's number goes through SetValue on its own record, while vampireId is a plain
    // 32-bit field.
    confiscation.ownerQq->SetValue(ownerQq);
    return CallGame(&request);
}

std::unique_ptr<GameMessage> GameSession::OperateGardenSlot(uint32_t operation, uint32_t itemId,
                                                            uint32_t slot, uint32_t value) {
    // OperateGardenSlot and PlantOrnamental differ only in sub-operation and union case: case3 for
    // plots, case6 for ornamentals.
    return gardenRequest(*this, CMacros::kOperateGardenSlotSubOp, &Cmd48Union::case3, operation,
                         itemId, slot, value);
}

std::unique_ptr<GameMessage> GameSession::PlantOrnamental(uint32_t operation, uint32_t itemId,
                                                          uint32_t slot, uint32_t value) {
    return gardenRequest(*this, CMacros::kPlantOrnamentalSubOp, &Cmd48Union::case6, operation,
                         itemId, slot, value);
}

std::unique_ptr<GameMessage> GameSession::WaterFriendSlot(uint32_t kind, uint32_t friendQq,
                                                          uint32_t slot) {
    GameMessage request;
    auto& water =
        putCase(startRequest<&GameMessageBody::case48>(request, CMacros::kWaterFriendSlotSubOp),
                &Cmd48Union::case10);
    // Uses the same command as the garden requests but a record of its own. The friend's QQ keeps
    // 32 bits, kind is cut to a byte and slot to 16 bits.
    water.friendQq = friendQq;
    water.kind = static_cast<uint8_t>(kind);
    water.slot = static_cast<uint16_t>(slot);
    return CallGame(&request);
}

std::unique_ptr<GameMessage> GameSession::ClaimVipGift(uint32_t membershipKind, uint32_t value) {
    GameMessage request;
    auto& claim =
        putCase(startRequest<&GameMessageBody::case34>(request, CMacros::kClaimVipGiftSubOp),
                &Cmd34Union::case2);
    // The membership kind is cut to a byte, while value keeps all 32 bits.
    claim.membershipKind = static_cast<uint8_t>(membershipKind);
    claim.value = value;
    return CallGame(&request);
}
