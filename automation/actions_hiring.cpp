// Hiring friends as staff and the staff's hire timers.
#include <Poco/Format.h>

#include <algorithm>
#include <array>

#include "automation/account_view.h"
#include "automation/actions.h"
#include "automation/reply_case.h"
#include "platform/clock.h"
#include "records/sent/cmd20.h"
#include "services/user_config.h"
#include "transport/game_session.h"

namespace actions {

namespace {

constexpr std::int64_t kHireSeconds = 43'200;
constexpr std::uint32_t kNoExpiry = 99'999;
// Free posts are filled in this order.
constexpr std::array<CMacros::Name, StaffState::kRoles> kHireOrder{
    CMacros::kGuardRole, CMacros::kWaiterRole, CMacros::kLeadDancerRole, CMacros::kBartenderRole,
    CMacros::kDjRole};
// The timers look at the posts in this order.
constexpr std::array<CMacros::Name, StaffState::kRoles> kTimerOrder{
    CMacros::kBartenderRole, CMacros::kWaiterRole, CMacros::kGuardRole, CMacros::kLeadDancerRole,
    CMacros::kDjRole};
// By role index: DJ, bartender, waiter, guard, lead dancer.
constexpr std::array<const char*, StaffState::kRoles> kHiredTexts{
    "雇佣了【%s】作为 DJ", "雇佣了【%s】作为调酒师", "雇佣了【%s】作为服务生",
    "雇佣了【%s】作为保安", "雇佣了【%s】作为领舞"};

// Walks the friends until one takes the free post.
void HireForRole(const ActionContext& c, std::uint32_t role) {
    for (FriendEntry& candidate : c.state.friends) {
        if (candidate.hiredBy != 0) continue;
        const auto reply = c.session.HireFriend(candidate, role);
        if (!ReplyCase<&GameMessageBody::case20, &Cmd20Union::case3>(reply.get())) continue;
        const auto now = static_cast<std::uint32_t>(c.clock.wallSeconds());
        c.Log(Poco::format(kHiredTexts[role], candidate.name));
        candidate.hiredBy = c.state.player.qqNumber;
        c.state.staff.hiredQq[role] = candidate.qqNumber;
        c.state.staff.hiredName[role] = candidate.name;
        c.state.staff.remainingSeconds[role] = static_cast<std::int32_t>(kHireSeconds);
        c.state.staff.hireStart[role] = now;
        // A new waiter starts the tips clock afresh.
        if (role == Get(CMacros::kWaiterRole)) c.state.player.lastTipTime = now;
        return;
    }
}

// Completes the staff's names, runs the timers, refreshes the hire panel.
void UpdateStaff(const ActionContext& c) {
    for (std::size_t role = 0; role < StaffState::kRoles; ++role) {
        if (!c.state.staff.hiredName[role].empty() || c.state.staff.hiredQq[role] == 0) continue;
        const auto hired = std::find_if(
            c.state.friends.begin(), c.state.friends.end(),
            [&](const FriendEntry& f) { return f.qqNumber == c.state.staff.hiredQq[role]; });
        if (hired != c.state.friends.end()) c.state.staff.hiredName[role] = hired->name;
    }
    UpdateHireTimers(c);
    c.ToView([&](AccountView& view) { view.ShowStaff(c.state.staff); });
}

}  // namespace

void HireFriends(const ActionContext& c) {
    if (c.Option(&UserConfig::autoHireFriend) != 0) {
        for (std::size_t i = 0; i < kHireOrder.size(); ++i) {
            const std::uint32_t role = Get(kHireOrder[i]);
            if (c.state.staff.hiredQq[role] == 0) HireForRole(c, role);
            // Between posts, not after the last one.
            if (i + 1 < kHireOrder.size() && !c.tasks.Pause(1000 + c.random.next(3000))) return;
        }
    }
    UpdateStaff(c);
}

void UpdateHireTimers(const ActionContext& c) {
    const std::int64_t now = c.clock.wallSeconds();
    c.state.staff.nextExpiry = kNoExpiry;
    for (const CMacros::Name post : kTimerOrder) {
        const std::uint32_t role = Get(post);
        if (c.state.staff.hireStart[role] == 0) continue;
        // A hire time from the server may lie anywhere; keep the count in range.
        const std::int64_t remaining = std::clamp<std::int64_t>(
            kHireSeconds - (now - c.state.staff.hireStart[role]), INT32_MIN, INT32_MAX);
        c.state.staff.remainingSeconds[role] = static_cast<std::int32_t>(remaining);
        if (remaining < 0) {
            c.state.staff.hiredName[role].clear();
            c.state.staff.hiredQq[role] = 0;
            c.state.staff.remainingSeconds[role] = 0;
            c.state.staff.hireStart[role] = 0;
            c.state.staff.nextExpiry = 0;
        } else if (remaining < c.state.staff.nextExpiry) {
            c.state.staff.nextExpiry = static_cast<std::uint32_t>(remaining);
        }
    }
    if (c.state.staff.nextExpiry == 0)
        c.tasks.AddTask(
            {ActionId::HireFriends, 0, c.tasks.DueTick(c.state.staff.nextExpiry + 10, true), 0});
}

}  // namespace actions
