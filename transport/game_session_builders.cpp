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

template <class Union, class Case>
Case& putCase(Union& op, std::unique_ptr<Case> Union::*slot) {
    return *(op.*slot = std::make_unique<Case>());
}

// Puts the command's wrapper into its body slot with the sub-operation, sets
// the head's command id to the selector of that slot, and gives back the
// wrapper's union.
template <auto BodySlot>
auto& startRequest(GameMessage& message, int subOpWord) {
    message.head->commandId = static_cast<int16_t>(CaseSelector<BodySlot>::value);
    auto& command = putCase(*message.body, BodySlot);
    command.subOp = static_cast<uint8_t>(CMacros::GetInstance().Word(subOpWord));
    return *command.op;
}

// Role index (as its constant word) and the role code the game expects.
constexpr std::array<std::pair<int, uint32_t>, 5> kRoleCodes{{
    {515, 1},   // DJ
    {514, 14},  // bartender
    {519, 5},   // waiter
    {518, 3},   // guard
    {516, 49},  // lead dancer
}};

// The wine-store request must carry two texts that may not be empty, and the
// game's own client has nothing meaningful to put there; a one-character
// placeholder is the least the record accepts.
const char* const kWineStoreText = "0";

constexpr size_t kDiceCount = 5;

// Collecting and repairing carry the same record under selectors of their own.
std::unique_ptr<GameMessage> deviceRequest(GameSession& session, int subOpWord,
                                           std::unique_ptr<Cmd29Op1> Cmd29Union::*slot,
                                           uint32_t deviceId) {
    GameMessage request;
    putCase(startRequest<&GameMessageBody::case29>(request, subOpWord), slot).deviceId = deviceId;
    return session.CallGame(&request);
}

// Both friend lists are asked for with a plain byte of 1.
std::unique_ptr<GameMessage> friendListRequest(GameSession& session, int subOpWord,
                                               uint8_t Cmd12Union::*slot) {
    GameMessage request;
    startRequest<&GameMessageBody::case12>(request, subOpWord).*slot = 1;
    return session.CallGame(&request);
}

// A heart click and the two guest-list refreshes share one record type.
std::unique_ptr<GameMessage> roomRequest(GameSession& session, int subOpWord,
                                         std::unique_ptr<Cmd39Op0> Cmd39Union::*slot,
                                         uint32_t value) {
    GameMessage request;
    putCase(startRequest<&GameMessageBody::case39>(request, subOpWord), slot).roomOrMode =
        static_cast<uint8_t>(value);
    return session.CallGame(&request);
}

// Glass upgrade, wine unlock and wine upgrade carry one byte each.
std::unique_ptr<GameMessage> wineRequest(GameSession& session, int subOpWord,
                                         std::unique_ptr<Cmd45> Cmd14Union::*slot, uint32_t value) {
    GameMessage request;
    putCase(startRequest<&GameMessageBody::case14>(request, subOpWord), slot).value =
        static_cast<uint8_t>(value);
    return session.CallGame(&request);
}

// Plots and ornamental slots share one record type.
std::unique_ptr<GameMessage> gardenRequest(GameSession& session, int subOpWord,
                                           std::unique_ptr<Cmd48Op3> Cmd48Union::*slot,
                                           uint32_t operation, uint32_t itemId, uint32_t position,
                                           uint32_t value) {
    GameMessage request;
    auto& garden = putCase(startRequest<&GameMessageBody::case48>(request, subOpWord), slot);
    garden.operation = static_cast<uint8_t>(operation);
    garden.itemId = itemId;
    garden.slot = static_cast<uint16_t>(position);
    garden.value = static_cast<uint16_t>(value);
    return session.CallGame(&request);
}

}  // namespace

std::unique_ptr<GameMessage> GameSession::GetUserInfo() {
    GameMessage request;
    putCase(startRequest<&GameMessageBody::case2>(request, 123), &Cmd2Union::case1).request = 1;
    return CallGame(&request);
}

