/*
 * Runs an account's first two actions, club status and then user info, against the simulated
 * world, and checks what follows from them: which follow-up tasks get queued and when, what is
 * logged and shown, how options and account data decide which follow-ups appear, when the next
 * restart falls, and how staff and rooms are read. The constructor fixes the wall clock at noon
 * and the random value at 1234, so every jittered due time works out to the pass time plus the
 * delay plus 1234 ms. runFirstActions drives passes until UpdateUserInfo has left the queue and
 * returns the clock of that last pass. Every test measures due times from that returned value.
 * Later tests cover due ordering across the 2^31 and 2^32 ms marks, tables that arrive cut short,
 * and world faults that must leave the thread, the run state and the options untouched.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <variant>

#include "platform/clock.h"
#include "records/core/game_message.h"
#include "tests/support/worker_fixture.h"

namespace {

using U = UserConfig;
using Fault = sim::GameWorld::Fault;
using sim::FaultMode;

class UserInfoTest : public WorkerTest {
  protected:
    UserInfoTest() {
        // Noon: the next restart is the three-hour one.
        clock.setWallSeconds(fromLocalTime({2024, 6, 1, 12, 0, 0}));
        world.addAccount(kQq, kSkey);  // its timers on the clock just set
        random.value = 1234;           // the jitter of every jittered delay
    }

    // Starts the account and runs until actions 1 and 2 have run; the clock
    // as it stood when action 2 ran.
    std::uint64_t runFirstActions() {
        startWorker();
        std::uint64_t ranAt = 0;
        // ranAt is read before each pass, so when the loop ends it holds the clock of the pass
        // that ran user info. The limit of 20 passes stops a worker that never runs it, and the
        // check below then fails.
        for (int pass = 0; pass < 20 && worker->HasTask(ActionId::UpdateUserInfo); ++pass) {
            ranAt = clock.monotonicMs();
            worker->RunPass();
        }
        EXPECT_FALSE(worker->HasTask(ActionId::UpdateUserInfo));
        return ranAt;
    }

    // Wall seconds cut to 32 bits, the width of the account's timestamps and of the hire start
    // times.
    std::uint32_t now() const { return static_cast<std::uint32_t>(clock.wallSeconds()); }

    // Each search starts at the previous match, so the lines must appear in this order. Other
    // lines may sit between them. An empty list counts as logged.
    bool loggedInOrder(const std::vector<std::string>& lines) const {
        const std::vector<std::string> logs = view.logs();
        auto at = logs.begin();
        for (const std::string& line : lines) {
            at = std::find(at, logs.end(), line);
            if (at == logs.end()) return false;
        }
        return true;
    }
};

// One expected queued task. Its due time is ranAt + delaySeconds * 1000, plus 1234 ms when jitter
// is set.
struct FollowUp {
    ActionId actionId;
    std::uint32_t param;
    std::uint32_t delaySeconds;
    bool jitter;
};

TEST_F(UserInfoTest, AFreshAccountQueuesEveryFollowUpWithItsDelay) {
    const std::uint64_t ranAt = runFirstActions();

    // The scripted account: newcomer reward and lottery open, one free
    // mixing slot at glass level 1, device 1 ready, device 2 due in 600 s,
    // device 3 broken, stamina timer at 120 s, the free guest refresh due,
    // friends' plots to water.
    using enum ActionId;
    // CollectMoney appears once per ready or timed device, keyed by its param. Tasks due at once
    // (delay 0) carry no jitter. UpdateStamina's 180 s is the 300 s period less the scripted timer
    // of 120 s.
    const FollowUp expected[] = {
        {ClaimNewbieReward, 0, 5, true},   {DailyLottery, 0, 7, true},
        {UpgradeStock, 0, 8, true},        {MixWine, 0, 4, true},
        {UpgradeGlass, 0, 12, true},       {CollectMoney, 1, 0, false},
        {CollectMoney, 2, 600, true},      {RepairEquipment, 3, 0, false},
        {UpdateData, 0, 8, true},          {CollectStars, 0, 12, true},
        {UnlockWine, 0, 16, true},         {UpdateFriendList, 0, 2, true},
        {UpdateStamina, 0, 180, false},    {RefreshRoomGuests, 0, 0, false},
        {MidnightUpdate, 0, 10'800, true}, {Harvest, 0, 7, true},
        {WaterPlants, 0, 7, true},
    };
    // A multimap keyed by action and param keeps the two CollectMoney tasks apart. The size check
    // catches extra or duplicated tasks that the lookups alone would miss.
    std::multimap<std::pair<ActionId, std::uint32_t>, std::uint64_t> tasks;
    for (const ScheduledTask& task : queued())
        tasks.insert({{task.actionId, task.param}, task.dueTick});
    EXPECT_EQ(tasks.size(), std::size(expected));
    for (const FollowUp& f : expected) {
        const auto found = tasks.find({f.actionId, f.param});
        ASSERT_NE(found, tasks.end()) << f.actionId << " param " << f.param;
        // For example, UpgradeStock with 8 s and jitter is due at ranAt + 8000 + 1234.
        EXPECT_EQ(found->second, ranAt + f.delaySeconds * 1000ull + (f.jitter ? 1234 : 0))
            << f.actionId << " param " << f.param;
    }
}

TEST_F(UserInfoTest, AFreshAccountLogsWhatItReadAndShowsThePlayer) {
    // The world's clock is set 120 s behind, so the clock-difference line reports -120.
    world.editAccount(kQq, [](sim::GameAccount& account) { account.serverClockOffset = -120; });
    runFirstActions();

    EXPECT_TRUE(loggedInOrder({
        "登录成功",
        "获取表格资源成功！",
        "离线时收到 1500 钞票，升了 1 级，获得经验 80",
        "本机时间与服务器相差 -120 秒",
    }));
    // The scripted stamina timer of 120 s is neither 0 nor 300 or more, and glass level 1 is not
    // the top, so neither line is written.
    EXPECT_FALSE(view.logged("体力已满，5分钟后再查看体力变化"));
    EXPECT_FALSE(view.logged("调酒杯已升到顶级！"));
    EXPECT_TRUE(resources.HasData());

    const std::optional<PlayerState> shown = view.player();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->qqNumber, kQq);
    EXPECT_EQ(shown->playerName, "夜店老板");
    EXPECT_EQ(shown->clubName, "午夜俱乐部");
    EXPECT_EQ(shown->clubLevel, 5u);
    EXPECT_EQ(shown->clubExpNext, 6000u);  // from the level table
    EXPECT_EQ(shown->money, 50000u);
    EXPECT_EQ(shown->gold, 200u);
    EXPECT_EQ(shown->stamina, 80);
    EXPECT_EQ(shown->maxStamina, 100);
    EXPECT_EQ(shown->playerLevel, 12u);
    EXPECT_EQ(shown->luxury, 4500);
    EXPECT_EQ(shown->todayRating, 30);
    EXPECT_EQ(shown->sceneName, "海滨大道");
    // The last tip time is kept as the account holds it.
    EXPECT_EQ(worker->state().player.lastTipTime, world.account(kQq).lastTips);
    EXPECT_EQ(worker->state().player.glassLevel, 1u);
}

// Each case starts again from noon with an edited account. It then checks the log lines, the due
// times of the tasks that must appear and the absence of the others. The stamina cases show the
// timer is counted against 300 s: 299 leaves 1 s with no jitter, while 0 and 300 both log a full
// bar and check again after 300 s with jitter.
TEST_F(UserInfoTest, ConditionsOfTheFollowUps) {
    struct Case {
        const char* name;
        std::function<void(sim::GameAccount&, std::uint32_t now)> edit;
        std::vector<std::string> logs;
        std::vector<FollowUp> present;
        std::vector<ActionId> absent;
    };
    using enum ActionId;
    const Case cases[] = {
        {"reward taken and lottery drawn",
         [](sim::GameAccount& a, std::uint32_t) {
             a.newbieClaimedToday = true;
             a.lotteryDrawnToday = true;
         },
         {"今天已经领过新手奖励了，明天再来查看。", "今天已经摇过奖了，明天再来查看。"},
         {},
         {ClaimNewbieReward, DailyLottery}},
        {"the glass at the top level",
         [](sim::GameAccount& a, std::uint32_t) { a.glassLevel = 9; },
         {"调酒杯已升到顶级！"},
         {{MixWine, 0, 4, true}},
         {UpgradeGlass}},
        {"the glass one below the top",
         [](sim::GameAccount& a, std::uint32_t) { a.glassLevel = 8; },
         {},
         {{UpgradeGlass, 0, 12, true}},
         {}},
        {"every mixing slot busy",
         [](sim::GameAccount& a, std::uint32_t now) {
             // Both slots are taken until 900 s from now, so MixWine waits for them instead of the
             // usual 4 s.
             a.mixing = {1, 2};
             a.mixingEndsAt = now + 900;
         },
         {},
         {{MixWine, 0, 900, true}},
         {}},
        {"stamina timer 0",
         [](sim::GameAccount& a, std::uint32_t) { a.staminaCounted = 0; },
         {"体力已满，5分钟后再查看体力变化"},
         {{UpdateStamina, 0, 300, true}},
         {}},
        {"stamina timer 299",
         [](sim::GameAccount& a, std::uint32_t) { a.staminaCounted = 299; },
         {},
         {{UpdateStamina, 0, 1, false}},
         {}},
        {"stamina timer 300",
         [](sim::GameAccount& a, std::uint32_t) { a.staminaCounted = 300; },
         {"体力已满，5分钟后再查看体力变化"},
         {{UpdateStamina, 0, 300, true}},
         {}},
        {"no devices, no friends' plots",
         [](sim::GameAccount& a, std::uint32_t) {
             // With no devices and no plots to water, neither collecting nor repairing nor
             // watering is queued. The other follow-ups keep their usual delays.
             a.devices.clear();
             for (auto& f : a.friends) f.plotWaterValues.clear();
         },
         {},
         {{UpdateData, 0, 8, true},
          {CollectStars, 0, 12, true},
          {UpdateFriendList, 0, 2, true},
          {Harvest, 0, 7, true}},
         {CollectMoney, RepairEquipment, WaterPlants}},
        // The guest refresh is reckoned on the server's clock.
        {"the server 120 s behind",
         [](sim::GameAccount& a, std::uint32_t now) {
             a.serverClockOffset = -120;
             // The server's clock reads now - 120, so 6880 s have passed since the free refresh. A
             // refresh due after 7200 s is 320 s away, which is the 5 min 20 s that gets logged.
             a.lastFreeRefresh = now - 7000;
         },
         {" 5 分 20 秒  刷新包房客人！"},
         {{RefreshRoomGuests, 0, 320, true}},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case's passes moved the clock, so it is set back to noon to keep the delays
        // comparable.
        clock.setWallSeconds(fromLocalTime({2024, 6, 1, 12, 0, 0}));
        world.addAccount(kQq, kSkey);
        // The edit runs before the worker starts, so the first actions read the edited account.
        world.editAccount(kQq, [&](sim::GameAccount& account) { c.edit(account, now()); });
        view.clearLogs();
        const std::uint64_t ranAt = runFirstActions();
        for (const std::string& line : c.logs) EXPECT_TRUE(view.logged(line)) << line;
        for (const FollowUp& f : c.present) {
            const ScheduledTask task = queuedTask(f.actionId);
            EXPECT_EQ(task.dueTick, ranAt + f.delaySeconds * 1000ull + (f.jitter ? 1234 : 0))
                << f.actionId;
        }
        for (ActionId id : c.absent) EXPECT_FALSE(worker->HasTask(id)) << id;
        // The worker is dropped so that the next case's runFirstActions starts a new one.
        worker.reset();
    }
}

TEST_F(UserInfoTest, OptionsSwitchedOffKeepTheirFollowUpsOut) {
    // These nine options are switched off. RepairEquipment and RefreshRoomGuests stay in the
    // expected list, so none of the nine gates them.
    for (auto gate : {&U::autoGetWard, &U::autoUpStock, &U::autoMixingWine, &U::autoUpWineGlass,
                      &U::autoCommercialMoney, &U::autoCollectStar, &U::autoUnlockWine,
                      &U::autoHarvest, &U::autoWater})
        options().*gate = 0;
    runFirstActions();
    std::vector<ActionId> ids;
    for (const ScheduledTask& task : queued()) ids.push_back(task.actionId);
    // Sorting makes the comparison independent of queue order.
    std::sort(ids.begin(), ids.end());
    using enum ActionId;
    EXPECT_EQ(ids, (std::vector<ActionId>{UpdateData, UpdateFriendList, UpdateStamina,
                                          MidnightUpdate, RepairEquipment, RefreshRoomGuests}));
}

TEST_F(UserInfoTest, TheNextRestartComesAtFiveAfterMidnightOrAfterThreeHours) {
    struct Case {
        LocalTime at;
        std::uint32_t delaySeconds;
    };
    // At 23:00 the next 00:05 is 65 min away (3900 s). At 23:59 it is 6 min away (360 s). At noon
    // it is 12 h 5 min away, so the three-hour restart (10,800 s) comes first.
    for (const Case& c : {Case{{2024, 6, 1, 23, 0, 0}, 3900}, Case{{2024, 6, 1, 12, 0, 0}, 10'800},
                          Case{{2024, 6, 1, 23, 59, 0}, 360}}) {
        clock.setWallSeconds(fromLocalTime(c.at));
        const std::uint64_t ranAt = runFirstActions();
        EXPECT_EQ(queuedTask(ActionId::MidnightUpdate).dueTick,
                  ranAt + c.delaySeconds * 1000ull + 1234)
            << c.at.hour;
        worker.reset();
    }
}

TEST_F(UserInfoTest, StaffPostsAndRoomsFromTheReply) {
    world.editAccount(kQq, [this](sim::GameAccount& account) {
        // Each staff entry is a post, a QQ number and a hire start. Post 7 and a number over 32
        // bits are not kept, so post 3 stays empty.
        account.staff = {{1, 10002, now() - 100},
                         {7, 10003, now()},                              // no such post
                         {3, (1ull << 32) + 5, now() - 50}};             // no 32-bit QQ number
        // The guest came in 600 s ago for 40 minutes, so 30 minutes remain, as the logged line
        // shows.
        account.rooms[0].guest = {2, {1, 1}, now() - 600, true, false};  // 40 minutes
    });
    runFirstActions();

    const StaffState& staff = worker->state().staff;
    EXPECT_EQ(staff.hiredQq[1], 10002u);
    EXPECT_EQ(staff.hireStart[1], now() - 100);
    EXPECT_EQ(staff.hiredQq[3], 0u);
    EXPECT_EQ(staff.hireStart[3], 0u);
    // Posts 0, 2 and 4 were not in the reply.
    for (std::size_t post : {0, 2, 4}) EXPECT_EQ(staff.hiredQq[post], 0u) << post;

    EXPECT_TRUE(view.logged("包房（1）正在接待客人，等待  30 分  "));
    // The room list reaches the view only on a later pass.
    runUntil([&] { return view.rooms().has_value(); });
    const auto rooms = view.rooms();
    ASSERT_EQ(rooms->size(), 3u);
    EXPECT_EQ((*rooms)[0].guestId, 2u);
    EXPECT_EQ((*rooms)[0].durationMinutes, 40u);
    EXPECT_EQ((*rooms)[0].expNext, 200u);  // room level 1 in the level table
    EXPECT_EQ((*rooms)[1].roomIndex, 1u);
    EXPECT_EQ((*rooms)[1].guestId, 0u);
    EXPECT_EQ((*rooms)[1].remainingSeconds, 0);
}

// Due times are 64-bit milliseconds: around 2^31 and 2^32 ms of uptime the
// queue still gives out every task when it falls due, in due order.
TEST_F(UserInfoTest, TasksFallDueInOrderAcrossThe32BitBoundaries) {
    // One task runs per pass, and some actions pause, so a due task may wait
    // a few seconds; one stuck at the head of the queue would wait for ever.
    constexpr std::uint64_t kLongestLagMs = 15'000;
    // The clock is put 3 s before each mark, so the first actions and their follow-ups fall due on
    // either side of it. Every pass checks that no queued task is more than 15 s overdue.
    for (std::uint64_t boundary : {1ull << 31, 1ull << 32}) {
        SCOPED_TRACE(boundary);
        clock.setMonotonicMs(boundary - 3000);
        runFirstActions();
        for (int pass = 0; pass < 200; ++pass) {
            worker->RunPass();
            const std::uint64_t now = clock.monotonicMs();
            for (const ScheduledTask& task : queued())
                EXPECT_GT(task.dueTick + kLongestLagMs, now)
                    << "action " << task.actionId << " left behind";
        }
        // 40 s on: what remains is due later, and nothing is overdue.
        for (const ScheduledTask& task : queued())
            EXPECT_GT(task.dueTick, clock.monotonicMs()) << "action " << task.actionId;
        // Drops the worker before the next mark.
        worker.reset();
    }
}

// Cut tables are not kept; they are fetched again every minute until they
// load, while the account plays on without them.
TEST_F(UserInfoTest, TablesCutShortAreNotKeptAndAreFetchedAgainAMinuteLater) {
    const std::string failed = "获取表格资源失败！";
    const auto failures = [&] {
        const auto logs = view.logs();
        return std::count(logs.begin(), logs.end(), failed);
    };
    world.setFault(Fault::TruncatedTables);
    runFirstActions();
    EXPECT_EQ(failures(), 1);
    EXPECT_FALSE(resources.HasData());
    EXPECT_TRUE(view.player());  // the account itself was read
    // The retry is queued about a minute after the failure. The bounds allow for time spent on
    // passes and for the 1234 ms jitter.
    const ScheduledTask retry = queuedTask(ActionId::UpdateClubStatus);
    EXPECT_GE(retry.dueTick, clock.monotonicMs() + 59'000);
    EXPECT_LE(retry.dueTick, clock.monotonicMs() + 60'000 + 1234);

    // Other tasks of the account may run first; a few hundred passes are
    // a minute and more.
    runUntil([&] { return failures() == 2; }, 500);
    // A second failure shows the retry kept itself queued.
    EXPECT_EQ(failures(), 2);
    EXPECT_FALSE(resources.HasData());
    EXPECT_TRUE(worker->HasTask(ActionId::UpdateClubStatus));

    // With the fault gone, the next retry loads the tables. The failure count stays at two, and no
    // further club status task is queued.
    world.setFault(Fault::None);
    runUntil([&] { return resources.HasData(); }, 500);
    EXPECT_EQ(failures(), 2);
    EXPECT_TRUE(view.logged("获取表格资源成功！"));
    EXPECT_TRUE(resources.HasData());
    EXPECT_FALSE(worker->HasTask(ActionId::UpdateClubStatus));
}

// Without the tables, names show as their ids; no line names nothing.
TEST_F(UserInfoTest, WithoutTablesNoLineShowsAnEmptyName) {
    world.setFault(Fault::TruncatedTables);
    startWorker();
    runFor(10 * 60);
    ASSERT_FALSE(resources.HasData());
    bool idShown = false;
    for (const std::string& line : view.logs()) {
        // No log line may hold an empty pair of brackets where a name belongs.
        EXPECT_EQ(line.find("【】"), std::string::npos) << line;
        idShown = idShown || line.find("【未知（") != std::string::npos;
    }
    EXPECT_TRUE(idShown);
    // An item's id stands in the brackets when its name cannot be looked up.
    EXPECT_TRUE(view.logged("获得物品： 1 个【未知（4001）】"));
}

// Each case sets either an HTTP server fault or a world fault, and leaves the other at None.
struct WorldFaultCase {
    const char* name;
    FaultMode serverFault;
    Fault worldFault;
};

// Lets gtest print a case by its name.
void PrintTo(const WorldFaultCase& c, std::ostream* os) { *os << c.name; }

class UserInfoFaultTest : public UserInfoTest,
                          public ::testing::WithParamInterface<WorldFaultCase> {};

// Each fault costs the account its run, with a log line, but not its thread,
// its run state or its options; once the world answers again it plays on.
TEST_P(UserInfoFaultTest, TheAccountKeepsRunningAndLosesNoOption) {
    // A visit option and a visited list are set, so the comparison also covers a string option
    // that is not at its default.
    options().autoVisitFriend = 1;
    options().hadVisitFrd = "10002,";
    const UserConfig before = options();
    server.setFaultMode(GetParam().serverFault);
    world.setFault(GetParam().worldFault);

    runFirstActions();
    runPasses(3);
    // Both reads fail and the relogin fails, in that order.
    EXPECT_TRUE(loggedInOrder({"获取表格资源失败！", "获取用户信息失败！", "自动重登录...",
                               "自动重登录失败（未知原因）。"}));
    EXPECT_FALSE(resources.HasData());
    EXPECT_EQ(worker->GetRunState(), AccountWorker::kRunning);
    // Each attribute holds a member pointer of some type. The visit compares that field before and
    // after the fault.
    for (const UserAttribute& attribute : userAttributes())
        std::visit(
            [&](auto field) { EXPECT_EQ(options().*field, before.*field) << attribute.name; },
            attribute.field);

    server.setFaultMode(FaultMode::None);
    world.setFault(Fault::None);
    // With the faults gone, a restart must read the tables and the player again.
    worker->Restart();
    runUntil([&] { return !worker->HasTask(ActionId::UpdateUserInfo); });
    EXPECT_TRUE(view.logged("获取表格资源成功！"));
    EXPECT_TRUE(view.player());
}

// Test names are taken from the case names.
INSTANTIATE_TEST_SUITE_P(
    Faults, UserInfoFaultTest,
    ::testing::Values(WorldFaultCase{"EmptyBody", FaultMode::EmptyBody, Fault::None},
                      WorldFaultCase{"Status500", FaultMode::Status500, Fault::None},
                      WorldFaultCase{"TruncatedFrame", FaultMode::None, Fault::TruncatedFrame},
                      WorldFaultCase{"OtherCommand", FaultMode::None, Fault::OtherCommand},
                      WorldFaultCase{"SilentSocket", FaultMode::Silent, Fault::None}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
