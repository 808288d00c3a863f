#pragma once

#include <memory>

#include "records/core/game_message.h"

namespace reply_detail {
template <class T>
struct MemberOf;
template <class Class, class Member>
struct MemberOf<Member Class::*> {
    using Type = Member;
};
template <auto Case>
using CaseRecord = typename MemberOf<decltype(Case)>::Type::element_type;
}  // namespace reply_detail

// The record a reply carries for one operation: the body's case of the
// command, then that command's union case; null when the reply, the command
// or the case is missing. The command's sub-operation selector is not
// looked at.
//   ReplyCase<&GameMessageBody::case29, &Cmd29Union::case2>(reply.get())
template <auto CommandCase, auto OpCase>
const reply_detail::CaseRecord<OpCase>* ReplyCase(const GameMessage* reply) {
    if (!reply || !reply->body) return nullptr;
    const auto& command = (*reply->body).*CommandCase;
    if (!command || !command->op) return nullptr;
    return ((*command->op).*OpCase).get();
}
