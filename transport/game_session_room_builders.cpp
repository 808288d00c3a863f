// Party-room messages: built and packed here, sent and received by the party
// client over its own socket.
#include "records/room/room_cmd1.h"
#include "records/room/room_cmd10.h"
#include "records/room/room_cmd11.h"
#include "records/room/room_cmd2.h"
#include "records/room/room_cmd3.h"
#include "records/room/room_login_cmd1.h"
#include "transport/game_session.h"

namespace {

// Replaces whatever the slot held with a freshly default-constructed case record and returns a
// reference to it; the union owns the record, so the reference is good only while the slot is left
// untouched.
template <class Union, class Case>
Case& putCase(Union& u, std::unique_ptr<Case> Union::*slot) {
    return *(u.*slot = std::make_unique<Case>());
}

// Puts the command record into its body slot and sets the head's command id
// to the selector of that slot.
template <auto BodySlot, class Message>
auto& startRoomMessage(Message& message) {
    using CommandId = decltype(message.head->commandId);
    // The id comes from the selector bound at compile time to the same slot that receives the
    // body, so the head and the filled case cannot name different commands; head and body are
    // dereferenced unchecked and must already exist in the new message.
    message.head->commandId = static_cast<CommandId>(CaseSelector<BodySlot>::value);
    return putCase(*message.body, BodySlot);
}

// The case record of a command with sub-operations, in the slot of its selector.
template <class Command, class Union, class Case>
Case& putRoomCase(Command& command, CMacros::Name subOp, std::unique_ptr<Case> Union::*slot) {
    // The sub-operation byte is looked up at run time through the shared CMacros instance and
    // narrowed to 8 bits, while the case slot is fixed at compile time; pairing the right slot
    // with the right sub-op name is up to each caller.
    command.subOp = static_cast<uint8_t>(CMacros::GetInstance().Get(subOp));
    return putCase(*command.op, slot);
}

// The kind that every join request carries.
constexpr uint32_t kJoinKind = 5;

}  // namespace

std::string GameSession::BuildRoomLogin(uint32_t value) {
    RoomLoginMessage message;
    auto& command = startRoomMessage<&RoomLoginBody::case1>(message);
    // Both levels are filled before any field is set: the command id and case1 in the outer
    // message, then the sub-op and case0 inside the command.
    auto& login = putRoomCase(command, CMacros::kRoomLoginSubOp, &RoomLoginCmd1Union::case0);
    // Only the low 8 bits of the stored value are sent, so 300 becomes 44.
    login.loginValue2 = static_cast<uint8_t>(roomLoginValue2_);
    login.loginValue1 = roomLoginValue1_;
    login.value = value;
    return roomLoginCodec_.Pack(message);
}

std::unique_ptr<RoomLoginMessage> GameSession::ParseRoomLoginReply(const std::string& frame) const {
    PackageBuffer buffer;
    buffer.Load(frame);
    return roomLoginCodec_.Unpack(buffer);
}

std::string GameSession::BuildRoomCmd1() {
    RoomMessage message;
    // A command with no fields of its own: only the command id is set, and its case1 record stays
    // default-constructed, as with the heartbeat.
    startRoomMessage<&RoomMessageBody::case1>(message);
    return roomCodec_.Pack(message);
}

std::string GameSession::BuildJoinParty(const std::string& playerText,
                                        const std::string& avatarAddress, uint32_t partyNumber) {
    RoomMessage message;
    auto& join = putRoomCase(startRoomMessage<&RoomMessageBody::case2>(message),
                             CMacros::kJoinPartySubOp, &RoomCmd2Union::case3);
    join.partyNumber = partyNumber;
    join.playerText = playerText;
    join.avatarAddress = avatarAddress;
    // The kind is the same constant on every join; the flag, unlike the sub-op, is read through
    // this session's macros_ member.
    join.kind = kJoinKind;
    join.flag = static_cast<uint8_t>(macros_.Get(CMacros::kJoinPartyFlag));
    return roomCodec_.Pack(message);
}

std::string GameSession::BuildRoomCmd2Op5() {
    RoomMessage message;
    putRoomCase(startRoomMessage<&RoomMessageBody::case2>(message), CMacros::kRoomCmd2Op5SubOp,
                &RoomCmd2Union::case5);
    return roomCodec_.Pack(message);
}

std::string GameSession::BuildDrinkWine(uint32_t firstValue, uint32_t secondValue) {
    RoomMessage message;
    auto& drink = putRoomCase(startRoomMessage<&RoomMessageBody::case3>(message),
                              CMacros::kDrinkWineSubOp, &RoomCmd3Union::case17);
    // Both values are cut to one byte each, so 257 arrives as 1.
    drink.firstValue = static_cast<uint8_t>(firstValue);
    drink.secondValue = static_cast<uint8_t>(secondValue);
    return roomCodec_.Pack(message);
}

std::string GameSession::BuildAcceptDance(uint32_t qqNumber, uint32_t answer) {
    RoomMessage message;
    auto& dance = putRoomCase(startRoomMessage<&RoomMessageBody::case3>(message),
                              CMacros::kAcceptDanceSubOp, &RoomCmd3Union::case11);
    // qqNumber is a pointer inside the case record and is written through without a null check.
    dance.qqNumber->SetValue(qqNumber);
    dance.answer = static_cast<uint8_t>(answer);
    return roomCodec_.Pack(message);
}

std::string GameSession::BuildLikeParty() {
    RoomMessage message;
    putRoomCase(startRoomMessage<&RoomMessageBody::case3>(message), CMacros::kLikePartySubOp,
                &RoomCmd3Union::case20);
    return roomCodec_.Pack(message);
}

std::string GameSession::BuildRoomHeartbeat() {
    RoomMessage message;
    startRoomMessage<&RoomMessageBody::case10>(message);
    return roomCodec_.Pack(message);
}

std::string GameSession::BuildAddFriend(uint32_t qqNumber) {
    RoomMessage message;
    putRoomCase(startRoomMessage<&RoomMessageBody::case11>(message), CMacros::kAddFriendSubOp,
                &RoomCmd11Union::case1)
        .qqNumber->SetValue(qqNumber);
    return roomCodec_.Pack(message);
}

std::string GameSession::BuildAcceptFriend(uint32_t qqNumber, uint32_t answer) {
    RoomMessage message;
    auto& accept = putRoomCase(startRoomMessage<&RoomMessageBody::case11>(message),
                               CMacros::kAcceptFriendSubOp, &RoomCmd11Union::case4);
    accept.qqNumber->SetValue(qqNumber);
    accept.answer = static_cast<uint8_t>(answer);
    return roomCodec_.Pack(message);
}

// Each call loads the frame into a fresh buffer and unpacks it with the same codec that packs the
// outgoing RoomMessage frames.
std::unique_ptr<RoomMessage> GameSession::ParseRoomMessage(const std::string& frame) const {
    PackageBuffer buffer;
    buffer.Load(frame);
    return roomCodec_.Unpack(buffer);
}
