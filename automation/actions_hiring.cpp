// Hiring friends as staff and the staff's hire timers.
#include <Poco/Format.h>

#include <algorithm>
#include <array>

#include "automation/account_worker.h"
#include "automation/reply_case.h"
#include "platform/clock.h"
#include "records/sent/cmd20.h"
#include "services/user_config.h"
#include "transport/game_session.h"

namespace {

constexpr std::int64_t kHireSeconds = 43'200;
constexpr std::uint32_t kNoExpiry = 99'999;
constexpr std::uint32_t kWaiter = 2;
// Free posts are filled in this order: guard, waiter, dancer, bartender, DJ.
constexpr std::array<std::uint32_t, StaffState::kRoles> kHireOrder{3, 2, 4, 1, 0};
// The timers look at the posts in this order.
constexpr std::array<std::uint32_t, StaffState::kRoles> kTimerOrder{1, 2, 3, 4, 0};
// By role index.
constexpr std::array<const char*, StaffState::kRoles> kHiredTexts{
    "雇佣了【%s】作为 DJ", "雇佣了【%s】作为调酒师", "雇佣了【%s】作为服务生",
    "雇佣了【%s】作为保安", "雇佣了【%s】作为领舞"};

}  // namespace

void AccountWorker::HireFriends() {
    if (Option(&UserConfig::autoHireFriend) != 0) {
        for (std::size_t i = 0; i < kHireOrder.size(); ++i) {
            const std::uint32_t role = kHireOrder[i];
            if (staff_.hiredQq[role] == 0) HireForRole(role);
            // Between posts, not after the last one.
            if (i + 1 < kHireOrder.size() && !Pause(1000 + env_.random.next(3000))) return;
        }
    }
    UpdateStaff();
}

void AccountWorker::HireForRole(std::uint32_t role) {
    for (FriendEntry& candidate : friends_) {
        if (candidate.hiredBy != 0) continue;
        const auto reply = session_->HireFriend(candidate, role);
        if (!ReplyCase<&GameMessageBody::case20, &Cmd20Union::case3>(reply.get())) continue;
        const auto now = static_cast<std::uint32_t>(env_.clock.wallSeconds());
        Log(Poco::format(kHiredTexts[role], candidate.name));
        candidate.hiredBy = player_.qqNumber;
        staff_.hiredQq[role] = candidate.qqNumber;
        staff_.hiredName[role] = candidate.name;
        staff_.remainingSeconds[role] = static_cast<std::int32_t>(kHireSeconds);
        staff_.hireStart[role] = now;
        // A new waiter starts the tips clock afresh.
        if (role == kWaiter) player_.lastTipTime = now;
        return;
    }
}

void AccountWorker::UpdateStaff() {
    for (std::size_t role = 0; role < StaffState::kRoles; ++role) {
        if (!staff_.hiredName[role].empty() || staff_.hiredQq[role] == 0) continue;
        const auto hired =
            std::find_if(friends_.begin(), friends_.end(),
                         [&](const FriendEntry& f) { return f.qqNumber == staff_.hiredQq[role]; });
        if (hired != friends_.end()) staff_.hiredName[role] = hired->name;
    }
    UpdateHireTimers();
    toView([&](AccountView& view) { view.ShowStaff(staff_); });
}

void AccountWorker::UpdateHireTimers() {
    const std::int64_t now = env_.clock.wallSeconds();
    staff_.nextExpiry = kNoExpiry;
    for (std::uint32_t role : kTimerOrder) {
        if (staff_.hireStart[role] == 0) continue;
        // A hire time from the server may lie anywhere; keep the count in range.
        const std::int64_t remaining = std::clamp<std::int64_t>(
            kHireSeconds - (now - staff_.hireStart[role]), INT32_MIN, INT32_MAX);
        staff_.remainingSeconds[role] = static_cast<std::int32_t>(remaining);
        if (remaining < 0) {
            staff_.hiredName[role].clear();
            staff_.hiredQq[role] = 0;
            staff_.remainingSeconds[role] = 0;
            staff_.hireStart[role] = 0;
            staff_.nextExpiry = 0;
        } else if (remaining < staff_.nextExpiry) {
            staff_.nextExpiry = static_cast<std::uint32_t>(remaining);
        }
    }
    if (staff_.nextExpiry == 0)
        AddTask({ActionId::HireFriends, 0, DueTick(staff_.nextExpiry + 10, true), 0});
}