std::unique_ptr<GameMessage> GameSession::CollectMoney(uint32_t deviceId) {
    return deviceRequest(*this, 193, &Cmd29Union::case1, deviceId);
}

std::unique_ptr<GameMessage> GameSession::RepairEquipment(uint32_t deviceId) {
    return deviceRequest(*this, 195, &Cmd29Union::case3, deviceId);
}

std::unique_ptr<GameMessage> GameSession::ClaimNewbieReward(uint32_t value) {
    GameMessage request;
    auto& op = startRequest<&GameMessageBody::case27>(request, 199);
    putCase(op, &Cmd27Union::case1).rewardValue = static_cast<uint8_t>(value);
    return CallGame(&request);
}

std::unique_ptr<GameMessage> GameSession::DrawLottery() {
    GameMessage request;
    putCase(startRequest<&GameMessageBody::case24>(request, 201), &Cmd24Union::case1);
    return CallGame(&request);
}

std::unique_ptr<GameMessage> GameSession::KillVampire(uint32_t vampireId) {
    GameMessage request;
    startRequest<&GameMessageBody::case11>(request, 564).case0 = vampireId;
    return CallGame(&request);
}

std::unique_ptr<GameMessage> GameSession::GetStamina() {
    GameMessage request;
    putCase(startRequest<&GameMessageBody::case22>(request, 1093), &Cmd22Union::case1);
    return CallGame(&request);
}

std::unique_ptr<GameMessage> GameSession::CollectTips() {
    GameMessage request;
    putCase(startRequest<&GameMessageBody::case23>(request, 529), &Cmd23Union::case5);
    return CallGame(&request);
}

std::unique_ptr<GameMessage> GameSession::GetFriendList() {
    return friendListRequest(*this, 416, &Cmd12Union::case0);
}

std::unique_ptr<GameMessage> GameSession::GetFriendListOp7() {
    return friendListRequest(*this, 414, &Cmd12Union::case7);
}

std::unique_ptr<GameMessage> GameSession::VisitFriend(uint32_t qqNumber) {
    GameMessage request;
    startRequest<&GameMessageBody::case12>(request, 410).case4 = qqNumber;
    return CallGame(&request);
}

std::unique_ptr<GameMessage> GameSession::DeleteFriend(uint32_t qqNumber) {
    GameMessage request;
    putCase(startRequest<&GameMessageBody::case12>(request, 403), &Cmd12Union::case9).qqNumber =
        qqNumber;
    return CallGame(&request);
}

std::unique_ptr<GameMessage> GameSession::ProcessAllMessages() {
    GameMessage request;
    startRequest<&GameMessageBody::case21>(request, 618).case20 = 0;
    return CallGame(&request);
}

std::unique_ptr<GameMessage> GameSession::ClaimGiftPack(uint32_t messageId) {
    GameMessage request;
    startRequest<&GameMessageBody::case21>(request, 622).case12 = static_cast<uint16_t>(messageId);
    return CallGame(&request);
}

std::unique_ptr<GameMessage> GameSession::HireFriend(FriendEntry friendEntry, uint32_t roleIndex) {
    GameMessage request;
    auto& hire = putCase(startRequest<&GameMessageBody::case20>(request, 493), &Cmd20Union::case2);
    hire.roleIndex = static_cast<uint8_t>(roleIndex);
    hire.qqNumber->SetValue(friendEntry.qqNumber);
    hire.name = friendEntry.nameUtf8;
    for (const auto& [indexWord, code] : kRoleCodes)
        if (roleIndex == static_cast<uint32_t>(macros_.Word(indexWord))) hire.roleCode = code;
    return CallGame(&request);
}

