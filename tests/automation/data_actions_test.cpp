/*
 * Checks the refresh, star, friend-scan, vampire-kill and lottery actions against a simulated game
 * world. Each test edits the world's account, builds a worker, calls one action directly with the
 * worker's context, and then checks the worker's state, the view's logs and the task queue.
 * `loadedWorker` stands for a worker that has already read the account once, with its logs
 * cleared. `expectDueWithin` measures due times from the clock's current reading, so the range it
 * checks is the action's wait plus the allowed jitter.
 */
#include <gtest/gtest.h>

#include "tests/support/worker_fixture.h"

namespace {

using Account = sim::GameAccount;

class DataActionsTest : public WorkerTest {
  protected:
    // A worker whose picture of the account came from one data refresh.
    void loadedWorker() {
        // The logs are cleared after the refresh, so that the refresh's own log line never shows
        // up in a later test's log check.
        makeWorker();
        actions::UpdateData(worker->Context());
        view.clearLogs();
    }
    void edit(const std::function<void(Account&)>& change) { world.editAccount(kQq, change); }
    std::uint64_t after(std::uint32_t seconds) const {
        // Because of the ull literal, seconds * 1000 is computed in 64 bits, so no 32-bit value of
        // seconds can overflow it.
        return clock.monotonicMs() + seconds * 1000ull;
    }
    // Whether `act` sent a request to the world.
    bool sends(const std::function<void()>& act) {
        const std::size_t before = world.requestCount();
        act();
        // This shows only whether the count changed, so one request and several requests look the
        // same.
        return world.requestCount() != before;
    }
    void expectDueWithin(ActionId actionId, std::uint32_t seconds, std::uint32_t jitterMs) {
        const ScheduledTask task = queuedTask(actionId);
        // A task whose action id is the default one means that no task was found. ASSERT returns
        // only from this helper, so the test still runs on after a failure.
        ASSERT_NE(task.actionId, ActionId{}) << "no task " << actionId;
        EXPECT_GE(task.dueTick, after(seconds)) << actionId;
        EXPECT_LE(task.dueTick, after(seconds) + jitterMs) << actionId;
    }
};

TEST_F(DataActionsTest, DataRefreshCopiesTheClubAndQueuesWhatItNoticed) {
    // Per the comment below, 10009 is an exempt owner; the trailing comma is part of the list as
    // given.
    options().valCheckVmp = "10009,";
    edit([](Account& a) {
        a.clubLevel = 6;
        a.clubVampireId = 7;
        a.placedVampires = {{77, 10009}, {78, 10002}};  // one exempt owner, one other
        a.stamina = 33;
        a.rating = 44;
        a.luxury = 5555;
    });
    makeWorker();
    actions::UpdateData(worker->Context());
    EXPECT_EQ(worker->state().player.stamina, 33);
    EXPECT_EQ(worker->state().player.todayRating, 44);
    EXPECT_EQ(worker->state().player.luxury, 5555);
    EXPECT_EQ(worker->state().player.clubLevel, 6u);
    // The refresh queues three follow-ups from what it saw, each with up to 2999 ms of jitter, and
    // requeues itself 60 s later.
    expectDueWithin(ActionId::ConfiscateVampires, 3, 2999);  // vampires to confiscate
    expectDueWithin(ActionId::KillVampire, 2, 2999);         // a vampire to kill
    expectDueWithin(ActionId::UnlockWine, 10, 2999);         // the club level rose
    expectDueWithin(ActionId::UpdateData, 60, 2999);
    ASSERT_TRUE(view.player());
    EXPECT_TRUE(view.wines());
    EXPECT_TRUE(view.counters());
    // Only one log line is expected from the whole refresh.
    EXPECT_EQ(view.logs(), std::vector<std::string>{"登录成功"});
}

// The refresh's bar state replaces the ids of the wines being mixed, which
// keeps a mix from asking for them again; the mixing slots come only with a
// user-info or mix reply, and the refresh leaves them as they were.
TEST_F(DataActionsTest, DataRefreshReplacesTheMixingIdsAndLeavesTheSlots) {
    edit([](Account& a) {
        a.mixing = {1, 2};
        a.mixingSlots = {{0, 0}, {7, 4}};
    });
    makeWorker();
    // A stale id is put in first, so that the check below proves the list is replaced rather than
    // merged.
    worker->state().mixingWineIds = {9};
    actions::UpdateData(worker->Context());
    EXPECT_EQ(worker->state().mixingWineIds, (std::vector<std::uint32_t>{1, 2}));
    // The world holds mixing slots, yet the records stay empty after the refresh.
    EXPECT_TRUE(worker->state().mixingRecords.empty());
}

TEST_F(DataActionsTest, ExemptVampiresAloneQueueNoConfiscation) {
    // The list has a space after the comma, and both owners still count as exempt. With
    // clubVampireId 0 no kill is queued either.
    options().valCheckVmp = "10009, 10002";
    edit([](Account& a) {
        a.clubVampireId = 0;
        a.placedVampires = {{77, 10009}, {78, 10002}};
    });
    makeWorker();
    actions::UpdateData(worker->Context());
    EXPECT_FALSE(worker->HasTask(ActionId::ConfiscateVampires));
    EXPECT_FALSE(worker->HasTask(ActionId::KillVampire));
}

TEST_F(DataActionsTest, AFailedRefreshEndsTheChainSilently) {
    makeWorker();
    // The world answers with another command. Nothing is queued, not even the next refresh, so the
    // refresh chain stops here.
    world.setFault(sim::GameWorld::Fault::OtherCommand);
    actions::UpdateData(worker->Context());
    EXPECT_TRUE(queued().empty());
    EXPECT_EQ(view.logs().size(), 1u);
}

TEST_F(DataActionsTest, StarsOfOrdinaryGuestsAreBookedAndRepeatWithinTenSeconds) {
    loadedWorker();
    // The counters are copied first, so that only this star's gains are compared.
    const SessionCounters before = worker->state().counters;
    actions::CollectStars(worker->Context());
    EXPECT_EQ(view.logs(),
              std::vector<std::string>{"点击【普通客人】小星星，增加经验 5，增加钞票 20"});
    EXPECT_EQ(worker->state().counters.stars, before.stars + 1);
    EXPECT_EQ(worker->state().counters.exp, before.exp + 5);
    EXPECT_EQ(worker->state().counters.money, before.money + 20);
    EXPECT_EQ(worker->state().player.stamina, world.account(kQq).stamina);
    // A wait of 0 s with up to 9 s plus 2999 ms of jitter means the task may fall due anywhere
    // from now up to 11,999 ms from now.
    expectDueWithin(ActionId::CollectStars, 0, 9 * 1000 + 2999);
}

TEST_F(DataActionsTest, ALargeStarThatTurnsUpAHeartHandsItToTheHeartAction) {
    options().clickLargeStar = 1;
    edit([](Account& a) { a.rating = 251; });
    loadedWorker();
    // The fixture's random source yields 3, and that value becomes the heart task's param checked
    // below.
    random.value = 3;
    actions::CollectStars(worker->Context());
    ASSERT_EQ(view.logs().size(), 2u);
    EXPECT_EQ(view.logs()[0], "点击【普通客人】大星星，增加经验 10，增加钞票 40");
    EXPECT_EQ(view.logs()[1], "出现吸血鬼红心！");
    EXPECT_EQ(queuedTask(ActionId::CollectVampireHeart).param, 3u);
}

TEST_F(DataActionsTest, StarsRestAtTheStaminaReserve) {
    edit([](Account& a) { a.stamina = 5; });
    // Stamina 5 equals the reserve of 5, and that already counts as reached: no request goes out
    // and stars wait 1800 s.
    options().minHp = 5;
    loadedWorker();
    EXPECT_FALSE(sends([&] { actions::CollectStars(worker->Context()); }));
    EXPECT_EQ(view.logs(), std::vector<std::string>{"体力达到限制条件，30 分钟后再开始收集星星"});
    expectDueWithin(ActionId::CollectStars, 1800, 2999);
}

TEST_F(DataActionsTest, FriendScanDeletesPoorSecondListFriendsAndSortsByLevel) {
    struct Case {
        std::int32_t autoDelFriend;
        std::int32_t threshold;
        bool deleted;  // the second-list friend of luxury 100
    };
    options().autoVisitFriend = 1;
    // A threshold of 100 keeps the luxury-100 friend, 101 deletes it, and with autoDelFriend 0 the
    // friend stays even at 101.
    for (const Case& c : {Case{1, 100, false}, Case{1, 101, true}, Case{0, 101, false}}) {
        options().autoDelFriend = c.autoDelFriend;
        options().valDelFriendComf = c.threshold;
        loadedWorker();
        actions::UpdateFriendList(worker->Context());
        ASSERT_TRUE(view.friends());
        const std::vector<FriendEntry> friends = *view.friends();
        std::vector<std::uint32_t> levels;
        for (const FriendEntry& f : friends) levels.push_back(f.level);
        // Walking the levels backwards and checking for ascending order checks that the levels
        // never rise front to back, so the highest level comes first.
        EXPECT_TRUE(std::is_sorted(levels.rbegin(), levels.rend())) << c.threshold;
        const bool listed = std::any_of(friends.begin(), friends.end(),
                                        [](const FriendEntry& f) { return f.qqNumber == 10005; });
        EXPECT_EQ(listed, !c.deleted);
        std::vector<std::string> expected{"开始扫描好友..."};
        if (c.deleted) expected.push_back("删除了好友 路人甲（10005），奢华度 100");
        expected.push_back("好友扫描完毕，查看雇佣状态...");
        EXPECT_EQ(view.logs(), expected);
        expectDueWithin(ActionId::HireFriends, 5, 2999);
        expectDueWithin(ActionId::VisitFriends, 15, 2999);
        // The worker is dropped and the account added again, so the next case starts from a
        // freshly added account with no worker.
        worker.reset();
        world.addAccount(kQq, kSkey);
    }
}

TEST_F(DataActionsTest, FriendEntriesCarryTheEmployerAndTheNameAsSent) {
    loadedWorker();
    actions::UpdateFriendList(worker->Context());
    const auto friends = *view.friends();
    const auto wang = std::find_if(friends.begin(), friends.end(),
                                   [](const FriendEntry& f) { return f.qqNumber == 10004; });
    ASSERT_NE(wang, friends.end());
    EXPECT_EQ(wang->hiredBy, 10009u);
    EXPECT_EQ(wang->name, "老王");
}

TEST_F(DataActionsTest, AVampireKillBooksOnlyGainsAgainstStaleTotals) {
    struct Case {
        // A cash change of 0 books a 100 gain. With -1000 the world's total falls below the
        // worker's stale figure, so no money is booked, while the 20 exp still is.
        std::int64_t cashChangeAfterRefresh;  // makes the worker's figure stale
        std::uint32_t moneyGained;
    };
    for (const Case& c : {Case{0, 100}, Case{-1000, 0}}) {
        world.addAccount(kQq, kSkey);
        loadedWorker();
        edit([&](Account& a) {
            a.cash = static_cast<std::uint32_t>(a.cash + c.cashChangeAfterRefresh);
        });
        const SessionCounters before = worker->state().counters;
        actions::KillVampire(worker->Context());
        EXPECT_EQ(worker->state().counters.money - before.money, c.moneyGained);
        EXPECT_EQ(worker->state().counters.exp - before.exp, 20u);
        EXPECT_EQ(view.logs(), std::vector<std::string>{"干掉了一个吸血鬼！"});
        worker.reset();
    }
}

TEST_F(DataActionsTest, NoVampireNoKillRequest) {
    edit([](Account& a) { a.clubVampireId = 0; });
    loadedWorker();
    // Without a club vampire the kill sends nothing and logs nothing.
    EXPECT_FALSE(sends([&] { actions::KillVampire(worker->Context()); }));
    EXPECT_TRUE(view.logs().empty());
}

TEST_F(DataActionsTest, TheLotteryLogsItsPrizeOnceAndIsSilentWhenRefused) {
    loadedWorker();
    actions::DailyLottery(worker->Context());
    // The second call is refused, and only the first prize is logged. Neither call requeues the
    // lottery.
    actions::DailyLottery(worker->Context());
    EXPECT_EQ(view.logs(), std::vector<std::string>{"摇奖获得钞票 888"});
    EXPECT_FALSE(worker->HasTask(ActionId::DailyLottery));
}

}  // namespace
