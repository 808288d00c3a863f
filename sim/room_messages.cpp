/*
 * Builds the messages the room service sends and wraps them in frames. Each builder makes a new
 * message, sets the head's command id and creates the single body case for that command. Where the
 * command has sub-operations, selectCase sets the sub-op number and creates the matching case
 * record, and the builder then fills its fields. packRoomFrame and packRoomLoginFrame stamp a
 * frame head with the client's qq and skey, complete the record and pack it into a fixed-size
 * buffer. The decode functions only choose the frame type for decodeFrame.
 */
#include "sim/room_messages.h"

#include "records/core/frames.h"
#include "records/room/envelopes.h"
#include "records/room/room_cmd1.h"
#include "records/room/room_cmd11.h"
#include "records/room/room_cmd2.h"
#include "records/room/room_cmd3.h"
#include "records/room/room_cmd4.h"
#include "records/room/room_cmd5.h"
#include "records/room/room_login_cmd1.h"
#include "sim/frame_decoding.h"
#include "sim/game_world_records.h"
#include "wire/message_frame.h"
#include "wire/package_buffer.h"

namespace sim::room {

namespace {

// Upper bound for one packed frame. A message that packs larger sets the buffer's overflow flag,
// and the pack functions then return "" rather than a cut-off frame.
constexpr std::uint32_t kFrameCapacity = 64 * 1024;

// A message of room command `command` whose body holds `Command` in `slot`.
template <class Command>
std::pair<std::unique_ptr<RoomMessage>, Command*> roomMessage(
    std::int16_t command, std::unique_ptr<Command> RoomMessageBody::*slot) {
    auto message = std::make_unique<RoomMessage>();
    message->head->commandId = command;
    // Replaces whatever the body member `slot` points at with a new default record and keeps a raw
    // pointer to it. The pointer stays valid after the message moves into the pair, because the
    // body owns the record, not the pair. Head and body are dereferenced directly, so a new
    // RoomMessage must already hold both.
    Command* record = ((*message->body).*slot = std::make_unique<Command>()).get();
    return {std::move(message), record};
}

// The case record `slot` of a command with sub-operations, selected.
template <class Command, class Union, class Case>
Case& selectCase(Command& command, std::uint8_t subOp, std::unique_ptr<Case> Union::*slot) {
    // The sub-op number and the case record must agree, so both are set in one call; e.g.
    // joinAnswer passes 4 with case4. Any case record `op` held before is replaced, and
    // `command.op` must already exist.
    command.subOp = subOp;
    return *((*command.op).*slot = std::make_unique<Case>());
}

// Copies each stock entry into its own list item, in input order. An empty stock gives an empty
// list, not a missing one.
std::unique_ptr<RoomCmd5Op10Part1> stockList(const std::vector<StockEntry>& stock) {
    auto list = std::make_unique<RoomCmd5Op10Part1>();
    for (const StockEntry& entry : stock) {
        auto item = std::make_unique<RoomCmd5Op10Part1Item>();
        item->wineId = entry.wineId;
        item->drinkValue = entry.drinkValue;
        item->quantity = entry.quantity;
        list->entries.push_back(std::move(item));
    }
    return list;
}

// Every qq a room message carries goes through here in the same 64-bit form, built from 0 and the
// 32-bit qq; room_world reads such values back with Low().
std::unique_ptr<UInt64Value> qqValue(std::uint32_t qq) {
    return std::make_unique<UInt64Value>(0, qq);
}

// Replaces the identity case of the head union with a new record holding this qq and skey, which
// is what the decoders hand back as the frame's identity.
void fillIdentity(FrameHeadUnion& identityUnion, std::uint32_t qq, const std::string& skey) {
    auto& identity = identityUnion.case1 = std::make_unique<FrameIdentity>();
    identity->qq = qq;
    identity->skey = skey;
}

// The head values every frame of the room service carries.
template <class Core>
void fillCore(Core& core, std::uint32_t qq, const std::string& skey) {
    // Both frame heads get these same fixed values. identitySelector 1 goes with filling case1 of
    // the identity union in fillIdentity, so the two must change together.
    core.leadByte = 0xCA;
    core.headVersion = 1;
    core.extSelector = 2;
    core.identitySelector = 1;
    fillIdentity(*core.identity, qq, skey);
}

}  // namespace

// Login command 1, sub-op 1, with one item per party in input order. wines is created only if the
// new item lacks it, and each party's three wine ids are copied into it.
std::unique_ptr<RoomLoginMessage> partyList(const std::vector<ListedParty>& parties) {
    auto message = std::make_unique<RoomLoginMessage>();
    message->head->commandId = 1;
    auto& command = message->body->case1 = std::make_unique<RoomLoginCmd1>();
    auto& list = selectCase(*command, 1, &RoomLoginCmd1Union::case1);
    for (const ListedParty& party : parties) {
        auto entry = std::make_unique<RoomLoginCmd1Op15Item>();
        entry->roomNumber = party.roomNumber;
        entry->guestCount = party.guests;
        entry->capacity = party.capacity;
        entry->restricted = party.restricted;
        entry->host = party.host;
        entry->port = party.port;
        entry->creatorName = party.creatorName;
        entry->partyName = party.partyName;
        if (!entry->wines) entry->wines = std::make_unique<RoomLoginCmd1Op15ItemPart1>();
        entry->wines->wineIds.assign(party.wines.begin(), party.wines.end());
        list.parties.push_back(std::move(entry));
    }
    return message;
}

// Command 4 carries which request failed and the reason code; e.g. room_world answers a join for
// an unknown party with errorAnswer(2, 1).
std::unique_ptr<RoomMessage> errorAnswer(std::uint8_t answeredCommand, std::uint8_t code) {
    auto [message, answer] = roomMessage(4, &RoomMessageBody::case4);
    answer->answeredCommand = answeredCommand;
    answer->resultCode = code;
    return std::move(message);
}

// Command 1 with an empty case1 record; nothing else is filled in.
std::unique_ptr<RoomMessage> serverFull() {
    return std::move(roomMessage(1, &RoomMessageBody::case1).first);
}

// Command 2, sub-op 4. The party part is created if the case lacks it, and it carries the party's
// whole current stock.
std::unique_ptr<RoomMessage> joinAnswer(const std::vector<StockEntry>& stock) {
    auto [message, command] = roomMessage(2, &RoomMessageBody::case2);
    auto& answer = selectCase(*command, 4, &RoomCmd2Union::case4);
    if (!answer.party) answer.party = std::make_unique<RoomCmd2Op2Part1>();
    answer.party->stock = stockList(stock);
    return std::move(message);
}

// Command 5, sub-op 10, with the whole stock list, not only the entry that changed.
std::unique_ptr<RoomMessage> stockUpdate(const std::vector<StockEntry>& stock) {
    auto [message, command] = roomMessage(5, &RoomMessageBody::case5);
    selectCase(*command, 10, &RoomCmd5Union::case10).stock = stockList(stock);
    return std::move(message);
}

// Command 5, sub-op 1: a new guest record holding the guest's qq and name.
std::unique_ptr<RoomMessage> guestArrived(std::uint32_t qq, const std::string& name) {
    auto [message, command] = roomMessage(5, &RoomMessageBody::case5);
    auto& guest = selectCase(*command, 1, &RoomCmd5Union::case1).guest =
        std::make_unique<RoomCmd2Op2Part1Part3Item>();
    guest->qqNumber = qqValue(qq);
    guest->name = name;
    return std::move(message);
}

// Command 3, sub-op 18. The reward fields are copied from `reward` unchanged, and wineId names the
// wine that was drunk.
std::unique_ptr<RoomMessage> drinkAnswer(std::uint8_t wineId, const DrinkReward& reward) {
    auto [message, command] = roomMessage(3, &RoomMessageBody::case3);
    auto& answer = selectCase(*command, 18, &RoomCmd3Union::case18);
    answer.rewardItemId = reward.itemId;
    answer.rewardCount = reward.itemCount;
    answer.partyPoints = reward.points;
    answer.staminaGained = reward.stamina;
    answer.wineId = wineId;
    return std::move(message);
}

// Command 3, sub-op 10, carrying the inviter's qq.
std::unique_ptr<RoomMessage> danceInvitation(std::uint32_t inviterQq) {
    auto [message, command] = roomMessage(3, &RoomMessageBody::case3);
    selectCase(*command, 10, &RoomCmd3Union::case10).inviterQq = qqValue(inviterQq);
    return std::move(message);
}

// Command 3, sub-op 9, carrying only the result code.
std::unique_ptr<RoomMessage> danceResult(std::uint8_t result) {
    auto [message, command] = roomMessage(3, &RoomMessageBody::case3);
    selectCase(*command, 9, &RoomCmd3Union::case9).result = result;
    return std::move(message);
}

// Command 11, sub-op 5: the asked player's qq and their answer.
std::unique_ptr<RoomMessage> friendAnswer(std::uint32_t qq, std::uint8_t result) {
    auto [message, command] = roomMessage(11, &RoomMessageBody::case11);
    auto& answer = selectCase(*command, 5, &RoomCmd11Union::case5);
    answer.qqNumber = qqValue(qq);
    answer.answer = result;
    return std::move(message);
}

// Command 11, sub-op 3, carrying the qq of the player who asks.
std::unique_ptr<RoomMessage> friendRequest(std::uint32_t requesterQq) {
    auto [message, command] = roomMessage(11, &RoomMessageBody::case11);
    selectCase(*command, 3, &RoomCmd11Union::case3).qqNumber = qqValue(requesterQq);
    return std::move(message);
}

// Command 11, sub-op 6 with an empty case record.
std::unique_ptr<RoomMessage> friendRequestSent() {
    auto [message, command] = roomMessage(11, &RoomMessageBody::case11);
    selectCase(*command, 6, &RoomCmd11Union::case6);
    return std::move(message);
}

// Command 11, sub-op 2: the qq the request concerned and the server's result code.
std::unique_ptr<RoomMessage> friendVerdict(std::uint32_t qq, std::uint8_t result) {
    auto [message, command] = roomMessage(11, &RoomMessageBody::case11);
    auto& verdict = selectCase(*command, 2, &RoomCmd11Union::case2);
    verdict.qqNumber = qqValue(qq);
    verdict.answer = result;
    return std::move(message);
}

// headByte is written after completeForPacking, so whatever completion leaves there is replaced by
// 2. Packing uses version 0 and MessageFrameA::kNewest. A nonzero result or an overflowed buffer
// yields "" rather than a partial frame.
std::string packRoomFrame(RoomMessage& message, std::uint32_t qq, const std::string& skey) {
    FrameHeadA head;
    fillCore(*head.core, qq, skey);
    completeForPacking(message);
    message.head->headByte = 2;
    PackageBuffer buffer(kFrameCapacity);
    if (frame::Pack(buffer, 0, MessageFrameA::kNewest, &head, &message) != 0 || buffer.Overflowed())
        return {};
    return buffer.Packed();
}

// Differs from packRoomFrame in frame type C, in the caller's version (19 by default) in place of
// 0, and in leaving headByte as completion set it.
std::string packRoomLoginFrame(RoomLoginMessage& message, std::uint32_t qq, const std::string& skey,
                               std::uint32_t version) {
    FrameHeadC head;
    fillCore(*head.core, qq, skey);
    completeForPacking(message);
    PackageBuffer buffer(kFrameCapacity);
    if (frame::Pack(buffer, version, MessageFrameC::kNewest, &head, &message) != 0 ||
        buffer.Overflowed())
        return {};
    return buffer.Packed();
}

// Both decoders share decodeFrame; only the frame type differs.
bool decodeRoomFrame(const std::string& bytes, DecodedFrame<RoomMessage>& out) {
    return decodeFrame<MessageFrameA>(bytes, out);
}

bool decodeRoomLoginFrame(const std::string& bytes, DecodedFrame<RoomLoginMessage>& out) {
    return decodeFrame<MessageFrameC>(bytes, out);
}

}  // namespace sim::room