std::unique_ptr<GameMessage> GameSession::BuyItem(uint32_t itemId, uint32_t count) {
    GameMessage request;
    auto& purchase =
        putCase(startRequest<&GameMessageBody::case5>(request, 1015), &Cmd5Union::case3);
    auto item = std::make_unique<Cmd5Op3Item>();
    item->itemId = itemId;
    item->kind = static_cast<uint8_t>(macros_.Word(1011));
    item->count = static_cast<uint8_t>(count);
    purchase.items.push_back(std::move(item));
    purchase.itemCount = 1;
    return CallGame(&request);
}

std::unique_ptr<GameMessage> GameSession::ClickRoomHeart(uint32_t room) {
    return roomRequest(*this, 954, &Cmd39Union::case14, room + 1);
}

std::unique_ptr<GameMessage> GameSession::RefreshRoomGuests() {
    return roomRequest(*this, 993, &Cmd39Union::case8, static_cast<uint32_t>(macros_.Word(923)));
}

std::unique_ptr<GameMessage> GameSession::BuyRoomGuests() {
    return roomRequest(*this, 993, &Cmd39Union::case8, static_cast<uint32_t>(macros_.Word(922)));
}

std::unique_ptr<GameMessage> GameSession::ReceiveRoomGuests(const PrivateRoomStatePart4Item& guest,
                                                            uint32_t room, uint8_t fromGuestList) {
    if (guest.values.size() < 2) return nullptr;
    const bool bothSet = guest.values[0] != 0 && guest.values[1] != 0;
    GameMessage request;
    auto& op = startRequest<&GameMessageBody::case39>(request, bothSet ? 995 : 997);
    auto& reception = putCase(op, bothSet ? &Cmd39Union::case24 : &Cmd39Union::case12);
    reception.receptionMode = static_cast<uint8_t>(macros_.Word(fromGuestList ? 1008 : 1009));
    reception.room = static_cast<uint8_t>(room + 1);
    reception.guestId = guest.guestId;
    reception.guestValues = {guest.values[0], guest.values[1]};
    return CallGame(&request);
}

std::unique_ptr<GameMessage> GameSession::GetPrivateRoom(uint32_t room) {
    GameMessage request;
    putCase(startRequest<&GameMessageBody::case39>(request, 1003), &Cmd39Union::case22).room =
        static_cast<uint8_t>(room + 1);
    return CallGame(&request);
}

std::unique_ptr<GameMessage> GameSession::StartDiceGame(uint32_t room) {
    GameMessage request;
    putCase(startRequest<&GameMessageBody::case39>(request, 952), &Cmd39Union::case18).f1 =
        static_cast<uint8_t>(room + 1);
    return CallGame(&request);
}

std::unique_ptr<GameMessage> GameSession::ResetDice(uint32_t room, std::vector<uint8_t> diceFlags) {
    GameMessage request;
    auto& dice = putCase(startRequest<&GameMessageBody::case39>(request, 960), &Cmd39Union::case20);
    dice.room = static_cast<uint8_t>(room + 1);
    dice.mode = static_cast<uint8_t>(macros_.Word(271));
    dice.flagCount = kDiceCount;
    // Any other number of flags leaves the list short of its count, and the
    // request then cannot be packed.
    if (diceFlags.size() == kDiceCount) dice.flags = std::move(diceFlags);
    return CallGame(&request);
}

std::unique_ptr<GameMessage> GameSession::GetWineStore() {
    GameMessage request;
    auto& store =
        putCase(startRequest<&GameMessageBody::case14>(request, 1300), &Cmd14Union::case24);
    store.firstText = kWineStoreText;
    store.secondText = kWineStoreText;
    return CallGame(&request);
}

std::unique_ptr<GameMessage> GameSession::UpgradeStock(uint32_t wineId) {
    GameMessage request;
    auto& upgrade =
        putCase(startRequest<&GameMessageBody::case14>(request, 1282), &Cmd14Union::case0);
    upgrade.wineId = static_cast<uint8_t>(wineId);
    upgrade.mode = static_cast<uint8_t>(macros_.Word(1274));
    return CallGame(&request);
}

