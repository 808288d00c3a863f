#pragma once

#include <cstdint>

#include "automation/reply_case.h"
#include "records/sent/cmd39.h"
#include "wire/macros.h"

// The command-39 record of a reply; null when the reply carries none.
inline const Cmd39* RoomCommand(const GameMessage* reply) {
    return reply && reply->body ? reply->body->case39.get() : nullptr;
}

// A private-room reply counts only under the selector that answers the
// request; null for any other selector or a missing case.
//   RoomReplyCase<&Cmd39Union::case15>(reply.get(), CMacros::kClickRoomHeartReply)
template <auto Case>
const reply_detail::CaseRecord<Case>* RoomReplyCase(const GameMessage* reply,
                                                    std::uint8_t selector) {
    const Cmd39* command = RoomCommand(reply);
    if (!command || command->subOp != selector || !command->op) return nullptr;
    return ((*command->op).*Case).get();
}

// The same for a reply selector that is a protocol word.
template <auto Case>
const reply_detail::CaseRecord<Case>* RoomReplyCase(const GameMessage* reply,
                                                    CMacros::Name selector) {
    return RoomReplyCase<Case>(reply,
                               static_cast<std::uint8_t>(CMacros::GetInstance().Get(selector)));
}
