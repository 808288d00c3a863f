/*
 * Tests the hiring of friends into the club's five staff posts and the timers that free those
 * posts, against a simulated game world. The fixture adds two friends to the world account. A test
 * then builds a worker, loads the account's picture and may mark posts as held before it runs
 * actions::HireFriends or actions::UpdateHireTimers. It checks the log lines, the requests sent,
 * the fake clock's advance, the staff state, the friends' employers and the staff panel.
 */
#include <gtest/gtest.h>

#include "records/sent/cmd20.h"
#include "tests/automation/world_picture.h"

namespace {

using Strings = std::vector<std::string>;

class HiringTest : public WorldPictureTest {
  protected:
    // Two more free friends in the world account, so that five can be hired, one for each post
    // (10002, 10003, 10005 and these two), while 10004 already works for 10009.
    HiringTest() {
        world.editAccount(kQq, [](sim::GameAccount& account) {
            account.friends.push_back({10006, "大卫", 9, 800, 0, false, {}});
            account.friends.push_back({10007, "小李", 7, 600, 0, false, {}});
        });
    }

    // Every post but `free` held by a hire that runs for hours yet.
    void holdAllPostsBut(std::initializer_list<std::uint32_t> free) {
        // Each held post gets the number 20000 plus its role (the guard, role 3, gets 20003) and a
        // start of now(), so its twelve-hour timer has all 43,200 seconds left.
        StaffState& staff = state().staff;
        for (std::uint32_t role = 0; role < StaffState::kRoles; ++role) {
            if (std::find(free.begin(), free.end(), role) != free.end()) continue;
            staff.hiredQq[role] = 20000 + role;
            staff.hiredName[role] = "在岗";
            staff.hireStart[role] = now();
        }
    }
};

TEST_F(HiringTest, FillsFreePostsFromGuardToDjWithOneFriendEach) {
    makeWorker();
    loadPicture();
    random.value = 500;  // each pause 1,500 ms
    const std::uint64_t before = clock.monotonicMs();
    const std::size_t requests = world.requestCount();

    // Posts are filled guard (3), waiter (2), dancer (4), bartender (1), DJ (0), which differs
    // from the role index order.
    const Strings logs = logsOf([&] { actions::HireFriends(worker->Context()); });

    // 老王 works for another club and is never asked.
    EXPECT_EQ(logs, (Strings{"雇佣了【阿明】作为保安", "雇佣了【小红】作为服务生",
                             "雇佣了【路人甲】作为领舞", "雇佣了【大卫】作为调酒师",
                             "雇佣了【小李】作为 DJ"}));
    // One request for each post, with no retries, since every friend asked accepts.
    EXPECT_EQ(world.requestCount() - requests, 5u);
    EXPECT_EQ(clock.monotonicMs() - before, 4 * 1500u);  // no pause after the DJ

    const StaffState& staff = worker->state().staff;
    // The friend expected in each post, indexed by role: DJ 10007, bartender 10006, waiter 10003,
    // guard 10002, dancer 10005.
    const std::array<std::uint32_t, 5> byRole{10007, 10006, 10003, 10002, 10005};
    for (std::uint32_t role = 0; role < StaffState::kRoles; ++role) {
        EXPECT_EQ(staff.hiredQq[role], byRole[role]) << role;
        // Counted down from the moment of the hire, pauses included.
        EXPECT_NE(staff.hireStart[role], 0u) << role;
        // The 4 × 1,500 ms of pauses advance the clock between hires, so each post's start differs
        // and its remaining time is worked out from its own start, not from the time of the first
        // hire.
        EXPECT_EQ(staff.remainingSeconds[role],
                  43'200 - static_cast<std::int32_t>(now() - staff.hireStart[role]))
            << role;
    }
    for (const FriendEntry& f : state().friends)
        EXPECT_EQ(f.hiredBy, f.qqNumber == 10004 ? 10009u : kQq) << f.qqNumber;
    EXPECT_EQ(worker->state().player.lastTipTime,
              staff.hireStart[2]);  // the waiter restarts the tips
    // The staff panel is published, with the guard's name at index 3.
    ASSERT_TRUE(view.staff());
    EXPECT_EQ(view.staff()->hiredName[3], "阿明");
    // The world account holds five staff posts, one for each hire.
    EXPECT_EQ(world.account(kQq).staff.size(), 5u);
}

TEST_F(HiringTest, EachPostIsAskedForWithItsRoleCode) {
    struct Case {
        std::uint32_t role;
        std::uint32_t code;
        const char* logged;
    };
    // Each case gives the role, the role code the request must carry and the log line. With every
    // other post held, the first free friend, 阿明 (10002), takes the one free post.
    const Case cases[] = {{0, 1, "雇佣了【阿明】作为 DJ"},
                          {1, 14, "雇佣了【阿明】作为调酒师"},
                          {2, 5, "雇佣了【阿明】作为服务生"},
                          {3, 3, "雇佣了【阿明】作为保安"},
                          {4, 49, "雇佣了【阿明】作为领舞"}};
    for (const Case& c : cases) {
        // Every case starts from a newly added account and a new worker, so the hire of one case
        // does not hold the post in the next.
        world.addAccount(kQq, kSkey);
        makeWorker();
        loadPicture();
        holdAllPostsBut({c.role});
        const std::uint32_t tipsBefore = worker->state().player.lastTipTime;

        EXPECT_EQ(logsOf([&] { actions::HireFriends(worker->Context()); }), Strings{c.logged})
            << c.role;
        const auto request = world.lastRequest();
        // Walks down to the hire sub-operation of the last request and yields null if any level is
        // missing, so a request of another kind fails the ASSERT below instead of crashing.
        const Cmd20Op2* hire = request && request->body->case20 && request->body->case20->op
                                   ? request->body->case20->op->case2.get()
                                   : nullptr;
        ASSERT_TRUE(hire) << c.role;
        EXPECT_EQ(hire->roleIndex, c.role);
        EXPECT_EQ(hire->roleCode, c.code);
        EXPECT_EQ(hire->qqNumber->Low(), 10002u);
        EXPECT_EQ(worker->state().staff.hiredQq[c.role], 10002u);
        // Only a hire into the waiter post (role 2) moves the tip time.
        EXPECT_EQ(worker->state().player.lastTipTime != tipsBefore, c.role == 2) << c.role;
    }
}

TEST_F(HiringTest, AFailedHireTriesTheNextFriendAndHeldPostsAreNotAskedFor) {
    makeWorker();
    loadPicture();
    // Only the guard post is free.
    holdAllPostsBut({3});
    // A friend the game no longer knows refuses the post.
    state().friends.insert(state().friends.begin(), FriendEntry{99999, "旧友", 1, 0, 0});
    const std::size_t requests = world.requestCount();

    EXPECT_EQ(logsOf([&] { actions::HireFriends(worker->Context()); }),
              Strings{"雇佣了【阿明】作为保安"});
    // Two requests: the refused one for 99999, then the accepted one for 阿明.
    EXPECT_EQ(world.requestCount() - requests, 2u);
    EXPECT_EQ(state().friends.front().hiredBy, 0u);
}

// With hiring off the action still fills in the held post's name from the friend list (10003 is
// 小红) and works out its time: 43,200 − 100 = 43,100 seconds.
TEST_F(HiringTest, WithHiringOffNothingIsSentButNamesTimersAndPanelAreKept) {
    options().autoHireFriend = 0;
    makeWorker();
    loadPicture();
    state().staff.hiredQq[1] = 10003;
    state().staff.hireStart[1] = now() - 100;
    const std::size_t requests = world.requestCount();
    const std::uint64_t before = clock.monotonicMs();

    actions::HireFriends(worker->Context());

    EXPECT_EQ(world.requestCount(), requests);
    EXPECT_EQ(clock.monotonicMs(), before);
    EXPECT_EQ(worker->state().staff.hiredName[1], "小红");
    EXPECT_EQ(worker->state().staff.remainingSeconds[1], 43'100);
    ASSERT_TRUE(view.staff());
    EXPECT_EQ(view.staff()->hiredName[1], "小红");
}

TEST_F(HiringTest, TimersFreeRunOutPostsAndAskForHiringTenSecondsLater) {
    struct Case {
        const char* name;
        std::int64_t elapsed;  // since the hire; < 0: no hire running
        bool freed;
        std::uint32_t nextExpiry;
        bool hiringQueued;
    };
    // The timer's edge, case by case. With no hire, nextExpiry stays 99,999 and nothing is queued.
    // At 43,100 s elapsed, 100 s are left. At exactly 43,200 s the post is kept, but hiring is
    // already queued. Only at 43,201 s is the post freed.
    const Case cases[] = {{"no post held", -1, false, 99'999, false},
                          {"time left", 43'100, false, 100, false},
                          {"exactly none left", 43'200, false, 0, true},
                          {"one second over", 43'201, true, 0, true}};
    for (const Case& c : cases) {
        makeWorker();
        if (c.elapsed >= 0) {
            state().staff.hiredQq[4] = 10002;
            state().staff.hiredName[4] = "阿明";
            state().staff.hireStart[4] = static_cast<std::uint32_t>(now() - c.elapsed);
        }
        actions::UpdateHireTimers(worker->Context());

        const StaffState& staff = worker->state().staff;
        EXPECT_EQ(staff.nextExpiry, c.nextExpiry) << c.name;
        if (c.elapsed >= 0) {
            EXPECT_EQ(staff.hiredQq[4] == 0, c.freed) << c.name;
            EXPECT_EQ(staff.hiredName[4].empty(), c.freed) << c.name;
            EXPECT_EQ(staff.hireStart[4] == 0, c.freed) << c.name;
        }
        const ScheduledTask hiring = queuedTask(ActionId::HireFriends);
        EXPECT_EQ(hiring.dueTick != 0, c.hiringQueued) << c.name;
        if (c.hiringQueued) {
            // Hiring is queued 10,000 ms after the clock's current time.
            EXPECT_EQ(hiring.dueTick, clock.monotonicMs() + 10'000) << c.name;
        }
    }
}

TEST_F(HiringTest, AStopEndsThePauseBetweenPosts) {
    makeWorker();
    loadPicture();
    const std::size_t requests = world.requestCount();
    const std::uint64_t before = clock.monotonicMs();

    // The stop comes at the first log line, so after the guard's hire the pause is cut short and
    // no other post is asked for.
    EXPECT_EQ(
        logsOf([&] { runStoppedAtFirstLog([&] { actions::HireFriends(worker->Context()); }); }),
        Strings{"雇佣了【阿明】作为保安"});
    EXPECT_EQ(world.requestCount() - requests, 1u);
    EXPECT_EQ(clock.monotonicMs(), before);
    // Hiring stopped part way, so the staff panel is never published.
    EXPECT_FALSE(view.staff());
}

TEST_F(HiringTest, APostWhoseHireRunsOutIsFilledAgainThroughTheLoop) {
    startWorker();
    loadPicture();
    // Only the guard post is free locally. The world's staff list holds just the guard entry added
    // below, so only that post can be asked for.
    holdAllPostsBut({3});
    // The guard's twelve hours end in two seconds, in the world and here.
    const std::uint32_t hiredAt = now() - 43'198;
    world.editAccount(kQq, [hiredAt](sim::GameAccount& account) {
        account.staff.push_back({3, 10002, hiredAt});
        account.friends[0].employer = kQq;
    });
    state().friends[0].hiredBy = kQq;
    state().staff.hiredQq[3] = 10002;
    state().staff.hireStart[3] = hiredAt;

    // The friend scan of the running account may come first and free the
    // friend whose hire ended, so either friend may take the post again.
    const auto guardHired = [&] {
        for (const std::string& line : view.logs())
            if (line.rfind("雇佣了【", 0) == 0 && line.find("】作为保安") != std::string::npos)
                return true;
        return false;
    };
    ASSERT_TRUE(runUntil(guardHired, 200));
    const std::uint32_t guard = worker->state().staff.hiredQq[3];
    EXPECT_TRUE(guard == 10002u || guard == 10003u) << guard;
    const auto posts = world.account(kQq).staff;
    // The other held posts exist only in local state, so the world's list holds just the refilled
    // guard post.
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].qq, guard);
}

}  // namespace
