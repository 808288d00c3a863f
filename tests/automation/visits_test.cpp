/*
 * Tests the friend-visit action through the world picture fixture. A run visits one friend and
 * skips the account itself and anyone already visited today. The next run is queued five to ten
 * minutes later, depending on the random draw. Visits stop at thirty a day, and failed visits move
 * on to the next friend at once. The visited list is saved sorted with today's stamp, and a failed
 * save is logged every time but shown in a message box once. The fixture turns visiting on and
 * sets the worker's friend list directly. saved() rereads config.xml, so the checks see what
 * reached the file.
 */
#include <gtest/gtest.h>

#include "records/sent/cmd12.h"
#include "services/text_utils.h"
#include "tests/automation/world_picture.h"

namespace {

using Strings = std::vector<std::string>;

class VisitsTest : public WorldPictureTest {
  protected:
    VisitsTest() { options().autoVisitFriend = 1; }

    // Stamp is year * 1000 + month * 100 + day, so 1 January 2025 gives 2,025,101.
    std::int32_t todayStamp() const {
        const LocalTime today = clock.localTime();
        return today.year * 1000 + today.month * 100 + today.day;
    }
    // The options as config.xml holds them now.
    UserConfig saved() {
        // A fresh config read from the file shows what was written to disk, not what the worker
        // holds in memory.
        CGameConfig reread(dir / "config.xml", dir.path());
        reread.Load();
        return *reread.GetUser(kQqText);
    }
    void setFriends(std::vector<std::pair<std::uint32_t, std::string>> friends) {
        state().friends.clear();
        for (const auto& [qq, name] : friends) state().friends.push_back({qq, name, 1, 0, 0});
    }
};

TEST_F(VisitsTest, VisitsOneFriendARunAndComesBackFiveToTenMinutesLater) {
    struct Case {
        std::uint32_t draw;
        std::uint64_t dueInMs;
    };
    // The two draws bound the window: draw 0 is due in 300,000 ms and draw 299 in 599,299 ms.
    for (const Case& c : {Case{0, 300'000}, Case{299, 599'299}}) {
        world.addAccount(kQq, kSkey);
        options().hadVisitFrd.clear();
        options().lastVisitFrd = 0;
        makeWorker();
        // The account's own number comes first and is skipped, so the next friend is the one
        // visited.
        setFriends({{kQq, "我自己"}, {10002, "阿明"}, {10003, "小红"}});
        random.value = c.draw;
        const std::size_t requests = world.requestCount();

        EXPECT_EQ(logsOf([&] { actions::VisitFriends(worker->Context()); }),
                  Strings{"访问了好友【阿明】，获得体力【1】，获得钞票【50】"});
        EXPECT_EQ(world.requestCount() - requests, 1u);
        EXPECT_EQ(queuedTask(ActionId::VisitFriends).dueTick, clock.monotonicMs() + c.dueInMs);
        EXPECT_EQ(worker->VisitedFriendsSnapshot(), std::set<std::uint32_t>{10002});
        // The list started empty, and it is saved without a trailing comma.
        EXPECT_EQ(saved().hadVisitFrd, "10002");
        EXPECT_EQ(saved().lastVisitFrd, todayStamp());
    }
}

TEST_F(VisitsTest, TheVisitedListIsSavedInAscendingOrderWithoutATrailingComma) {
    makeWorker();
    setFriends({{10005, "路人甲"}, {10003, "小红"}, {10002, "阿明"}});
    // Each run visits one friend. The saved list is ascending, unlike the order of the friend
    // list.
    for (int run = 0; run < 3; ++run) actions::VisitFriends(worker->Context());
    EXPECT_EQ(saved().hadVisitFrd, "10002,10003,10005");
    EXPECT_EQ(options().hadVisitFrd, "10002,10003,10005");
}

TEST_F(VisitsTest, ThirtyVisitsADayAtMost) {
    struct Case {
        std::size_t visitedToday;
        bool visits;
    };
    // With 29 numbers already visited today, one more visit goes out. At 30 none goes out, and the
    // next try is queued for the start of tomorrow.
    for (const Case& c : {Case{29, true}, Case{30, false}}) {
        std::string visited;
        for (std::size_t i = 0; i < c.visitedToday; ++i) visited += std::to_string(50001 + i) + ",";
        options().hadVisitFrd = visited;
        options().lastVisitFrd = todayStamp();
        makeWorker();
        setFriends({{10002, "阿明"}});
        const std::size_t requests = world.requestCount();

        const Strings logs = logsOf([&] { actions::VisitFriends(worker->Context()); });
        EXPECT_EQ(world.requestCount() - requests, c.visits ? 1u : 0u) << c.visitedToday;
        if (c.visits) {
            EXPECT_EQ(logs, Strings{"访问了好友【阿明】，获得体力【1】，获得钞票【50】"});
        } else {
            EXPECT_EQ(logs, Strings{"今天至少已经访问了 30 个好友了，不再访问好友。"});
            EXPECT_EQ(queuedTask(ActionId::VisitFriends).dueTick,
                      clock.monotonicMs() + 1000ull * SecondsUntilTomorrow(clock));
        }
    }
}

// Everyone but the account itself is on today's list, so the run sends nothing, logs nothing and
// queues nothing.
TEST_F(VisitsTest, NobodyLeftToVisitSendsLogsAndQueuesNothing) {
    options().hadVisitFrd = "10002,10003,";
    options().lastVisitFrd = todayStamp();
    makeWorker();
    setFriends({{kQq, "我自己"}, {10002, "阿明"}, {10003, "小红"}});
    const std::size_t requests = world.requestCount();

    EXPECT_EQ(logsOf([&] { actions::VisitFriends(worker->Context()); }), Strings{});
    EXPECT_EQ(world.requestCount(), requests);
    EXPECT_TRUE(queued().empty());
}

TEST_F(VisitsTest, FailedVisitsAreLoggedAndTheNextFriendIsTriedAtOnce) {
    makeWorker();
    // Friends the game no longer knows cannot be visited.
    setFriends({{90001, "甲"}, {90002, "乙"}, {10002, "阿明"}});
    const std::size_t requests = world.requestCount();

    EXPECT_EQ(logsOf([&] { actions::VisitFriends(worker->Context()); }),
              (Strings{"访问好友【甲】时发生错误。", "访问好友【乙】时发生错误。",
                       "访问了好友【阿明】，获得体力【1】，获得钞票【50】"}));
    // One request per friend tried, all in the same run.
    EXPECT_EQ(world.requestCount() - requests, 3u);
    EXPECT_EQ(worker->VisitedFriendsSnapshot(), std::set<std::uint32_t>{10002});
}

TEST_F(VisitsTest, AListStampedOnAnotherDayIsNotTodays) {
    // Under the year-day stamp, 31 December (2,025,231) is greater than the
    // 1 January that follows (2,025,101), yet it is not today.
    clock.setWallSeconds(fromLocalTime({2025, 1, 1, 9, 0, 0}));
    options().hadVisitFrd = "10002,";
    // The stamp of 31 December 2024 is 2024 * 1000 + 12 * 100 + 31 = 2,025,231.
    options().lastVisitFrd = 2'025'231;
    makeWorker();
    setFriends({{10002, "阿明"}});
    // The restart reads the stamped list with the clock already at 1 January.
    worker->Restart();

    EXPECT_EQ(logsOf([&] { actions::VisitFriends(worker->Context()); }),
              Strings{"访问了好友【阿明】，获得体力【1】，获得钞票【50】"});
    EXPECT_EQ(saved().hadVisitFrd, "10002");
    EXPECT_EQ(saved().lastVisitFrd, 2'025'101);
}

TEST_F(VisitsTest, ASaveThatFailsIsLoggedEveryTimeAndShownInAMessageBoxOnce) {
    // So many accounts outgrow the file's size ceiling: every save is refused.
    for (int i = 0; i < 2000; ++i) config.GetUser(std::to_string(200'000 + i));
    makeWorker();
    setFriends({{10002, "阿明"}, {10003, "小红"}});
    for (const char* name : {"阿明", "小红"}) {
        const Strings logs = logsOf([&] { actions::VisitFriends(worker->Context()); });
        ASSERT_EQ(logs.size(), 2u) << name;
        EXPECT_NE(logs[0].find(name), std::string::npos) << logs[0];
        EXPECT_TRUE(logs[1].starts_with("保存配置失败：")) << logs[1];
        EXPECT_NE(logs[1].find("会超过 1048576 字节，没有保存"), std::string::npos) << logs[1];
    }
    const auto shown = boxes.shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, "温馨提示");
    EXPECT_TRUE(shown[0].text.starts_with("保存配置失败：")) << shown[0].text;
    // Because every save was refused, config.xml was never written.
    EXPECT_FALSE(std::filesystem::exists(dir / "config.xml"));
}

TEST_F(VisitsTest, TheWorldReceivesThirtyVisitsADay) {
    // The world's account gets 31 friends, one more than the daily limit.
    world.editAccount(kQq, [](sim::GameAccount& account) {
        for (std::uint32_t qq = 30001; qq <= 30031; ++qq)
            account.friends.push_back({qq, "访客", 1, 0, 0, false, {}});
    });
    makeWorker();
    std::vector<std::pair<std::uint32_t, std::string>> friends;
    for (std::uint32_t qq = 30001; qq <= 30031; ++qq) friends.push_back({qq, "访客"});
    setFriends(friends);
    for (int run = 0; run < 30; ++run) actions::VisitFriends(worker->Context());
    EXPECT_EQ(world.account(kQq).visitsToday, 30u);

    // The worker stops by itself at thirty; a thirty-first is refused.
    actions::VisitFriends(worker->Context());
    EXPECT_TRUE(view.logged("今天至少已经访问了 30 个好友了，不再访问好友。"));
    // A direct session call skips the worker's own limit. The world's reply is then not the
    // success case.
    const auto refused = worker->session().VisitFriend(30031);
    ASSERT_TRUE(refused);
    EXPECT_FALSE((ReplyCase<&GameMessageBody::case12, &Cmd12Union::case5>(refused.get())));
}

}  // namespace
