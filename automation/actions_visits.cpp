// Visiting friends: one friend a run, at most 30 a day.
#include <Poco/Format.h>

#include "automation/actions.h"
#include "automation/reply_case.h"
#include "platform/clock.h"
#include "records/sent/cmd12.h"
#include "services/text_utils.h"
#include "transport/game_session.h"

namespace actions {

namespace {

constexpr std::size_t kVisitsPerDay = 30;

}  // namespace

void VisitFriends(const ActionContext& c) {
    // The count is the account's record, checked before any friend is asked; once it reaches 30
    // the next look is queued for the start of the next day.
    if (c.account.VisitedFriendCount() >= kVisitsPerDay) {
        c.Log("今天至少已经访问了 30 个好友了，不再访问好友。");
        c.tasks.AddTask(
            {ActionId::VisitFriends, 0,
             c.tasks.DueTick(static_cast<std::uint32_t>(SecondsUntilTomorrow(c.clock)), true), 0});
        return;
    }

    // Own number and friends already visited are skipped; a failed visit moves on to the next
    // friend in the same run, and when none succeeds no further visit is queued.
    for (const FriendEntry& candidate : c.state.friends) {
        if (candidate.qqNumber == c.state.player.qqNumber) continue;
        if (c.account.HasVisited(candidate.qqNumber)) continue;
        const auto reply = c.session.VisitFriend(candidate.qqNumber);
        const Cmd12Op5* visit =
            ReplyCase<&GameMessageBody::case12, &Cmd12Union::case5>(reply.get());
        if (!visit) {
            c.Log(Poco::format("访问好友【%s】时发生错误。", candidate.name));
            continue;
        }
        c.Log(Poco::format("访问了好友【%s】，获得体力【%u】，获得钞票【%u】", candidate.name,
                           static_cast<std::uint32_t>(visit->stamina), visit->money));
        c.tasks.AddTask(
            {ActionId::VisitFriends, 0, c.tasks.DueTick(300 + c.random.next(300), true), 0});
        // Only a visit that answered is recorded, after the next one is queued 300 seconds plus a
        // random part on.
        c.account.RecordVisit(candidate.qqNumber);
        return;
    }
}

}  // namespace actions
