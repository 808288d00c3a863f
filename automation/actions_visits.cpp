// Visiting friends: one friend a run, at most 30 a day.
#include <Poco/Format.h>

#include "automation/account_worker.h"
#include "automation/reply_case.h"
#include "platform/clock.h"
#include "records/sent/cmd12.h"
#include "services/game_config.h"
#include "services/text_utils.h"
#include "services/user_config.h"
#include "transport/game_session.h"

namespace {

constexpr std::size_t kVisitsPerDay = 30;

// "10001,10002": the numbers in ascending order, no trailing comma.
std::string VisitedText(const std::set<std::uint32_t>& visited) {
    std::string text;
    for (std::uint32_t qq : visited) text += Poco::format("%u,", qq);
    if (!text.empty()) text.pop_back();
    return text;
}

}  // namespace

void AccountWorker::VisitFriends() {
    bool dayIsFull = false;
    {
        std::lock_guard guard(lock_);
        dayIsFull = visitedFriends_.size() >= kVisitsPerDay;
    }
    if (dayIsFull) {
        Log("今天至少已经访问了 30 个好友了，不再访问好友。");
        AddTask({ActionId::VisitFriends, 0,
                 DueTick(static_cast<std::uint32_t>(SecondsUntilTomorrow(env_.clock)), true), 0});
        return;
    }

    for (const FriendEntry& candidate : friends_) {
        if (candidate.qqNumber == player_.qqNumber) continue;
        {
            std::lock_guard guard(lock_);
            if (visitedFriends_.count(candidate.qqNumber) != 0) continue;
        }
        const auto reply = session_->VisitFriend(candidate.qqNumber);
        const Cmd12Op5* visit =
            ReplyCase<&GameMessageBody::case12, &Cmd12Union::case5>(reply.get());
        if (!visit) {
            Log(Poco::format("访问好友【%s】时发生错误。", candidate.name));
            continue;
        }
        Log(Poco::format("访问了好友【%s】，获得体力【%u】，获得钞票【%u】", candidate.name,
                         static_cast<std::uint32_t>(visit->stamina), visit->money));
        AddTask({ActionId::VisitFriends, 0, DueTick(300 + env_.random.next(300), true), 0});

        std::string visitedText;
        {
            std::lock_guard guard(lock_);
            visitedFriends_.insert(candidate.qqNumber);
            visitedText = VisitedText(visitedFriends_);
        }
        if (config_) {
            auto guard = env_.config.Lock();
            config_->lastVisitFrd = static_cast<std::int32_t>(TodayStamp());
            config_->hadVisitFrd = visitedText;
        }
        SaveConfig();
        return;
    }
}