std::unique_ptr<GameMessage> GameSession::UpgradeGlass() {
    return wineRequest(*this, 1303, &Cmd14Union::case3, 0);
}

std::unique_ptr<GameMessage> GameSession::MixWine(std::vector<uint32_t> wineIds) {
    GameMessage request;
    auto& mix = putCase(startRequest<&GameMessageBody::case14>(request, 1298), &Cmd14Union::case6);
    // The count is one byte. Held at 255 rather than wrapped, a list of any
    // length past the record's ten stays past it, and the pack refuses it.
    mix.wineCount = static_cast<uint8_t>(std::min<std::size_t>(wineIds.size(), UINT8_MAX));
    for (uint32_t id : wineIds) mix.wineIds.push_back(static_cast<uint8_t>(id));
    return CallGame(&request);
}

std::unique_ptr<GameMessage> GameSession::UnlockWine(uint32_t wineId) {
    return wineRequest(*this, 1306, &Cmd14Union::case12, wineId);
}

std::unique_ptr<GameMessage> GameSession::UpgradeWine(uint32_t wineId) {
    return wineRequest(*this, 1309, &Cmd14Union::case26, wineId);
}

std::unique_ptr<GameMessage> GameSession::ClickStar(uint32_t guestType, uint32_t starSize) {
    GameMessage request;
    auto& click = putCase(startRequest<&GameMessageBody::case13>(request, 183), &Cmd13Union::case1);
    click.clicks = 1;
    click.guestType = static_cast<uint16_t>(guestType);
    click.starSize = static_cast<uint16_t>(starSize);
    return CallGame(&request);
}

std::unique_ptr<GameMessage> GameSession::CollectVampireHeart(uint32_t heartId) {
    GameMessage request;
    putCase(startRequest<&GameMessageBody::case13>(request, 1195), &Cmd13Union::case3).heartValue =
        static_cast<uint8_t>(heartId);
    return CallGame(&request);
}

std::unique_ptr<GameMessage> GameSession::UpdateData() {
    GameMessage request;
    startRequest<&GameMessageBody::case8>(request, 715);
    return CallGame(&request);
}

std::unique_ptr<GameMessage> GameSession::ConfiscateVampire(uint32_t ownerQq, uint32_t vampireId) {
    GameMessage request;
    auto& confiscation =
        putCase(startRequest<&GameMessageBody::case25>(request, 1051), &Cmd25Union::case7);
    confiscation.vampireId = vampireId;
    confiscation.ownerQq->SetValue(ownerQq);
    return CallGame(&request);
}

std::unique_ptr<GameMessage> GameSession::OperateGardenSlot(uint32_t operation, uint32_t itemId,
                                                            uint32_t slot, uint32_t value) {
    return gardenRequest(*this, 375, &Cmd48Union::case3, operation, itemId, slot, value);
}

std::unique_ptr<GameMessage> GameSession::PlantOrnamental(uint32_t operation, uint32_t itemId,
                                                          uint32_t slot, uint32_t value) {
    return gardenRequest(*this, 377, &Cmd48Union::case6, operation, itemId, slot, value);
}

std::unique_ptr<GameMessage> GameSession::WaterFriendSlot(uint32_t kind, uint32_t friendQq,
                                                          uint32_t slot) {
    GameMessage request;
    auto& water =
        putCase(startRequest<&GameMessageBody::case48>(request, 373), &Cmd48Union::case10);
    water.friendQq = friendQq;
    water.kind = static_cast<uint8_t>(kind);
    water.slot = static_cast<uint16_t>(slot);
    return CallGame(&request);
}

std::unique_ptr<GameMessage> GameSession::ClaimVipGift(uint32_t membershipKind, uint32_t value) {
    GameMessage request;
    auto& claim =
        putCase(startRequest<&GameMessageBody::case34>(request, 1213), &Cmd34Union::case2);
    claim.membershipKind = static_cast<uint8_t>(membershipKind);
    claim.value = value;
    return CallGame(&request);
}
